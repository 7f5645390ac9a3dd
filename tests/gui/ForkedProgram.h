// A second program beside the test: a process of its own, forked from the
// test, that runs its steps one at a time when the test asks, so that two
// programs on one folder meet at known points. Fork it before the test's
// own process holds anything the child must not inherit; a child forked
// after the SDK's threads started cannot end through exit, which waits on
// them: kill it instead of finishing it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace guitest {

class ForkedProgram {
  public:
    // A step's answer, 0 to 255, is what step() returns to the test.
    using Step = std::function<int()>;

    // `stderrFile`, when given, takes the child's standard error.
    explicit ForkedProgram(std::vector<Step> steps, const QString& stderrFile = QString()) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            ::close(pair[0]);
            if (!stderrFile.isEmpty()) {
                const int fd =
                    ::open(QFile::encodeName(stderrFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, 2) < 0) _exit(120);
            }
            char byte = 0;
            for (const Step& s : steps) {
                if (::read(pair[1], &byte, 1) != 1) _exit(121);
                byte = static_cast<char>(s());
                if (::send(pair[1], &byte, 1, MSG_NOSIGNAL) != 1) _exit(122);
            }
            if (::read(pair[1], &byte, 1) != 1) _exit(121);
            std::exit(0);  // as a program ends: the registry's own write, the log's
        }
        ::close(pair[1]);
        fd_ = pair[0];
    }
    ~ForkedProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    ForkedProgram(const ForkedProgram&) = delete;
    ForkedProgram& operator=(const ForkedProgram&) = delete;

    // Runs the next step; its answer, or -1 when the child is gone or has
    // not answered within `ms`.
    int step(int ms = 10000) {
        char byte = 1;
        if (pid_ <= 0 || ::send(fd_, &byte, 1, MSG_NOSIGNAL) != 1) return -1;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1 || ::read(fd_, &byte, 1) != 1) return -1;
        return static_cast<unsigned char>(byte);
    }

    // Lets the child end as a program does; its exit code, or -1 when it
    // did not exit by itself.
    int finish() {
        if (pid_ <= 0) return -1;
        char byte = 1;
        (void)::send(fd_, &byte, 1, MSG_NOSIGNAL);
        int status = 0;
        const pid_t pid = std::exchange(pid_, -1);
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace guitest
