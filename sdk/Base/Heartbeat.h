// The heartbeat of one connection: a beat every interval on a thread of its
// own, and the end of the connection once two beats in a row went unanswered.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tsl {

class Heartbeat {
  public:
    // `beat` sends one heartbeat, `lost` ends the connection after the
    // second unanswered one; both run on the heartbeat's thread.
    Heartbeat(std::function<void()> beat, std::function<void()> lost);
    ~Heartbeat();
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // The first beat goes out at the first tick after one interval. Starts
    // once: later calls change nothing.
    void Start();
    // Ends the thread within a tick and joins it (unless called from it).
    void Stop();

    // A new interval counts from the next tick on.
    void SetInterval(int32_t ms);
    int32_t interval() const { return intervalMs_.load(); }
    // A reply to any beat: the count of unanswered ones starts again.
    void Answered() { missed_ = 0; }

  private:
    void Run();

    const std::function<void()> beat_;
    const std::function<void()> lost_;
    std::atomic<uint64_t> missed_{0};
    std::atomic<int32_t> intervalMs_{5000};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    bool retime_ = false;
    std::thread thread_;
};

}  // namespace tsl
