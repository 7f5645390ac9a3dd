#include "XlsxWorkbook.h"

#include <QFile>
#include <QString>

#include <optional>

#include "Files/NothingAt.h"
#include "WholeFile.h"
#include "XlsxPackage.h"
#include "XlsxSheet.h"
#include "XlsxZip.h"

namespace xlsx {

namespace {

const char* const kSheetName = "Sheet1";

QString qpath(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

// The path as the writer opens it, so both reach the same file.
std::string nativePath(const std::string& path) {
    return QFile::encodeName(qpath(path)).toStdString();
}

// Nothing thrown below (memory running out, above all) leaves the workbook
// layer: its callers are page slots with no handler of their own, and the
// file is written last, so a failure anywhere writes nothing.
template <typename Call>
int withoutExceptions(Call call) {
    try {
        return call();
    } catch (...) {
        return kParseError;
    }
}

int appendToWorkbook(wholefile::Target& target, const Rows& rows) {
    std::string bytes;
    if (!target.readOld(kMaxFileBytes, &bytes)) return kFileError;
    std::optional<Package> pkg;
    if (target.isNew()) {
        pkg.emplace(blankPackage());
    } else {
        pkg = openPackage(bytes.data(), bytes.size());
        // The package holds its own copy of every member.
        std::string().swap(bytes);
        if (!pkg) return kParseError;
    }
    const auto place = findSheet(*pkg, kSheetName);
    if (!place) return kParseError;
    Member* sheet = pkg->find(place->sheet);
    std::string sheetXml;
    std::string_view xml;
    if (sheet->fresh) {
        xml = sheet->content.front();
    } else {
        if (!inflateMember(*sheet, kMaxPartBytes, &sheetXml)) return kParseError;
        xml = sheetXml;
    }
    AppendedSheet appended;
    const int status = appendRows(xml, rows, &appended);
    if (status != kOk) return status;
    if (!rows.empty()) {  // the pieces are copies of it now
        std::string().swap(sheetXml);
        std::string().swap(sheet->stored);
    }
    sheet->content = appended.pieces;
    sheet->fresh = true;
    std::string zipped;
    if (!writeArchive(pkg->archive(), &zipped)) return kFileError;
    return target.write(zipped.data(), zipped.size()) ? kOk : kFileError;
}

int rowsOfBytes(const char* data, size_t size, Rows* rows) {
    const auto pkg = openPackage(data, size);
    if (!pkg) return kParseError;
    const auto place = findSheet(*pkg, kSheetName);
    if (!place) return kParseError;
    std::vector<std::string> shared;
    if (!sharedStrings(*pkg, *place, &shared)) return kParseError;
    std::string sheetXml;
    if (!inflateMember(*pkg->find(place->sheet), kMaxPartBytes, &sheetXml)) return kParseError;
    return readSheetRows(sheetXml, shared, rows);
}

int rowsOfFile(const std::string& path, Rows* rows) {
    std::string bytes;
    if (readRegularFile(nativePath(path), kMaxFileBytes, &bytes) != FileRead::kRead) return kFileError;
    return rowsOfBytes(bytes.data(), bytes.size(), rows);
}

}  // namespace

WorkbookTarget::WorkbookTarget(const std::string& path) {
    status_ = withoutExceptions([&] {
        // Judged before a byte of it is read: a file that will not be
        // written (another user's in a shared folder, a pipe, one behind a
        // link planted on the way) costs nothing to refuse, however large
        // or crafted.
        target_ = std::make_unique<wholefile::Target>(qpath(path));
        if (!target_->open()) return kFileError;
        // A link to nothing is no new workbook: one written through it
        // would appear where the link points.
        if (target_->isNew() && !tsl::NothingAt(nativePath(path).c_str())) return kFileError;
        return kOk;
    });
}

WorkbookTarget::~WorkbookTarget() = default;

int WorkbookTarget::append(const Rows& rows) {
    if (status_ != kOk) return status_;
    status_ = kFileError;  // once only
    return withoutExceptions([&] { return appendToWorkbook(*target_, rows); });
}

int writeXlsxRows(const std::string& path, const Rows& rows) {
    WorkbookTarget target(path);
    return target.append(rows);
}

int readXlsxBytes(const char* data, size_t size, Rows* rows) {
    rows->clear();
    return withoutExceptions([&] { return rowsOfBytes(data, size, rows); });
}

int readXlsxRows(const std::string& path, Rows* rows) {
    rows->clear();
    return withoutExceptions([&] { return rowsOfFile(path, rows); });
}

}  // namespace xlsx
