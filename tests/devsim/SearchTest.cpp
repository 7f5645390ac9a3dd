// tessaly-devsim answers a search sent from this machine with its devices,
// and nobody else's. The search broadcasts, so this runs only inside the
// private namespaces of tests/netns/netns_run.sh and refuses to run anywhere
// else. The program's path is the first argument after the test flags.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "SimCodec.h"
#include "TslDev.h"
#include "TslDiscovery.h"
#include "netns/Netns.h"

namespace {

// Path of the simulator: main fills it from argv[1] after InitGoogleTest has removed its own
// flags, and each SetUp execs it.
std::string program;

// tessaly-devsim --all, started for one test and stopped after it.
class Simulator : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string refusal = netns::BroadcastRefusal();
        // GTEST_FAIL returns from SetUp, so with a refusal no child is started and pid stays -1
        // for TearDown.
        if (!refusal.empty()) GTEST_FAIL() << "refusing to broadcast: " << refusal;
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        // In the child, stdout becomes the pipe's write end and both original ends are closed.
        // Exit code 127 marks an exec that failed.
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // Port 0 leaves each device's port to be chosen at start, which is why ports are read
            // back from the output rather than assumed.
            execl(program.c_str(), program.c_str(), "--all", "--port", "0", "--seconds", "60", nullptr);
            _exit(127);
        }
        // The parent must drop its copy of the write end, or fgets would never see end of stream
        // if the child died before printing "searches".
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        ASSERT_NE(lines, nullptr);
        const std::regex listening("device type (\\d+) listening on 127\\.0\\.0\\.1:(\\d+)");
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, lines)) {
            std::cmatch m;
            if (std::regex_search(buffer, m, listening)) ports[std::stoi(m[1])] = std::stoi(m[2]);
            // Reading stops at the first line mentioning "searches". If none comes, the loop ends
            // at end of stream and the size check below fails.
            if (std::strstr(buffer, "searches")) break;
        }
        // Kept open until TearDown so the child can go on writing into the pipe.
        stdoutOfIt = lines;
        // Needs six distinct type codes; a repeated type overwrites its entry and leaves fewer
        // than six.
        ASSERT_EQ(ports.size(), 6u);
    }
    // SIGTERM and a blocking waitpid reap the child, so no simulator outlives its test.
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (stdoutOfIt) std::fclose(stdoutOfIt);
    }

    pid_t pid = -1;
    FILE* stdoutOfIt = nullptr;
    std::map<int, int> ports;  // type code: port
};

}  // namespace

TEST_F(Simulator, ASearchFromThisMachineListsItsSixDevices) {
    // Room for 256 results. Passing 0 as the last argument gets all six devices; passing 104
    // further down gets only that type.
    std::vector<Np_SearchInfo> list(256);
    int count = 0;
    ASSERT_EQ(TSL_NET_DEV_Search(list.data(), &count, 0), 0);
    ASSERT_EQ(count, 6);
    std::map<int, int> found;
    for (int i = 0; i < count; ++i) {
        const Np_SearchInfo& r = list[i];
        EXPECT_STREQ(r.ip, "127.0.0.1");
        EXPECT_NE(r.activated, 0);
        EXPECT_GT(strnlen(r.deviceName, sizeof r.deviceName), 0u);
        // found is keyed by type like ports, so a single map comparison checks both which types
        // answered and each one's port.
        found[static_cast<int>(r.deviceType)] = static_cast<int>(r.port);
    }
    EXPECT_EQ(found, ports);

    // One of them, as a search finds it, takes a login.
    const Np_SearchInfo& fsu = *std::find_if(list.begin(), list.begin() + count,
                                             [](const Np_SearchInfo& r) { return r.deviceType == 102; });
    Np_LoginInfo info{};
    // The login uses the address and port from the search result rather than from ports, so it
    // proves the search's answer can be used to connect.
    const int h =
        TSL_NET_DEV_Login(102, fsu.ip, static_cast<int>(fsu.port), "admin", "admin123", 2000, &info);
    EXPECT_GT(h, 0);
    TSL_NET_DEV_Logout(h);

    // list is reused; a search for type 104 must leave exactly one entry, of that type.
    ASSERT_EQ(TSL_NET_DEV_Search(list.data(), &count, 104), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].deviceType, 104u);
}

// From the peer namespace, sends a bare search head to the fixed address and port below and waits
// up to 600 ms. Any datagram at all counts as an answer.
TEST_F(Simulator, ASearchFromAnotherHostIsNotAnswered) {
    const bool answered = netns::InPeer([] {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // If the socket cannot be made, the lambda returns true, so the test fails rather than
        // passing without sending anything.
        if (fd < 0) return true;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(7000);
        inet_pton(AF_INET, "10.9.0.1", &to.sin_addr);
        devsim::Head head;
        // Only cmd is set; the other fields keep Head's defaults, and the request is the head with
        // no payload.
        head.cmd = 1000;
        uint8_t request[devsim::kHeadSize];
        devsim::PutHead(request, head);
        sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd p{fd, POLLIN, 0};
        // Only poll > 0 counts as an answer; a time-out (0) or an error (-1) both count as
        // silence.
        const bool any = poll(&p, 1, 600) > 0;
        close(fd);
        return any;
    });
    EXPECT_FALSE(answered);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // argc is checked after InitGoogleTest, so gtest flags placed before the path are not taken
    // for it.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [gtest flags] PATH-OF-tessaly-devsim\n", argv[0]);
        return 2;
    }
    program = argv[1];
    // Listing tests sends nothing, so --gtest_list_tests runs even outside the namespaces.
    if (!testing::GTEST_FLAG(list_tests)) {
        const std::string refusal = netns::BroadcastRefusal();
        if (!refusal.empty()) {
            std::fprintf(stderr, "refusing to run: these tests broadcast; %s\n", refusal.c_str());
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
