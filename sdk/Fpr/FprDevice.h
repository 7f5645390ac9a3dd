#pragma once

#include "Base/Family.h"
#include "TslFpr.h"

namespace tsl {

// Command codes of this family carry the type code in their high half.
constexpr uint32_t FprCommand(uint32_t n) {
    return (104u << 16) + n;
}

class FprDevice : public EventDevice<Np_FprEventInfo> {
  public:
    FprDevice(const char* ip, uint32_t port) : EventDevice<Np_FprEventInfo>(ip, port, 104) {}

  protected:
    bool Accepts(uint32_t cmd) const override { return cmd == kEventCommand; }
    // Its firmware travels in larger pieces than the other families'.
    uint32_t upgradeChunkSize() const override { return 51200; }

  private:
    static constexpr uint32_t kEventCommand = 1800;
};

}  // namespace tsl
