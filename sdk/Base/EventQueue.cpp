#include "Base/EventQueue.h"

#include "Base/Logger.h"

namespace tsl {

bool EventQueue::Post(std::function<void()> deliver, int handle, size_t bytes) {
    const size_t weight = bytes + kEventOverhead;
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.handle = handle;
    if (s.closed) return false;
    if (s.weight + weight > kEventQueueRoom) {
        ++s.dropped;
        return false;
    }
    s.weight += weight;
    return Append(state_, {std::move(deliver), weight}, std::move(lock));
}

void EventQueue::PostLast(std::function<void()> last) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->closed = true;
    if (state_->stopped) return;
    Append(state_, {std::move(last), 0}, std::move(lock));
}

void EventQueue::Stop() {
    std::deque<Waiting> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->closed = true;
        state_->stopped = true;
        dropped.swap(state_->waiting);
        state_->weight = 0;
    }
    state_->delivering.Close();
    // `dropped` goes here, outside the lock: what the closures hold may take
    // locks of its own as it goes.
}

bool EventQueue::Append(const std::shared_ptr<State>& state, Waiting item,
                        std::unique_lock<std::mutex> lock) {
    state->waiting.push_back(std::move(item));
    if (state->scheduled) return true;
    state->scheduled = true;
    lock.unlock();
    return Schedule(state);
}

bool EventQueue::Schedule(const std::shared_ptr<State>& state) {
    ThreadPool& pool = state->pool ? *state->pool : ThreadPool::Instance();
    if (pool.Enqueue([state] { DeliverNext(state); }).valid()) return true;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->scheduled = false;
    return false;
}

void EventQueue::DeliverNext(const std::shared_ptr<State>& state) {
    State& s = *state;
    Waiting next;
    int64_t told = 0;
    int handle = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.waiting.empty()) {
            s.scheduled = false;
            return;
        }
        next = std::move(s.waiting.front());
        s.waiting.pop_front();
        s.weight -= next.weight;
        // Half empty again: the burst that filled it is over, and told once.
        if (s.dropped > 0 && s.weight <= kEventQueueRoom / 2) std::swap(told, s.dropped);
        handle = s.handle;
    }
    if (told > 0)
        LOG_WARN("Device[%d]: %lld events dropped, the event callback did not keep up", handle,
                 static_cast<long long>(told));
    const auto deliver = [&] {
        try {
            next.deliver();
        } catch (...) {
            // The caller's callback threw: its events go on all the same.
        }
    };
    // The last item guards itself: it reports through the device's own gate.
    if (next.weight == 0)
        deliver();
    else
        s.delivering.Pass(deliver);
    next.deliver = nullptr;
    {
        // The lane keeps its task until this item is over, so the next one
        // never starts beside it.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.waiting.empty()) {
            s.scheduled = false;
            return;
        }
    }
    // The next item queues behind whatever else waits for a worker.
    Schedule(state);
}

}  // namespace tsl
