// What a caller gets of one device: its events one at a time in the order
// the device sent them, every one received before a loss delivered before
// the disconnect callback, and nothing after that callback.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevSim.h"
#include "SimFixture.h"
#include "TslAcc.h"
#include "TslDev.h"

using namespace std::chrono_literals;
using tsltest::SimLogin;

namespace {

using AccCallback = std::function<void(int, Np_AccEventInfo)>;

// Events numbered from `first` on, glued into one write: they arrive
// together, as a burst does.
devsim::Bytes NumberedBurst(const devsim::SimServer& server, int first, int count) {
    devsim::Bytes burst;
    for (int i = first; i < first + count; ++i) {
        Np_AccEventInfo event{};
        event.eventCode = i;
        const devsim::Bytes one = server.Message(1800, tsltest::BytesOf(event));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    return burst;
}

// What reached the caller, in the order it did.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> codes;
    int reports = 0;
    int beforeReport = -1;  // events delivered when the loss was reported
    int afterReport = 0;    // events begun once it had been

    void Event(int code) {
        std::lock_guard<std::mutex> lock(mutex);
        if (reports > 0) ++afterReport;
        codes.push_back(code);
        changed.notify_all();
    }
    void Loss() {
        std::lock_guard<std::mutex> lock(mutex);
        if (++reports == 1) beforeReport = static_cast<int>(codes.size());
        changed.notify_all();
    }
    template <class Done>
    bool WaitFor(Done done, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return done(); });
    }
};

// A burst of alarms right before the device goes: each one reaches the
// slow callback, once, and all of them before the disconnect callback.
TEST(EventLane, EveryEventReceivedBeforeALossComesBeforeItsReport) {
    constexpr int kEvents = 10000;
    SimLogin device(100);
    ASSERT_GT(device.handle, 0);
    Received got;
    ASSERT_EQ(0, TSL_NET_Acc_SetEventCallback(device.handle, AccCallback([&](int, Np_AccEventInfo event) {
                                                  std::this_thread::sleep_for(1ms);
                                                  got.Event(event.eventCode);
                                              })));
    ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(device.handle,
                                                   std::function<void(int)>([&](int) { got.Loss(); })));
    device.server->PushRaw(NumberedBurst(*device.server, 0, kEvents));
    device.server->CloseConnections();
    ASSERT_TRUE(got.WaitFor([&] { return got.reports > 0; }, 120s)) << got.codes.size() << " delivered";
    device.handle = 0;  // gone with its loss
    std::this_thread::sleep_for(200ms);

    std::lock_guard<std::mutex> lock(got.mutex);
    EXPECT_EQ(1, got.reports);
    EXPECT_EQ(kEvents, got.beforeReport);
    EXPECT_EQ(0, got.afterReport);
    std::vector<int> times(kEvents, 0);
    for (int code : got.codes)
        if (code >= 0 && code < kEvents) ++times[static_cast<size_t>(code)];
    int notOnce = 0;
    for (int n : times) notOnce += n != 1;
    EXPECT_EQ(0, notOnce) << "events not delivered exactly once";
}

// A caller that shows a door's state by the last event it got shows the
// device's: one device's events arrive one at a time and in the order sent,
// however long each callback takes, whether they come in bursts or one by
// one into a queue that has just run empty.
TEST(EventLane, OneDevicesEventsArriveOneAtATimeInTheOrderSent) {
    constexpr int kBurst = 5000;  // well inside the queue's room
    constexpr int kBursts = 4;
    constexpr int kSingles = 300;
    constexpr int kEvents = kBursts * kBurst + kSingles;
    SimLogin device(100);
    ASSERT_GT(device.handle, 0);
    Received got;
    std::atomic<int> inside{0}, overlaps{0};
    ASSERT_EQ(0, TSL_NET_Acc_SetEventCallback(device.handle, AccCallback([&](int, Np_AccEventInfo event) {
                                                  if (++inside > 1) ++overlaps;
                                                  const int code = event.eventCode;
                                                  // Some callbacks take a while, most none.
                                                  if (code >= kBursts * kBurst)
                                                      std::this_thread::sleep_for(code % 4 * 100us);
                                                  else if (code % 97 == 0)
                                                      std::this_thread::sleep_for(2ms);
                                                  else if (code % 7 == 0)
                                                      std::this_thread::sleep_for(50us);
                                                  --inside;
                                                  got.Event(code);
                                              })));
    for (int first = 0; first < kBursts * kBurst; first += kBurst) {
        device.server->PushRaw(NumberedBurst(*device.server, first, kBurst));
        ASSERT_TRUE(got.WaitFor([&] { return static_cast<int>(got.codes.size()) >= first + kBurst; }, 60s))
            << got.codes.size() << " of " << first + kBurst;
    }
    for (int code = kBursts * kBurst; code < kEvents; ++code) {
        device.server->PushRaw(NumberedBurst(*device.server, code, 1));
        std::this_thread::sleep_for(150us);
    }
    ASSERT_TRUE(got.WaitFor([&] { return static_cast<int>(got.codes.size()) >= kEvents; }, 60s))
        << got.codes.size() << " of " << kEvents;
    std::lock_guard<std::mutex> lock(got.mutex);
    ASSERT_EQ(static_cast<size_t>(kEvents), got.codes.size());
    int misplaced = 0;
    for (int i = 0; i < kEvents; ++i) misplaced += got.codes[static_cast<size_t>(i)] != i;
    EXPECT_EQ(0, misplaced) << "events delivered out of the order sent";
    EXPECT_EQ(0, overlaps.load()) << "callbacks of one device ran at once";
}

// A reboot ends the login at the caller's word: the events still waiting
// when it succeeds are dropped, the one being delivered has returned before
// the disconnect callback runs, and none begins after it.
TEST(EventLane, NoEventBesideOrAfterARebootsDisconnectCallback) {
    SimLogin device(100);
    ASSERT_GT(device.handle, 0);
    Received got;
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool held = true;
    std::atomic<int> inside{0}, insideAtReport{-1};
    ASSERT_EQ(0, TSL_NET_Acc_SetEventCallback(device.handle, AccCallback([&](int, Np_AccEventInfo event) {
                                                  ++inside;
                                                  got.Event(event.eventCode);
                                                  std::unique_lock<std::mutex> lock(holdMutex);
                                                  holdChanged.wait(lock, [&] { return !held; });
                                                  --inside;
                                              })));
    ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(device.handle, std::function<void(int)>([&](int) {
                                                       insideAtReport = inside.load();
                                                       got.Loss();
                                                   })));
    device.server->PushRaw(NumberedBurst(*device.server, 0, 20));
    ASSERT_TRUE(got.WaitFor([&] { return !got.codes.empty(); }, 10s));
    // The first event's callback is held until well after the reboot's reply.
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        std::lock_guard<std::mutex> lock(holdMutex);
        held = false;
        holdChanged.notify_all();
    });
    EXPECT_EQ(0, TSL_NET_DEV_Reboot(device.handle));
    device.handle = 0;
    release.join();
    std::this_thread::sleep_for(200ms);
    std::lock_guard<std::mutex> lock(got.mutex);
    EXPECT_EQ(1, got.reports);
    EXPECT_EQ(1, got.beforeReport);
    EXPECT_EQ(0, insideAtReport.load()) << "an event callback still ran beside the disconnect callback";
    EXPECT_EQ(0, got.afterReport);
}

// Under a thread limit that leaves room for the login's own threads and
// little or nothing else, a process gets a code from Login or runs on: the
// first lost connection, whose report needs the pool, is reported and never
// ends the process with a signal.
TEST(EventLane, AThreadLimitIsACodeNeverASignal) {
    // Threads the limit leaves: the receive and heartbeat threads of the
    // login and two workers; the login's alone.
    for (const char* room : {"4", "2"}) {
        SCOPED_TRACE(room);
        devsim::SimServer server(std::make_shared<devsim::SimDevice>(100));
        const std::string command = std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" exec ") +
                                    TSL_THREAD_LIMIT_CHILD + " " + std::to_string(server.Port()) + " " +
                                    room + " 2>&1";
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, child);
        std::string out;
        char line[512];
        while (std::fgets(line, sizeof line, child)) {
            out += line;
            // Logged in: the device goes, and the child waits for the report.
            if (std::string(line).rfind("logged in", 0) == 0) server.CloseConnections();
        }
        const int status = pclose(child);
        ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << out;
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(0, WEXITSTATUS(status)) << "a lost connection never reported\n" << out;
        EXPECT_TRUE(out.find("login -") != std::string::npos ||
                    out.find("loss reported") != std::string::npos)
            << out;
    }
}

}  // namespace
