// A small CSV reader and writer for the register table files: comma
// separated, CR LF line ends, double quotes, cells taken and given verbatim
// (no trimming, no skipped lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tsl {
class ReplacingFile;
}

namespace tsl::csv {

using Row = std::vector<std::string>;
using Table = std::vector<Row>;

// Every row on a line of its own, each line ended by CR LF. A cell holding a
// comma, a space, a quote, CR or LF is quoted, its quotes doubled.
std::string Format(const Table& rows);

// Reads what Format writes and what spreadsheet programs make of it: a
// UTF-8 byte order mark is skipped; CR outside quotes is dropped; LF outside
// quotes ends a row (an empty line is a row of one empty cell); a quote
// opens or closes quoting only in a cell that starts with one; a cell
// wrapped in quotes loses them and its doubled quotes become single ones.
// Past `rows` rows or `cells` cells in a row it throws OutOfBounds, so
// that a file of nothing but separators or line ends costs no more memory
// than the text.
constexpr size_t kNoBound = std::numeric_limits<size_t>::max();
Table Parse(const std::string& text, size_t rows = kNoBound, size_t cells = kNoBound);

// The most Load takes; past any of them the file is no table of its kind.
struct Bounds {
    uint64_t bytes;
    size_t rows;
    size_t cells;  // in one row
};
struct OutOfBounds : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Both throw std::runtime_error with a readable text. Save writes into a
// file opened for `path` before the rows were gathered, so that a target
// that can take no table is found before a device is asked for any, and
// puts it in the target's place. Load reads only a regular file (no pipe,
// device, socket or folder) and refuses one longer than its bound before
// reading it, with OutOfBounds.
void Save(ReplacingFile& file, const std::string& path, const Table& rows);
Table Load(const std::string& path, const Bounds& bounds);

// Numbers in the C locale, whatever the process's locale is.
std::string FormatFloat(float value);  // printf "%f"
// Leading white space, an optional sign, decimal digits; the rest of the
// cell is ignored. False for no digits or a value outside int32.
bool ParseInt(const std::string& cell, int32_t& value);
// The same rules for a float (decimal or hexadecimal, inf, nan); false also
// when the value is out of the float range.
bool ParseFloat(const std::string& cell, float& value);

}  // namespace tsl::csv
