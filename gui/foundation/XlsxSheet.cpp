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

// One piece of a sheet's XML, as a place in it and, for a tag, its name.
struct Token {
    enum Kind {
        kText,
        kMarkup,  // a declaration, a processing instruction or a comment
        kCdata,
        kDoctype,
        kStartTag,
        kEndTag,
    };
    Kind kind = kText;
    size_t begin = 0;
    size_t end = 0;  // past the end tag that closes an empty start tag at once
    std::string_view name;
    // A start tag's attributes, as written between its name and closeAt.
    std::string_view attributes;
    size_t closeAt = 0;  // a start tag's ">", or the "/" of its "/>"
    bool empty = false;  // closed in itself ("<t/>") or by the end tag right after ("<t></t>")
};

// Splits a sheet's XML into tokens, checking only that each is well formed
// on its own: how they nest is the layout finder's to check.
class SheetTokens {
  public:
    explicit SheetTokens(std::string_view x) : x_(x), n_(x.size()) {
        if (startsAt(0, "\xEF\xBB\xBF")) i_ = 3;
    }

    // False at the end of the XML, or where it is no XML (then failed()).
    bool next(Token* t) {
        if (i_ >= n_ || failed_) return false;
        *t = Token();
        t->begin = i_;
        failed_ = !read(t);
        i_ = t->end;
        return !failed_;
    }
    bool failed() const { return failed_; }

  private:
    bool startsAt(size_t i, std::string_view s) const { return x_.compare(i, s.size(), s) == 0; }
    size_t nameEnd(size_t i) const {
        while (i < n_ && !isSpace(x_[i]) && x_[i] != '/' && x_[i] != '>' && x_[i] != '<' && x_[i] != '=') ++i;
        return i;
    }
    size_t skipSpace(size_t i) const {
        while (i < n_ && isSpace(x_[i])) ++i;
        return i;
    }
    // The end of the end tag of `name` at i ("</name>"), or npos.
    size_t endTagEnd(size_t i, std::string_view name) const {
        if (!startsAt(i, "</")) return std::string_view::npos;
        const size_t k = nameEnd(i + 2);
        if (x_.substr(i + 2, k - i - 2) != name) return std::string_view::npos;
        const size_t close = skipSpace(k);
        return close < n_ && x_[close] == '>' ? close + 1 : std::string_view::npos;
    }

    bool read(Token* t) const {
        const size_t i = t->begin;
        if (x_[i] != '<') {
            t->end = std::min(x_.find('<', i), n_);
            return true;
        }
        if (startsAt(i, "<?") || startsAt(i, "<!--") || startsAt(i, "<![CDATA[")) {
            const bool cdata = startsAt(i, "<![CDATA[");
            const bool pi = x_[i + 1] == '?';
            const std::string_view close = cdata ? "]]>" : pi ? "?>" : "-->";
            const size_t end = x_.find(close, i + (cdata ? 9 : pi ? 2 : 4));
            if (end == std::string_view::npos) return false;
            t->kind = cdata ? Token::kCdata : Token::kMarkup;
            t->end = end + close.size();
            return true;
        }
        if (startsAt(i, "<!")) return readDoctype(t);
        if (startsAt(i, "</")) {
            t->kind = Token::kEndTag;
            t->name = x_.substr(i + 2, nameEnd(i + 2) - i - 2);
            t->end = endTagEnd(i, t->name);
            return t->end != std::string_view::npos;
        }
        return readStartTag(t);
    }

    bool readDoctype(Token* t) const {
        size_t k = t->begin + 2, depth = 0;
        for (; k < n_; ++k) {
            if (x_[k] == '"' || x_[k] == '\'') {
                k = x_.find(x_[k], k + 1);
                if (k == std::string_view::npos) return false;
            } else if (x_[k] == '[') {
                ++depth;
            } else if (x_[k] == ']' && depth > 0) {
                --depth;
            } else if (x_[k] == '>' && depth == 0) {
                break;
            }
        }
        if (k >= n_) return false;
        t->kind = Token::kDoctype;
        t->end = k + 1;
        return true;
    }

    bool readStartTag(Token* t) const {
        t->kind = Token::kStartTag;
        const size_t end = nameEnd(t->begin + 1);
        t->name = x_.substr(t->begin + 1, end - t->begin - 1);
        if (t->name.empty()) return false;
        size_t k = end;
        for (;;) {
            const size_t before = k;
            k = skipSpace(k);
            if (k >= n_) return false;
            if (x_[k] == '>') {
                const size_t close = endTagEnd(k + 1, t->name);
                t->empty = close != std::string_view::npos;
                t->end = t->empty ? close : k + 1;
                break;
            }
            if (startsAt(k, "/>")) {
                t->empty = true;
                t->end = k + 2;
                break;
            }
            if (k == before) return false;  // attributes stand apart
            const size_t attrEnd = nameEnd(k);
            if (attrEnd == k) return false;
            k = skipSpace(attrEnd);
            if (k >= n_ || x_[k] != '=') return false;
            k = skipSpace(k + 1);
            if (k >= n_ || (x_[k] != '"' && x_[k] != '\'')) return false;
            const size_t close = x_.find(x_[k], k + 1);
            if (close == std::string_view::npos) return false;
            k = close + 1;
        }
        t->closeAt = k;
        t->attributes = x_.substr(end, k - end);
        return true;
    }

    std::string_view x_;
    size_t n_;
    size_t i_ = 0;
    bool failed_ = false;
};

// The value of the first attribute `name` among attributes the tokens have
// checked; a view of no data (not merely empty) when there is none.
std::string_view attributeValue(std::string_view attributes, std::string_view name) {
    for (size_t k = 0;;) {
        while (k < attributes.size() && isSpace(attributes[k])) ++k;
        if (k == attributes.size()) return std::string_view();
        const size_t nameBegin = k;
        while (!isSpace(attributes[k]) && attributes[k] != '=') ++k;
        const std::string_view attr = attributes.substr(nameBegin, k - nameBegin);
        const size_t open = attributes.find_first_of("\"'", k);
        const size_t close = attributes.find(attributes[open], open + 1);
        if (attr == name) return attributes.substr(open + 1, close - open - 1);
        k = close + 1;
    }
}

// The sheet's XML as the program has always written a sheet it extends:
// without white space outside the root element, and an element with nothing
// in it closed in its start tag ("<t></t>" as "<t/>"). Every token is handed
// over in order, kept or dropped; the XML is copied in runs between changes.
class CompactCopy {
  public:
    CompactCopy(std::string_view x, std::string* body) : x_(x), body_(body) {
        body_->clear();
        body_->reserve(x.size());
    }
    // Where `pos` of the XML lands in the copy, for a place at or after the
    // token that is to be handed over next.
    size_t at(size_t pos) const { return body_->size() + (pos - copied_); }
    void keep(const Token& t) {
        if (t.kind != Token::kStartTag || !t.empty || x_[t.closeAt] != '>') return;
        copyTo(t.closeAt);
        body_->append("/>");
        copied_ = t.end;
    }
    void drop(const Token& t) {
        copyTo(t.begin);
        copied_ = t.end;
    }
    void finish() { copyTo(x_.size()); }

  private:
    void copyTo(size_t pos) {
        body_->append(x_.data() + copied_, pos - copied_);
        copied_ = pos;
    }

    std::string_view x_;
    std::string* body_;
    size_t copied_ = 0;  // the XML is in the copy up to here
};

// Checks that the tokens make one worksheet whose elements nest and close,
// and finds where the rows go, the last row number and the <dimension> to
// widen, as places in the copy. Nothing is kept of the sheet but the stack
// of open element names.
class LayoutFinder {
  public:
    explicit LayoutFinder(std::string_view x) : x_(x) {}

    // False as soon as the tokens can be no worksheet. `copy` has not had
    // the token yet.
    bool take(const Token& t, const CompactCopy& copy) {
        switch (t.kind) {
            case Token::kText:
                return !open_.empty() || std::all_of(x_.begin() + t.begin, x_.begin() + t.end,
                                                     [](char c) { return isSpace(c); });
            case Token::kMarkup:
                return true;
            case Token::kCdata:
                return !open_.empty();
            case Token::kDoctype:  // before the root only
                return !rootSeen_;
            case Token::kEndTag:
                return takeEndTag(t, copy);
            case Token::kStartTag:
                return takeStartTag(t, copy);
        }
        return false;
    }
    // Text here is outside the root element.
    bool outsideRoot() const { return open_.empty(); }
    // Once every token was taken: false when the root has not closed or
    // there was no sheet data.
    bool found(SheetLayout* out) const {
        *out = layout_;
        return rootClosed_ && sheetDataSeen_ && layout_.insertAt != SheetLayout::npos;
    }

  private:
    bool takeEndTag(const Token& t, const CompactCopy& copy) {
        if (open_.empty() || t.name != open_.back()) return false;
        if (inSheetData_ && open_.size() == 2) {
            layout_.insertAt = copy.at(t.begin);
            inSheetData_ = false;
        }
        open_.pop_back();
        rootClosed_ = open_.empty();
        return true;
    }

    bool takeStartTag(const Token& t, const CompactCopy& copy) {
        if (rootClosed_) return false;
        const std::string_view local = localOf(t.name);
        const size_t depth = open_.size();
        if (depth == 0) {
            if (local != "worksheet") return false;
            rootSeen_ = true;
        }
        if (depth == 1 && !dimensionSeen_ && local == "dimension") {
            dimensionSeen_ = true;
            const std::string_view ref = attributeValue(t.attributes, "ref");
            if (ref.data()) {
                layout_.refBegin = copy.at(static_cast<size_t>(ref.data() - x_.data()));
                layout_.refEnd = layout_.refBegin + ref.size();
            }
        }
        if (depth == 1 && !sheetDataSeen_ && local == "sheetData") {
            sheetDataSeen_ = true;
            layout_.sheetDataName = t.name;
            if (t.empty) {
                layout_.insertAt = copy.at(t.closeAt);
                layout_.emptyElement = true;
            } else {
                inSheetData_ = true;
            }
        }
        if (depth == 2 && inSheetData_ && local == "row") {
            const std::string_view r = attributeValue(t.attributes, "r");
            const size_t number = r.data() ? smallNumber(r.data(), r.size()) : previousRow_ + 1;
            if (number == 0 || number > kMaxRows) return false;
            previousRow_ = number;
            layout_.lastRow = std::max(layout_.lastRow, number);
        }
        if (t.empty) {
            rootClosed_ = open_.empty();
        } else {
            if (open_.size() == kMaxDepth) return false;
            open_.push_back(t.name);
        }
        return true;
    }

    std::string_view x_;
    SheetLayout layout_;
    std::vector<std::string_view> open_;
    bool rootSeen_ = false, rootClosed_ = false, dimensionSeen_ = false, sheetDataSeen_ = false,
         inSheetData_ = false;
    size_t previousRow_ = 0;
};

// One pass over the sheet's XML: its tokens are checked and laid out by the
// finder and copied, compacted, to `body`.
bool scanSheet(std::string_view x, SheetLayout* out, std::string* body) {
    if (!isUtf8(x)) return false;
    SheetTokens tokens(x);
    CompactCopy copy(x, body);
    LayoutFinder finder(x);
    Token t;
    while (tokens.next(&t)) {
        if (!finder.take(t, copy)) return false;
        if (t.kind == Token::kText && finder.outsideRoot())
            copy.drop(t);
        else
            copy.keep(t);
    }
    copy.finish();
    return !tokens.failed() && finder.found(out);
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
