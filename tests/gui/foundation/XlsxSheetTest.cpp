/*
 * Tests xlsx::appendRows, which takes a worksheet's XML text and the rows to add, and fills an
 * AppendedSheet whose pieces, joined in order, make the new sheet. The first test traces where the
 * rows land and how they are numbered, despite decoys, a prefix and a dimension. The second feeds
 * text that is no well-formed worksheet and expects kParseError, or kFileError when no row number
 * is left below the last row.
 */
#include <gtest/gtest.h>

#include <string>

#include "XlsxSheet.h"

using xlsx::Rows;

namespace {

// The default SpreadsheetML namespace attribute, spliced in after "<worksheet" in the cases that
// need a namespaced root.
const std::string kNs = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";

// Concatenates the output pieces in order and hands the call's status back through status, so one
// call checks both the text and the code.
std::string appended(const std::string& sheet, const Rows& rows, int* status) {
    xlsx::AppendedSheet out;
    *status = xlsx::appendRows(sheet, rows, &out);
    std::string text;
    for (const std::string_view piece : out.pieces) text += piece;
    return text;
}

}  // namespace

// The rows go at the end of the sheet's own data, numbered on from its last
// row, whatever else the sheet holds around and inside it.
TEST(SheetTest, RowsGoBelowTheLastRowOfTheSheetData) {
    struct Case {
        const char* what;
        std::string sheet, want;
    };
    // The row expected after a last row numbered 2: r="3", with cell A3 holding "new" as an inline
    // string.
    const std::string row3 = R"(<row r="3"><c r="A3" t="inlineStr"><is><t>new</t></is></c></row>)";
    // Read off the expectations: the XML declaration stays but the newlines are dropped, and an
    // empty <t></t> comes back as <t/>. Rows without r count in order, so <row/> and <row> are
    // rows 1 and 2. A "</sheetData>" inside a comment, an attribute or CDATA is not the end, and a
    // second sheetData is left alone. The x: prefix is reused for new elements, and the dimension
    // B1:B2 grows to B1:B3.
    const Case cases[] = {
        {"the blank sheet",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet" + kNs +
             "><sheetData/></worksheet>\n",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet" + kNs +
             "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>new</t></is></c></row></sheetData>"
             "</worksheet>"},
        {"rows and empty elements",
         "<worksheet" + kNs +
             "><sheetData><row r=\"2\"><c r=\"A2\"><is><t></t></is></c></row></sheetData></worksheet>",
         "<worksheet" + kNs + "><sheetData><row r=\"2\"><c r=\"A2\"><is><t/></is></c></row>" + row3 +
             "</sheetData></worksheet>"},
        {"an empty sheet data written open", "<worksheet" + kNs + "><sheetData></sheetData></worksheet>",
         "<worksheet" + kNs +
             "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>new</t></is></c>"
             "</row></sheetData></worksheet>"},
        {"rows without numbers",
         "<worksheet><sheetData><row/><row><c><v>1</v></c></row></sheetData></worksheet>",
         "<worksheet><sheetData><row/><row><c><v>1</v></c></row>" + row3 + "</sheetData></worksheet>"},
        {"decoys in comments, text, attributes and a second sheet data",
         "<worksheet><!-- </sheetData> --><sheetData><row r='2' "
         "x='</sheetData>'><c><is><t><![CDATA[</sheetData>"
         "<row r=\"9\">]]></t></is></c></row></sheetData><sheetData><row r=\"7\"/></sheetData></worksheet>",
         "<worksheet><!-- </sheetData> --><sheetData><row r='2' "
         "x='</sheetData>'><c><is><t><![CDATA[</sheetData>"
         "<row r=\"9\">]]></t></is></c></row>" +
             row3 + "</sheetData><sheetData><row r=\"7\"/></sheetData></worksheet>"},
        {"a prefix and a dimension",
         "<x:worksheet xmlns:x=\"urn:x\"><x:dimension ref=\"B1:B2\"/><x:sheetData><x:row "
         "r=\"2\"/></x:sheetData>"
         "</x:worksheet>",
         "<x:worksheet xmlns:x=\"urn:x\"><x:dimension ref=\"B1:B3\"/><x:sheetData><x:row r=\"2\"/>"
         "<x:row r=\"3\"><x:c r=\"A3\" "
         "t=\"inlineStr\"><x:is><x:t>new</x:t></x:is></x:c></x:row></x:sheetData>"
         "</x:worksheet>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        // Rows{{"new"}} is one row of one cell, so every case expects exactly one added row.
        EXPECT_EQ(appended(c.sheet, Rows{{"new"}}, &status), c.want);
        EXPECT_EQ(status, xlsx::kOk);
    }
    // Nothing to add: the sheet as it was.
    int status = -1;
    // With no rows the first sheet comes back byte for byte, declaration and newlines included,
    // which the append drops otherwise.
    EXPECT_EQ(appended(cases[0].sheet, Rows{}, &status), cases[0].sheet);
    EXPECT_EQ(status, xlsx::kOk);
}

TEST(SheetTest, ASheetThatIsNoWellFormedWorksheetIsRefused) {
    std::string nested;
    // 300 nested <a> elements inside the worksheet, a depth the test expects to be refused as a
    // parse error.
    for (int i = 0; i < 300; ++i) nested += "<a>";
    for (int i = 0; i < 300; ++i) nested += "</a>";
    struct Case {
        const char* what;
        std::string sheet;
        int status;
    };
    // The UTF-16 text is built with an explicit length of 24, since its NUL bytes would end a
    // plain literal. A row already numbered 1048576 leaves no number for the next row, which is a
    // kFileError, not a parse error.
    const Case cases[] = {
        {"cut short", "<worksheet><sheetData><row r=\"1\"><c><v>1</v></c></row></sheetD", xlsx::kParseError},
        {"an end tag of another element", "<worksheet><sheetData><row></c></sheetData></worksheet>",
         xlsx::kParseError},
        {"an open attribute", "<worksheet><sheetData><row r=\"1/></sheetData></worksheet>",
         xlsx::kParseError},
        {"text after the root", "<worksheet><sheetData/></worksheet>text", xlsx::kParseError},
        {"a second root", "<worksheet><sheetData/></worksheet><worksheet/>", xlsx::kParseError},
        {"another root", "<workbook><sheetData/></workbook>", xlsx::kParseError},
        {"no sheet data", "<worksheet><cols/></worksheet>", xlsx::kParseError},
        {"sheet data deeper down", "<worksheet><x><sheetData/></x></worksheet>", xlsx::kParseError},
        {"a row number that is none", "<worksheet><sheetData><row r=\"x1\"/></sheetData></worksheet>",
         xlsx::kParseError},
        {"UTF-16", std::string("<\0w\0o\0r\0k\0s\0h\0e\0e\0t\0/\0>\0", 24), xlsx::kParseError},
        {"another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData/></worksheet>",
         xlsx::kParseError},
        {"elements nested past any sheet", "<worksheet><sheetData/>" + nested + "</worksheet>",
         xlsx::kParseError},
        {"no room below the last row", "<worksheet><sheetData><row r=\"1048576\"/></sheetData></worksheet>",
         xlsx::kFileError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = -1;
        // Only the status matters here; the text from a refused sheet is not checked.
        appended(c.sheet, Rows{{"new"}}, &status);
        EXPECT_EQ(status, c.status);
    }
}
