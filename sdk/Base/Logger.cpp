/*
 * Assembles the process-wide logger's records on the caller's thread: the level test, the prefix
 * and the message or hex dump are built in stack or heap memory, then handed whole to the writer's
 * queue. The two C entry points set the log's location and log a caller's text as one record; both
 * return 0 on every path.
 */
#include "Base/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "TslDev.h"

namespace tsl {

Logger& Logger::Instance() {
    static Logger logger;
    return logger;
}

Logger::Logger(LogClock clock, int64_t archiveLimit)
    : clock_(clock), writer_(std::move(clock), archiveLimit) {
    ForgetThreadIdsInForkedChildren();
}

Logger::~Logger() {
    Shutdown();
}

void Logger::Init(const char* callerPath, const char* folder, const char* fileName) noexcept {
    if (!callerPath || !folder || !fileName) return;
    try {
        writer_.Start(ResolveLogLocation(callerPath, folder, fileName));
    } catch (const std::exception& e) {
        ReportLogException(e);
    }
}

void Logger::Log(int32_t level, const char* file, int line, const char* func, const char* fmt, ...) noexcept {
    if (!fmt || !file || !func || !Enabled(level)) return;
    char text[kRecordPrefixMax + kMessageSize + 1];
    size_t n = FormatRecordPrefix(text, Now(), level, file, line, func);
    va_list args;
    va_start(args, fmt);
    // vsnprintf writes at most kMessageSize bytes with its terminator and returns the full length,
    // so a 10000-byte message adds 8191 and a negative return adds nothing; the line end uses
    // text's extra byte.
    int m = vsnprintf(text + n, kMessageSize, fmt, args);
    va_end(args);
    if (m > 0) n += static_cast<size_t>(m) < kMessageSize ? static_cast<size_t>(m) : kMessageSize - 1;
    text[n++] = '\n';
    Push(text, n);
}

void Logger::HexDump(const char* file, int line, const char* func, const void* data, size_t length) noexcept {
    if (!file || !func || !Enabled(kLogDebug)) return;
    if (!data) length = 0;
    if (length >= kBufferSize) return;  // could never fit a buffer
    size_t need = kRecordPrefixMax + 1 + HexDumpSize(length);
    if (need >= kBufferSize) return;
    char local[8192];
    std::unique_ptr<char[]> heap;
    char* text = local;
    // Dumps past the stack area go to the heap; a failed allocation drops the record.
    if (need > sizeof local) {
        heap.reset(new (std::nothrow) char[need]);
        if (!heap) return;
        text = heap.get();
    }
    size_t n = FormatRecordPrefix(text, Now(), kLogDebug, file, line, func);
    text[n++] = '\n';
    n += FormatHexDump(text + n, static_cast<const uint8_t*>(data), length);
    Push(text, n);
}

}  // namespace tsl

TSL_EXTERN_C TSL_API int TSL_NET_DEV_SetLogPath(const char* path) {
    if (path) tsl::Logger::Instance().Init(path, "./log/", "Tessaly.log");
    return 0;
}

TSL_EXTERN_C TSL_API int TSL_NET_DEV_WriteLog(int level, const char* text) {
    if (!text || level < tsl::kLogError || level > tsl::kLogTrace) return 0;
    tsl::Logger& logger = tsl::Logger::Instance();
    if (!logger.Enabled(level)) return 0;
    try {
        // Cut to the 8191 bytes Log allows, so vsnprintf never cuts the escaped text
        // mid-character; passed through "%s", any % in it stays literal.
        const std::string line = tsl::OneRecordText(text, tsl::Logger::kMessageSize - 1);
        logger.Log(level, __FILE__, __LINE__, __func__, "%s", line.c_str());
    } catch (...) {
    }
    return 0;
}
