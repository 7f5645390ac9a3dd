// Fingerprint readers (type 104). Users are kept under the first 10 bytes of
// their record, which is the key that reads and deletes them.
//
// The device information (100 bytes) and the fixed information (20 bytes)
// share their commands: a write goes to the store its length names; a read
// answers the device information unless a test sets the rule of
// FprCommand(9) to {Record, 20, "fprFixInfo"}.
//
// While a connection is subscribed, a reader pushes its users' entries.
#include "FprCommands.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "DevSim.h"
#include "Families/FamilyList.h"
#include "LiveEvents.h"
#include "SimState.h"

namespace devsim {
namespace {

constexpr uint32_t Cmd(uint32_t n) {
    return (uint32_t(tsl::TypeCode(tsl::Family::Fpr)) << 16) + n;
}
constexpr uint32_t kUserKey = 10;
constexpr size_t kFixInfoSize = 20;

void AddFprCommands(SimDevice& d) {
    using R = CommandRule;
    struct Line {
        uint32_t cmd;
        CommandRule rule;
    };
    const Line table[] = {
        {Cmd(1), {R::Store, 0, "fprUser", 0, kUserKey}},
        {Cmd(2), {R::Store, 0, "fprUser", 0, kUserKey}},
        {Cmd(3), {R::Erase, 0, "fprUser", 0, kUserKey}},
        {Cmd(4), {R::Record, 51336, "fprUser", 0, kUserKey}},
        {Cmd(5), {R::Record, 3812, "fprUserList"}},
        {Cmd(6), {R::EraseAll, 0, "fprUser"}},
        {Cmd(7), {R::Record, 48, "fprParams"}},
        {Cmd(8), {R::Store, 0, "fprParams"}},
        {Cmd(9), {R::Record, 100, "fprDeviceInfo"}},
        {Cmd(13), {R::Status, 0, ""}},
        {Cmd(14), {R::Status, 0, ""}},
    };
    for (const Line& line : table) d.SetRule(line.cmd, line.rule);

    SimDevice::State* s = d.state().get();  // the handler lives in the state it points to
    d.SetHandler(Cmd(10), [s](const Request& r) -> std::optional<Bytes> {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->store[r.plain.size() == kFixInfoSize ? "fprFixInfo" : "fprDeviceInfo"][Bytes{}] = r.plain;
        return StatusPayload(0);
    });
}

// Event numbers of the reader: 1 verified and opened, 2 not verified,
// 3 door opened, 4 door closed; opening types 1 fingerprint, 2 card.
constexpr size_t kPersonNoSize = 10;

EventSource FprSource(SimDevice* d) {
    Script script;
    return [d, script](int mode) {
        const auto [routine, n] = script.Next(mode);
        const Bytes now = DeviceTime(*d);
        const std::vector<Bytes> users = d->Keys("fprUser");
        Bytes e(80, 0);
        e[9] = now[6];  // the second it happened
        e[21] = 1;
        if (routine) {
            e[0] = n % 2 == 0 ? 3 : 4;
            e[22] = n % 2 == 0 ? 1 : 0;
        } else if (users.empty() || n % 3 == 2) {
            e[0] = 2;
        } else {
            const Bytes& person = Pick(users, n);
            e[0] = 1;
            std::copy_n(person.begin(), std::min(person.size(), kPersonNoSize), e.begin() + 10);
            e[22] = 1;
            e[23] = n % 2 == 0 ? 1 : 2;
        }
        return std::vector<Pushed>{{kEventCommand, e}};
    };
}

}  // namespace

void FamilyCommands<tsl::Family::Fpr>::Add(SimDevice& d) {
    AddFprCommands(d);
    d.SetEventSource(FprSource(&d));
}

}  // namespace devsim
