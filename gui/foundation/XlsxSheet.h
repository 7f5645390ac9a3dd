// The rows of a worksheet: new rows written below the last one of a sheet's
// XML, and the rows read back from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "XlsxWorkbook.h"

namespace xlsx {

// A sheet's XML with rows added below its last row: the sheet's own bytes
// (in `body`), cut where the widened dimension and the rows go, and the new
// text between them, as pieces to be written in order. The pieces point into
// this object, which therefore stays where it is, and into the sheet given
// when no rows were added.
struct AppendedSheet {
    AppendedSheet() = default;
    AppendedSheet(const AppendedSheet&) = delete;
    AppendedSheet& operator=(const AppendedSheet&) = delete;

    std::vector<std::string_view> pieces;
    std::string body;
    std::string dimension;
    std::string rows;
};

// kOk; kParseError when the XML is no UTF-8 worksheet with sheet data or a
// row number in it is no number; kFileError when the rows would pass the
// sheet's last row or column. The sheet is scanned once, no tree built of it.
int appendRows(std::string_view sheetXml, const Rows& rows, AppendedSheet* out);

// The rows of a sheet's XML, string cells taken from `shared`.
int readSheetRows(const std::string& sheetXml, const std::vector<std::string>& shared, Rows* rows);

}  // namespace xlsx
