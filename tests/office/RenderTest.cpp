// A filled template rendered to an image and to PDF shows its contents where the sheet puts them.
#include "OfficeTestSupport.h"

#include "office/GridExport.h"
#include "office/SheetRenderer.h"
#include "office/TemplateFill.h"
#include "support/TempDir.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace tessaro::office;
using namespace tessaro::office::test;

namespace {

// Counts pixels with a gray level below 100 inside area, after rounding the rectangle outward to
// whole pixels and clipping it to the image, so an area reaching past the image only counts the
// part inside.
int darkPixels(const QImage &image, const QRectF &area)
{
    int count = 0;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            count += qGray(image.pixel(x, y)) < 100;
    }
    return count;
}

// Builds a template with libxlsxwriter (zero-based rows and columns) and fills it with one master
// record and five detail rows. In one-based rows the title spans A1:D1, the detail band is row 3,
// the sum is row 4, D6 has a solid dark fill and A7:B9 is a merged barcode placeholder. Five band
// rows mean four inserted rows, so everything from row 4 down moves by four.
QString filledDocument(const tessaro::test::TempDir &dir)
{
    const QString tpl = dir.file(QStringLiteral("t.xlsx"));
    lxw_workbook *wb = workbook_new(tpl.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 20);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format *fill = workbook_add_format(wb);
    format_set_pattern(fill, LXW_PATTERN_SOLID);
    format_set_bg_color(fill, 0x000080);
    worksheet_set_column(ws, 0, 3, 14, nullptr);
    worksheet_merge_range(ws, 0, 0, 0, 3, "{0:销售单}", title);
    worksheet_set_row(ws, 0, 36, nullptr);
    worksheet_write_string(ws, 1, 0, "{1:客户名称}", nullptr);
    worksheet_write_string(ws, 2, 0, "{2:商品编号}", nullptr);
    worksheet_write_string(ws, 2, 1, "{2:数量}", nullptr);
    worksheet_write_string(ws, 3, 0, "合计", nullptr);
    worksheet_write_string(ws, 3, 1, "{1:数量}", nullptr);
    worksheet_write_blank(ws, 5, 3, fill);
    worksheet_merge_range(ws, 6, 0, 8, 1, "{4:客户名称}", nullptr);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    FillData data;
    data.master = {{QStringLiteral("客户名称"), QStringLiteral("ACME")}, {QStringLiteral("数量"), QStringLiteral("15")}};
    // Detail row i carries code Gi and quantity i, for i from 1 to 5.
    for (int i = 1; i <= 5; ++i)
        data.detail << Record{{QStringLiteral("商品编号"), QStringLiteral("G%1").arg(i)}, {QStringLiteral("数量"), QString::number(i)}};
    const QString out = dir.file(QStringLiteral("filled.xlsx"));
    QString error;
    EXPECT_TRUE(fillTemplate(tpl, out, data, &error)) << error.toStdString();
    return out;
}

}

TEST(Render, FilledTemplateShowsTitleRowsSumAndPicture)
{
    tessaro::test::TempDir dir;
    // The read result tests true on success and carries a message in error otherwise.
    const ReadResult r = readWorkbook(filledDocument(dir));
    ASSERT_TRUE(r) << r.error.toStdString();
    const Sheet &s = r.workbook->sheets[0];
    const SheetRenderer renderer(*r.workbook, s);
    // Thirteen rows: the nine template rows plus the four inserted for the five-row band.
    ASSERT_EQ(renderer.lastRow(), 13);
    const QImage image = renderer.toImage();
    EXPECT_EQ(image.size(), renderer.size().toSize());
    // Rebuilds a cell's pixel rectangle from the renderer's one-based sizes: x sums the widths of
    // the columns left of column, the width spans column through lastColumn, and y sums the
    // heights of the rows above row.
    auto cellRect = [&](int row, int column, int lastColumn) {
        double x = 0, y = 0, w = 0;
        for (int c = 1; c < column; ++c)
            x += renderer.columnWidth(c);
        for (int c = column; c <= lastColumn; ++c)
            w += renderer.columnWidth(c);
        for (int rr = 1; rr < row; ++rr)
            y += renderer.rowHeight(rr);
        return QRectF(x, y, w, renderer.rowHeight(row));
    };
    // The title is drawn, centred over its merge: ink in the middle, none at the far ends.
    const QRectF title = cellRect(1, 1, 4);
    EXPECT_GT(darkPixels(image, title), 150);
    EXPECT_EQ(darkPixels(image, QRectF(title.left(), title.top(), title.width() / 5, title.height())), 0);
    EXPECT_GT(darkPixels(image, QRectF(title.center().x() - 40, title.top(), 80, title.height())), 100);
    // Band rows 3 to 7 each hold one detail code.
    for (int row = 3; row <= 7; ++row)
        EXPECT_GT(darkPixels(image, cellRect(row, 1, 1)), 10) << row;  // G1..G5
    // Template rows below the band moved down four: the sum from 4 to 8, the empty row from 5 to
    // 9, the fill from 6 to 10 and the barcode merge from 7 to 9 to 11 to 13.
    EXPECT_GT(darkPixels(image, cellRect(8, 2, 2)), 5);                 // the sum
    EXPECT_EQ(darkPixels(image, cellRect(9, 1, 4)), 0);                 // an empty row
    EXPECT_GT(darkPixels(image, cellRect(10, 4, 4)), 200);              // the dark fill
    EXPECT_GT(darkPixels(image, cellRect(11, 1, 2)), 200);              // the barcode picture
}

TEST(Render, PdfOnTheSheetsPaper)
{
    tessaro::test::TempDir dir;
    const ReadResult r = readWorkbook(filledDocument(dir));
    ASSERT_TRUE(r);
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    QString error;
    ASSERT_TRUE(SheetRenderer(*r.workbook, r.workbook->sheets[0]).toPdf(pdf, &error)) << error.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Requiring a newline or space after the name counts page objects but not the /Type /Pages
    // node; the filled document fits on exactly one page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);

    // A long export runs over several pages.
    Grid grid;
    // Two hundred one-column rows are written with writeGrid, read back and rendered over the same
    // PDF path, which is overwritten.
    grid.columns = {{QStringLiteral("No"), 64, {}, -1, false}};
    for (int i = 0; i < 200; ++i)
        grid.rows << QList<GridValue>{QStringLiteral("row %1").arg(i)};
    const QString xlsx = dir.file(QStringLiteral("long.xlsx"));
    ASSERT_TRUE(writeGrid(xlsx, grid, &error));
    const ReadResult longer = readWorkbook(xlsx);
    ASSERT_TRUE(longer);
    ASSERT_TRUE(SheetRenderer(*longer.workbook, longer.workbook->sheets[0]).toPdf(pdf, &error));
    QFile g(pdf);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray many = g.readAll();
    // At least four page objects are expected for the 200 rows.
    EXPECT_GE(many.count("/Type /Page\n") + many.count("/Type /Page "), 4);
}
