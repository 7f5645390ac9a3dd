/*
 * Builds the text of log records into memory the caller sized in advance: a prefix per record, hex
 * dumps of binary data, and a caller's text escaped to stand as one line. It also scans a run of
 * records for where whole records end. The prefix keeps two per-thread caches, the formatted time
 * of the last second and the thread's id, so records within the same second reuse the time text; a
 * fork handler clears the id cache in the child. Fixed bounds (kHexLineSize, HexDumpSize,
 * kRecordPrefixMax) let callers size buffers before formatting.
 */
#include "Base/LogFormat.h"

#include <pthread.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace tsl {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kHexHead[] = "         00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | Decoded Text\n";
constexpr size_t kHexHeadSize = sizeof(kHexHead) - 1;
// Every row has this length whatever its byte count: a short last row is padded with spaces in
// both columns, which HexDumpSize relies on.
constexpr size_t kHexLineSize = 76;  // "%08x " + 16 cells of 3 + "| " + 16 + "\n"

int64_t FloorSeconds(int64_t micros) {
    // Rounds toward negative infinity rather than toward zero: -1 µs gives -((1 + 999999) /
    // 1000000) = -1, so a time just before the epoch falls in the second before it.
    return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}

char* AppendDecimal(char* p, int64_t value) {
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN, whose negation overflows
    // int64_t, still prints; 20 digits hold any uint64_t.
    uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0) *p++ = '-';
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) *p++ = digits[--n];
    return p;
}

char* AppendBounded(char* p, const char* text, size_t max) {
    // Copies at most max bytes and no terminator; kRecordPrefixMax counts on this cut.
    size_t n = strnlen(text, max);
    memcpy(p, text, n);
    return p + n;
}

const char* BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

// "%Y%m%d %H:%M:%S." of the last second this thread logged in.
struct SecondText {
    // INT64_MIN matches no real second, so each thread's first record formats its time.
    int64_t second = INT64_MIN;
    char text[18] = {};
};
thread_local SecondText t_second;

struct ThreadIdText {
    size_t length = 0;
    char text[24] = {};
};
thread_local ThreadIdText t_threadId;

void ForgetThreadId() {
    t_threadId.length = 0;
}

}  // namespace

const char* LevelName(int32_t level) {
    static const char* const kNames[] = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
    return level >= 0 && level <= kLogTrace ? kNames[level] : "UNKNOWN";
}

tm LocalTime(int64_t micros) {
    time_t seconds = static_cast<time_t>(FloorSeconds(micros));
    tm t{};
    localtime_r(&seconds, &t);
    return t;
}

std::string FormatLocal(int64_t micros, const char* format) {
    tm t = LocalTime(micros);
    char text[64];
    size_t n = strftime(text, sizeof text, format, &t);
    return std::string(text, n);
}

size_t FormatRecordPrefix(char* out, int64_t now, int32_t level, const char* file, int line,
                          const char* func) {
    int64_t second = FloorSeconds(now);
    SecondText& st = t_second;
    if (st.second != second) {
        tm t = LocalTime(now);
        char text[32];
        // strftime returns 18 only when the whole text was written, and those 18 bytes are copied
        // without a terminator. On any other count the zero time is shown and second is left
        // unchanged, so the next record tries again.
        if (strftime(text, sizeof text, "%Y%m%d %H:%M:%S.", &t) == sizeof st.text) {
            memcpy(st.text, text, sizeof st.text);
            st.second = second;
        } else {
            memcpy(st.text, "00000000 00:00:00.", sizeof st.text);
        }
    }
    ThreadIdText& tid = t_threadId;
    // Looked up once per thread; length 0 means unknown, which is what the fork handler sets.
    if (!tid.length) tid.length = static_cast<size_t>(AppendDecimal(tid.text, gettid()) - tid.text);

    char* p = out;
    const char* name = LevelName(level);
    size_t nameLength = strlen(name);
    memcpy(p, name, nameLength);
    p += nameLength;
    *p++ = ' ';
    memcpy(p, st.text, sizeof st.text);
    p += sizeof st.text;
    // The microseconds within the second, 0 to 999999, written zero-padded to six digits: now =
    // 1500000 gives second 1 and "500000".
    uint32_t micros = static_cast<uint32_t>(now - second * 1000000);
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + micros % 10);
        micros /= 10;
    }
    p += 6;
    *p++ = ' ';
    memcpy(p, tid.text, tid.length);
    p += tid.length;
    *p++ = ' ';
    p = AppendBounded(p, BaseName(file), kRecordNameMax);
    *p++ = ':';
    p = AppendDecimal(p, line);
    *p++ = ' ';
    p = AppendBounded(p, func, kRecordNameMax);
    *p++ = ']';
    return static_cast<size_t>(p - out);
}

void ForgetThreadIdsInForkedChildren() {
    // A function-local static, so the handler is registered once even when first calls race.
    static const int registered = pthread_atfork(nullptr, nullptr, ForgetThreadId);
    (void)registered;
}

size_t HexDumpSize(size_t length) {
    // Rows round up: 17 bytes take 2 rows; 0 bytes give the head line alone.
    return kHexHeadSize + (length + 15) / 16 * kHexLineSize;
}

size_t FormatHexDump(char* out, const uint8_t* data, size_t length) {
    char* p = out;
    memcpy(p, kHexHead, kHexHeadSize);
    p += kHexHeadSize;
    for (size_t offset = 0; offset < length; offset += 16) {
        for (int shift = 28; shift >= 0; shift -= 4) *p++ = kHexDigits[(offset >> shift) & 0xF];
        *p++ = ' ';
        size_t n = length - offset < 16 ? length - offset : 16;
        const uint8_t* row = data + offset;
        // The decoded column starts past the 16 three-byte cells and the "| " separator, so both
        // columns fill in one pass.
        char* text = p + 16 * 3 + 2;
        for (size_t i = 0; i < 16; ++i) {
            if (i < n) {
                uint8_t b = row[i];
                p[0] = kHexDigits[b >> 4];
                p[1] = kHexDigits[b & 0xF];
                p[2] = ' ';
                text[i] = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
            } else {
                p[0] = p[1] = p[2] = ' ';
                text[i] = ' ';
            }
            p += 3;
        }
        p[0] = '|';
        p[1] = ' ';
        p = text + 16;
        *p++ = '\n';
    }
    return static_cast<size_t>(p - out);
}

// Reading stops at the first NUL. Only output counts against limit and an escape costs 2: with
// limit 3, "a\nb" gives a, backslash, n and stops before b.
std::string OneRecordText(const char* text, size_t limit) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const char escape = *p == '\r' ? 'r' : *p == '\n' ? 'n' : *p == '\\' ? '\\' : 0;
        if (escape) {
            if (out.size() + 2 > limit) break;
            out += '\\';
            out += escape;
            ++p;
            continue;
        }
        // A lead byte and the continuation bytes it announces; a stray or
        // cut sequence goes byte by byte.
        const size_t expected = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
        size_t n = 1;
        while (n < expected && (p[n] & 0xC0) == 0x80) ++n;
        // A character that would pass limit ends the text rather than being split.
        if (out.size() + n > limit) break;
        out.append(reinterpret_cast<const char*>(p), n);
        p += n;
    }
    return out;
}

namespace {

// A line of a hex dump, its head or a row (eight hex digits of offset and a
// space), continues the record above it; every record starts with its
// level's name.
bool ContinuesRecord(const char* line, size_t length) {
    // An empty rest, as at the end of the run, continues nothing, so the last record counts as
    // whole.
    if (length > 0 && line[0] == ' ') return true;
    if (length < 9 || line[8] != ' ') return false;
    for (size_t i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
    return true;
}

}  // namespace

size_t WholeRecordsWithin(const char* records, size_t length, size_t room) {
    size_t whole = 0;
    const char* end = records + length;
    for (const char* p = records; p < end;) {
        const char* line = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        // A line with no line end, or one ending past room, stops the scan; whole keeps the last
        // boundary found. With "A\nB\n" and room 3 the first line ends at 2, B starts a new
        // record, so 2 is returned.
        if (!line || static_cast<size_t>(line + 1 - records) > room) break;
        p = line + 1;
        if (!ContinuesRecord(p, static_cast<size_t>(end - p))) whole = static_cast<size_t>(p - records);
    }
    return whole;
}

// One line each, so that a report does not run into what is printed next.
void ReportLogFault(const std::string& what) {
    fprintf(stderr, "Tessaly: %s\n", what.c_str());
}

void ReportLogException(const std::exception& e) {
    fprintf(stderr, "Exception:%s\n", e.what());
}

}  // namespace tsl
