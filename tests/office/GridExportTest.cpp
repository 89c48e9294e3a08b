// Grid exports written through the workbook writer and read back through our reader.
#include "OfficeTestSupport.h"

#include "office/GridExport.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::office;
using namespace tessaro::office::test;

namespace {

// Each column is caption, pixel width, font colour, decimal count (-1 for none) and hidden flag. A
// '|' in a caption splits it into title levels: the part before is the top title and the part
// after the second-level title.
Grid goodsGrid()
{
    Grid g;
    g.sheetName = QStringLiteral("货品");
    g.columns = {
        {QStringLiteral("编号"), 80, {}, -1, false},
        {QStringLiteral("入库|数量"), 60, QColor(Qt::red), 2, false},
        {QStringLiteral("入库|金额"), 124, {}, 2, false},
        {QStringLiteral("出库|数量"), 60, QColor(0x80, 0x80, 0x80), -1, false},
        {QStringLiteral("成本价"), 60, {}, 4, true},
        {QStringLiteral("日期"), 80, {}, -1, false},
    };
    // The parse result is dereferenced without a check, so every literal passed in must be a valid
    // amount.
    auto money = [](const char *t) { return GridValue(*Currency::parse(QString::fromLatin1(t))); };
    // The rows cover text with leading zeros, a negative amount below the displayed decimals, the
    // largest four-decimal int64 amount, empty text, a missing value and an invalid date.
    g.rows = {
        {QStringLiteral("00123"), money("5"), money("1234.5678"), qint64(3), money("9.99"), QDate(2026, 3, 15)},
        {QStringLiteral("A-1"), money("0.1"), money("-0.0001"), qint64(-7), money("1"), QDate()},
        {QString(), money("922337203685477.5807"), money("123456789012.3456"), std::monostate(), money("2"), QDate(1999, 12, 31)},
    };
    return g;
}

}

TEST(GridExport, MultiLevelTitlesAreMergedAndColoured)
{
    tessaro::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("goods.xlsx"));
    QString error;
    ASSERT_TRUE(writeGrid(path, goodsGrid(), &error)) << error.toStdString();
    const ReadResult r = readWorkbook(path);
    ASSERT_TRUE(r) << r.error.toStdString();
    const Workbook &wb = *r.workbook;
    const Sheet &s = wb.sheets[0];
    EXPECT_EQ(s.name, QStringLiteral("货品"));

    struct Case { int row, column; const char *text; };
    // Rows and columns are 1-based. Two-level captions put the shared top title in row 1 and the
    // child titles in row 2.
    const Case titles[] = {
        {1, 1, "编号"}, {1, 2, "入库"}, {2, 2, "数量"}, {2, 3, "金额"}, {1, 4, "出库"}, {2, 4, "数量"},
        {1, 5, "成本价"}, {1, 6, "日期"},
    };
    for (const Case &c : titles)
        EXPECT_EQ(s.text(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
    QStringList merges;
    for (const CellRange &m : s.merges)
        merges << rangeRef(m);
    merges.sort();
    // Single-level captions merge down both title rows. "入库" merges across its two children. "出库"
    // has a single child, so its top cell is not merged. The list is sorted because the reader's
    // merge order is not relied on.
    EXPECT_EQ(merges, QStringList({"A1:A2", "B1:C1", "E1:E2", "F1:F2"}));

    const CellFormat &red = wb.formats[s.cell(2, 2)->style];
    EXPECT_EQ(wb.fonts[red.font].color, QColor(Qt::red));
    EXPECT_TRUE(wb.fonts[red.font].bold);
    // Title cells are expected bold with a D9D9D9 fill, and their font colour comes from the
    // column.
    EXPECT_EQ(red.fill, QColor(0xD9, 0xD9, 0xD9));
    EXPECT_EQ(wb.fonts[wb.formats[s.cell(2, 4)->style].font].color, QColor(0x80, 0x80, 0x80));
    // Widths follow grid pixels / 6.23 (the writer may add its own padding below a character).
    EXPECT_NEAR(s.columnWidths.value(3), 124 / 6.23, 1.0);
    EXPECT_NEAR(s.columnWidths.value(1), 80 / 6.23, 1.0);
}

TEST(GridExport, ExportReadBackEqualsTheGrid)
{
    tessaro::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("goods.xlsx"));
    const Grid grid = goodsGrid();
    QString error;
    ASSERT_TRUE(writeGrid(path, grid, &error)) << error.toStdString();
    const ReadResult r = readWorkbook(path);
    ASSERT_TRUE(r) << r.error.toStdString();
    const Sheet &s = r.workbook->sheets[0];
    // Data starts under the title rows: 2 levels put the first data row at 3, and three rows end
    // at row 5, which the reader reports as rowCount.
    const int first = titleLevels(grid) + 1;
    EXPECT_EQ(s.rowCount, first + int(grid.rows.size()) - 1);
    for (int i = 0; i < grid.rows.size(); ++i) {
        for (int c = 0; c < grid.columns.size(); ++c) {
            const GridValue &v = grid.rows[i][c];
            const Cell *cell = s.cell(first + i, c + 1);
            const QString at = cellRef(first + i, c + 1);
            // Hidden columns, missing values, empty text and invalid dates must all leave the cell
            // absent or empty.
            if (grid.columns[c].hidden || std::holds_alternative<std::monostate>(v)
                || (std::holds_alternative<QString>(v) && std::get<QString>(v).isEmpty())
                || (std::holds_alternative<QDate>(v) && !std::get<QDate>(v).isValid())) {
                EXPECT_TRUE(!cell || cell->value.isEmpty()) << at.toStdString();  // finance columns stay empty
                continue;
            }
            ASSERT_NE(cell, nullptr) << at.toStdString();
            // Text must come back as a string cell, so "00123" keeps its zeros.
            if (const QString *t = std::get_if<QString>(&v)) {
                EXPECT_EQ(cell->type, CellType::String) << at.toStdString();
                EXPECT_EQ(cell->text, *t) << at.toStdString();
            } else if (const Currency *m = std::get_if<Currency>(&v)) {
                // Amounts are compared through the stored value and must equal the Currency
                // exactly, all four decimals included.
                const auto back = Currency::parse(cell->value);
                ASSERT_TRUE(back) << at.toStdString() << " " << cell->value.toStdString();
                EXPECT_EQ(*back, *m) << at.toStdString() << " " << cell->value.toStdString();
            } else if (const qint64 *n = std::get_if<qint64>(&v)) {
                EXPECT_EQ(cell->text, QString::number(*n)) << at.toStdString();
            } else if (const QDate *d = std::get_if<QDate>(&v)) {
                EXPECT_EQ(cell->text, d->toString(Qt::ISODate)) << at.toStdString();
            }
        }
    }
    // Decimals shown as the column asks.
    EXPECT_EQ(s.text(first, 2), QStringLiteral("5.00"));
    EXPECT_EQ(s.text(first, 3), QStringLiteral("1234.57"));
}

TEST(GridExport, ImportTemplateHoldsOnlyCaptions)
{
    tessaro::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("import.xlsx"));
    QString error;
    ASSERT_TRUE(writeImportTemplate(path, goodsGrid().columns, &error)) << error.toStdString();
    const ReadResult r = readWorkbook(path);
    ASSERT_TRUE(r) << r.error.toStdString();
    // Only the two caption rows are written; cell (2,3) holds the second-level caption.
    EXPECT_EQ(r.workbook->sheets[0].rowCount, 2);
    EXPECT_EQ(r.workbook->sheets[0].text(2, 3), QStringLiteral("金额"));
}

TEST(GridExport, WritesAreAtomic)
{
    tessaro::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("goods.xlsx"));
    QString error;
    ASSERT_TRUE(writeGrid(path, goodsGrid(), &error));
    Grid small;
    small.columns = {{QStringLiteral("Only"), 64, {}, -1, false}};
    // Writing over an existing file succeeds with the new content.
    ASSERT_TRUE(writeGrid(path, small, &error)) << error.toStdString();  // replaces the old file
    EXPECT_EQ(readWorkbook(path).workbook->sheets[0].text(1, 1), QStringLiteral("Only"));
    // Listing hidden files too checks that no temporary file is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("goods.xlsx")});

    // A path into a missing directory fails with an error text and adds no file.
    EXPECT_FALSE(writeGrid(dir.file(QStringLiteral("missing/goods.xlsx")), small, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
