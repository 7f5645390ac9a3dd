// tessaly-devsim: simulated devices on 127.0.0.1, one port each, until
// SIGINT/SIGTERM or the given number of seconds. Each starts with the
// records of a device in service and a clock that runs on, pushes events to
// a subscribed connection, and answers a search (UDP port 7000) sent from
// this machine.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "DevSim.h"
#include "Discovery.h"
#include "Families/FamilyList.h"
#include "Plausible.h"

namespace {

// The first and last entries of tsl::kFamilies give the default type and the range that the usage
// text prints for --all.
constexpr int32_t kFirstType = tsl::TypeCode(tsl::kFamilies.front());
constexpr int32_t kLastType = tsl::TypeCode(tsl::kFamilies.back());

// Writes to stdout for --help, which then exits 0, and to stderr after an unknown option, which
// then exits 2.
void Usage(FILE* out) {
    std::fprintf(
        out,
        "usage: tessaly-devsim [--type CODE]... [--all] [--port BASE] [--user NAME]\n"
        "                      [--password TEXT] [--seconds N] [--list]\n"
        "  --type CODE      a device of this type code (repeatable; default %d)\n"
        "  --all            one device of each type %d to %d\n"
        "  --port BASE      port of the first device, the next ones count up (default 9100;\n"
        "                   0: a free port each)\n"
        "  --user NAME      login user name (default admin)\n"
        "  --password TEXT  login password (default admin123)\n"
        "  --seconds N      stop after N seconds (default: run until SIGINT/SIGTERM)\n"
        "  --list           print the devices, one a line (type code, a space, name), and start none\n"
        "The devices push events to a subscribed connection every 2 to 3 seconds, and a\n"
        "search (UDP port 7000) sent from this machine finds them.\n",
        kFirstType, kFirstType, kLastType);
}

// Takes a value only when strtod reads the whole text, sets no errno and lands within the closed
// range low to high. errno is cleared first so that an earlier error cannot refuse a good value.
// On failure out is left as it was, so the defaults survive. strtod also reads forms such as 1e3
// and fractions; the callers cast the result to an integer.
bool ParseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

}  // namespace

// Reads the options, then either lists the devices or starts one server per type. It then answers
// searches and waits for a stop signal or the deadline before it stops everything.
int main(int argc, char** argv) {
    std::vector<uint32_t> types;
    double basePort = 9100;
    double seconds = -1;
    std::string user = "admin", password = "admin123";
    bool list = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances i past the option's value, so the loop does not read that value again as an
        // option. A missing value exits with status 2 at once.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tessaly-devsim: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        double number = 0;
        if (arg == "--type") {
            // A double holds every 32-bit code exactly, so the full unsigned range can be checked
            // before the cast.
            if (!ParseNumber(value("--type"), 0, 0xFFFFFFFFu, number)) {
                std::fprintf(stderr, "tessaly-devsim: bad type code\n");
                return 2;
            }
            types.push_back(static_cast<uint32_t>(number));
        } else if (arg == "--all") {
            // Appends rather than replaces, so --all together with --type starts both sets, and a
            // type given twice starts two devices.
            for (tsl::Family family : tsl::kFamilies) types.push_back(tsl::TypeCode(family));
        } else if (arg == "--port") {
            if (!ParseNumber(value("--port"), 0, 65535, basePort)) {
                std::fprintf(stderr, "tessaly-devsim: bad port\n");
                return 2;
            }
        } else if (arg == "--user") {
            user = value("--user");
        } else if (arg == "--password") {
            password = value("--password");
        } else if (arg == "--seconds") {
            if (!ParseNumber(value("--seconds"), 0, 1e9, seconds)) {
                std::fprintf(stderr, "tessaly-devsim: bad number of seconds\n");
                return 2;
            }
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "tessaly-devsim: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    // With no --type and no --all, a single device of the first family is started.
    if (types.empty()) types.push_back(kFirstType);
    // No server is built here; port 0 is passed to Discovered because no device is listening.
    if (list) {
        // What a search would find of each, so that a script that starts the
        // devices of --all knows them without a table of its own.
        for (uint32_t type : types) {
            devsim::SimDevice device(type, user, password);
            devsim::plausible::Apply(device);
            std::printf("%u %s\n", type, devsim::plausible::Discovered(device, 0).name.c_str());
        }
        return 0;
    }
    // Example: base 65530 with 7 devices gives 65530 + 7 - 1 = 65536, which is refused. Base 0
    // skips the check, since each server then gets a free port.
    const unsigned base = static_cast<unsigned>(basePort);
    if (base != 0 && base + types.size() - 1 > 65535) {
        std::fprintf(stderr, "tessaly-devsim: too many devices for base port %u\n", base);
        return 2;
    }

    // Blocked before any thread starts, so that only sigtimedwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::unique_ptr<devsim::SimServer>> servers;
    try {
        for (size_t i = 0; i < types.size(); ++i) {
            // The device is shared with its server, and main later reads it back through Device()
            // to describe it for searches.
            auto device = std::make_shared<devsim::SimDevice>(types[i], user, password);
            devsim::plausible::Apply(*device);
            // With port 0 the real port is known only after the server binds, so the message
            // prints Port() and not port.
            uint16_t port = base == 0 ? 0 : static_cast<uint16_t>(base + i);
            servers.push_back(std::make_unique<devsim::SimServer>(device, port));
            std::printf("tessaly-devsim: device type %u listening on 127.0.0.1:%u (user %s)\n", types[i],
                        servers.back()->Port(), user.c_str());
            // Flushed after each device so that a script reading a pipe sees each port as soon as
            // it is bound.
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaly-devsim: %s\n", e.what());
        return 1;
    }

    // Searches come by broadcast; only those this machine sends are answered,
    // so nothing on a real network ever hears from the simulator.
    std::unique_ptr<devsim::DiscoveryResponder> search;
    // A failure here is reported but does not end the run: the devices keep serving their ports,
    // and only searches go unanswered.
    try {
        devsim::DiscoveryOptions options;
        options.localOnly = true;
        search = std::make_unique<devsim::DiscoveryResponder>(options);
        std::vector<devsim::DiscoveryDevice> found;
        for (auto& s : servers) {
            found.push_back(devsim::plausible::Discovered(*s->Device(), s->Port()));
            // Their network is that of this machine: a broadcast setup changes nothing.
            found.back().setupAnswer = devsim::SetupAnswer::Silent;
        }
        search->SetDevices(std::move(found));
        std::printf("tessaly-devsim: answering searches from this machine on UDP port %u\n", search->Port());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaly-devsim: searches are not answered (%s)\n", e.what());
    }
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    // Used only when --seconds was given; a negative value stands for no limit and is clamped to 0
    // so that the conversion stays valid.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
    // Each round works out the time left. sigtimedwait returns early on timeout or interruption,
    // and the next round then either breaks at the deadline or waits for the remainder. Example: a
    // 2.5 s remainder becomes tv_sec 2 and tv_nsec 500000000.
    for (;;) {
        timespec wait{};
        timespec* limit = nullptr;
        if (seconds >= 0) {
            auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) break;
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = static_cast<time_t>(ns / 1000000000);
            wait.tv_nsec = static_cast<long>(ns % 1000000000);
            limit = &wait;
        }
        // Without a deadline, the wait lasts until SIGINT or SIGTERM arrives.
        int sig = limit ? sigtimedwait(&stopSignals, nullptr, limit) : sigwaitinfo(&stopSignals, nullptr);
        if (sig == SIGINT || sig == SIGTERM) break;
    }
    // Searches stop before the servers, so no search is answered for a device that is already shut
    // down.
    if (search) search->Stop();
    for (auto& s : servers) s->Stop();
    return 0;
}
