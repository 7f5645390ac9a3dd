// Runs one load/unload scenario and exits through the normal exit path.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevSim.h"
#include "TslAcc.h"
#include "TslDev.h"

devsim::SimServer* g_keepAlive = nullptr;

namespace {

// Says on standard output that a thread of the library ran the caller's
// code, and, a while after that thread begins to end, that it has ended:
// a thread the unload joins says so before the process is gone; one left
// running never gets to.
template <const char* kName, int kEndMs>
struct ThreadWatch {
    ThreadWatch() { Say("started"); }
    ~ThreadWatch() {
        std::this_thread::sleep_for(std::chrono::milliseconds(kEndMs));
        Say("ended");
    }
    static void Say(const char* what) {
        const std::string line = std::string(kName) + " " + what + "\n";
        if (write(1, line.data(), line.size()) < 0) return;
    }
};
constexpr char kWorker[] = "worker";
constexpr char kTransfer[] = "transfer thread";
// Long enough that an exit not waiting for the thread is over first.
void WatchWorker() {
    thread_local ThreadWatch<kWorker, 200> watch;
}
void WatchTransfer() {
    thread_local ThreadWatch<kTransfer, 100> watch;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "idle") == 0) return 0;
    auto sim = std::make_shared<devsim::SimDevice>(100);
    auto server = std::make_unique<devsim::SimServer>(sim);
    Np_LoginInfo info;
    int h = TSL_NET_DEV_Login(100, "127.0.0.1", server->Port(), "admin", "admin123", 2000, &info);
    if (h <= 0) return 2;
    TSL_NET_DEV_SetDisconnectCallback(h, [](int, void*) {});
    if (std::strcmp(mode, "events") == 0) {
        // Use the pool once for sure (an event delivered), then exit with the
        // device still logged in, events still arriving and an asynchronous
        // export running.
        static std::atomic<bool> delivered{false};
        TSL_NET_Acc_SetEventCallback(h, [](int, Np_AccEventInfo*, void*) {
            WatchWorker();
            delivered = true;
        });
        while (!delivered) {
            server->Push(1800, devsim::Bytes(sizeof(Np_AccEventInfo), 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        static std::atomic<bool> progressed{false};
        sim->SetExportData(std::vector<devsim::Bytes>(1000, devsim::Bytes(16, 7)));
        sim->SetFault(1045, devsim::Fault{devsim::Fault::None, 0, std::chrono::milliseconds(20)});
        const std::string target = "/tmp/tsl_unload_" + std::to_string(getpid()) + ".cfg";
        TSL_NET_DEV_ExportConfigFileAsync(h, target.c_str(), [](int, int, void*) {
            WatchTransfer();
            progressed = true;
        });
        while (!progressed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < 200; ++i) server->Push(1800, devsim::Bytes(64, 1));
    }
    std::fflush(stdout);
    // The simulator must outlive the library's unload, so it is never freed;
    // held by a static, it still counts as reachable.
    g_keepAlive = server.release();
    return 0;
}
