// One device's events on their way to its handler on the worker pool. They
// wait here, not in the pool's queue: the device has at most kEventTasks
// tasks there at a time, each delivering one event and then queuing the next
// behind whatever else waits for a worker, so a device that floods never
// holds back another's events or a lost connection by more than one callback.
// The events waiting take at most kEventQueueRoom bytes; past that, the
// caller's callbacks are not keeping up, and the rest of the burst is dropped
// and logged once, at WARN, with its count, as the queue drains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "Base/ThreadPool.h"

namespace tsl {

// What a waiting event costs of the room besides its own bytes.
constexpr size_t kEventOverhead = 128;
// Room for some ten thousand events of 64 bytes, eighteen hundred of the
// largest.
constexpr size_t kEventQueueRoom = size_t(2) << 20;
// As many as the pool has workers: one device's callbacks may run on all.
constexpr int kEventTasks = 16;

class EventQueue {
  public:
    // The process-wide pool unless another is given (looked up at each post,
    // so a device that receives no event never starts it).
    explicit EventQueue(ThreadPool* pool = nullptr) : state_(std::make_shared<State>(pool)) {}

    // Queues `deliver` for an event of `bytes` bytes: false when it is
    // dropped, the room being taken (or the pool stopped). `handle` names the
    // device in the log.
    bool Post(std::function<void()> deliver, int handle, size_t bytes);

  private:
    struct Waiting {
        std::function<void()> deliver;
        size_t weight;
    };
    // Shared with the tasks, which may outlive the queue.
    struct State {
        explicit State(ThreadPool* given) : pool(given) {}
        ThreadPool* const pool;
        std::mutex mutex;
        std::deque<Waiting> waiting;
        size_t weight = 0;    // of the events waiting
        int tasks = 0;        // in the pool's queue or running
        int64_t dropped = 0;  // not yet told
        int handle = 0;       // the last post's
    };

    // Queues a task that delivers the next event; false when the pool stopped.
    static bool Schedule(const std::shared_ptr<State>& state);
    static void DeliverNext(const std::shared_ptr<State>& state);

    const std::shared_ptr<State> state_;
};

}  // namespace tsl
