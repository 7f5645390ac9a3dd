// What the families' event scripts share: a device of a family with events
// keeps a script in its own file (AccCommands.cpp, ...) and sets it as its
// event source when the family's rules are added. Each source keeps a step
// count and takes one event per call from its script: a basic subscription
// gets what a guard must see (entries, refusals, alarms), a full one also
// the routine between them (door sensor closing, alarms clearing, outputs
// switching back). The events are made from what the device holds at that
// moment; a device without such records still pushes, about door 1 or
// channel 1.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DevSim.h"

namespace devsim {

// Every family's events travel under the command the monitoring unit and the
// fingerprint reader need; the other families look only at their length.
constexpr uint32_t kEventCommand = 1800;

inline void PutF32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(p, bits);
}

inline float GetF32(const uint8_t* p) {
    uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Comparable value of an 8-byte time.
inline uint64_t TimeOrder(const uint8_t* t) {
    return uint64_t(t[0] | t[1] << 8) << 32 | uint64_t(t[2]) << 24 | uint64_t(t[3]) << 16 |
           uint64_t(t[4]) << 8 | t[5];
}

// The one-byte keys of a group, or 1..`fallback` when it holds none.
std::vector<uint8_t> Channels(const SimDevice& d, const std::string& group, uint8_t fallback);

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

// The 80-byte event of a monitoring unit and of a UIT device.
Bytes MonitoringEvent(const Bytes& time, int32_t code, uint8_t channel, uint8_t index, int32_t source,
                      float value, float threshold);
constexpr int32_t kSourceDevice = 1, kSourceInput = 2, kSourceOutput = 3, kSourceAdc = 4, kSourceModbus = 5;

}  // namespace devsim
