// Exactly one path reports and removes a lost device: the export whose
// request ends the registration (Reboot, Format, Restore) or the disconnect
// task. The caller's disconnect callback is kept here, because the claim
// decides when it is read for the last time. (Logout claims nothing: it
// closes the device's callback gate, which ends every callback of the login,
// a report on its way among them.)
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace tsl {

class RemovalClaim {
  public:
    using Callback = std::function<void(int)>;

    // False once the removal is claimed: the callback has then been read for
    // the last time, and one stored now would never be called.
    bool SetCallback(Callback callback);
    Callback callback() const;

    // Such an export announces itself before its request, so that a device
    // closing right after its reply is reported by the export, on the
    // caller's thread, and not also by the disconnect task.
    void BeginOwn();
    // The export's request failed: true when a disconnect arrived meanwhile
    // and must now be handled by the disconnect task after all.
    bool EndOwn();
    // The export succeeded: true unless the removal was already claimed.
    bool ClaimOwn();
    // The disconnect task: true when it is the one to report and remove.
    bool ClaimDisconnect();
    // The path that claimed runs on this thread: a Logout called from inside
    // the callback that path runs leaves the removal to it.
    bool ClaimedOnThisThread() const;

  private:
    // With the mutex held.
    bool Claim();

    mutable std::mutex mutex_;
    Callback callback_;
    bool claimed_ = false;
    std::thread::id claimant_;
    int ownRemovals_ = 0;
    bool disconnectDeferred_ = false;
};

}  // namespace tsl
