/*
 * Every method works under one mutex; an export brackets its request with BeginOwn, then either
 * EndOwn on failure or ClaimOwn on success, while a disconnect arriving during that bracket is
 * only recorded as deferred, and EndOwn hands it back to the disconnect task.
 */
#include "Base/RemovalClaim.h"

#include <utility>

namespace tsl {

bool RemovalClaim::SetCallback(Callback callback) {
    // The old callback goes once the lock is released: whatever it holds may
    // take locks of its own as it goes.
    Callback previous;
    std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_) return false;
    previous = std::move(callback_);
    callback_ = std::move(callback);
    return true;
}

RemovalClaim::Callback RemovalClaim::callback() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callback_;
}

void RemovalClaim::BeginOwn() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ownRemovals_;
}

bool RemovalClaim::EndOwn() {
    std::lock_guard<std::mutex> lock(mutex_);
    // With two exports begun and a disconnect deferred, the first failure takes the count from 2
    // to 1 and returns false; only the last returns true.
    if (--ownRemovals_ > 0 || !disconnectDeferred_) return false;
    disconnectDeferred_ = false;
    return true;
}

bool RemovalClaim::ClaimOwn() {
    std::lock_guard<std::mutex> lock(mutex_);
    --ownRemovals_;
    // The succeeding export takes the removal, so a deferred disconnect is dropped rather than
    // handed back.
    disconnectDeferred_ = false;
    return Claim();
}

bool RemovalClaim::ClaimDisconnect() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_) return false;
    if (ownRemovals_ > 0) {
        disconnectDeferred_ = true;
        return false;
    }
    return Claim();
}

bool RemovalClaim::ClaimedOnThisThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return claimed_ && claimant_ == std::this_thread::get_id();
}

bool RemovalClaim::Claim() {
    if (claimed_) return false;
    // Nothing clears it again, so every later claim and SetCallback is refused.
    claimed_ = true;
    claimant_ = std::this_thread::get_id();
    return true;
}

}  // namespace tsl
