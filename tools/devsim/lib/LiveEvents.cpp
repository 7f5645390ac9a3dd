// The events a device of each family pushes while a connection is
// subscribed, made from what the device holds at that moment: the cards and
// doors of an access controller, the inputs and outputs of an IoT device or
// a monitoring unit, the users of a fingerprint reader. A device without
// such records still pushes, about door 1 or channel 1.
//
// Every source keeps a step count and takes one event per call from its
// family's script: a basic subscription gets what a guard must see (entries,
// refusals, alarms), a full one also the routine between them (door sensor
// closing, alarms clearing, outputs switching back).
//
// A monitoring unit (102) also pushes its data on every call, each kind whose
// upload its base parameters enable (bytes 0-3 of "fsuDeviceInfo"; all
// without them):
//   4800 Modbus data, 448 bytes per peripheral of "fsuModbusValues": its
//        bytes 0-411 (channel, type, values, length, online, names, units)
//   4801 analog data, 848 bytes: channels 1-16, 53 bytes each (channel,
//        float value, name 31, unit 16, one zero byte), from "fsuAnalogData"
//   4802 input data, 544 bytes: bytes 0-511 of "fsuInputState", zeros after
//   4803 output data, 576 bytes: bytes 0-543 of "fsuOutputState", zeros after
// The values drift a little from call to call, as measured values do.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include "DevSim.h"
#include "SimState.h"

namespace devsim {

namespace {

constexpr uint32_t kGetTime = 1008;
// Every family's events travel under the command the monitoring unit and the
// fingerprint reader need; the other families look only at their length.
constexpr uint32_t kEvent = 1800;
constexpr size_t kTimeSize = 8;

void PutF32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(p, bits);
}

float GetF32(const uint8_t* p) {
    uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

Bytes HostTime() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const unsigned year = static_cast<unsigned>(tm.tm_year + 1900);
    return {static_cast<uint8_t>(year & 0xff),   static_cast<uint8_t>(year >> 8),
            static_cast<uint8_t>(tm.tm_mon + 1), static_cast<uint8_t>(tm.tm_mday),
            static_cast<uint8_t>(tm.tm_hour),    static_cast<uint8_t>(tm.tm_min),
            static_cast<uint8_t>(tm.tm_sec),     0};
}

// Comparable value of an 8-byte time.
uint64_t Order(const uint8_t* t) {
    return uint64_t(t[0] | t[1] << 8) << 32 | uint64_t(t[2]) << 24 | uint64_t(t[3]) << 16 |
           uint64_t(t[4]) << 8 | t[5];
}

// The one-byte keys of a group, or 1..`fallback` when it holds none.
std::vector<uint8_t> Channels(const SimDevice& d, const std::string& group, uint8_t fallback) {
    std::vector<uint8_t> out;
    for (const Bytes& key : d.Keys(group))
        if (key.size() == 1 && key[0] != 0) out.push_back(key[0]);
    if (out.empty())
        for (uint8_t c = 1; c <= fallback; ++c) out.push_back(c);
    return out;
}

template <class T>
const T& Pick(const std::vector<T>& list, uint32_t n) {
    return list[n % list.size()];
}

struct Script {
    std::shared_ptr<std::atomic<uint32_t>> steps = std::make_shared<std::atomic<uint32_t>>(0);
    // The step's place in the family's list: a full subscription walks the
    // routine events between the guard's ones.
    std::pair<bool, uint32_t> Next(int mode) const {
        const uint32_t n = steps->fetch_add(1);
        if (mode == 2) return {n % 2 == 1, n / 2};
        return {false, n};
    }
};

// ------------------------------------------------------------ type 100

constexpr size_t kAccEventSize = 64;
constexpr size_t kCardNoSize = 32;
// Card record fields the controller checks at a swipe.
constexpr size_t kCardTypeAt = 33, kCardValidToAt = 42, kCardRightsAt = 94;
constexpr uint8_t kBlacklistCard = 5;

Bytes AccEvent(const Bytes& time, int32_t code, uint8_t door, const std::string& card, uint8_t direction) {
    Bytes e(kAccEventSize, 0);
    PutU32(e.data(), static_cast<uint32_t>(code));
    std::copy(time.begin(), time.end(), e.begin() + 4);
    e[12] = door;
    std::memcpy(e.data() + 13, card.data(), std::min(card.size(), kCardNoSize - 1));
    e[45] = direction;
    return e;
}

// What the controller makes of a swipe of a card it holds.
int32_t SwipeCode(const Bytes& card, uint8_t door, const Bytes& now) {
    if (card.size() > kCardRightsAt + 32) {
        if (card[kCardTypeAt] == kBlacklistCard) return 69;
        if (Order(card.data() + kCardValidToAt) != 0 &&
            Order(card.data() + kCardValidToAt) < Order(now.data()))
            return 6;
        if (door >= 1 && door <= 16 && card[kCardRightsAt + 2 * (door - 1)] == 0 &&
            card[kCardRightsAt + 2 * (door - 1) + 1] == 0)
            return 7;
    }
    return 1;
}

EventSource AccSource(SimDevice* d) {
    Script script;
    return [d, script](int mode) {
        const auto [routine, n] = script.Next(mode);
        const Bytes now = DeviceTime(*d);
        const std::vector<uint8_t> doors = Channels(*d, "accChannel", 1);
        std::vector<Bytes> cards = d->Keys("accCard");
        // Each door in turn sees a few events: a swipe in, the exit button,
        // a swipe out, a card it does not know.
        const uint8_t door = Pick(doors, n / 4);
        Bytes event;
        if (routine) {
            event = AccEvent(now, n % 2 == 0 ? 20 : 21, door, "", 0);  // door sensor open, closed
        } else if (n % 4 == 1 || (cards.empty() && n % 4 != 3)) {
            event = AccEvent(now, 12, door, "", 2);
        } else if (n % 4 == 3) {
            event = AccEvent(now, 5, door, "10004" + std::to_string(82211 + n % 7 * 1313), 1);
        } else {
            const Bytes& key = Pick(cards, n / 4 + n % 4);
            const std::optional<Bytes> card = d->GetRecord("accCard", key);
            const std::string number(key.begin(), key.end());
            event =
                AccEvent(now, SwipeCode(card.value_or(Bytes{}), door, now), door, number, n % 4 == 0 ? 1 : 2);
        }
        return std::vector<Pushed>{{kEvent, event}};
    };
}

// ------------------------------------------------------------ type 101

Bytes LinkageEvent(const Bytes& time, int32_t code, uint8_t channel) {
    Bytes e(32, 0);
    PutU32(e.data(), static_cast<uint32_t>(code));
    std::copy(time.begin(), time.end(), e.begin() + 4);
    e[12] = channel;
    return e;
}

EventSource IoTSource(SimDevice* d) {
    Script script;
    return [d, script](int mode) {
        const auto [routine, n] = script.Next(mode);
        const Bytes now = DeviceTime(*d);
        const uint8_t input = Pick(Channels(*d, "iotInput", 4), n / 2);
        const uint8_t output = Pick(Channels(*d, "iotOutput", 3), n / 2);
        // An input trips (short or open line) and closes an output; in full,
        // the input comes back to normal and the output opens again.
        int32_t code;
        uint8_t channel;
        if (routine) {
            code = n % 2 == 0 ? 1010 : 1013;
            channel = n % 2 == 0 ? input : output;
        } else {
            code = n % 2 == 0 ? (n % 4 == 0 ? 1009 : 1011) : 1012;
            channel = n % 2 == 0 ? input : output;
        }
        return std::vector<Pushed>{{kEvent, LinkageEvent(now, code, channel)}};
    };
}

// ------------------------------------------------------------ types 102 and 105

Bytes MonitoringEvent(const Bytes& time, int32_t code, uint8_t channel, uint8_t index, int32_t source,
                      float value, float threshold) {
    Bytes e(80, 0);
    PutU32(e.data(), static_cast<uint32_t>(code));
    std::copy(time.begin(), time.end(), e.begin() + 4);
    e[12] = channel;
    e[13] = index;
    PutU32(e.data() + 14, static_cast<uint32_t>(source));
    PutF32(e.data() + 18, value);
    PutF32(e.data() + 22, threshold);
    return e;
}

constexpr int32_t kSourceDevice = 1, kSourceInput = 2, kSourceOutput = 3, kSourceAdc = 4, kSourceModbus = 5;

// A register with an upper limit: (channel, register index, limit).
struct Limit {
    uint8_t channel = 1, index = 0;
    float upper = 30.0f;
};

Limit ModbusLimit(const SimDevice& d, uint32_t n) {
    constexpr size_t kUpperOnAt = 65, kUpperAt = 73, kRegisters = 8;
    std::vector<Limit> limits;
    for (const Bytes& key : d.Keys("fsuRegisterParams")) {
        const std::optional<Bytes> p = d.GetRecord("fsuRegisterParams", key);
        if (!p || p->size() < kUpperAt + 4 * kRegisters) continue;
        for (uint8_t i = 0; i < kRegisters; ++i)
            if ((*p)[kUpperOnAt + i])
                limits.push_back(
                    {key.empty() ? uint8_t(0) : key[0], i, GetF32(p->data() + kUpperAt + 4 * i)});
    }
    return limits.empty() ? Limit{} : Pick(limits, n);
}

Limit AnalogLimit(const SimDevice& d, uint32_t n) {
    constexpr size_t kUpperOnAt = 12, kUpperAt = 13;
    std::vector<Limit> limits;
    for (const Bytes& key : d.Keys("fsuAnalog")) {
        const std::optional<Bytes> p = d.GetRecord("fsuAnalog", key);
        if (p && p->size() >= kUpperAt + 4 && (*p)[kUpperOnAt])
            limits.push_back({key.empty() ? uint8_t(1) : key[0], 0, GetF32(p->data() + kUpperAt)});
    }
    return limits.empty() ? Limit{1, 0, 35.0f} : Pick(limits, n);
}

// How far a measured value strays on step n: a few tenths either way.
float Drift(uint32_t n, size_t salt) {
    return 0.3f * static_cast<float>(std::sin(0.7 * n + 1.3 * static_cast<double>(salt)));
}

std::vector<Pushed> FsuData(const SimDevice& d, uint32_t n) {
    std::vector<Pushed> out;
    const std::optional<Bytes> base = d.GetRecord("fsuDeviceInfo", {});
    const auto uploads = [&](size_t kind) { return !base || base->size() <= kind || (*base)[kind] != 0; };
    if (uploads(0)) {
        for (const Bytes& key : d.Keys("fsuModbusValues")) {
            Bytes rec = d.GetRecord("fsuModbusValues", key).value_or(Bytes{});
            rec.resize(448, 0);
            std::fill(rec.begin() + 412, rec.end(), 0);
            for (size_t i = 0; i < std::min<size_t>(rec[34], 8); ++i)
                PutF32(rec.data() + 2 + 4 * i, GetF32(rec.data() + 2 + 4 * i) + Drift(n, i));
            out.push_back({4800, rec});
        }
    }
    if (uploads(1)) {
        Bytes rec(848, 0);
        for (uint8_t c = 1; c <= 16; ++c) {
            uint8_t* slot = rec.data() + 53 * (c - 1);
            slot[0] = c;
            if (const std::optional<Bytes> data = d.GetRecord("fsuAnalogData", {c});
                data && data->size() >= 52) {
                PutF32(slot + 1, GetF32(data->data() + 1) + 10 * Drift(n, c));
                std::copy_n(data->begin() + 5, 47, slot + 5);
            }
        }
        out.push_back({4801, rec});
    }
    if (uploads(2)) {
        Bytes rec = d.GetRecord("fsuInputState", {}).value_or(Bytes(16, 1));
        rec.resize(544, 0);
        std::fill(rec.begin() + 512, rec.end(), 0);
        out.push_back({4802, rec});
    }
    if (uploads(3)) {
        Bytes rec = d.GetRecord("fsuOutputState", {}).value_or(Bytes{});
        rec.resize(576, 0);
        std::fill(rec.begin() + 544, rec.end(), 0);
        out.push_back({4803, rec});
    }
    return out;
}

EventSource FsuSource(SimDevice* d) {
    Script script;
    return [d, script](int mode) {
        const auto [routine, n] = script.Next(mode);
        const Bytes now = DeviceTime(*d);
        // A Modbus register and an analog channel go over their limits and
        // an input trips; in full they come back and the outputs follow.
        Bytes event;
        switch (n % 3) {
            case 0: {
                const Limit l = ModbusLimit(*d, n / 3);
                event = routine ? MonitoringEvent(now, 2400, l.channel, l.index, kSourceModbus,
                                                  l.upper - 2.5f + Drift(n, 1), l.upper)
                                : MonitoringEvent(now, 2401, l.channel, l.index, kSourceModbus,
                                                  l.upper + 0.8f + Drift(n, 1), l.upper);
                break;
            }
            case 1: {
                const Limit l = AnalogLimit(*d, n / 3);
                event = routine
                            ? MonitoringEvent(now, 2300, l.channel, 0, kSourceAdc, l.upper - 4.0f, l.upper)
                            : MonitoringEvent(now, 2301, l.channel, 0, kSourceAdc, l.upper + 1.2f, l.upper);
                break;
            }
            default: {
                const uint8_t input = Pick(Channels(*d, "fsuInput", 8), n / 3);
                const uint8_t output = Pick(Channels(*d, "fsuOutput", 4), n / 3);
                event = routine ? MonitoringEvent(now, 2201, output, 0, kSourceOutput, 0, 0)
                                : MonitoringEvent(now, 2100, input, 0, kSourceInput, 0, 0);
                break;
            }
        }
        std::vector<Pushed> out{{kEvent, event}};
        for (Pushed& p : FsuData(*d, n)) out.push_back(std::move(p));
        return out;
    };
}

EventSource UitSource(SimDevice* d) {
    Script script;
    return [d, script](int mode) {
        const auto [routine, n] = script.Next(mode);
        const Bytes now = DeviceTime(*d);
        // The fire panel's alarm line (input 1) and fault line (input 2),
        // and the transmitter's own mains supply.
        Bytes event;
        if (n % 2 == 0) {
            const uint8_t line = static_cast<uint8_t>(1 + n / 2 % 2);
            event = MonitoringEvent(now, routine ? 2101 : 2100, line, 0, kSourceInput, 0, 0);
        } else {
            event = MonitoringEvent(now, routine ? 2010 : 2009, 0, 0, kSourceDevice, 0, 0);
        }
        return std::vector<Pushed>{{kEvent, event}};
    };
}

// ------------------------------------------------------------ type 104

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
        return std::vector<Pushed>{{kEvent, e}};
    };
}

const bool registered = [] {
    RegisterFamily(100, [](SimDevice& d) { d.SetEventSource(AccSource(&d)); });
    RegisterFamily(101, [](SimDevice& d) { d.SetEventSource(IoTSource(&d)); });
    RegisterFamily(102, [](SimDevice& d) { d.SetEventSource(FsuSource(&d)); });
    RegisterFamily(104, [](SimDevice& d) { d.SetEventSource(FprSource(&d)); });
    RegisterFamily(105, [](SimDevice& d) { d.SetEventSource(UitSource(&d)); });
    return true;
}();

}  // namespace

Bytes DeviceTime(SimDevice& d) {
    Handler read;
    {
        SimDevice::State& s = *d.state();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto h = s.handlers.find(kGetTime);
        if (h != s.handlers.end()) read = h->second;
    }
    std::optional<Bytes> reply;
    if (read) {
        Request request;
        request.head.cmd = kGetTime;
        reply = read(request);
        if (reply && reply->size() == 4 + kTimeSize && GetU32(reply->data()) == 0)
            reply = Bytes(reply->begin() + 4, reply->end());
        else
            reply.reset();
    } else {
        reply = d.GetRecord("time", {});
    }
    if (!reply || reply->size() < kTimeSize || ((*reply)[0] | (*reply)[1]) == 0) return HostTime();
    reply->resize(kTimeSize);
    return *reply;
}

}  // namespace devsim
