// What a user may pick by mistake where a file is read: a pipe (whose
// reader waits for some writer), an endless device, a socket, a folder, and
// a file the kernel makes up as it is read, which says it is empty but is
// not (read only as far as its size, it would pass for an empty file).
// A read held by one is let go after a second, so that its test fails
// instead of hanging.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tsltest {

struct NotRegularFile {
    const char* kind;
    std::string path;
};

class NotRegularFiles {
  public:
    // Made in `folder`, which the caller removes.
    explicit NotRegularFiles(const std::string& folder) : pipe_(folder + "/pipe") {
        EXPECT_EQ(0, mkfifo(pipe_.c_str(), 0600));
        const std::string socketPath = folder + "/socket";
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(0, bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address));
        const std::string subfolder = folder + "/folder";
        EXPECT_EQ(0, mkdir(subfolder.c_str(), 0700));
        files_ = {
            {"pipe", pipe_},
            {"endless device", "/dev/zero"},
            {"socket", socketPath},
            {"folder", subfolder},
        };
        forWriters_ = files_;
        files_.push_back({"file longer than its size", "/proc/self/status"});
    }
    ~NotRegularFiles() {
        if (socket_ >= 0) close(socket_);
    }
    NotRegularFiles(const NotRegularFiles&) = delete;
    NotRegularFiles& operator=(const NotRegularFiles&) = delete;

    const std::vector<NotRegularFile>& all() const { return files_; }
    // All but the kernel's file, which to a writer is a regular one.
    const std::vector<NotRegularFile>& forWriters() const { return forWriters_; }

    // Runs `call` and expects it back within a second. Past that it is let
    // go until it returns: a writer opens the pipe and closes it again, so
    // its reader sees the end, and `release` runs (a stop request, say).
    void ExpectBackWithinASecond(const std::function<void()>& call,
                                 const std::function<void()>& release = {}) const {
        using namespace std::chrono_literals;
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            if (cv.wait_for(lock, 1s, [&] { return done; })) return;
            while (!done) {
                lock.unlock();
                const int fd = open(pipe_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) close(fd);
                if (release) release();
                lock.lock();
                cv.wait_for(lock, 100ms, [&] { return done; });
            }
        });
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto took = std::chrono::steady_clock::now() - start;
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_all();
        watchdog.join();
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000) << "ms";
    }

  private:
    std::string pipe_;
    int socket_ = -1;
    std::vector<NotRegularFile> files_;
    std::vector<NotRegularFile> forWriters_;
};

}  // namespace tsltest
