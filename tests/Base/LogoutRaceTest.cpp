// Logout meeting a lost connection: Logout closes the login's callback gate,
// so no callback of a login runs once its Logout has returned, a disconnect
// task already on its way included, and none under a handle the next login
// holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Base/DeviceTable.h"
#include "DevSim.h"
#include "SimFixture.h"
#include "TslDev.h"

using namespace std::chrono_literals;
using tsltest::SimLogin;
using tsltest::WaitFor;

namespace {

// Holds every disconnect task between its registration check and its claim
// until released; installed for the life of the object.
class HeldTask {
  public:
    HeldTask() { tsl::SetDisconnectTaskPause(&Pause); }
    ~HeldTask() {
        Release();
        tsl::SetDisconnectTaskPause(nullptr);
    }
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, 3s, [] { return held_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        cond_.notify_all();
    }

  private:
    static void Pause() {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        cond_.notify_all();
        cond_.wait(lock, [] { return released_; });
    }
    static inline std::mutex mutex_;
    static inline std::condition_variable cond_;
    static inline bool held_ = false;
    static inline bool released_ = false;
};

// The device under a handle, weakly: it expires once every task and call
// that held it has ended.
std::weak_ptr<tsl::Device> Watch(int handle) {
    return tsl::DeviceTable::Instance().Find(handle);
}

}  // namespace

TEST(LogoutRace, ATaskOnItsWayReportsNothingOnceLogoutReturned) {
    SimLogin a(100);
    const int handle = a.handle;
    std::weak_ptr<tsl::Device> old = Watch(handle);
    std::atomic<int> calls{0};
    ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(handle, std::function<void(int)>([&](int) { ++calls; })));
    HeldTask held;
    a.server->CloseConnections();
    ASSERT_TRUE(held.WaitUntilHeld());

    EXPECT_EQ(0, TSL_NET_DEV_Logout(handle));
    a.handle = 0;
    SimLogin b(101);
    ASSERT_EQ(handle, b.handle);
    held.Release();
    ASSERT_TRUE(WaitFor([&] { return old.expired(); })) << "the old login's task never ended";
    EXPECT_EQ(0, calls.load()) << "called after its Logout returned, with the next login's handle";
    EXPECT_EQ(0, TSL_NET_DEV_GetTime(b.handle, nullptr));
}

// The same meeting left to chance, as a second guard: the device closes and
// Logout follows within a few hundred microseconds.
TEST(LogoutRace, LogoutRightAfterTheDeviceClosedEndsItsCallbacks) {
    auto sim = std::make_shared<devsim::SimDevice>(100);
    devsim::SimServer server(sim);
    struct Round {
        std::atomic<bool> loggedOut{false};
        std::atomic<int> calls{0};
        std::atomic<int> late{0};
        std::weak_ptr<tsl::Device> device;
    };
    std::vector<std::shared_ptr<Round>> rounds;
    for (int i = 0; i < 150; ++i) {
        Np_LoginInfo info{};
        const int h = TSL_NET_DEV_Login(100, "127.0.0.1", server.Port(), "admin", "admin123", 2000, &info);
        ASSERT_GT(h, 0) << i;
        auto round = std::make_shared<Round>();
        round->device = Watch(h);
        ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(h, std::function<void(int)>([round](int) {
                                                           ++round->calls;
                                                           if (round->loggedOut) ++round->late;
                                                       })));
        server.CloseConnections();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(i * 37 % 400);
        while (std::chrono::steady_clock::now() < until) {
        }
        // -1 when the task was quicker and has already reported and removed it.
        const int status = TSL_NET_DEV_Logout(h);
        EXPECT_TRUE(status == 0 || status == -1) << status;
        round->loggedOut = true;
        rounds.push_back(round);
    }
    for (size_t i = 0; i < rounds.size(); ++i) {
        ASSERT_TRUE(WaitFor([&] { return rounds[i]->device.expired(); })) << i;
        EXPECT_LE(rounds[i]->calls.load(), 1) << i;
        EXPECT_EQ(0, rounds[i]->late.load()) << "round " << i << ": called after its Logout returned";
    }
}

// Inside the disconnect callback the handle is still the lost device's:
// Logout there neither waits for the callback it is called from nor frees the
// handle before that callback has returned.
TEST(LogoutRace, LogoutFromInsideTheDisconnectCallback) {
    for (bool reboot : {false, true}) {
        SCOPED_TRACE(reboot ? "Reboot" : "lost connection");
        SimLogin dev(100);
        const int handle = dev.handle;
        std::weak_ptr<tsl::Device> old = Watch(handle);
        std::atomic<int> calls{0}, logout{99}, afterLogout{99};
        ASSERT_EQ(0, TSL_NET_DEV_SetDisconnectCallback(handle, std::function<void(int)>([&](int h) {
                                                           logout = TSL_NET_DEV_Logout(h);
                                                           afterLogout = TSL_NET_DEV_SetContext(h, nullptr);
                                                           ++calls;
                                                       })));
        if (reboot)
            EXPECT_EQ(0, TSL_NET_DEV_Reboot(handle));
        else
            dev.server->CloseConnections();
        ASSERT_TRUE(WaitFor([&] { return old.expired(); }));
        dev.handle = 0;
        EXPECT_EQ(1, calls.load());
        EXPECT_EQ(0, logout.load());
        EXPECT_EQ(0, afterLogout.load()) << "the handle was freed while its callback ran";
        EXPECT_EQ(-1, TSL_NET_DEV_GetTime(handle, nullptr));
    }
}
