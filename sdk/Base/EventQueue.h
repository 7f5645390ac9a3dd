// One device's events on their way to its handler on the worker pool, at most
// kMaxQueuedEvents of them at a time: a device that floods holds no more of
// the pool's queue than that, and the rest of its events are dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "Base/ThreadPool.h"

namespace tsl {

constexpr int32_t kMaxQueuedEvents = 1024;

class EventQueue {
  public:
    // The process-wide pool unless another is given (looked up at each post,
    // so a device that receives no event never starts it).
    explicit EventQueue(ThreadPool* pool = nullptr) : pool_(pool) {}

    // Queues `deliver` for a worker, or drops it when the device's queue is
    // full (or the pool stopped): false. The first drop after the queue had
    // room logs once, naming the device's handle.
    template <class Deliver>
    bool Post(Deliver&& deliver, int handle) {
        if (!Reserve(handle)) return false;
        // The task counts itself out even when it outlives the queue.
        auto task = [count = count_, deliver = std::forward<Deliver>(deliver)]() mutable {
            Release(*count);
            deliver();
        };
        if (Pool().Enqueue(std::move(task)).valid()) return true;
        count_->pending.fetch_sub(1);
        return false;
    }

  private:
    struct Count {
        std::atomic<int32_t> pending{0};
        std::atomic<bool> overflowReported{false};
    };

    bool Reserve(int handle);
    static void Release(Count& count);
    ThreadPool& Pool() const;

    ThreadPool* const pool_;
    const std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

}  // namespace tsl
