// Asynchronous double-buffered file logger.
//
// Callers format a record on their own thread (LogFormat) and copy it into
// the current 4,000,000-byte buffer under a short lock; one writer thread
// (LogWriter) moves filled buffers to the file, which starts anew on a new day
// or past 50 MiB and moves the previous one into a dated folder, where the
// newest 1 GiB of them is kept (LogFiles). Nothing is written before Init.
// Diagnostics of the logger itself go to standard error, never to the log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Base/LogFiles.h"
#include "Base/LogFormat.h"
#include "Base/LogWriter.h"

namespace tsl {

class Logger {
  public:
    static constexpr size_t kBufferSize = LogWriter::kBufferSize;
    static constexpr int64_t kRollSize = LogFiles::kRollSize;
    static constexpr int64_t kArchiveLimit = LogFiles::kArchiveLimit;
    static constexpr size_t kMaxQueuedBuffers = LogWriter::kMaxQueuedBuffers;
    // Longer messages are cut to kMessageSize - 1 characters.
    static constexpr size_t kMessageSize = 8192;

    // The process-wide logger the macros write to.
    static Logger& Instance();

    // Own instances are for tests and benchmarks; an empty clock is the wall
    // clock.
    explicit Logger(LogClock clock = {}, int64_t archiveLimit = kArchiveLimit);
    // Does what Shutdown does if it was not called.
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // True when a record of this level would be written; callers test it
    // before formatting anything.
    bool Enabled(int32_t level) const { return writer_.Running() && level <= threshold_; }

    // Sets the location and starts the writer. Only the first call counts:
    // later calls, and calls after Shutdown, are ignored, so the log never
    // moves while the writer has a file open.
    void Init(const char* callerPath, const char* folder, const char* fileName) noexcept;
    void Log(int32_t level, const char* file, int line, const char* func, const char* fmt, ...) noexcept
        __attribute__((format(printf, 6, 7)));
    void HexDump(const char* file, int line, const char* func, const void* data, size_t length) noexcept;
    // Appends one finished record (whole lines) to the current buffer.
    void Push(const char* text, size_t length) noexcept { writer_.Push(text, length); }
    // Writes everything pushed so far and stops the writer; later records are
    // dropped. Idempotent; concurrent callers return once the writer is gone.
    void Shutdown() noexcept { writer_.Stop(); }

  private:
    int64_t Now() const { return ClockNow(clock_); }

    const LogClock clock_;
    LogWriter writer_;
    const int32_t threshold_ = kLogTrace;
};

}  // namespace tsl

#define TSL_LOG_AT(level, func, ...)                                                                 \
    do {                                                                                             \
        ::tsl::Logger& tslLogger_ = ::tsl::Logger::Instance();                                       \
        if (tslLogger_.Enabled(level)) tslLogger_.Log(level, __FILE__, __LINE__, func, __VA_ARGS__); \
    } while (0)

#define LOG_ERROR(...) TSL_LOG_AT(::tsl::kLogError, __func__, __VA_ARGS__)
#define LOG_WARN(...) TSL_LOG_AT(::tsl::kLogWarn, __func__, __VA_ARGS__)
#define LOG_INFO(...) TSL_LOG_AT(::tsl::kLogInfo, __func__, __VA_ARGS__)
#define LOG_DEBUG(...) TSL_LOG_AT(::tsl::kLogDebug, __func__, __VA_ARGS__)
#define LOG_HEX(data, length)                                               \
    do {                                                                    \
        ::tsl::Logger& tslLogger_ = ::tsl::Logger::Instance();              \
        if (tslLogger_.Enabled(::tsl::kLogDebug))                           \
            tslLogger_.HexDump(__FILE__, __LINE__, __func__, data, length); \
    } while (0)
