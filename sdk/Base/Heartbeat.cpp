#include "Base/Heartbeat.h"

#include <chrono>
#include <utility>

namespace tsl {

namespace {

constexpr auto kTick = std::chrono::milliseconds(100);

}  // namespace

Heartbeat::Heartbeat(std::function<void()> beat, std::function<void()> lost)
    : beat_(std::move(beat)), lost_(std::move(lost)) {}

Heartbeat::~Heartbeat() {
    Stop();
}

void Heartbeat::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) return;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void Heartbeat::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void Heartbeat::SetInterval(int32_t ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        intervalMs_ = ms;
        retime_ = true;
    }
    wake_.notify_all();
}

void Heartbeat::Run() {
    using Clock = std::chrono::steady_clock;
    // Ticks lie on a 100 ms grid from the start; `tick` is this round's.
    const auto start = Clock::now();
    auto tick = start;
    auto last = start;
    while (missed_.load() < 2) {
        const auto interval = std::chrono::milliseconds(intervalMs_.load());
        if (Clock::now() - last > interval) {
            // Counted before it goes out: a quick reply must find it counted,
            // or its reset would be undone and a live device closed.
            ++missed_;
            beat_();
            last = tick;
        }
        tick += kTick;
        // Ticks before the next beat is due have nothing to do, so the thread
        // sleeps through them; right after the second unanswered beat the
        // next tick decides about closing.
        if (missed_.load() < 2)
            while (tick < last + interval) tick += kTick;
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_until(lock, tick, [this] { return !running_ || retime_; });
        if (!running_) return;
        if (retime_) {
            // A new interval counts from the next tick on.
            retime_ = false;
            tick = start + ((Clock::now() - start) / kTick + 1) * kTick;
            lock.unlock();
            std::this_thread::sleep_until(tick);
        }
    }
    lost_();
}

}  // namespace tsl
