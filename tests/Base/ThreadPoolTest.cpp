/*
 * Tests tsl::ThreadPool for five behaviours: tasks start in the order they were enqueued, a
 * seventeenth task waits until one of sixteen busy workers is free, a throwing task passes its
 * exception to its future and keeps its worker, Enqueue after Stop returns an invalid future and
 * runs nothing, and pools built and destroyed at once never hang. Gate holds tasks blocked until
 * the test opens it. Captured stdout counts the "join thread " lines the pool prints, one for each
 * worker it joins.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Base/ThreadPool.h"

using namespace std::chrono_literals;
using tsl::ThreadPool;

namespace {
// A gate the test opens; tasks block on it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // Counts the tasks that have reached Wait, so the test knows how many workers are held.
    int waiting = 0;
    void Wait() {
        std::unique_lock<std::mutex> lock(m);
        ++waiting;
        // Wakes a test blocked in WaitForWaiting, which shares this condition variable with Open.
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    bool WaitForWaiting(int n, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, limit, [&] { return waiting >= n; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
};
}  // namespace

TEST(ThreadPool, TasksStartInOrderOfEnqueue) {
    testing::internal::CaptureStdout();
    {
        ThreadPool pool(1);
        std::vector<int> order;
        std::vector<std::future<void>> done;
        // With one worker the tasks run one at a time, so order needs no lock; the get calls below
        // order these writes before the reads.
        for (int i = 0; i < 50; ++i) done.push_back(pool.Enqueue([&order, i] { order.push_back(i); }));
        for (auto& f : done) f.get();
        for (int i = 0; i < 50; ++i) EXPECT_EQ(i, order[static_cast<size_t>(i)]);
    }
    // Destroying the pool at the end of the block prints the join lines; only the first 12
    // characters are compared.
    EXPECT_EQ("join thread ", testing::internal::GetCapturedStdout().substr(0, 12));
}

TEST(ThreadPool, SeventeenthLongTaskWaitsForAFreeWorker) {
    testing::internal::CaptureStdout();
    {
        ThreadPool pool(16);
        Gate gate;
        std::atomic<int> started{0};
        std::vector<std::future<void>> done;
        for (int i = 0; i < 17; ++i)
            done.push_back(pool.Enqueue([&] {
                ++started;
                gate.Wait();
            }));
        ASSERT_TRUE(gate.WaitForWaiting(16, 5s));
        // Gives a wrongly started seventeenth task time to raise started past 16.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(16, started.load());
        gate.Open();
        for (auto& f : done) f.get();
        EXPECT_EQ(17, started.load());
    }
    std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t p = out.find("join thread "); p != std::string::npos; p = out.find("join thread ", p + 1))
        ++lines;
    EXPECT_EQ(16u, lines);
}

TEST(ThreadPool, ThrowingTaskKeepsItsWorker) {
    testing::internal::CaptureStdout();
    {
        ThreadPool pool(1);
        // The exception is stored in bad; the same single worker then runs good, 21 * 2 = 42.
        auto bad = pool.Enqueue([]() -> int { throw std::runtime_error("boom"); });
        auto good = pool.Enqueue([](int x) { return x * 2; }, 21);
        EXPECT_THROW(bad.get(), std::runtime_error);
        EXPECT_EQ(42, good.get());
    }
    testing::internal::GetCapturedStdout();
}

TEST(ThreadPool, EnqueueAfterStopRunsNothing) {
    testing::internal::CaptureStdout();
    ThreadPool pool(2);
    pool.Stop();
    std::atomic<bool> ran{false};
    auto f = pool.Enqueue([&] { ran = true; });
    EXPECT_FALSE(f.valid());
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ran.load());
    testing::internal::GetCapturedStdout();
}

// The stop reaches workers that have only just started and not yet waited:
// each pool destroyed right after it was made joins both of its workers
// within the deadline, however often.
TEST(ThreadPool, IdlePoolCreatedAndDestroyedRepeatedlyNeverHangs) {
    testing::internal::CaptureStdout();
    auto done = std::async(std::launch::async, [] {
        for (int i = 0; i < 1000; ++i) ThreadPool pool(2);
    });
    if (done.wait_for(60s) != std::future_status::ready) {
        // A worker waits for good: nothing can end this process cleanly.
        std::fprintf(stderr, "a pool destroyed at once never stopped its workers\n");
        // _Exit skips the destructor of done, which would block on the stuck task forever.
        std::_Exit(1);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t p = out.find("join thread "); p != std::string::npos; p = out.find("join thread ", p + 1))
        ++lines;
    // 1000 pools with 2 workers each make 2000 join lines.
    EXPECT_EQ(2000u, lines);
}
