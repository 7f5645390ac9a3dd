/*
 * Exercises Heartbeat through Peer, whose send function counts each beat, records the thread it
 * ran on and, when answer is set, calls Answered at once, and whose loss function counts losses.
 * The tests check that a doubled Start still sends from one thread, that shortening the interval
 * wakes a thread asleep on a long one, and that Stop returns quickly with nothing sent or lost
 * afterwards.
 */
#include "Base/Heartbeat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace tsl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Counts beats and losses; `answer` replies to every beat at once.
struct Peer {
    std::atomic<int> beats{0};
    std::atomic<int> losses{0};
    std::atomic<bool> answer{false};
    std::mutex mutex;
    std::set<std::thread::id> beatThreads;
    // Declared last, so it is built after, and destroyed before, the counters and set its
    // callbacks touch.
    Heartbeat heartbeat{[this] { Beat(); }, [this] { ++losses; }};

    void Beat() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            beatThreads.insert(std::this_thread::get_id());
        }
        ++beats;
        // Answering from inside the beat keeps the loss count at zero.
        if (answer) heartbeat.Answered();
    }
    bool WaitForLoss(std::chrono::milliseconds limit) {
        for (auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(2ms))
            if (losses.load()) return true;
        return false;
    }
};

TEST(Heartbeat, AnsweredBeatsGoOnAndOneThreadSendsThem) {
    Peer peer;
    peer.answer = true;
    peer.heartbeat.SetInterval(0);
    // The connection logs in once; a second start must not add a thread.
    peer.heartbeat.Start();
    peer.heartbeat.Start();
    std::this_thread::sleep_for(600ms);
    peer.heartbeat.Stop();
    EXPECT_GE(peer.beats.load(), 3);
    EXPECT_EQ(0, peer.losses.load());
    EXPECT_EQ(1u, peer.beatThreads.size());
}

TEST(Heartbeat, ShorterIntervalCountsFromTheNextTick) {
    Peer peer;
    peer.heartbeat.SetInterval(60000);
    peer.heartbeat.Start();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(0, peer.beats.load());
    // Without the wake-up the thread would sleep out the minute.
    const auto changed = Clock::now();
    peer.heartbeat.SetInterval(0);
    // With no answers and interval 0, two unanswered beats go out and then the loss fires, all
    // within 700 ms of the change.
    ASSERT_TRUE(peer.WaitForLoss(2s));
    EXPECT_LT(Clock::now() - changed, 700ms);
    EXPECT_EQ(2, peer.beats.load());
}

TEST(Heartbeat, StopEndsTheThreadWithinATickAndNothingFollows) {
    Peer peer;
    peer.heartbeat.SetInterval(60000);
    peer.heartbeat.Start();
    std::this_thread::sleep_for(20ms);
    const auto stopping = Clock::now();
    peer.heartbeat.Stop();
    EXPECT_LT(Clock::now() - stopping, 300ms);
    peer.heartbeat.SetInterval(0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(0, peer.beats.load());
    EXPECT_EQ(0, peer.losses.load());
}

}  // namespace
}  // namespace tsl
