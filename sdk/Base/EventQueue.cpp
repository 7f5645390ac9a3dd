#include "Base/EventQueue.h"

#include "Base/Logger.h"

namespace tsl {

bool EventQueue::Post(std::function<void()> deliver, int handle, size_t bytes) {
    const size_t weight = bytes + kEventOverhead;
    State& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.handle = handle;
        if (s.weight + weight > kEventQueueRoom) {
            ++s.dropped;
            return false;
        }
        s.waiting.push_back({std::move(deliver), weight});
        s.weight += weight;
        if (s.tasks >= kEventTasks) return true;
        ++s.tasks;
    }
    return Schedule(state_);
}

bool EventQueue::Schedule(const std::shared_ptr<State>& state) {
    ThreadPool& pool = state->pool ? *state->pool : ThreadPool::Instance();
    if (pool.Enqueue([state] { DeliverNext(state); }).valid()) return true;
    std::lock_guard<std::mutex> lock(state->mutex);
    --state->tasks;
    return false;
}

void EventQueue::DeliverNext(const std::shared_ptr<State>& state) {
    State& s = *state;
    Waiting next;
    bool more = false;
    int64_t told = 0;
    int handle = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.waiting.empty()) {
            --s.tasks;
            return;
        }
        next = std::move(s.waiting.front());
        s.waiting.pop_front();
        s.weight -= next.weight;
        // This task goes on after its event only while others wait; the
        // next post starts another otherwise.
        more = !s.waiting.empty();
        if (!more) --s.tasks;
        // Half empty again: the burst that filled it is over, and told once.
        if (s.dropped > 0 && s.weight <= kEventQueueRoom / 2) std::swap(told, s.dropped);
        handle = s.handle;
    }
    if (told > 0)
        LOG_WARN("Device[%d]: %lld events dropped, the event callback did not keep up", handle,
                 static_cast<long long>(told));
    try {
        next.deliver();
    } catch (...) {
        // The caller's callback threw: its events go on all the same.
    }
    // The next event queues behind whatever else waits for a worker.
    if (more) Schedule(state);
}

}  // namespace tsl
