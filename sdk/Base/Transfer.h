// File transfers over a device: firmware upgrade and configuration export
// and import, block by block.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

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

using TransferMethod = int32_t (*)(Device&, const char*, const TransferProgress&);

// The asynchronous form of a transfer: it runs on a thread of its own, as the
// synchronous form runs on the caller's, keeping its device alive, and
// reports only through `progress`, which passes the device's callback gate.
// A transfer waits on its device block after block; on a worker of the pool
// it would hold back every event and lost connection queued behind it for as
// long. 0, or ERR_SDK_UNKNOWN when no thread can be started (or the library
// is unloading).
int32_t StartTransferThread(Device& device, TransferMethod method, const char* path,
                            TransferProgress progress);

// The threads of the asynchronous transfers: each is joined by the next
// start once it has ended, and all of them at unload.
class TransferThreads {
  public:
    static TransferThreads& Instance();
    ~TransferThreads();
    TransferThreads(const TransferThreads&) = delete;
    TransferThreads& operator=(const TransferThreads&) = delete;

    // False when no thread can be started, or after JoinAll.
    bool Start(const std::shared_ptr<Device>& device, std::function<void()> work);
    // Closes the devices of the transfers still running, so each ends at its
    // current block without another callback, and joins their threads; none
    // starts afterwards.
    void JoinAll();

  private:
    struct Running;
    TransferThreads();

    std::mutex mutex_;
    std::list<Running> running_;
    bool stopped_ = false;
};

}  // namespace tsl
