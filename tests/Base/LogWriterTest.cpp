#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoggerFixture.h"

namespace {

TEST_F(LoggerTest, ConcurrentWritersGiveWholeRecords) {
    const int threads = 8, perThread = 4000;
    const std::string payload = "0123456789abcdefghijklmnopqrstuvwxyz";
    const uint8_t bytes[20] = {'w', 'h', 'o', 'l', 'e', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    auto logger = Start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int n = 0; n < perThread; ++n) {
                logger->Log(tsl::kLogInfo, "a.cpp", 1, "f", "t%d n%d %s", t, n, payload.c_str());
                if (n % 10 == 0) logger->HexDump("a.cpp", 2, "g", bytes, sizeof bytes);
            }
        });
    for (std::thread& w : workers) w.join();
    logger->Shutdown();

    const std::vector<std::string> dump = {
        "         00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | Decoded Text",
        "00000000 77 68 6f 6c 65 00 01 02 03 04 05 06 07 08 09 0a | whole...........",
        "00000010 0b 0c 0d 0e " + std::string(36, ' ') + "| ...." + std::string(12, ' ')};
    std::vector<std::string> lines = Lines(ReadFile(MainFile()));
    std::vector<std::vector<int>> seen(threads, std::vector<int>(perThread, 0));
    int dumps = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("DEBUG ", 0) == 0) {
            ASSERT_EQ(" a.cpp:2 g]", line.substr(line.size() - 11)) << i;
            ASSERT_LE(i + 3, lines.size() - 1);
            for (size_t k = 0; k < 3; ++k) ASSERT_EQ(dump[k], lines[i + 1 + k]) << i;
            i += 3;
            ++dumps;
            continue;
        }
        size_t at = line.find(" a.cpp:1 f]t");
        ASSERT_EQ(0u, line.rfind("INFO ", 0)) << line;
        ASSERT_NE(std::string::npos, at) << line;
        int t = -1, n = -1;
        char rest[64] = {};
        ASSERT_EQ(3, sscanf(line.c_str() + at + 12, "%d n%d %63s", &t, &n, rest)) << line;
        ASSERT_TRUE(t >= 0 && t < threads && n >= 0 && n < perThread) << line;
        ASSERT_EQ(payload, rest) << line;
        ++seen[static_cast<size_t>(t)][static_cast<size_t>(n)];
    }
    for (int t = 0; t < threads; ++t)
        for (int n = 0; n < perThread; ++n) ASSERT_EQ(1, seen[t][n]) << "t" << t << " n" << n;
    EXPECT_EQ(threads * perThread / 10, dumps);
}

// A clock that, while closed, holds every thread but the test's own (that is
// the writer) the next time it reads the time.
class WriterGate {
  public:
    explicit WriterGate(const std::atomic<int64_t>& now) : now_(now) {}
    tsl::LogClock Clock() {
        return [this] {
            if (std::this_thread::get_id() != test_) {
                std::unique_lock<std::mutex> lock(mutex_);
                if (closed_) {
                    held_ = true;
                    cv_.notify_all();
                    cv_.wait(lock, [this] { return !closed_; });
                }
            }
            return now_.load();
        };
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        held_ = false;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = false;
        }
        cv_.notify_all();
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, 5s, [this] { return held_; });
    }

  private:
    const std::atomic<int64_t>& now_;
    const std::thread::id test_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable cv_;
    bool closed_ = false;
    bool held_ = false;
};

long ResidentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// While the writer is held (a slow or hung disk), a push that makes more than
// 25 full buffers keeps the two oldest: memory stays bounded however many
// records come, and the writer's next pass says how many buffers went.
TEST_F(LoggerTest, HeldWriterKeepsMemoryBoundedAndReportsTheDrops) {
    const struct {
        int records;  // each needs a buffer of its own
        const char* line;
        size_t written;  // buffers that reach the file
    } cases[] = {
        // The 27th record made 26 full buffers: 24 dropped, the two oldest
        // and the newest written.
        {27, "Dropped log messages at 20240115 06:07:08, 24 larger buffers\n", 3},
        // Two overflows, then nine more full buffers and the current one.
        {60, "Dropped log messages at 20240115 06:07:08, 48 larger buffers\n", 12},
    };
    std::string big(Logger::kBufferSize / 2 + 1, 'b');
    big.back() = '\n';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        fs::remove_all(LogDir());
        WriterGate gate(now_);
        gate.Close();
        Logger logger(gate.Clock());
        logger.Init((dir_ / "prog").c_str(), "./log/", "Tessaly.log");
        ASSERT_TRUE(gate.WaitHeld());
        const long before = ResidentBytes();
        for (int i = 0; i < c.records; ++i) logger.Push(big.data(), big.size());
            // Unbounded, 2 MB of every buffer would stay in use (120 MB for 60).
            // ThreadSanitizer's shadow of the buffers counts too, and is kept.
#ifndef __SANITIZE_THREAD__
        EXPECT_LT(ResidentBytes() - before, 80L << 20);
#else
        (void)before;
#endif
        testing::internal::CaptureStderr();
        gate.Open();
        logger.Shutdown();
        std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.line, diagnostics);
        std::string text = ReadFile(MainFile());
        EXPECT_NE(std::string::npos, text.find(diagnostics));
        EXPECT_GT(text.size(), c.written * big.size());
        EXPECT_LT(text.size(), (c.written + 1) * big.size());
    }
}

// Records pushed while the writer is busy with a pass, just before Shutdown,
// still reach the file: Shutdown ends with a pass of its own.
TEST_F(LoggerTest, ShutdownDuringAPassWritesWhatCameBefore) {
    WriterGate gate(now_);
    Logger logger(gate.Clock());
    logger.Init((dir_ / "prog").c_str(), "./log/", "Tessaly.log");
    ASSERT_TRUE(WaitForText(MainFile(), "Log file created at: "));
    gate.Close();
    ASSERT_TRUE(gate.WaitHeld());  // inside a pass, its buffers taken
    logger.Log(tsl::kLogInfo, "a.cpp", 1, "f", "last words");
    std::thread stopper([&] { logger.Shutdown(); });
    while (logger.Enabled(tsl::kLogError)) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
    gate.Open();
    stopper.join();
    EXPECT_NE(std::string::npos, ReadFile(MainFile()).find("]last words\n"));
}

}  // namespace
