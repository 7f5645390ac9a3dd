#include "XlsxSheet.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <pugixml.hpp>

#include "XlsxPackage.h"

namespace xlsx {

namespace {

// Cells the reader hands out at most (rows are dense vectors).
constexpr size_t kMaxReadCells = size_t(1) << 23;
// Elements open at once in a sheet being appended to: a real sheet nests a
// few deep, and the scan keeps one name for each.
constexpr size_t kMaxDepth = 256;

// ---------------------------------------------------------------- cell texts

// A positive decimal number of at most 7 digits; 0 when it is none.
size_t smallNumber(const char* s, size_t n) {
    if (n == 0 || n > 7) return 0;
    size_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + static_cast<size_t>(s[i] - '0');
    }
    return v;
}

std::string columnName(size_t index) {  // 0 -> "A"
    std::string name;
    for (size_t n = index + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

// "B12" -> column 1, row 12; false when the text is no cell reference.
bool parseRef(const char* ref, size_t* column, size_t* row) {
    size_t i = 0, col = 0;
    while (ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) col = col * 26 + static_cast<size_t>(ref[i++] - 'A' + 1);
    if (i == 0 || col > kMaxColumns) return false;
    const size_t r = smallNumber(ref + i, std::strlen(ref + i));
    if (r == 0 || r > kMaxRows) return false;
    *column = col - 1;
    *row = r;
    return true;
}

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool isEscape(const std::string& s, size_t i) {  // "_xHHHH_" at i
    return i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
           isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_';
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The next code point of UTF-8 text; an invalid sequence gives U+FFFD and
// moves one byte on.
uint32_t nextCodePoint(const std::string& s, size_t* i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(*i);
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    if (c < 0x80) {
        ++*i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    }
    if (len == 0 || *i + len > s.size()) {
        ++*i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < len; ++k) {
        if ((b(*i + k) & 0xC0) != 0x80) {
            ++*i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(*i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++*i;
        return 0xFFFD;
    }
    *i += len;
    return cp;
}

bool xmlAllows(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           cp >= 0x10000;
}

// A cell's <t> content: valid UTF-8, markup escaped, and every character XML
// cannot carry (and a literal "_xHHHH_") in the spreadsheet's _xHHHH_ form.
void appendCellText(std::string& out, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (isEscape(text, i)) {
            out += "_x005F_";
            ++i;
            continue;
        }
        const uint32_t cp = nextCodePoint(text, &i);
        if (cp == '&') {
            out += "&amp;";
        } else if (cp == '<') {
            out += "&lt;";
        } else if (cp == '>') {
            out += "&gt;";
        } else if (cp == '\r' || !xmlAllows(cp)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(cp));
            out += buf;
        } else {
            appendUtf8(out, cp);
        }
    }
}

bool needsPreserve(const std::string& text) {
    if (text.empty()) return false;
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return ws(text.front()) || ws(text.back()) || text.find_first_of("\t\n") != std::string::npos;
}

std::string unescapeCellText(const std::string& s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (isEscape(s, i)) {
            const uint32_t cp = static_cast<uint32_t>(std::stoul(s.substr(i + 2, 4), nullptr, 16));
            if (cp < 0xD800 || cp > 0xDFFF) {
                appendUtf8(out, cp);
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// The rows' XML, numbered from `firstRow`, element names with `prefix`.
std::string rowsXml(const Rows& rows, size_t firstRow, const std::string& prefix) {
    std::string out;
    size_t bytes = 0;
    for (const Row& r : rows)
        for (const std::string& c : r) bytes += c.size() + 64;
    out.reserve(bytes + rows.size() * 24);
    const std::string row = prefix + "row", cell = prefix + "c", is = prefix + "is", t = prefix + "t";
    size_t n = firstRow;
    for (const Row& r : rows) {
        const std::string number = std::to_string(n++);
        out += "<" + row + " r=\"" + number + "\">";
        for (size_t col = 0; col < r.size(); ++col) {
            out += "<" + cell + " r=\"" + columnName(col) + number + "\" t=\"inlineStr\"><" + is + "><" + t;
            if (needsPreserve(r[col])) out += " xml:space=\"preserve\"";
            out += ">";
            appendCellText(out, r[col]);
            out += "</" + t + "></" + is + "></" + cell + ">";
        }
        out += "</" + row + ">";
    }
    return out;
}

// ---------------------------------------------------------------- scanning a sheet

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view localOf(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// What the rows need of a sheet: where they go, the last row number and the
// <dimension> reference to widen, as places in the sheet as it is written.
struct SheetLayout {
    static constexpr size_t npos = std::string_view::npos;
    size_t refBegin = npos, refEnd = npos;  // value of the first <dimension>'s "ref"
    size_t insertAt = npos;                 // "</sheetData>", or the "/>" of an empty one
    bool emptyElement = false;
    std::string_view sheetDataName;
    size_t lastRow = 0;
};

// Spreadsheet programs write their sheets in UTF-8; the rows are spliced in
// as UTF-8 bytes, so any other encoding is refused rather than mixed.
bool isUtf8(std::string_view x) {
    if (x.size() >= 2 && (x[0] == '\0' || x[1] == '\0' || (x[0] == '\xFE' && x[1] == '\xFF') ||
                          (x[0] == '\xFF' && x[1] == '\xFE')))
        return false;
    if (x.substr(0, 3) == "\xEF\xBB\xBF") x.remove_prefix(3);
    if (x.substr(0, 5) != "<?xml" || x.size() < 6 || !isSpace(x[5])) return true;
    const std::string_view decl = x.substr(0, x.find("?>"));
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return true;
    size_t i = at + 8;
    while (i < decl.size() && (isSpace(decl[i]) || decl[i] == '=')) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return false;
    const size_t close = decl.find(decl[i], i + 1);
    if (close == std::string_view::npos) return false;
    std::string value(decl.substr(i + 1, close - i - 1));
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value == "utf-8" || value == "utf8";
}

// One pass over the sheet's XML that checks its elements nest and close and
// copies it to `body` as the program has always written a sheet it extends:
// without white space outside the root element, and an element with nothing
// in it closed in its start tag ("<t></t>" as "<t/>"). Nothing is built of
// the sheet but the stack of open element names.
bool scanSheet(std::string_view x, SheetLayout* out, std::string* body) {
    if (!isUtf8(x)) return false;
    body->clear();
    body->reserve(x.size());
    size_t copied = 0;  // x is in `body` up to here
    const auto copyTo = [&](size_t pos) {
        body->append(x.data() + copied, pos - copied);
        copied = pos;
    };
    const auto bodyAt = [&](size_t pos) { return body->size() + (pos - copied); };

    std::vector<std::string_view> open;
    bool rootSeen = false, rootClosed = false, dimensionSeen = false, sheetDataSeen = false,
         inSheetData = false;
    size_t previousRow = 0;
    const size_t n = x.size();
    const auto startsAt = [&](size_t i, std::string_view s) { return x.compare(i, s.size(), s) == 0; };
    const auto nameEnd = [&](size_t i) {
        while (i < n && !isSpace(x[i]) && x[i] != '/' && x[i] != '>' && x[i] != '<' && x[i] != '=') ++i;
        return i;
    };
    // The end of the end tag of `name` at i ("</name>"), or npos.
    const auto endTag = [&](size_t i, std::string_view name) {
        if (!startsAt(i, "</")) return std::string_view::npos;
        size_t k = nameEnd(i + 2);
        if (x.substr(i + 2, k - i - 2) != name) return std::string_view::npos;
        while (k < n && isSpace(x[k])) ++k;
        return k < n && x[k] == '>' ? k + 1 : std::string_view::npos;
    };

    size_t i = 0;
    if (startsAt(0, "\xEF\xBB\xBF")) i = 3;
    while (i < n) {
        if (x[i] != '<') {
            const size_t lt = std::min(x.find('<', i), n);
            if (open.empty()) {
                for (size_t k = i; k < lt; ++k)
                    if (!isSpace(x[k])) return false;
                copyTo(i);
                copied = lt;
            }
            i = lt;
            continue;
        }
        if (startsAt(i, "<?") || startsAt(i, "<!--") || startsAt(i, "<![CDATA[")) {
            const bool cdata = startsAt(i, "<![CDATA[");
            if (cdata && open.empty()) return false;
            const bool pi = x[i + 1] == '?';
            const std::string_view close = cdata ? "]]>" : pi ? "?>" : "-->";
            const size_t end = x.find(close, i + (cdata ? 9 : pi ? 2 : 4));
            if (end == std::string_view::npos) return false;
            i = end + close.size();
            continue;
        }
        if (startsAt(i, "<!")) {  // a document type, before the root only
            if (rootSeen) return false;
            size_t k = i + 2, depth = 0;
            for (; k < n; ++k) {
                if (x[k] == '"' || x[k] == '\'') {
                    k = x.find(x[k], k + 1);
                    if (k == std::string_view::npos) return false;
                } else if (x[k] == '[') {
                    ++depth;
                } else if (x[k] == ']' && depth > 0) {
                    --depth;
                } else if (x[k] == '>' && depth == 0) {
                    break;
                }
            }
            if (k >= n) return false;
            i = k + 1;
            continue;
        }
        if (startsAt(i, "</")) {
            if (open.empty()) return false;
            const size_t end = endTag(i, open.back());
            if (end == std::string_view::npos) return false;
            if (inSheetData && open.size() == 2) {
                out->insertAt = bodyAt(i);
                inSheetData = false;
            }
            open.pop_back();
            rootClosed = open.empty();
            i = end;
            continue;
        }
        // A start tag.
        if (rootClosed) return false;
        const size_t end = nameEnd(i + 1);
        const std::string_view name = x.substr(i + 1, end - i - 1);
        if (name.empty()) return false;
        const std::string_view local = localOf(name);
        const size_t depth = open.size();
        const bool dimension = depth == 1 && !dimensionSeen && local == "dimension";
        const bool row = depth == 2 && inSheetData && local == "row";
        bool hasRowNumber = false;
        size_t rowNumber = 0;
        size_t k = end;
        bool closedHere = false;
        for (;;) {
            const size_t before = k;
            while (k < n && isSpace(x[k])) ++k;
            if (k >= n) return false;
            if (x[k] == '>') {
                const size_t close = endTag(k + 1, name);
                if (close != std::string_view::npos) {
                    copyTo(k);
                    body->append("/>");
                    copied = close;
                    closedHere = true;
                    k = close;
                } else {
                    ++k;
                }
                break;
            }
            if (startsAt(k, "/>")) {
                closedHere = true;
                k += 2;
                break;
            }
            if (k == before) return false;  // attributes stand apart
            const size_t attrEnd = nameEnd(k);
            const std::string_view attr = x.substr(k, attrEnd - k);
            if (attr.empty()) return false;
            k = attrEnd;
            while (k < n && isSpace(x[k])) ++k;
            if (k >= n || x[k] != '=') return false;
            ++k;
            while (k < n && isSpace(x[k])) ++k;
            if (k >= n || (x[k] != '"' && x[k] != '\'')) return false;
            const size_t close = x.find(x[k], k + 1);
            if (close == std::string_view::npos) return false;
            if (dimension && attr == "ref" && out->refBegin == SheetLayout::npos) {
                out->refBegin = bodyAt(k + 1);
                out->refEnd = bodyAt(close);
            }
            if (row && attr == "r" && !hasRowNumber) {
                hasRowNumber = true;
                rowNumber = smallNumber(x.data() + k + 1, close - k - 1);
            }
            k = close + 1;
        }
        if (depth == 0) {
            if (local != "worksheet") return false;
            rootSeen = true;
        }
        if (dimension) dimensionSeen = true;
        if (depth == 1 && !sheetDataSeen && local == "sheetData") {
            sheetDataSeen = true;
            out->sheetDataName = name;
            if (closedHere) {
                out->insertAt = bodyAt(k) - 2;
                out->emptyElement = true;
            } else {
                inSheetData = true;
            }
        }
        if (row) {
            const size_t number = hasRowNumber ? rowNumber : previousRow + 1;
            if (number == 0 || number > kMaxRows) return false;
            previousRow = number;
            out->lastRow = std::max(out->lastRow, number);
        }
        if (closedHere) {
            rootClosed = open.empty();
        } else {
            if (open.size() == kMaxDepth) return false;
            open.push_back(name);
        }
        i = k;
    }
    copyTo(n);
    return rootClosed && sheetDataSeen && out->insertAt != SheetLayout::npos;
}

// The <dimension> widened to the rows written.
std::string widenedDimension(std::string_view value, size_t lastRowNo, size_t widest) {
    const size_t colon = value.find(':');
    const std::string first(colon == std::string_view::npos ? value : value.substr(0, colon));
    const std::string second(colon == std::string_view::npos ? value : value.substr(colon + 1));
    size_t c0 = 0, r0 = 1, c1 = 0, r1 = 1;
    if (!parseRef(first.c_str(), &c0, &r0) || !parseRef(second.c_str(), &c1, &r1))
        c0 = 0, r0 = 1, c1 = 0, r1 = 1;
    c1 = std::max(c1, widest ? widest - 1 : 0);
    r1 = std::max(r1, lastRowNo);
    return columnName(c0) + std::to_string(r0) + ":" + columnName(c1) + std::to_string(r1);
}

}  // namespace

int appendRows(std::string_view sheetXml, const Rows& rows, AppendedSheet* out) {
    out->pieces.clear();
    if (rows.empty()) {
        out->pieces.push_back(sheetXml);
        return kOk;
    }
    SheetLayout layout;
    if (!scanSheet(sheetXml, &layout, &out->body)) return kParseError;
    size_t widest = 0;
    for (const Row& r : rows) widest = std::max(widest, r.size());
    if (rows.size() > kMaxRows - layout.lastRow || widest > kMaxColumns) return kFileError;

    const std::string_view body = out->body;
    const std::string_view name = layout.sheetDataName;
    const std::string prefix(name.size() > 9 ? name.substr(0, name.size() - 9) : std::string_view());
    out->rows = rowsXml(rows, layout.lastRow + 1, prefix);
    size_t at = 0;
    if (layout.refBegin != SheetLayout::npos) {
        out->dimension = widenedDimension(body.substr(layout.refBegin, layout.refEnd - layout.refBegin),
                                          layout.lastRow + rows.size(), widest);
        out->pieces.push_back(body.substr(0, layout.refBegin));
        out->pieces.push_back(out->dimension);
        at = layout.refEnd;
    }
    out->pieces.push_back(body.substr(at, layout.insertAt - at));
    if (layout.emptyElement) {
        // <sheetData/> opens, takes the rows and closes.
        out->rows = ">" + out->rows + "</" + std::string(name) + ">";
        out->pieces.push_back(out->rows);
        out->pieces.push_back(body.substr(layout.insertAt + 2));
    } else {
        out->pieces.push_back(out->rows);
        out->pieces.push_back(body.substr(layout.insertAt));
    }
    return kOk;
}

int readSheetRows(const std::string& sheetXml, const std::vector<std::string>& shared, Rows* rows) {
    rows->clear();
    pugi::xml_document doc;
    if (!parseXml(sheetXml, &doc)) return kParseError;
    const pugi::xml_node sheetData = childNamed(rootElement(doc, "worksheet"), "sheetData");
    if (!sheetData) return kParseError;
    size_t rowNo = 0, cells = 0;
    for (pugi::xml_node r = sheetData.first_child(); r; r = r.next_sibling()) {
        if (!isNamed(r, "row")) continue;
        const pugi::xml_attribute ra = r.attribute("r");
        rowNo = ra ? smallNumber(ra.value(), std::strlen(ra.value())) : rowNo + 1;
        if (rowNo == 0 || rowNo > kMaxRows || rowNo <= rows->size()) return kParseError;
        rows->resize(rowNo);
        Row& row = rows->back();
        size_t col = 0;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (!isNamed(c, "c")) continue;
            const pugi::xml_attribute ref = c.attribute("r");
            size_t refRow = rowNo;
            if (ref && (!parseRef(ref.value(), &col, &refRow) || refRow != rowNo)) return kParseError;
            if (col < row.size() || col >= kMaxColumns) return kParseError;
            cells += col + 1 - row.size();
            if (cells > kMaxReadCells) return kParseError;
            row.resize(col + 1);
            const std::string type = c.attribute("t").value();
            std::string value;
            if (type == "inlineStr") {
                value = richText(childNamed(c, "is"));
            } else if (type == "s") {
                const char* v = childNamed(c, "v").text().get();
                const size_t index = smallNumber(v, std::strlen(v));
                if ((index == 0 && std::strcmp(v, "0") != 0) || index >= shared.size()) return kParseError;
                value = shared[index];
            } else {
                value = childNamed(c, "v").text().get();
            }
            row[col] = unescapeCellText(value);
            ++col;
        }
    }
    return kOk;
}

}  // namespace xlsx
