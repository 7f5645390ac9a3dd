/*
 * Converts tables of string cells to CSV text and back, and saves and loads them through the files
 * library. Save formats the whole table first, then writes it into the ReplacingFile the caller
 * already opened and commits it. Load checks the ReadingFile's status, reads its full size in one
 * call and hands the text to Parse with the row and cell bounds. The number helpers format and
 * parse in one C locale, made on first use and shared by every call.
 */
#include "Fsu/Csv.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "Files/ReadingFile.h"
#include "Files/ReplacingFile.h"

namespace tsl::csv {

namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Made once, on first call, and never freed; FormatFloat, ParseInt and ParseFloat all use it.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// An empty cell has none of these characters, so it is written bare.
bool NeedsQuotes(const std::string& cell) {
    return cell.find_first_of(",\" \r\n") != std::string::npos;
}

// Only a cell that both starts and ends with a quote is changed. For example `"a""b"` becomes a"b:
// the first quote of the pair is kept and its twin skipped. The i + 2 test keeps the closing quote
// from being taken as a twin.
std::string Unquote(const std::string& cell) {
    if (cell.size() < 2 || cell.front() != kQuote || cell.back() != kQuote) return cell;
    std::string out;
    out.reserve(cell.size() - 2);
    for (size_t i = 1; i + 1 < cell.size(); ++i) {
        out += cell[i];
        if (cell[i] == kQuote && i + 2 < cell.size() && cell[i + 1] == kQuote) ++i;
    }
    return out;
}

// The text reads, for example, "cannot open <path>: " followed by the system's message for
// `error`.
std::string ErrorText(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

}  // namespace

std::string Format(const Table& rows) {
    std::string out;
    for (const Row& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += kSeparator;
            const std::string& cell = row[i];
            // The reader skips a byte order mark at the start of the text.
            const bool leadingMark = out.empty() && cell.compare(0, 3, kByteOrderMark) == 0;
            if (!leadingMark && !NeedsQuotes(cell)) {
                out += cell;
                continue;
            }
            out += kQuote;
            for (char ch : cell) {
                if (ch == kQuote) out += kQuote;
                out += ch;
            }
            out += kQuote;
        }
        // An empty Row yields a bare line end, which Parse reads back as a row of one empty cell.
        out += "\r\n";
    }
    return out;
}

Table Parse(const std::string& text, size_t maxRows, size_t maxCells) {
    Table rows;
    Row row;
    std::string cell;
    bool quoted = false;
    // The bound is checked before the push, so a row never holds more than maxCells cells. With
    // maxCells 2, the text "a,b,c" throws on its third cell.
    const auto endCell = [&] {
        if (row.size() == maxCells)
            throw OutOfBounds("a row of more than " + std::to_string(maxCells) + " cells");
        row.push_back(Unquote(cell));
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        // The last cell is pushed before the row count is checked.
        if (rows.size() == maxRows) throw OutOfBounds("more than " + std::to_string(maxRows) + " rows");
        rows.push_back(std::move(row));
        row.clear();
    };
    size_t i = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == kQuote) {
            // A quote toggles quoting only in a cell that is empty or starts with a quote; in ab"c
            // it is a plain character. In "a""b" quoting closes and reopens at the doubled quote,
            // and Unquote later halves the pair.
            if (cell.empty() || cell[0] == kQuote) quoted = !quoted;
            cell += ch;
        } else if (quoted) {
            // Line breaks inside quotes belong to the cell, so that what
            // Format quoted comes back whole.
            cell += ch;
        } else if (ch == kSeparator) {
            endCell();
        } else if (ch == '\n') {
            endRow();
        } else if (ch != '\r') {
            cell += ch;
        }
    }
    // Text without a final LF still gives its last row, and a final LF adds no empty row; empty
    // text gives an empty table.
    if (!cell.empty() || !row.empty()) endRow();
    return rows;
}

void Save(ReplacingFile& file, const std::string& path, const Table& rows) {
    const std::string text = Format(rows);
    // A full disk or a failed write leaves the file that was there before.
    if (!file.write(text.data(), text.size()) || !file.commit())
        throw std::runtime_error(ErrorText("cannot write", path, errno));
}

Table Load(const std::string& path, const Bounds& bounds) {
    ReadingFile file(path.c_str(), bounds.bytes);
    switch (file.status()) {
        case ReadingFile::Status::Open:
            break;
        case ReadingFile::Status::NotOpened:
            throw std::runtime_error(ErrorText("cannot open", path, errno));
        case ReadingFile::Status::NotRegular:
            throw std::runtime_error("cannot open " + path + ": not a regular file");
        case ReadingFile::Status::PlacedByAnother:
            throw std::runtime_error("cannot open " + path + ": " + ReadingFile::kPlacedByAnother);
        case ReadingFile::Status::TooLarge:
            throw OutOfBounds(path + " is larger than " + std::to_string(bounds.bytes) + " bytes");
    }
    // The size comes from the opened file, which ReadingFile has already checked against
    // bounds.bytes.
    std::string text(static_cast<size_t>(file.size()), '\0');
    if (!file.read(&text[0], text.size())) throw std::runtime_error(ErrorText("cannot read", path, errno));
    return Parse(text, bounds.rows, bounds.cells);
}

std::string FormatFloat(float value) {
    // uselocale is per thread: other threads keep their locale meanwhile.
    locale_t previous = uselocale(CLocale());
    char buffer[64];
    // snprintf returns the length it needs. When that does not fit in the buffer, the value is
    // formatted again into a string of n + 1 bytes, and the terminator is then cut off. For
    // example, 1.5f gives "1.500000"; a negative n leaves the result empty.
    int n = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    std::string out;
    if (n >= static_cast<int>(sizeof buffer)) {
        out.resize(static_cast<size_t>(n) + 1);
        std::snprintf(&out[0], out.size(), "%f", static_cast<double>(value));
        out.resize(static_cast<size_t>(n));
    } else if (n > 0) {
        out.assign(buffer, static_cast<size_t>(n));
    }
    // There is no early return, so the locale in use before this call is put back on every path.
    uselocale(previous);
    return out;
}

bool ParseInt(const std::string& cell, int32_t& value) {
    const char* begin = cell.c_str();
    char* end = nullptr;
    // Cleared so that an ERANGE seen below comes from this conversion. A value that fits in a long
    // but not in int32 (3000000000 where long is 64 bits) also returns false, and `value` stays
    // untouched.
    errno = 0;
    long v = strtol_l(begin, &end, 10, CLocale());
    if (end == begin || errno == ERANGE || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ParseFloat(const std::string& cell, float& value) {
    const char* begin = cell.c_str();
    char* end = nullptr;
    errno = 0;
    // As with ParseInt, digits followed by other text still succeed, and on false `value` is left
    // as it was.
    float v = strtof_l(begin, &end, CLocale());
    if (end == begin || errno == ERANGE) return false;
    value = v;
    return true;
}

}  // namespace tsl::csv
