// Logs in to the simulated device on the port given under a thread limit
// that leaves room for the number of threads given (the login's own take
// two), and waits for the report of the device's loss. As root it first becomes nobody: root's
// threads are not limited. Says "login CODE" when Login failed, "logged in"
// then "loss reported" otherwise; exits 0 unless the loss is never reported.
#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "TslDev.h"

namespace {

std::atomic<bool> g_lost{false};

// Threads of every process whose real user is `uid`: what the limit counts.
long ThreadsOf(uid_t uid) {
    long threads = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        long real = -1, count = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Uid:", 0) == 0) real = std::strtol(line.c_str() + 4, nullptr, 10);
            if (line.rfind("Threads:", 0) == 0) count = std::strtol(line.c_str() + 8, nullptr, 10);
        }
        if (real == static_cast<long>(uid)) threads += count;
    }
    closedir(proc);
    return threads;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
        std::perror("setuid");
        return 2;
    }
    const rlim_t limit = static_cast<rlim_t>(ThreadsOf(getuid()) + std::atoi(argv[2]));
    const rlimit threads{limit, limit};
    if (setrlimit(RLIMIT_NPROC, &threads) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    Np_LoginInfo info{};
    const int handle =
        TSL_NET_DEV_Login(100, "127.0.0.1", std::atoi(argv[1]), "admin", "admin123", 2000, &info);
    if (handle <= 0) {
        std::printf("login %d\n", handle);
        return 0;
    }
    TSL_NET_DEV_SetDisconnectCallback(handle, [](int, void*) { g_lost = true; });
    std::printf("logged in %d\n", handle);
    std::fflush(stdout);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10); !g_lost;) {
        if (std::chrono::steady_clock::now() > until) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("loss reported\n");
    return 0;
}
