/*
 * Navigates a spreadsheet package held in an Archive: parts are found by name, parsed with
 * pugixml, and linked through their .rels parts. findSheet follows the package's officeDocument
 * relation to the workbook part, matches a sheet by name and resolves its namespaced id through
 * the workbook's relations. sharedStrings follows the workbook's sharedStrings relation the same
 * way. blankPackage builds a one-sheet workbook from fixed text, each member marked fresh so load
 * parses it without inflating. Elements are compared by local name, so any namespace prefix
 * matches.
 */
#include "XlsxPackage.h"

#include <cstring>

namespace xlsx {

namespace {

// The relationship id of a <sheet>: the attribute "id" in a namespace.
const char* relationshipId(const pugi::xml_node& sheet) {
    // Any prefixed attribute whose local name is id counts, whatever its prefix; an unprefixed id
    // is skipped.
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute())
        if (std::strchr(a.name(), ':') && std::strcmp(localName(a.name()), "id") == 0) return a.value();
    return nullptr;
}

// Joins a relationship target to the folder of the part that owns it.
std::string resolveTarget(const std::string& ownerPart, const std::string& target) {
    // A target starting with '/' is package-absolute and loses that slash. Otherwise it is joined
    // to the owner's folder: owner xl/workbook.xml and target worksheets/sheet1.xml give
    // xl/worksheets/sheet1.xml.
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target.substr(1);
    } else {
        const size_t slash = ownerPart.rfind('/');
        path = (slash == std::string::npos ? std::string() : ownerPart.substr(0, slash + 1)) + target;
    }
    // Empty and '.' pieces are dropped, and '..' drops the piece before it but never climbs above
    // the package root, so xl/../../a.xml gives a.xml.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& p : parts) joined += (joined.empty() ? "" : "/") + p;
    return joined;
}

// xl/workbook.xml gives xl/_rels/workbook.xml.rels, and the empty owner gives _rels/.rels, the
// package's own relations.
std::string relsPathOf(const std::string& part) {
    const size_t slash = part.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return dir + "_rels/" + file + ".rels";
}

// The shared strings can be big; a sheet uses no more of them than it has cells.
constexpr size_t kMaxSharedStrings = size_t(1) << 23;

// Each entry is a part name and its whole text. The workbook's rId1 and rId2 resolve through these
// relations to the sheet and the styles part.
const char* const kBlankParts[][2] = {
    {"[Content_Types].xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
     "<Override PartName=\"/xl/workbook.xml\" "
     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
     "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
     "<Override PartName=\"/xl/styles.xml\" "
     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
     "</Types>"},
    {"_rels/.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
     "Target=\"xl/workbook.xml\"/>"
     "</Relationships>"},
    {"xl/workbook.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
     "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
     "</workbook>"},
    {"xl/_rels/workbook.xml.rels",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
     "<Relationship Id=\"rId1\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
     "Target=\"worksheets/sheet1.xml\"/>"
     "<Relationship Id=\"rId2\" "
     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
     "Target=\"styles.xml\"/>"
     "</Relationships>"},
    {"xl/worksheets/sheet1.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
     "<sheetData/>"
     "</worksheet>"},
    {"xl/styles.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
     "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
     "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
     "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
     "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
     "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
     "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
     "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
     "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
     "</styleSheet>"},
};

}  // namespace

// The last colon decides, so a name with no prefix comes back whole.
const char* localName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
// Only element nodes match, so text, comments and processing instructions are never taken for a
// named element.
bool isNamed(const pugi::xml_node& n, const char* local) {
    return n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0;
}
// An empty node when nothing matches; pugixml's empty node lets callers chain lookups, as
// findSheet does on a root that may be missing.
pugi::xml_node childNamed(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (isNamed(c, local)) return c;
    return {};
}
pugi::xml_node rootElement(const pugi::xml_document& doc, const char* local) {
    pugi::xml_node root = doc.document_element();
    return isNamed(root, local) ? root : pugi::xml_node();
}

bool parseXml(const std::string& text, pugi::xml_document* doc) {
    // parse_ws_pcdata keeps whitespace-only text, so a <t> holding only spaces still yields them.
    constexpr unsigned kParseFlags = pugi::parse_full | pugi::parse_ws_pcdata;
    return doc->load_buffer(text.data(), text.size(), kParseFlags).status == pugi::status_ok;
}

bool Package::load(const std::string& part, pugi::xml_document* doc, size_t limit) const {
    const Member* m = find(part);
    if (!m) return false;
    // A fresh member's content is joined from its pieces before parsing. Any other member is
    // inflated with limit passed to inflateMember. The call fails when the part is missing, cannot
    // be inflated or cannot be parsed.
    if (m->fresh) {
        std::string text;
        for (const std::string_view piece : m->content) text += piece;
        return parseXml(text, doc);
    }
    std::string text;
    return inflateMember(*m, limit, &text) && parseXml(text, doc);
}

std::optional<std::string> Package::related(const std::string& owner, const char* type,
                                            const char* id) const {
    pugi::xml_document rels;
    // An owner without a .rels part has no relations.
    if (!load(relsPathOf(owner), &rels)) return std::nullopt;
    const pugi::xml_node root = rootElement(rels, "Relationships");
    for (pugi::xml_node r = root.first_child(); r; r = r.next_sibling()) {
        if (!isNamed(r, "Relationship")) continue;
        // External targets point outside the package and are never resolved as parts.
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) continue;
        const std::string t = r.attribute("Type").value();
        // With an id, the Id alone decides, which is why findSheet passes an empty type. Otherwise
        // the Type must end with '/' and type and be longer than that suffix. So officeDocument
        // matches .../relationships/officeDocument but not a Type of just /officeDocument.
        const bool match = id ? std::strcmp(r.attribute("Id").value(), id) == 0
                              : t.size() > std::strlen(type) + 1 &&
                                    t.compare(t.size() - std::strlen(type) - 1, std::string::npos,
                                              std::string("/") + type) == 0;
        // The first matching relationship wins, in document order.
        if (match) return resolveTarget(owner, r.attribute("Target").value());
    }
    return std::nullopt;
}

std::optional<Package> openPackage(const char* data, size_t size) {
    Archive archive;
    // No package when the archive cannot be read.
    if (!readArchive(data, size, &archive)) return std::nullopt;
    return Package(std::move(archive));
}

Package blankPackage() {
    Archive archive;
    for (const auto& part : kBlankParts) {
        Member m;
        m.name = part[0];
        m.content = {part[1]};
        m.fresh = true;
        // Members are added in the order of kBlankParts.
        archive.add(std::move(m));
    }
    return Package(std::move(archive));
}

std::optional<SheetPlace> findSheet(const Package& pkg, const char* name) {
    // The empty owner reads _rels/.rels, the package-level relations.
    const auto workbook = pkg.related("", "officeDocument");
    if (!workbook) return std::nullopt;
    pugi::xml_document doc;
    if (!pkg.load(*workbook, &doc)) return std::nullopt;
    const pugi::xml_node sheets = childNamed(rootElement(doc, "workbook"), "sheets");
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        // The name must match exactly and case-sensitively; the first sheet of that name is the
        // one used.
        if (!isNamed(s, "sheet") || std::strcmp(s.attribute("name").value(), name) != 0) continue;
        const char* id = relationshipId(s);
        // A matching sheet with no namespaced id, no relation or no part ends the search with no
        // result; a later sheet of the same name is not tried.
        if (!id) return std::nullopt;
        const auto sheet = pkg.related(*workbook, "", id);
        if (!sheet || !pkg.find(*sheet)) return std::nullopt;
        return SheetPlace{*workbook, *sheet};
    }
    return std::nullopt;
}

bool sharedStrings(const Package& pkg, const SheetPlace& place, std::vector<std::string>* texts) {
    texts->clear();
    const auto sst = pkg.related(place.workbook, "sharedStrings");
    if (!sst) return true;
    pugi::xml_document doc;
    // Loaded with kMaxPartBytes in place of load's default kMaxTreePartBytes, since this part is
    // not bounded by the small-part limit.
    if (!pkg.load(*sst, &doc, kMaxPartBytes)) return false;
    for (pugi::xml_node si = rootElement(doc, "sst").first_child(); si; si = si.next_sibling()) {
        if (!isNamed(si, "si")) continue;
        // The count is checked before each push, so at most kMaxSharedStrings (8388608) items are
        // kept. One more item fails the whole read, leaving texts with what was already gathered.
        if (texts->size() == kMaxSharedStrings) return false;
        texts->push_back(richText(si));
    }
    return true;
}

std::string richText(const pugi::xml_node& item) {
    std::string text;
    // Only direct <t> children and the <t> of each direct <r> run are taken, so any other child
    // adds nothing. A run without <t> adds an empty string through pugixml's empty node.
    for (pugi::xml_node t = item.first_child(); t; t = t.next_sibling()) {
        if (isNamed(t, "t")) text += t.text().get();
        if (isNamed(t, "r")) text += childNamed(t, "t").text().get();
    }
    return text;
}

}  // namespace xlsx
