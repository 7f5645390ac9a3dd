// Loads the library by hand, uses it and closes it, twice, and says what it
// saw after each close; test_unload reads its lines. It does not link the
// library: only dlopen brings it in, so only dlclose can take it out.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DevSim.h"
#include "TslAcc.h"
#include "TslDev.h"

namespace {

using namespace std::chrono_literals;

std::atomic<int> g_events{0};
std::atomic<int> g_progress{0};
std::atomic<int> g_disconnects{0};

void OnEvent(int, Np_AccEventInfo*, void*) {
    ++g_events;
}
void OnProgress(int, int, void*) {
    ++g_progress;
}
void OnDisconnect(int, void*) {
    ++g_disconnects;
}
int Calls() {
    return g_events + g_progress + g_disconnects;
}

bool Mapped(const char* name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

template <class F>
F Resolve(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (!symbol) {
        std::printf("no symbol %s\n", name);
        std::exit(4);
    }
    return reinterpret_cast<F>(symbol);
}

bool WaitFor(bool (*done)()) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done())
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::sleep_for(1ms);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // A teardown that hangs ends the child, and the test with it.
    alarm(60);
    const char* library = argv[1];
    const char* exportPath = argv[2];

    auto sim = std::make_shared<devsim::SimDevice>(100);
    sim->SetLiveEvents(devsim::LiveEvents{true});
    // A long export whose blocks take their time: it is still running when
    // the library goes.
    sim->SetExportData(std::vector<devsim::Bytes>(1000, devsim::Bytes(16, 7)));
    sim->SetFault(1045, devsim::Fault{devsim::Fault::None, 0, 100ms});
    devsim::SimServer server(sim);
    const devsim::Bytes event(sizeof(Np_AccEventInfo), 1);

    for (int round = 1; round <= 2; ++round) {
        void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::printf("dlopen: %s\n", dlerror());
            return 3;
        }
        auto login = Resolve<int (*)(int, const char*, int, const char*, const char*, int, Np_LoginInfo*)>(
            lib, "TSL_NET_DEV_Login");
        auto onDisconnect = Resolve<int (*)(int, TSL_DisconnectCallback)>(lib, "TSL_NET_DEV_SetDisconnectCallback");
        auto onEvent = Resolve<int (*)(int, TSL_AccEventCallback)>(lib, "TSL_NET_Acc_SetEventCallback");
        auto exportAsync =
            Resolve<int (*)(int, const char*, TSL_ProgressCallback)>(lib, "TSL_NET_DEV_ExportConfigFileAsync");

        Np_LoginInfo info{};
        const int handle = login(100, "127.0.0.1", server.Port(), "admin", "admin123", 2000, &info);
        if (handle <= 0 || onDisconnect(handle, OnDisconnect) != 0 || onEvent(handle, OnEvent) != 0 ||
            exportAsync(handle, exportPath, OnProgress) != 0) {
            std::printf("round %d: the library did not take the device (%d)\n", round, handle);
            return 5;
        }
        for (int i = 0; i < 20; ++i) server.Push(1800, event);
        g_events = 0;
        g_progress = 0;
        if (!WaitFor([] { return g_events > 0 && g_progress > 0; })) {
            std::printf("round %d: no event or progress before the close\n", round);
            return 6;
        }

        // The device goes on pushing through the close and after it.
        std::atomic<bool> pushing{true};
        std::thread pusher([&] {
            while (pushing) {
                server.Push(1800, event);
                std::this_thread::sleep_for(1ms);
            }
        });
        std::fflush(stdout);
        const int closed = dlclose(lib);
        const int atClose = Calls();
        const bool mapped = Mapped("libTessaly.so");
        std::this_thread::sleep_for(300ms);
        pushing = false;
        pusher.join();
        const auto logins = server.RequestsFor(1001);
        const unsigned identity = logins.empty() ? ~0u : logins.back().head.identity;
        std::printf("round %d: dlclose %d, mapped %d, calls after %d, login identity %u\n", round, closed,
                    mapped ? 1 : 0, Calls() - atClose, identity);
        std::fflush(stdout);
    }
    return 0;
}
