// The events' common parts (see LiveEvents.h) and the device's clock they
// are dated by.
#include "LiveEvents.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <optional>

#include "SimState.h"

namespace devsim {

namespace {

// Command number whose installed handler, when there is one, supplies the device's clock.
constexpr uint32_t kGetTime = 1008;
// Layout of a time: year low byte, year high byte, month, day, hour, minute, second, then one zero
// byte.
constexpr size_t kTimeSize = 8;

// Builds the same 8-byte time from the host's local clock, with a 1-based month and the full year
// split little-endian over bytes 0 and 1.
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

}  // namespace

// Only nonzero one-byte keys count, so keys of other widths and key 0 are skipped; fallback 4 on
// an empty group gives {1, 2, 3, 4}.
std::vector<uint8_t> Channels(const SimDevice& d, const std::string& group, uint8_t fallback) {
    std::vector<uint8_t> out;
    for (const Bytes& key : d.Keys(group))
        if (key.size() == 1 && key[0] != 0) out.push_back(key[0]);
    if (out.empty())
        for (uint8_t c = 1; c <= fallback; ++c) out.push_back(c);
    return out;
}

Bytes MonitoringEvent(const Bytes& time, int32_t code, uint8_t channel, uint8_t index, int32_t source,
                      float value, float threshold) {
    // Layout: code at 0, time at 4..11, channel 12, index 13, source at 14, value at 18, threshold
    // at 22; every byte from 26 to 79 stays zero.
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

// The handler is copied under the lock and called without it, because handlers take the same state
// mutex; without a handler, the record under the empty key of the "time" group is used instead.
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
        // A usable reply is a zero status followed by exactly 8 time bytes; the status is stripped
        // and anything else counts as no answer.
        if (reply && reply->size() == 4 + kTimeSize && GetU32(reply->data()) == 0)
            reply = Bytes(reply->begin() + 4, reply->end());
        else
            reply.reset();
    } else {
        reply = d.GetRecord("time", {});
    }
    // A missing or short time, or one whose two year bytes are both zero, falls back to the host
    // clock.
    if (!reply || reply->size() < kTimeSize || ((*reply)[0] | (*reply)[1]) == 0) return HostTime();
    reply->resize(kTimeSize);
    return *reply;
}

}  // namespace devsim
