#include "Base/PendingReplies.h"

#include <condition_variable>

#include "Base/MessageHead.h"

namespace tsl {

namespace {

constexpr size_t kRemembered = 256;

uint64_t Key(uint32_t identity, uint32_t cmd) {
    return (uint64_t(identity) << 32) | cmd;
}

}  // namespace

// It has a lock of its own, so that handing it the reply and waking it never
// touches the table's lock, and a waking one never queues behind another for
// it. Shared, so that the receive thread can wake it after letting the table go.
struct PendingReplies::Waiter {
    uint32_t identity = 0;
    uint32_t cmd = 0;
    std::mutex mutex;
    std::condition_variable cond;
    bool filled = false;
    // A write failed: the request may never have gone out.
    bool dropped = false;
    bool ended = false;
    std::vector<uint8_t> message;
};

std::shared_ptr<PendingReplies::Waiter> PendingReplies::Await(uint32_t identity, uint32_t cmd) {
    auto waiter = std::make_shared<Waiter>();
    waiter->identity = identity;
    waiter->cmd = cmd;
    // Decided under the lock the close takes: a request either finds the
    // connection ended here or is woken by the close.
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return nullptr;
    waiters_.push_back(waiter);
    return waiter;
}

void PendingReplies::Cancel(const std::shared_ptr<Waiter>& waiter) {
    Remove(waiter);
}

bool PendingReplies::Remove(const std::shared_ptr<Waiter>& waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it)
        if (*it == waiter) {
            waiters_.erase(it);
            NoteFinished(waiter->identity, waiter->cmd);
            return true;
        }
    return false;
}

PendingReplies::Outcome PendingReplies::Wait(const std::shared_ptr<Waiter>& waiter,
                                             std::chrono::milliseconds timeout,
                                             const std::function<bool()>& undelivered,
                                             std::vector<uint8_t>* reply) {
    Waiter& w = *waiter;
    std::unique_lock<std::mutex> lock(w.mutex);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const bool woken = w.cond.wait_until(lock, deadline,
                                         [&] { return w.filled || w.ended || (w.dropped && undelivered()); });
    if (!w.filled) {
        lock.unlock();
        if (Remove(waiter)) {
            // A request that never went out says so, even when the close its
            // failed write caused woke it first.
            if (undelivered()) return Outcome::Undelivered;
            return woken ? Outcome::Ended : Outcome::TimedOut;
        }
        // The receive thread has just taken it and is filing the reply.
        lock.lock();
        w.cond.wait(lock, [&] { return w.filled; });
    }
    *reply = std::move(w.message);
    return Outcome::Reply;
}

bool PendingReplies::File(const std::vector<uint8_t>& message) {
    if (message.size() < kHeadSize) return false;
    const MessageHead head = ReadHead(message.data());
    // A wrong command still goes to a request of that identity, which
    // reports the mismatch, unless the reply belongs to a request given up.
    std::shared_ptr<Waiter> target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& w : waiters_) {
            bool exact = head.cmd == kCmdLogin ? w->cmd == kCmdLogin
                                               : (w->identity == head.identity && w->cmd == head.cmd);
            if (exact) {
                target = w;
                break;
            }
        }
        if (!target && head.cmd != kCmdLogin && !RecentlyFinished(head.identity, head.cmd))
            for (const auto& w : waiters_)
                if (w->identity == head.identity && w->cmd != kCmdLogin) {
                    target = w;
                    break;
                }
        if (target) {
            NoteFinished(target->identity, target->cmd);
            for (auto it = waiters_.begin(); it != waiters_.end(); ++it)
                if (*it == target) {
                    waiters_.erase(it);
                    break;
                }
        }
    }
    if (!target) return false;
    std::vector<uint8_t> copy(message);
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        target->message = std::move(copy);
        target->filled = true;
    }
    // Woken outside its lock, so that it need not wait for it at once.
    target->cond.notify_one();
    return true;
}

void PendingReplies::Close() {
    // Replies that came before the close were filed by this same thread
    // already; whoever still waits now waits in vain.
    std::lock_guard<std::mutex> table(mutex_);
    ended_ = true;
    for (const auto& w : waiters_) {
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->ended = true;
        }
        w->cond.notify_one();
    }
}

void PendingReplies::Dropped() {
    std::lock_guard<std::mutex> table(mutex_);
    for (const auto& w : waiters_) {
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->dropped = true;
        }
        w->cond.notify_one();
    }
}

void PendingReplies::NoteFinished(uint32_t identity, uint32_t cmd) {
    if (finished_.size() < kRemembered) {
        finished_.push_back(Key(identity, cmd));
    } else {
        finished_[finishedNext_] = Key(identity, cmd);
        finishedNext_ = (finishedNext_ + 1) % kRemembered;
    }
}

bool PendingReplies::RecentlyFinished(uint32_t identity, uint32_t cmd) const {
    for (uint64_t k : finished_)
        if (k == Key(identity, cmd)) return true;
    return false;
}

}  // namespace tsl
