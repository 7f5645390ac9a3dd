// What the logger's tests share: a temporary folder per test, a fake clock,
// and reading back what reached the files.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Base/Logger.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tsl::Logger;

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string text(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

inline bool WaitForText(const fs::path& path, const std::string& text) {
    for (auto limit = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < limit;) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Microseconds since the epoch of a local calendar time.
inline int64_t LocalMicros(int year, int month, int day, int hour, int minute, int second, int micros) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t)) * 1000000 + micros;
}

// Runs body in a forked child (fresh process-wide logger) and returns its exit
// code; exit() runs the static destructors, as library unload would. A child
// that has not ended within `bound` is killed and gives -2, so that a hang
// fails the test rather than holding it.
inline int RunInChild(const std::function<int()>& body, std::chrono::milliseconds bound = 60s) {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) std::exit(body());
    if (pid < 0) return -1;
    int status = 0;
    for (auto limit = std::chrono::steady_clock::now() + bound;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0) return -1;
        if (std::chrono::steady_clock::now() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LoggerTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "tsl_logger_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A logger on the fake clock whose folder is dir_/log.
    std::unique_ptr<Logger> Start(int64_t archiveLimit = Logger::kArchiveLimit) {
        auto logger = std::make_unique<Logger>([this] { return now_.load(); }, archiveLimit);
        logger->Init((dir_ / "prog").c_str(), "./log/", "Tessaly.log");
        return logger;
    }
    fs::path LogDir() const { return dir_ / "log"; }
    fs::path MainFile() const { return LogDir() / "Tessaly.log"; }
    static std::string Tid() { return std::to_string(gettid()); }

    fs::path dir_;
    std::atomic<int64_t> now_{LocalMicros(2024, 1, 15, 6, 7, 8, 42)};
};
