#include "Base/EventQueue.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Base/Logger.h"

namespace tsl {
namespace {

using namespace std::chrono_literals;

// A pool of one worker that the test can hold, so that posted events stay
// queued until it lets go.
struct HeldPool {
    ThreadPool pool{1};
    std::mutex mutex;
    std::condition_variable cond;
    bool held = false;

    HeldPool() { Hold(); }
    void Hold() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = true;
        }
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

// Events of 64 bytes, as many as the room takes.
constexpr int kFits = static_cast<int>(kEventQueueRoom / (64 + kEventOverhead));

TEST(EventQueue, FloodIsBoundedAndTheQueueTakesEventsAgainOnceRun) {
    HeldPool held;
    EventQueue queue(&held.pool);
    std::atomic<int> ran{0};
    int accepted = 0;
    for (int i = 0; i < kFits + 100; ++i) accepted += queue.Post([&] { ++ran; }, 1, 64);
    EXPECT_EQ(kFits, accepted);
    held.Release();
    ASSERT_TRUE(WaitFor(ran, kFits));
    EXPECT_TRUE(queue.Post([&] { ++ran; }, 1, 64));
    EXPECT_TRUE(WaitFor(ran, kFits + 1));
}

// Workers that do not get to run for a while (a loaded machine) drop nothing
// of a burst the callbacks then take in time: five thousand access events
// wait whole.
TEST(EventQueue, ABurstWaitsWholeForWorkersThatAreLate) {
    HeldPool held;
    EventQueue queue(&held.pool);
    std::atomic<int> ran{0};
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(queue.Post([&] { ++ran; }, 1, 64)) << i;
    held.Release();
    EXPECT_TRUE(WaitFor(ran, 5000));
}

// A flooding device has one task in the pool's queue: a task queued after
// its flood (another device's event) runs after at most one of its events,
// not after all of them.
TEST(EventQueue, AFloodHoldsBackNoOtherTaskForLong) {
    HeldPool held;
    EventQueue queue(&held.pool);
    std::atomic<int> ran{0};
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(queue.Post([&] { ++ran; }, 1, 64));
    std::atomic<int> ranBefore{-1};
    held.pool.Enqueue([&] { ranBefore = ran.load(); });
    held.Release();
    ASSERT_TRUE(WaitFor(ran, 1000));
    EXPECT_GE(ranBefore.load(), 0);
    EXPECT_LE(ranBefore.load(), 1);
}

// A callback that throws ends neither its delivery task nor those after it.
TEST(EventQueue, AThrowingCallbackStopsNoOtherEvent) {
    HeldPool held;
    EventQueue queue(&held.pool);
    std::atomic<int> ran{0};
    for (int i = 0; i < 48; ++i)
        queue.Post(
            [&] {
                ++ran;
                throw std::runtime_error("the caller's callback");
            },
            1, 64);
    held.Release();
    EXPECT_TRUE(WaitFor(ran, 48));
}

// A burst the callbacks could not keep up with is told once, at WARN, with
// the count it dropped, when the queue has drained; the next burst is news
// again.
TEST(EventQueue, EachDroppedBurstIsLoggedOnceWithItsCount) {
    char dir[] = "/tmp/tsl_eventlog_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    Logger::Instance().Init((std::string(dir) + "/app").c_str(), "./log/", "Tessaly.log");
    {
        HeldPool held;
        EventQueue queue(&held.pool);
        std::atomic<int> ran{0};
        int expected = 0;
        for (int over : {100, 7}) {
            for (int i = 0; i < kFits + over; ++i) queue.Post([&] { ++ran; }, 42, 64);
            expected += kFits;
            held.Release();
            ASSERT_TRUE(WaitFor(ran, expected));
            held.Hold();
        }
    }
    Logger::Instance().Shutdown();
    std::ifstream in(std::string(dir) + "/log/Tessaly.log");
    std::vector<std::string> told;
    for (std::string line; std::getline(in, line);)
        if (line.find("dropped") != std::string::npos) told.push_back(line);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(2u, told.size());
    for (const std::string& line : told) EXPECT_NE(std::string::npos, line.find("WARN")) << line;
    EXPECT_NE(std::string::npos, told[0].find("Device[42]: 100 events dropped")) << told[0];
    EXPECT_NE(std::string::npos, told[1].find("Device[42]: 7 events dropped")) << told[1];
}

// The last item comes after every event queued before it, and the lane
// takes no event after it.
TEST(EventQueue, TheLastItemComesAfterEveryEventAndClosesTheLane) {
    HeldPool held;
    EventQueue queue(&held.pool);
    std::mutex mutex;
    std::vector<int> ran;
    const auto record = [&](int i) {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(i);
    };
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(queue.Post([&, i] { record(i); }, 1, 64));
    queue.PostLast([&] { record(-1); });
    EXPECT_FALSE(queue.Post([&] { record(99); }, 1, 64));
    held.Release();
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(1ms)) {
        std::lock_guard<std::mutex> lock(mutex);
        if (ran.size() >= 6) break;
    }
    std::this_thread::sleep_for(20ms);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, -1}), ran);
}

// Stopped, the lane drops what waits and takes nothing more, a last item
// neither.
TEST(EventQueue, AStoppedLaneRunsNothingMore) {
    HeldPool held;
    EventQueue queue(&held.pool);
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(queue.Post([&] { ++ran; }, 1, 64));
    queue.Stop();
    EXPECT_FALSE(queue.Post([&] { ++ran; }, 1, 64));
    queue.PostLast([&] { ++ran; });
    held.Release();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(0, ran.load());
}

TEST(EventQueue, TasksOutlivingTheirQueueStillRun) {
    HeldPool held;
    std::atomic<int> ran{0};
    {
        EventQueue queue(&held.pool);
        for (int i = 0; i < 10; ++i) queue.Post([&] { ++ran; }, 1, 64);
    }
    held.Release();
    EXPECT_TRUE(WaitFor(ran, 10));
}

TEST(EventQueue, StoppedPoolTakesNothing) {
    ThreadPool pool(1);
    pool.Stop();
    EventQueue queue(&pool);
    EXPECT_FALSE(queue.Post([] {}, 1, 64));
}

}  // namespace
}  // namespace tsl
