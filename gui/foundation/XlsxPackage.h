// The parts of a workbook around its sheets: the package's relations, the
// workbook part that names the sheets, the shared strings, and the blank
// workbook (content types, relations, workbook, styles, one empty sheet).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "XlsxZip.h"

namespace xlsx {

// Element and attribute names compared without their namespace prefix.
const char* localName(const char* name);
bool isNamed(const pugi::xml_node& n, const char* local);
pugi::xml_node childNamed(const pugi::xml_node& parent, const char* local);
pugi::xml_node rootElement(const pugi::xml_document& doc, const char* local);

bool parseXml(const std::string& text, pugi::xml_document* doc);

// The parts read whole into a tree to find the sheet (relations, the
// workbook part) are a few KiB in any real workbook.
constexpr size_t kMaxTreePartBytes = size_t(16) << 20;

class Package {
  public:
    explicit Package(Archive archive) : archive_(std::move(archive)) {}

    const Member* find(const std::string& part) const { return archive_.find(part); }
    Member* find(const std::string& part) { return archive_.find(part); }
    bool load(const std::string& part, pugi::xml_document* doc, size_t limit = kMaxTreePartBytes) const;
    // The internal target of the first relationship of `owner` whose type
    // ends with "/<type>" (or whose id is `id` when given).
    std::optional<std::string> related(const std::string& owner, const char* type,
                                       const char* id = nullptr) const;
    const Archive& archive() const { return archive_; }

  private:
    Archive archive_;
};

std::optional<Package> openPackage(const char* data, size_t size);
// A package of the blank workbook, every part fresh.
Package blankPackage();

struct SheetPlace {
    std::string workbook;
    std::string sheet;
};

// Finds the worksheet named `name` through the package's relations and the
// workbook part.
std::optional<SheetPlace> findSheet(const Package& pkg, const char* name);

// The texts of the workbook's shared strings (none when it has no such part);
// false when the part is there but unreadable.
bool sharedStrings(const Package& pkg, const SheetPlace& place, std::vector<std::string>* texts);

// The text of a string item: its plain text and its runs (not the phonetic hints).
std::string richText(const pugi::xml_node& item);

}  // namespace xlsx
