// The text of a log record: its prefix (level, local time to the
// microsecond, thread id, source place), the hex dump of a request or reply,
// and a caller's own text made safe to stand as one record.
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace tsl {

enum LogLevel : int32_t { kLogError = 0, kLogWarn = 1, kLogInfo = 2, kLogDebug = 3, kLogTrace = 4 };

const char* LevelName(int32_t level);

// Wall-clock time in microseconds since the Unix epoch. Tests inject one to
// move the logger across midnight.
using LogClock = std::function<int64_t()>;

inline int64_t WallClockMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// An empty clock is the wall clock.
inline int64_t ClockNow(const LogClock& clock) {
    return clock ? clock() : WallClockMicros();
}

tm LocalTime(int64_t micros);
std::string FormatLocal(int64_t micros, const char* format);

// Bound of a prefix: level, time, thread id and line plus the file and
// function names cut to kRecordNameMax each.
constexpr size_t kRecordNameMax = 256;
constexpr size_t kRecordPrefixMax = 64 + 2 * kRecordNameMax;

// Writes "LEVEL yyyymmdd hh:mm:ss.uuuuuu tid file:line func]" for a record
// made at `now`, at most kRecordPrefixMax bytes; file is cut to its base name.
size_t FormatRecordPrefix(char* out, int64_t now, int32_t level, const char* file, int line,
                          const char* func);

// The prefix keeps each thread's id: a forked child's thread has a new one
// and must not print its parent's. Registers, once, the fork handler that
// makes the child look its id up again.
void ForgetThreadIdsInForkedChildren();

// Bytes FormatHexDump writes for `length` bytes: the column head line and one
// line per 16 bytes, each ending with a line end.
size_t HexDumpSize(size_t length);
size_t FormatHexDump(char* out, const uint8_t* data, size_t length);

// A caller's text as the message of one record: a line break of its own
// would start what reads as a record of the library's, so CR and LF become
// the two characters \r and \n, and a backslash doubles so that the text
// reads back unambiguously. Cut to `limit` bytes, it ends on a whole
// character: neither an escape nor a UTF-8 sequence is split.
std::string OneRecordText(const char* text, size_t limit);

// How many bytes of a run of `length` bytes of records, at most `room`, are
// whole records: a record ends with its line, or with the last line of its
// hex dump.
size_t WholeRecordsWithin(const char* records, size_t length, size_t room);

// Diagnostics of the logger itself go to standard error, never to the log:
// what went wrong with the log's files, and apart from it what was thrown
// (an allocation or a thread that could not be had).
void ReportLogFault(const std::string& what);
void ReportLogException(const std::exception& e);

}  // namespace tsl
