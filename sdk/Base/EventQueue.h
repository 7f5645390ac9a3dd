// One device's lane to the caller: its events, and last the report of its
// loss, handed to the worker pool one at a time in the order received. The
// lane has at most one task in the pool (queued or running); the task
// delivers one item and then queues itself again behind whatever else waits
// for a worker, so devices run side by side and a device that floods holds
// back another's events or a lost connection by no more than one callback.
// The events waiting take at most kEventQueueRoom bytes as counted below;
// past that, the caller's callbacks are not keeping up, and the rest of the
// burst is dropped and logged once, at WARN, with its count, as the queue
// drains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "Base/CallbackSlot.h"
#include "Base/ThreadPool.h"

namespace tsl {

// What a waiting event costs of the room besides its payload: about what its
// place in the queue, its delivery closure and the payload's block take of
// the heap. Resident, with the allocator's slack and the connection's
// receive buffer that the burst fills, a full queue of 64-byte events costs
// some 3 MiB (bench_events, BM_FloodedDeviceResident).
constexpr size_t kEventOverhead = 128;
// Room for some ten thousand events of 64 bytes, eighteen hundred of the
// largest.
constexpr size_t kEventQueueRoom = size_t(2) << 20;

class EventQueue {
  public:
    // The process-wide pool unless another is given (looked up at each post,
    // so a device that receives no event never starts it).
    explicit EventQueue(ThreadPool* pool = nullptr) : state_(std::make_shared<State>(pool)) {}

    // Queues `deliver` for an event of `bytes` bytes: false when it is
    // dropped, the room being taken, the lane closed (or the pool stopped).
    // `handle` names the device in the log.
    bool Post(std::function<void()> deliver, int handle, size_t bytes);
    // Closes the lane with `last`: it runs after every event queued before
    // it, and no event is taken afterwards. Once the lane is stopped, `last`
    // is dropped.
    void PostLast(std::function<void()> last);
    // Ends the lane at once: what waits is dropped, nothing is taken any
    // more, and an event's delivery running on another thread has returned
    // when this does (as CallGate::Close does).
    void Stop();

  private:
    struct Waiting {
        std::function<void()> deliver;
        size_t weight;  // 0 for the last item, which passes no gate of the lane
    };
    // Shared with the tasks, which may outlive the queue.
    struct State {
        explicit State(ThreadPool* given) : pool(given) {}
        ThreadPool* const pool;
        std::mutex mutex;
        std::deque<Waiting> waiting;
        size_t weight = 0;       // of the events waiting
        bool scheduled = false;  // a task in the pool's queue or running
        bool closed = false;     // no event is taken
        bool stopped = false;    // nothing is taken
        int64_t dropped = 0;     // not yet told
        int handle = 0;          // the last post's
        CallGate delivering;     // the events'; Stop closes it
    };

    // Appends `item`; queues the lane's task unless it has one.
    static bool Append(const std::shared_ptr<State>& state, Waiting item, std::unique_lock<std::mutex> lock);
    // Queues the lane's task; false when the pool stopped.
    static bool Schedule(const std::shared_ptr<State>& state);
    static void DeliverNext(const std::shared_ptr<State>& state);

    const std::shared_ptr<State> state_;
};

}  // namespace tsl
