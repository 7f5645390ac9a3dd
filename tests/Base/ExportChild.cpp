// Exports the configuration of the access controller at 127.0.0.1:PORT to
// PATH, for a test that watches how the process ends: killed while it
// writes, or held to a file size limit of LIMIT bytes (a write past it
// raises SIGXFSZ, which ends this process). With --csv it exports the
// register table of the monitoring unit there instead; with
// --host-name-kept it also fails (3) when the host name it sees after the
// export is not the one before. Exits 0 when the export succeeded, 1 when
// it failed, 2 when it could not start.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "TslDev.h"
#include "TslFsu.h"

namespace {

std::string HostName() {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

}  // namespace

int main(int argc, char** argv) {
    bool csv = false, hostNameKept = false;
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        csv = csv || std::strcmp(argv[at], "--csv") == 0;
        hostNameKept = hostNameKept || std::strcmp(argv[at], "--host-name-kept") == 0;
    }
    const int left = argc - at;
    if (left != 2 && left != 3) return 2;
    if (left == 3) {
        rlimit limit;
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        limit.rlim_cur = std::strtoull(argv[at + 2], nullptr, 10);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    }
    const std::string hostName = HostName();
    Np_LoginInfo info{};
    const int handle = TSL_NET_DEV_Login(csv ? 102 : 100, "127.0.0.1", std::atoi(argv[at]), "admin",
                                         "admin123", 2000, &info);
    if (handle <= 0) return 2;
    const char* path = argv[at + 1];
    const int status = csv ? TSL_NET_FSU_ModbusExportCsv(handle, path)
                           : TSL_NET_DEV_ExportConfigFile(handle, path, std::function<void(int, int)>{});
    if (hostNameKept && HostName() != hostName) return 3;
    return status == 0 ? 0 : 1;
}
