#include "Base/EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tsl {
namespace {

using namespace std::chrono_literals;

// A pool of one worker that the test can hold, so that posted events stay
// queued until it lets go.
struct HeldPool {
    ThreadPool pool{1};
    std::mutex mutex;
    std::condition_variable cond;
    bool held = true;

    HeldPool() {
        pool.Enqueue([this] {
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait(lock, [this] { return !held; });
        });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = false;
        }
        cond.notify_all();
    }
    ~HeldPool() { Release(); }
};

bool WaitFor(const std::atomic<int>& value, int want) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(1ms))
        if (value.load() == want) return true;
    return false;
}

TEST(EventQueue, FloodIsBoundedAndTheQueueTakesEventsAgainOnceRun) {
    HeldPool held;
    EventQueue queue(&held.pool);
    std::atomic<int> ran{0};
    int accepted = 0;
    for (int i = 0; i < kMaxQueuedEvents + 100; ++i) accepted += queue.Post([&] { ++ran; }, 1);
    EXPECT_EQ(kMaxQueuedEvents, accepted);
    held.Release();
    ASSERT_TRUE(WaitFor(ran, kMaxQueuedEvents));
    EXPECT_TRUE(queue.Post([&] { ++ran; }, 1));
    EXPECT_TRUE(WaitFor(ran, kMaxQueuedEvents + 1));
}

TEST(EventQueue, TasksOutlivingTheirQueueStillRun) {
    HeldPool held;
    std::atomic<int> ran{0};
    {
        EventQueue queue(&held.pool);
        for (int i = 0; i < 10; ++i) queue.Post([&] { ++ran; }, 1);
    }
    held.Release();
    EXPECT_TRUE(WaitFor(ran, 10));
}

TEST(EventQueue, StoppedPoolTakesNothing) {
    ThreadPool pool(1);
    pool.Stop();
    EventQueue queue(&pool);
    EXPECT_FALSE(queue.Post([] {}, 1));
}

}  // namespace
}  // namespace tsl
