#include "Base/PendingReplies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Base/MessageHead.h"

namespace tsl {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Outcome = PendingReplies::Outcome;

constexpr uint32_t kLogin = 1001;
const std::function<bool()> kDelivered = [] { return false; };

// A whole received message: the head, and one byte that tells replies apart.
Bytes Reply(uint32_t identity, uint32_t cmd, uint8_t tag = 0) {
    Bytes m(kHeadSize + 1, tag);
    WriteHead(m.data(), MakeHead(100, cmd, identity, 1));
    return m;
}

long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - since).count());
}

struct Request {
    uint32_t identity;
    uint32_t cmd;
};

struct RoutingCase {
    const char* name;
    std::vector<Request> answered;  // replied to before, as the device may repeat
    std::vector<Request> givenUp;   // timed out before their reply came
    std::vector<Request> waiting;
    Request incoming;
    int taker;  // index into `waiting`, -1: dropped
};

TEST(PendingRepliesTest, AReplyReachesOnlyTheRequestItAnswers) {
    const std::vector<RoutingCase> cases = {
        {"identity and command", {}, {}, {{7, 2000}, {7, 3000}}, {7, 3000}, 1},
        {"a login reply, whatever its identity", {}, {}, {{7, 2000}, {5, kLogin}}, {99, kLogin}, 1},
        {"a login reply to no login", {}, {}, {{99, 2000}}, {99, kLogin}, -1},
        {"another command to a login's identity", {}, {}, {{5, kLogin}}, {5, 2000}, -1},
        // Taken by the one request of its identity, which reports the mismatch.
        {"another command of a waiting identity", {}, {}, {{7, 2000}}, {7, 2001}, 0},
        {"an identity nobody waits for", {}, {}, {{7, 2000}}, {8, 2000}, -1},
        // Identities are counted per module: the late reply of one module's
        // request must not be taken for another's that drew the same one.
        {"late reply to a request given up", {}, {{7, 2000}}, {{7, 3000}}, {7, 2000}, -1},
        {"repeated reply to a request answered", {{7, 2000}}, {}, {{7, 3000}}, {7, 2000}, -1},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.name);
        PendingReplies pending;
        Bytes got;
        for (const Request& r : c.answered) {
            auto waiter = pending.Await(r.identity, r.cmd);
            ASSERT_TRUE(pending.File(Reply(r.identity, r.cmd)));
            ASSERT_EQ(pending.Wait(waiter, milliseconds(0), kDelivered, &got), Outcome::Reply);
        }
        for (const Request& r : c.givenUp)
            ASSERT_EQ(pending.Wait(pending.Await(r.identity, r.cmd), milliseconds(0), kDelivered, &got),
                      Outcome::TimedOut);

        std::vector<std::shared_ptr<PendingReplies::Waiter>> waiters;
        for (const Request& r : c.waiting) waiters.push_back(pending.Await(r.identity, r.cmd));
        EXPECT_EQ(pending.File(Reply(c.incoming.identity, c.incoming.cmd, 0xA5)), c.taker >= 0);
        for (size_t i = 0; i < waiters.size(); ++i) {
            Bytes reply;
            const Outcome outcome = pending.Wait(waiters[i], milliseconds(0), kDelivered, &reply);
            if (static_cast<int>(i) == c.taker) {
                EXPECT_EQ(outcome, Outcome::Reply);
                EXPECT_EQ(reply, Reply(c.incoming.identity, c.incoming.cmd, 0xA5));
            } else {
                EXPECT_EQ(outcome, Outcome::TimedOut) << i;
            }
        }
    }
}

struct WakeCase {
    const char* name;
    std::function<void(PendingReplies&)> wake;
    bool lost;  // the failed write took this request with it
    Outcome expected;
};

// Each waits up to 5 s; the wake comes while it waits and must end the wait
// at once.
TEST(PendingRepliesTest, AWaitEndsAtOnceForItsReplyOrTheEndOfItsRequest) {
    const std::vector<WakeCase> cases = {
        {"its reply", [](PendingReplies& p) { p.File(Reply(7, 2000)); }, false, Outcome::Reply},
        {"the close", [](PendingReplies& p) { p.Close(); }, false, Outcome::Ended},
        {"a failed write that lost it", [](PendingReplies& p) { p.Dropped(); }, true, Outcome::Undelivered},
        // The close that the failed write brings may wake it first.
        {"the close after a write that lost it", [](PendingReplies& p) { p.Close(); }, true,
         Outcome::Undelivered},
        // It went out before the write that failed, so its reply may still come.
        {"a failed write that did not lose it, then its reply",
         [](PendingReplies& p) {
             p.Dropped();
             std::this_thread::sleep_for(milliseconds(20));
             p.File(Reply(7, 2000));
         },
         false, Outcome::Reply},
    };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PendingReplies pending;
        auto waiter = pending.Await(7, 2000);
        ASSERT_TRUE(waiter);
        std::thread waker([&] {
            std::this_thread::sleep_for(milliseconds(20));
            c.wake(pending);
        });
        const auto start = Clock::now();
        Bytes reply;
        const auto lost = [&] { return c.lost; };
        const Outcome outcome = pending.Wait(waiter, milliseconds(5000), lost, &reply);
        const long waited = ElapsedMs(start);
        waker.join();
        EXPECT_EQ(outcome, c.expected);
        EXPECT_LT(waited, 2000);
        EXPECT_EQ(reply, c.expected == Outcome::Reply ? Reply(7, 2000) : Bytes());
    }
}

TEST(PendingRepliesTest, ARequestAfterTheCloseDoesNotWait) {
    PendingReplies pending;
    pending.Close();
    EXPECT_FALSE(pending.Await(7, 2000));
    EXPECT_FALSE(pending.File(Reply(7, 2000)));
}

TEST(PendingRepliesTest, TimesOutAndDropsTheReplyThatComesLate) {
    PendingReplies pending;
    auto waiter = pending.Await(7, 2000);
    const auto start = Clock::now();
    Bytes reply;
    EXPECT_EQ(pending.Wait(waiter, milliseconds(100), kDelivered, &reply), Outcome::TimedOut);
    EXPECT_GE(ElapsedMs(start), 100);
    EXPECT_FALSE(pending.File(Reply(7, 2000)));
}

// Replies filed in the reverse order of the requests, from the receive
// thread, while every request waits on a thread of its own.
TEST(PendingRepliesTest, ManyWaitersEachGetTheirOwnReply) {
    constexpr uint32_t kRequests = 32;
    PendingReplies pending;
    std::vector<std::shared_ptr<PendingReplies::Waiter>> waiters;
    for (uint32_t i = 0; i < kRequests; ++i) waiters.push_back(pending.Await(i, 2000 + i % 3));
    std::vector<Bytes> replies(kRequests);
    std::vector<Outcome> outcomes(kRequests, Outcome::TimedOut);
    std::vector<std::thread> threads;
    for (uint32_t i = 0; i < kRequests; ++i)
        threads.emplace_back(
            [&, i] { outcomes[i] = pending.Wait(waiters[i], milliseconds(5000), kDelivered, &replies[i]); });
    std::thread receiver([&] {
        for (uint32_t i = kRequests; i-- > 0;) pending.File(Reply(i, 2000 + i % 3, static_cast<uint8_t>(i)));
    });
    receiver.join();
    for (auto& t : threads) t.join();
    for (uint32_t i = 0; i < kRequests; ++i) {
        EXPECT_EQ(outcomes[i], Outcome::Reply) << i;
        EXPECT_EQ(replies[i], Reply(i, 2000 + i % 3, static_cast<uint8_t>(i))) << i;
    }
}

}  // namespace
}  // namespace tsl
