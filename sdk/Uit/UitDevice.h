/*
 * Lists the UIT requests as rows and gives a device class whose methods run them. Command(n) puts
 * 105 in the upper 16 bits and n in the lower bits, so Command(4) is 6881280 + 4 = 6881284. The
 * same 105 goes to the event-device base. Each method passes its row and arguments to Perform, and
 * the two Ptr setters wrap a plain callback with Adapt before setting it.
 */
#pragma once

#include "Base/Family.h"
#include "Base/Request.h"
#include "TslUit.h"

namespace tsl {

namespace uit {
// n must stay below 65536 to keep the 105 in the upper half intact.
constexpr uint32_t Command(uint32_t n) {
    return (105u << 16) + n;
}
constexpr Rows kRows{IdentityModule::Uit};
// The reads send no key: the request is a zero record.
constexpr auto kGetManufInfo = kRows.ZeroRead<Np_UitManufInfo>(Command(1));
constexpr auto kSetManufInfo = kRows.Write<Np_UitManufInfo>(Command(2));
constexpr auto kDeleteManufInfo = kRows.Bare(Command(3));
constexpr auto kGetServerInfo = kRows.ZeroRead<Np_UitServerInfo>(Command(4));
constexpr auto kSetServerInfo = kRows.Write<Np_UitServerInfo>(Command(5));
constexpr auto kDeleteServerInfo = kRows.Bare(Command(6));
// Uses 1035 as given, not built with Command.
constexpr auto kGetEvent = kRows.Query<Np_EventQuery, Np_UitEventList>(1035);
}  // namespace uit

class UitDevice : public EventDevice<Np_UitEventInfo> {
  public:
    UitDevice(const char* ip, uint32_t port) : EventDevice<Np_UitEventInfo>(ip, port, 105) {}

    int32_t SetEventCallbackPtr(EventCallbackPtr callback) { return SetEventCallback(Adapt(callback)); }
    int32_t SetEventCallbackFullPtr(EventCallbackPtr callback) {
        return SetEventCallbackFull(Adapt(callback));
    }

    int32_t GetManufInfo(Np_UitManufInfo* info) { return Perform(uit::kGetManufInfo, info); }
    int32_t SetManufInfo(const Np_UitManufInfo& info) { return Perform(uit::kSetManufInfo, info); }
    int32_t DeleteManufInfo() { return Perform(uit::kDeleteManufInfo); }
    int32_t GetServerInfo(Np_UitServerInfo* info) { return Perform(uit::kGetServerInfo, info); }
    int32_t SetServerInfo(const Np_UitServerInfo& info) { return Perform(uit::kSetServerInfo, info); }
    int32_t DeleteServerInfo() { return Perform(uit::kDeleteServerInfo); }
    int32_t GetEvent(const Np_EventQuery& query, Np_UitEventList* list) {
        return Perform(uit::kGetEvent, query, list);
    }
};

}  // namespace tsl
