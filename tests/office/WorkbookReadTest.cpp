// Reading workbooks: one written by a spreadsheet program, hand-made packages with the less
// common cell forms, number formats, and hostile or damaged input.
#include "OfficeTestSupport.h"

#include "office/Workbook.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessaro::office;
using namespace tessaro::office::test;

// Checks a real workbook from end to end: sheet names and their order, the used range, typed cells
// with their display texts, the merge, row and column sizes, and the title cell's style looked up
// through the format and font tables.
TEST(WorkbookRead, WorkbookWrittenBySpreadsheetProgram)
{
    // readWorkbook reads from a path, and fixture() names a file in the test data.
    const ReadResult r = readWorkbook(fixture("spreadsheet-program.xlsx"));
    // ReadResult converts to true on success. On failure, error holds the reason, and it is
    // streamed so a failing run shows it.
    ASSERT_TRUE(r) << r.error.toStdString();
    const Workbook &wb = *r.workbook;
    // This is an ASSERT because the indexing below would run out of range with fewer sheets.
    ASSERT_EQ(wb.sheets.size(), 2);
    EXPECT_EQ(wb.sheets[0].name, QStringLiteral("货品"));
    EXPECT_EQ(wb.sheets[1].name, QStringLiteral("Second"));
    // Rows and columns are 1-based, so (1, 1) is A1.
    EXPECT_EQ(wb.sheets[1].text(1, 1), QStringLiteral("only"));
    const Sheet &s = wb.sheets[0];
    // The used range is 3 rows by 4 columns, so the empty C3 checked further down still lies
    // inside it.
    EXPECT_EQ(s.rowCount, 3);
    EXPECT_EQ(s.columnCount, 4);

    // Each case holds the type and the display text the reader gave the cell. This checks that the
    // workbook's number formats were applied as well as parsed.
    struct Case { int row, column; CellType type; const char *text; };
    const Case cases[] = {
        {1, 1, CellType::String, "销售单"},
        {1, 4, CellType::Boolean, "TRUE"},
        {2, 1, CellType::String, "00123"},     // a text cell keeps its leading zeros
        {2, 2, CellType::Number, "1,234.50"},  // #,##0.00
        {2, 3, CellType::Number, "2026-03-15"},
        {2, 4, CellType::Number, "42"},
        {3, 1, CellType::String, "重复"},
        {3, 2, CellType::String, "重复"},      // the same shared string twice
        {3, 4, CellType::Number, "-0.125"},
    };
    for (const Case &c : cases) {
        // cell() gives a null pointer for a cell with nothing stored. The ASSERT ends the loop
        // before that pointer is used, and row,column names the failing case.
        const Cell *cell = s.cell(c.row, c.column);
        ASSERT_NE(cell, nullptr) << c.row << "," << c.column;
        EXPECT_EQ(cell->type, c.type) << c.row << "," << c.column;
        EXPECT_EQ(cell->text, QString::fromUtf8(c.text)) << c.row << "," << c.column;
    }
    // A cell with nothing stored reads as an empty string through text().
    EXPECT_EQ(s.text(3, 3), QString());
    ASSERT_EQ(s.merges.size(), 1);
    // rangeRef writes a merge back in A1 notation. The title covers columns 1 to 3 of row 1.
    EXPECT_EQ(rangeRef(s.merges[0]), QStringLiteral("A1:C1"));
    // mergeAt finds the merge that covers any cell inside it, not only its top-left one: B1
    // reports first column 1.
    EXPECT_EQ(s.mergeAt(1, 2)->firstColumn, 1);
    // Heights and widths are keyed by 1-based index. The width is compared within 0.1 instead of
    // exactly.
    EXPECT_DOUBLE_EQ(s.rowHeights.value(1), 36.0);
    EXPECT_NEAR(s.columnWidths.value(2), 17.0, 0.1);

    // A cell's style indexes wb.formats, and a format's font indexes wb.fonts. Colours come back
    // as QColor, so they compare with Qt's named colours.
    const CellFormat &title = wb.formats[s.cell(1, 1)->style];
    EXPECT_TRUE(wb.fonts[title.font].bold);
    EXPECT_EQ(wb.fonts[title.font].color, QColor(Qt::red));
    EXPECT_EQ(title.fill, QColor(Qt::yellow));
}

// A hand-made package with cell forms a program seldom writes: repeated and out-of-order
// references, cells and rows without references, rich and phonetic shared strings, inline strings,
// a formula's string result, a boolean and an error.
TEST(WorkbookRead, InlineAndRichStringsAndCellsWithoutReferences)
{
    // Entry 1 is two runs plus a phonetic run, and its expected text "rich" shows that the runs
    // are joined and the phonetic text is dropped. Entry 2 keeps its outer spaces through
    // xml:space.
    const QByteArray shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                              "<si><t>plain</t></si>"
                              "<si><r><t>ri</t></r><r><rPr><b/></rPr><t>ch</t></r><rPh><t>PHONETIC</t></rPh></si>"
                              "<si><t xml:space=\"preserve\"> padded </t></si></sst>";
    // B1 appears twice with A1 in between, and the later B1 wins. A cell without r takes the next
    // column (B2, then C2 and D2). A row without r takes the next row number, so row 3 fills
    // columns A to E.
    const QByteArray data = "<row r=\"1\"><c r=\"B1\"><v>5</v></c><c r=\"A1\"><v>4</v></c><c r=\"B1\"><v>6</v></c></row>"
                            "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c></row>"
                            "<row><c t=\"inlineStr\"><is><t>inline</t></is></c>"
                            "<c t=\"inlineStr\"><is><r><t>in</t></r><r><t>rich</t></r></is></c>"
                            "<c t=\"str\"><f>A1</f><v>formula text</v></c><c t=\"b\"><v>0</v></c><c t=\"e\"><v>#DIV/0!</v></c></row>";
    // minimalWorkbook builds the entries of a one-sheet package, named Data as checked below.
    // makeZip packs them, and readWorkbookData reads the bytes from memory.
    const ReadResult r = readWorkbookData(makeZip(minimalWorkbook(sheetXml(data), shared)));
    ASSERT_TRUE(r) << r.error.toStdString();
    const Sheet &s = r.workbook->sheets[0];
    EXPECT_EQ(s.name, QStringLiteral("Data"));
    EXPECT_EQ(s.text(1, 1), QStringLiteral("4"));  // out of order and written twice
    EXPECT_EQ(s.text(1, 2), QStringLiteral("6"));
    EXPECT_EQ(s.text(2, 2), QStringLiteral("plain"));
    EXPECT_EQ(s.text(2, 3), QStringLiteral("rich"));
    EXPECT_EQ(s.text(2, 4), QStringLiteral(" padded "));
    EXPECT_EQ(s.text(3, 1), QStringLiteral("inline"));
    EXPECT_EQ(s.text(3, 2), QStringLiteral("inrich"));
    EXPECT_EQ(s.text(3, 3), QStringLiteral("formula text"));
    // A boolean stored as 0 displays as FALSE.
    EXPECT_EQ(s.text(3, 4), QStringLiteral("FALSE"));
    EXPECT_EQ(s.cell(3, 5)->type, CellType::Error);
    // The used range counts the positions implied for cells without references, giving 3 rows and
    // 5 columns.
    EXPECT_EQ(s.rowCount, 3);
    EXPECT_EQ(s.columnCount, 5);
}

// formatNumber takes a stored value's text and a format code and returns the text a spreadsheet
// would show.
TEST(WorkbookRead, NumberFormatsGiveDisplayTexts)
{
    struct Case { const char *value, *code, *text; };
    // An empty code and General keep the value as written. 999.995 rounds into a new digit group,
    // giving 1,000.00. The percent format multiplies by 100. @ keeps text as it is. Dates are
    // serial day numbers whose fraction is the time of day, so .5 is 12:00 and 0.75 is 18:00. A
    // locale tag with quoted literals still gives the plain ISO-style date. Only the first section
    // of a sectioned code applies to a positive value. A value that is not a number is returned
    // unchanged.
    const Case cases[] = {
        {"42", "", "42"},
        {"0.1", "General", "0.1"},
        {"1234.5", "0", "1235"},
        {"2.675", "0.00", "2.68"},      // the decimal the file means, not its binary neighbour
        {"-2.5", "0", "-3"},            // halves away from zero
        {"-0.001", "0.00", "0.00"},     // no "-0.00"
        {"1234567.891", "#,##0.00", "1,234,567.89"},
        {"999.995", "#,##0.00", "1,000.00"},
        {"0.125", "0.0%", "12.5%"},
        {"00123", "@", "00123"},
        {"46096", "yyyy-mm-dd", "2026-03-15"},
        {"46096.5", "yyyy-mm-dd hh:mm", "2026-03-15 12:00"},
        {"0.75", "h:mm:ss", "18:00:00"},
        {"46096", "[$-804]yyyy\"年\"m\"月\"d\"日\"", "2026-03-15"},
        {"1.5", "0.00;[Red]-0.00", "1.50"},
        {"abc", "0.00", "abc"},
    };
    // Streaming the value and code names the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(QString::fromUtf8(c.value), QString::fromUtf8(c.code)), QString::fromUtf8(c.text))
            << c.value << " " << c.code;
}

// parseCellRef turns A1 notation, with or without $ markers, into a 1-based row and column.
// cellRef is checked as its inverse once the markers are removed.
TEST(WorkbookRead, CellReferences)
{
    struct Case { const char *ref; int row, column; bool ok; };
    // Z is column 26 and AA is column 27. The upper bounds are XFD (16384) and row 1048576. XFE,
    // row 0, row 1048577, digits before letters, trailing letters and the empty string are
    // refused.
    const Case cases[] = {
        {"A1", 1, 1, true}, {"$B$7", 7, 2, true}, {"Z10", 10, 26, true}, {"AA1", 1, 27, true},
        {"XFD1048576", 1048576, 16384, true}, {"XFE1", 0, 0, false}, {"A0", 0, 0, false},
        {"A1048577", 0, 0, false}, {"1A", 0, 0, false}, {"A1B", 0, 0, false}, {"", 0, 0, false},
    };
    for (const Case &c : cases) {
        // After a refused parse, row and column are not checked.
        int row = 0, column = 0;
        EXPECT_EQ(parseCellRef(QString::fromLatin1(c.ref), &row, &column), c.ok) << c.ref;
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.ref;
            EXPECT_EQ(column, c.column) << c.ref;
            EXPECT_EQ(cellRef(row, column), QString::fromLatin1(c.ref).remove(u'$'));
        }
    }
}

// Every damaged or hostile package must give a false ReadResult with a non-empty error.
TEST(WorkbookRead, BadInputIsAnErrorNeverACrash)
{
    QFile f(fixture("spreadsheet-program.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    QByteArray flipped = good;
    // XORs every 97th byte from offset 200 up to 200 bytes before the end, leaving the first and
    // last 200 bytes as they were.
    for (qsizetype i = 200; i < flipped.size() - 200; i += 97)
        flipped[i] = char(flipped[i] ^ 0x5a);

    // 50 << 20 is 50 MiB of zeros. It packs into a small entry, so the reader must refuse it by
    // expanded size.
    const QByteArray zeros(50 << 20, '\0');
    // Each of l1 to l9 repeats the one before it ten times, so &l9; would become 10^9 copies of
    // l0's 15 characters. Reading must fail instead of expanding it.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY l0 \"lollollollollol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]>" + sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&l9;</t></is></c></row>");
    struct Case { const char *what; QByteArray data; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not a zip", QByteArray("PK\x03\x04 this is not really a zip at all")},
        {"cut in half", good.left(good.size() / 2)},
        {"bytes flipped", flipped},
        {"no workbook part", makeZip({{QStringLiteral("hello.txt"), QByteArray("hi")}})},
        {"damaged sheet XML", makeZip(minimalWorkbook("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>"))},
        {"missing shared string", makeZip(minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>")))},
        {"bad cell reference", makeZip(minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1:B\"><v>1</v></c></row>")))},
        {"entry escaping the package", makeZip(minimalWorkbook(sheetXml("")) << qMakePair(QStringLiteral("../../evil.xml"), QByteArray("x")))},
        {"absolute entry name", makeZip(minimalWorkbook(sheetXml("")) << qMakePair(QStringLiteral("/etc/evil.xml"), QByteArray("x")))},
        {"backslash entry name", makeZip(minimalWorkbook(sheetXml("")) << qMakePair(QStringLiteral("xl\\..\\evil.xml"), QByteArray("x")))},
        {"zip bomb", makeZip(minimalWorkbook(zeros))},
        {"entity expansion", makeZip(minimalWorkbook(laughs))},
    };
    for (const Case &c : cases) {
        const ReadResult r = readWorkbookData(c.data);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
    }
    // A relationship that points outside the package is ignored, not followed.
    Entries outside = minimalWorkbook(sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    // Entry index 3 is the entry that names worksheets/sheet1.xml. Pointing that target outside
    // the package leaves no sheet to read, so reading fails.
    outside[3].second.replace("worksheets/sheet1.xml", "../../../etc/passwd");
    EXPECT_FALSE(readWorkbookData(makeZip(outside)));
}

// The caps are applied when an entry is read, not when the package is opened, so openData succeeds
// either way.
TEST(WorkbookRead, EntryAndTotalCapsHold)
{
    ZipLimits limits;
    // 999 bytes is within the 1000-byte cap and 1001 is over it. The error message names the cap.
    limits.maxEntrySize = 1000;
    ZipPackage zip;
    QString error;
    ASSERT_TRUE(zip.openData(makeZip({{QStringLiteral("a"), QByteArray(999, 'a')}, {QStringLiteral("b"), QByteArray(1001, 'b')}}), &error, limits));
    EXPECT_TRUE(zip.read(QStringLiteral("a"), &error));
    EXPECT_FALSE(zip.read(QStringLiteral("b"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("more than 1000")));

    limits.maxEntrySize = 1 << 20;
    // The total cap counts every byte read so far. 999 + 999 = 1998 is over 1500, so the second
    // read fails even though each entry is under its own cap.
    limits.maxTotalSize = 1500;
    ZipPackage total;
    ASSERT_TRUE(total.openData(makeZip({{QStringLiteral("a"), QByteArray(999, 'a')}, {QStringLiteral("b"), QByteArray(999, 'b')}}), &error, limits));
    EXPECT_TRUE(total.read(QStringLiteral("a"), &error));
    EXPECT_FALSE(total.read(QStringLiteral("b"), &error));
}

// The sheet has 1,000,001 rows of one cell each. Reading must fail with an error that mentions
// cells.
TEST(WorkbookRead, MillionRowSheetIsRefusedAtTheCellLimit)
{
    QByteArray data;
    // Reserving 48 MiB up front saves repeated reallocation while a million rows are appended.
    data.reserve(48 << 20);
    for (int r = 1; r <= 1000001; ++r)
        data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r % 97) + "</v></c></row>";
    const QByteArray package = makeZip(minimalWorkbook(sheetXml(data)));
    const ReadResult r = readWorkbookData(package);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error.contains(QStringLiteral("cells"))) << r.error.toStdString();

}
