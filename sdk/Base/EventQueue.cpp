#include "Base/EventQueue.h"

#include "Base/Logger.h"

namespace tsl {

bool EventQueue::Reserve(int handle) {
    if (count_->pending.fetch_add(1) < kMaxQueuedEvents) return true;
    count_->pending.fetch_sub(1);
    if (!count_->overflowReported.exchange(true))
        LOG_ERROR("Event queue of device[%d] full: dropping events", handle);
    return false;
}

void EventQueue::Release(Count& count) {
    // Half empty again: the next overflow is news once more.
    if (count.pending.fetch_sub(1) <= kMaxQueuedEvents / 2 && count.overflowReported.load())
        count.overflowReported = false;
}

ThreadPool& EventQueue::Pool() const {
    return pool_ ? *pool_ : ThreadPool::Instance();
}

}  // namespace tsl
