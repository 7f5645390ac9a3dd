// The devices of tessaly-devsim as an SDK client sees them while it is
// subscribed: events of its family keep coming, and stop with the
// unsubscription or the connection.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AccInService.h"
#include "Families/FamilyList.h"
#include "Plausible.h"
#include "SimFixture.h"
#include "Tessaly.h"

using namespace tsltest;
using std::chrono::milliseconds;

namespace {

// The period each device here pushes at; the waits below are multiples of it, so kInterval * 3 is
// 120 ms and kInterval * 5 a quiet window of 200 ms.
constexpr milliseconds kInterval{40};

// A device in service pushing every 40 ms, logged in to.
struct Live {
    std::shared_ptr<devsim::SimDevice> device;
    std::unique_ptr<devsim::SimServer> server;
    int handle = 0;
    // The device gets its plausible data and its push setting before the server is built on it;
    // the first field is false where SimLogin and the silent-device test pass true, so this device
    // pushes.
    explicit Live(int type) : device(std::make_shared<devsim::SimDevice>(static_cast<uint32_t>(type))) {
        devsim::plausible::Apply(*device);
        device->SetLiveEvents({false, kInterval});
        server = std::make_unique<devsim::SimServer>(device);
        Np_LoginInfo info{};
        handle = TSL_NET_DEV_Login(type, "127.0.0.1", server->Port(), "admin", "admin123", 2000, &info);
        EXPECT_GT(handle, 0);
    }
    // Logs out only while the handle is positive; a test that logs out itself zeroes the handle so
    // the destructor does not log out a second time.
    ~Live() {
        if (handle > 0) TSL_NET_DEV_Logout(handle);
    }
};

using Count = std::shared_ptr<std::atomic<int>>;

// One row per family: the name goes into the trace, the type is the login type, and hasFull
// decides whether the loop also runs mode 2.
struct Family {
    const char* name;
    int type;
    bool hasFull;
    // Subscribes (mode 1 basic, 2 full), counting the events delivered.
    std::function<int(int handle, int mode, Count)> subscribe;
    std::function<int(int handle)> unsubscribe;
};

// The lambda keeps its own reference to the counter, so the count stays valid for as long as the
// SDK holds the callback; the handle and the record are ignored.
template <class Record>
std::function<void(int, Record)> Counter(Count n) {
    return [n](int, Record) { ++*n; };
}

// Each family's subscription, or none; a family of the list without a word
// on it does not build.
template <tsl::Family F>
struct LiveOf;
template <>
struct LiveOf<tsl::Family::Acc> {
    static std::optional<Family> Row() {
        return Family{"access controller", 100, true,
                      [](int h, int mode, Count n) {
                          // Mode 2 takes the full subscription, any other mode the basic one.
                          return mode == 2 ? TSL_NET_Acc_SetEventCallbackFull(h, Counter<Np_AccEventInfo>(n))
                                           : TSL_NET_Acc_SetEventCallback(h, Counter<Np_AccEventInfo>(n));
                      },
                      [](int h) {
                          // The cast picks the function-pointer overload, and a null callback ends
                          // the subscription, which the first test checks through SubscribedCount.
                          return TSL_NET_Acc_SetEventCallback(h, static_cast<TSL_AccEventCallback>(nullptr));
                      }};
    }
};
template <>
struct LiveOf<tsl::Family::IoT> {
    static std::optional<Family> Row() {
        return Family{"IoT device", 101, true,
                      [](int h, int mode, Count n) {
                          return mode == 2
                                     ? TSL_NET_IoT_SetEventCallbackFull(h, Counter<Np_LinkageEventInfo>(n))
                                     : TSL_NET_IoT_SetEventCallback(h, Counter<Np_LinkageEventInfo>(n));
                      },
                      [](int h) {
                          return TSL_NET_IoT_SetEventCallback(h, static_cast<TSL_IoTEventCallback>(nullptr));
                      }};
    }
};
template <>
struct LiveOf<tsl::Family::Fsu> {
    static std::optional<Family> Row() {
        return Family{"monitoring unit", 102, true,
                      [](int h, int mode, Count n) {
                          return mode == 2 ? TSL_NET_FSU_SetEventCallbackFull(h, Counter<Np_FsuEventInfo>(n))
                                           : TSL_NET_FSU_SetEventCallback(h, Counter<Np_FsuEventInfo>(n));
                      },
                      [](int h) {
                          return TSL_NET_FSU_SetEventCallback(h, static_cast<TSL_FsuEventCallback>(nullptr));
                      }};
    }
};
// hasFull is false and the mode is ignored, so the first test runs only the basic subscription for
// this family.
template <>
struct LiveOf<tsl::Family::Fpr> {
    static std::optional<Family> Row() {
        return Family{
            "fingerprint reader", 104, false,
            [](int h, int, Count n) { return TSL_NET_FPR_SetEventCallback(h, Counter<Np_FprEventInfo>(n)); },
            [](int h) {
                return TSL_NET_FPR_SetEventCallback(h, static_cast<TSL_FprEventCallback>(nullptr));
            }};
    }
};
template <>
struct LiveOf<tsl::Family::Uit> {
    static std::optional<Family> Row() {
        return Family{"UIT device", 105, true,
                      [](int h, int mode, Count n) {
                          return mode == 2 ? TSL_NET_UIT_SetEventCallbackFull(h, Counter<Np_UitEventInfo>(n))
                                           : TSL_NET_UIT_SetEventCallback(h, Counter<Np_UitEventInfo>(n));
                      },
                      [](int h) {
                          return TSL_NET_UIT_SetEventCallback(h, static_cast<TSL_UitEventCallback>(nullptr));
                      }};
    }
};
template <>
struct LiveOf<tsl::Family::Ntp> {
    static std::optional<Family> Row() {
        // No row, so Families leaves this family out.
        return std::nullopt;  // a time server pushes nothing
    }
};

// Built once, on the first call; ForEachFamily hands over each family as a type whose value
// selects the LiveOf specialisation, and only rows that are present are kept.
const std::vector<Family>& Families() {
    static const std::vector<Family> families = [] {
        std::vector<Family> all;
        tsl::ForEachFamily([&](auto family) {
            if (auto row = LiveOf<decltype(family)::value>::Row()) all.push_back(*row);
        });
        return all;
    }();
    return families;
}

// True when the count did not move over the whole window: with 7 before and still 7 after 200 ms,
// it holds.
bool Settled(const Count& n, milliseconds quiet) {
    const int before = n->load();
    std::this_thread::sleep_for(quiet);
    return n->load() == before;
}

}  // namespace

// Every family is run in the basic mode and, where it has one, the full mode, each on its own
// device and login.
TEST(LiveEvents, ASubscribedClientGetsEventsUntilItUnsubscribes) {
    for (const Family& f : Families()) {
        for (int mode : {1, 2}) {
            if (mode == 2 && !f.hasFull) continue;
            SCOPED_TRACE(std::string(f.name) + (mode == 2 ? ", full" : ", basic"));
            Live live(f.type);
            auto n = std::make_shared<std::atomic<int>>(0);
            // Three intervals pass unsubscribed first, to show that logging in alone brings no
            // events.
            std::this_thread::sleep_for(kInterval * 3);
            EXPECT_EQ(n->load(), 0) << "nothing before the subscription";
            ASSERT_EQ(f.subscribe(live.handle, mode, n), 0);
            // Three events within the default three seconds show the pushes keep coming rather
            // than arriving once.
            EXPECT_TRUE(WaitFor([&] { return n->load() >= 3; })) << n->load() << " events";
            ASSERT_EQ(f.unsubscribe(live.handle), 0);
            EXPECT_EQ(live.server->SubscribedCount(), 0u);
            // Five quiet intervals after the unsubscription show that nothing already in flight is
            // still counted.
            EXPECT_TRUE(Settled(n, kInterval * 5)) << "an event after the unsubscription";
        }
    }
}

TEST(LiveEvents, TheSubscriptionEndsWithItsConnection) {
    Live live(100);
    auto n = std::make_shared<std::atomic<int>>(0);
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(live.handle, Counter<Np_AccEventInfo>(n)), 0);
    ASSERT_TRUE(WaitFor([&] { return n->load() >= 1; }));
    // Logs out without unsubscribing; the handle is zeroed next so that Live's destructor does not
    // log out again.
    ASSERT_EQ(TSL_NET_DEV_Logout(live.handle), 0);
    live.handle = 0;
    // Polled because the server sees the closed connection on its own time, not when Logout
    // returns.
    EXPECT_TRUE(WaitFor([&] { return live.server->SubscribedCount() == 0; }));
}

TEST(LiveEvents, ASilentDeviceTakesTheSubscriptionAndPushesNothing) {
    Live live(100);
    // Silences the device after login, so the subscription is still taken (count 1) while nothing
    // is pushed over six intervals.
    live.device->SetLiveEvents({true, kInterval});
    auto n = std::make_shared<std::atomic<int>>(0);
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(live.handle, Counter<Np_AccEventInfo>(n)), 0);
    EXPECT_EQ(live.server->SubscribedCount(), 1u);
    std::this_thread::sleep_for(kInterval * 6);
    EXPECT_EQ(n->load(), 0);
}

// The controller's events name its doors and the cards it holds; a card it
// does not hold is refused as unknown, and the events are kept in its list.
TEST(LiveEvents, AccessEventsNameTheControllersDoorsAndCards) {
    Live live(100);
    std::set<std::string> cards;
    // The cards the controller holds, against which each event's card is checked.
    for (const Np_AccCardInfo& c : devsim::plausible::AccCards()) cards.insert(c.cardNo);
    std::mutex mutex;
    std::vector<Np_AccEventInfo> seen;
    ASSERT_EQ(TSL_NET_Acc_SetEventCallbackFull(
                  live.handle, std::function<void(int, Np_AccEventInfo)>([&](int, Np_AccEventInfo e) {
                      std::lock_guard<std::mutex> lock(mutex);
                      seen.push_back(e);
                  })),
              0);
    // Sixteen events, read under the same lock the callback appends under.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size() >= 16;
    }));
    ASSERT_EQ(TSL_NET_Acc_SetEventCallback(live.handle, static_cast<TSL_AccEventCallback>(nullptr)), 0);
    std::lock_guard<std::mutex> lock(mutex);
    std::set<int32_t> codes;
    for (const Np_AccEventInfo& e : seen) {
        codes.insert(e.eventCode);
        EXPECT_GE(e.doorNo, 1);
        EXPECT_LE(e.doorNo, 4);
        // strnlen bounds the read to the array, so a card number that fills it completely is still
        // read safely.
        const std::string card(e.cardNo, strnlen(e.cardNo, sizeof e.cardNo));
        if (card.empty()) continue;
        // Event code 5 must appear exactly for a card the controller does not hold; events without
        // a card are skipped above.
        EXPECT_EQ(cards.count(card) == 0, e.eventCode == 5) << card << " with event " << e.eventCode;
    }
    EXPECT_TRUE(codes.count(5)) << "an unknown card";
    EXPECT_TRUE(codes.count(6)) << "the expired card";
    EXPECT_TRUE(codes.count(20) && codes.count(21)) << "the door sensor, in a full subscription";

    // The page size is 5, but total counts the whole list, so it must cover the stored events plus
    // every pushed one.
    Np_EventQuery all{};
    all.pageNo = 1;
    all.pageSize = 5;
    Np_AccEventList list{};
    ASSERT_EQ(TSL_NET_Acc_GetEvent(live.handle, all, &list), 0);
    EXPECT_GE(list.total, static_cast<int32_t>(devsim::plausible::AccEvents().size() + seen.size()));
}

// The unit pushes its measured data with its events, each kind whose
// upload its base parameters enable.
TEST(LiveEvents, TheMonitoringUnitPushesTheDataItUploads) {
    Live live(102);
    Np_FsuDeviceInfo base{};
    ASSERT_EQ(TSL_NET_FSU_GetDeviceInfo(live.handle, &base), 0);
    // One counter per data kind, plus one for the events whose subscription starts the pushes.
    auto modbus = std::make_shared<std::atomic<int>>(0), analog = std::make_shared<std::atomic<int>>(0),
         input = std::make_shared<std::atomic<int>>(0), output = std::make_shared<std::atomic<int>>(0),
         events = std::make_shared<std::atomic<int>>(0);
    std::mutex mutex;
    Np_FsuModbusData last{};
    ASSERT_EQ(TSL_NET_FSU_SetModbusDataCallback(
                  live.handle, std::function<void(int, Np_FsuModbusData)>([&](int, Np_FsuModbusData d) {
                      std::lock_guard<std::mutex> lock(mutex);
                      last = d;
                      ++*modbus;
                  })),
              0);
    ASSERT_EQ(TSL_NET_FSU_SetAnalogDataCallback(live.handle, Counter<Np_FsuAnalogData>(analog)), 0);
    ASSERT_EQ(TSL_NET_FSU_SetInputDataCallback(live.handle, Counter<Np_FsuInputData>(input)), 0);
    ASSERT_EQ(TSL_NET_FSU_SetOutputDataCallback(live.handle, Counter<Np_FsuOutputData>(output)), 0);
    std::this_thread::sleep_for(kInterval * 3);
    // Output is left out here, since its pushes depend on the base parameters checked below.
    EXPECT_EQ(modbus->load() + analog->load() + input->load(), 0) << "no data before the subscription";

    // The data callbacks alone start nothing; the basic event subscription is what brings the
    // data.
    ASSERT_EQ(TSL_NET_FSU_SetEventCallback(live.handle, Counter<Np_FsuEventInfo>(events)), 0);
    EXPECT_TRUE(WaitFor([&] { return modbus->load() >= 2 && analog->load() >= 2 && input->load() >= 2; }));
    // Output data arrives only when the base parameters enable its upload, and must arrive when
    // they do.
    EXPECT_EQ(output->load() > 0, base.outputUpload != 0);
    ASSERT_EQ(TSL_NET_FSU_SetEventCallback(live.handle, static_cast<TSL_FsuEventCallback>(nullptr)), 0);
    EXPECT_TRUE(Settled(modbus, kInterval * 5));

    // The channel the Modbus page shows, with its register names.
    Np_FsuModbusValues values{};
    // Channel 1 is asked for, the same channel as the first byte of the pushed record, checked
    // below.
    values.channel = 1;
    ASSERT_EQ(TSL_NET_FSU_GetModbusData(live.handle, &values), 0);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(last.data[0], 1);
    // The pushed record, from byte 36 on, must equal the register names read back for channel 1.
    EXPECT_EQ(0, std::memcmp(last.data + 36, values.names, sizeof values.names));
}
