// Exports the configuration of the access controller at 127.0.0.1:PORT to
// PATH, for a test that watches how the process ends: killed while it
// writes, or held to a file size limit of LIMIT bytes (a write past it
// raises SIGXFSZ, which ends this process). Exits 0 when the export
// succeeded, 1 when it failed, 2 when it could not start.
#include <sys/resource.h>

#include <cstdlib>
#include <functional>

#include "TslDev.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    if (argc == 4) {
        rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        limit.rlim_cur = std::strtoull(argv[3], nullptr, 10);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    }
    Np_LoginInfo info{};
    const int handle =
        TSL_NET_DEV_Login(100, "127.0.0.1", std::atoi(argv[1]), "admin", "admin123", 2000, &info);
    if (handle <= 0) return 2;
    return TSL_NET_DEV_ExportConfigFile(handle, argv[2], std::function<void(int, int)>{}) == 0 ? 0 : 1;
}
