#pragma once

#include "Base/Family.h"
#include "Families/DeviceOf.h"
#include "Fpr/FprRows.h"
#include "TslFpr.h"

namespace tsl {

// Events of one command only, and its own size of firmware piece.
class FprDevice : public EventDevice<FprFamily, Np_FprEventInfo> {
  public:
    FprDevice(const char* ip, uint32_t port) : EventDevice<FprFamily, Np_FprEventInfo>(ip, port) {}

  protected:
    bool Accepts(uint32_t cmd) const override { return cmd == kEventCommand; }
    // Its firmware travels in larger pieces than the other families'.
    uint32_t upgradeChunkSize() const override { return 51200; }

  private:
    static constexpr uint32_t kEventCommand = 1800;
};

template <>
struct DeviceOf<Family::Fpr> {
    using type = FprDevice;
};

}  // namespace tsl
