// File transfers over a device: firmware upgrade and configuration export
// and import, block by block.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace tsl {

class Device;

// Progress of a transfer: > 0 progress, 0 done, < 0 the failure (which the
// transfer also returns).
using TransferProgress = std::function<void(int handle, int value)>;

// A device's requests to stop its transfers; a stop fails when its flag is
// already raised. Each transfer clears its own as it starts (an upgrade
// whose start is refused raises it again) and leaves it as it ends, so a
// stop with nothing running answers as the last transfer left it: before
// any, an upgrade's is raised and the configuration ones clear.
struct TransferStops {
    std::atomic<bool> upgrade{true};
    std::atomic<bool> exportConfig{false};
    std::atomic<bool> importConfig{false};
};

int32_t StartUpgrade(Device& device, const char* path, const TransferProgress& progress);
int32_t ExportConfigFile(Device& device, const char* path, const TransferProgress& progress);
int32_t ImportConfigFile(Device& device, const char* path, const TransferProgress& progress);

}  // namespace tsl
