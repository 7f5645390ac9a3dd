/*
 * Drives RemovalClaim through scripted calls and checks that exactly one path, the export or the
 * disconnect task, wins the right to report and remove. It also checks that the stored callback is
 * frozen once claimed, and that two threads racing ClaimOwn and ClaimDisconnect after BeginOwn
 * yield one winner per round.
 */
#include "Base/RemovalClaim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tsl {
namespace {

enum class Step { BeginOwn, EndOwn, ClaimOwn, ClaimDisconnect };

struct Move {
    Step step;
    bool result;  // ignored for BeginOwn
};

struct ClaimCase {
    const char* name;
    std::vector<Move> moves;
};

// Turns a scripted step into its call. BeginOwn has no result, so it reports true.
bool Apply(RemovalClaim& claim, Step step) {
    switch (step) {
        case Step::BeginOwn:
            claim.BeginOwn();
            return true;
        case Step::EndOwn:
            return claim.EndOwn();
        case Step::ClaimOwn:
            return claim.ClaimOwn();
        case Step::ClaimDisconnect:
            return claim.ClaimDisconnect();
    }
    // Reached only for a value outside the enum.
    return false;
}

// One case traced: in "a disconnect during a failed export", BeginOwn marks the export running.
// ClaimDisconnect then returns false because it is deferred. EndOwn returns true, handing the
// disconnect back, and the retried ClaimDisconnect returns true.
TEST(RemovalClaim, ExactlyOnePathReportsAndRemoves) {
    using S = Step;
    const ClaimCase cases[] = {
        {"a disconnect alone", {{S::ClaimDisconnect, true}, {S::ClaimDisconnect, false}}},
        {"an export alone", {{S::BeginOwn, true}, {S::ClaimOwn, true}, {S::ClaimDisconnect, false}}},
        {"a disconnect first, the export's success too late",
         {{S::ClaimDisconnect, true}, {S::BeginOwn, true}, {S::ClaimOwn, false}}},
        {"a disconnect during the export waits for its success",
         {{S::BeginOwn, true},
          {S::ClaimDisconnect, false},
          {S::ClaimOwn, true},
          {S::ClaimDisconnect, false}}},
        {"a disconnect during a failed export goes back to the task",
         {{S::BeginOwn, true}, {S::ClaimDisconnect, false}, {S::EndOwn, true}, {S::ClaimDisconnect, true}}},
        {"a failed export with no disconnect hands nothing back",
         {{S::BeginOwn, true}, {S::EndOwn, false}, {S::ClaimDisconnect, true}}},
        {"two exports at once: only the last to fail hands the disconnect back",
         {{S::BeginOwn, true},
          {S::BeginOwn, true},
          {S::ClaimDisconnect, false},
          {S::EndOwn, false},
          {S::EndOwn, true},
          {S::ClaimDisconnect, true}}},
        {"two exports at once: the one that succeeds claims",
         {{S::BeginOwn, true},
          {S::BeginOwn, true},
          {S::ClaimDisconnect, false},
          {S::EndOwn, false},
          {S::ClaimOwn, true},
          {S::ClaimDisconnect, false}}},
    };
    for (const ClaimCase& c : cases) {
        RemovalClaim claim;
        for (size_t i = 0; i < c.moves.size(); ++i) {
            const bool got = Apply(claim, c.moves[i].step);
            // BeginOwn's scripted result is not compared.
            if (c.moves[i].step != Step::BeginOwn) {
                EXPECT_EQ(c.moves[i].result, got) << c.name << ", step " << i;
            }
        }
    }
}

TEST(RemovalClaim, CallbackRefusedOnceClaimed) {
    RemovalClaim claim;
    int called = 0;
    EXPECT_TRUE(claim.SetCallback([&](int) { ++called; }));
    ASSERT_TRUE(claim.ClaimDisconnect());
    // The claimant reads the last callback stored; a later one is refused.
    claim.callback()(7);
    EXPECT_FALSE(claim.SetCallback([&](int) { called += 100; }));
    claim.callback()(7);
    // 2 counts the first callback called twice; the refused one, which would add 100, was never
    // stored.
    EXPECT_EQ(2, called);
}

TEST(RemovalClaim, RacingClaimsHaveOneWinner) {
    for (int round = 0; round < 200; ++round) {
        RemovalClaim claim;
        // BeginOwn comes before either thread starts, so every interleaving matches a table case
        // that has a single winner.
        claim.BeginOwn();
        std::atomic<int> winners{0};
        // The bool result adds 0 or 1 to the count.
        std::thread exportThread([&] { winners += claim.ClaimOwn(); });
        std::thread disconnectTask([&] { winners += claim.ClaimDisconnect(); });
        exportThread.join();
        disconnectTask.join();
        // A disconnect that found the export running was deferred to it.
        EXPECT_EQ(1, winners.load()) << round;
    }
}

}  // namespace
}  // namespace tsl
