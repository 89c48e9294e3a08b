// Filling user templates: placeholders, the detail band with 0, 1 and 5 rows and everything it
// moves, label blocks with barcodes, and parts left alone byte for byte.
#include "OfficeTestSupport.h"

#include "office/Barcode.h"
#include "office/TemplateFill.h"
#include "office/ZipPackage.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace tessaro::office;
using namespace tessaro::office::test;

TEST(Placeholder, Parsing)
{
    // Cases record whether the text parses and, if so, the band, caption and suffix expected.
    struct Case { const char *text; bool ok; int band; const char *caption, *suffix; };
    // From these cases: the text must start with '{', the band is a single digit 0 to 4, a colon
    // and a non-empty caption without '{' follow, and everything after the first '}' is the
    // suffix, even another '}'.
    const Case cases[] = {
        {"{1:客户名称} 先生", true, 1, "客户名称", " 先生"},
        {"{0:销售单}", true, 0, "销售单", ""},
        {"{2:数量}", true, 2, "数量", ""},
        {"{3:SKU}", true, 3, "SKU", ""},
        {"{4:唯一码}x", true, 4, "唯一码", "x"},
        {"{1:a}}", true, 1, "a", "}"},
        {"{5:x}", false, 0, "", ""},
        {"{a:x}", false, 0, "", ""},
        {"{1x}", false, 0, "", ""},
        {" {1:x}", false, 0, "", ""},
        {"{1:}", false, 0, "", ""},
        {"{1:x", false, 0, "", ""},
        {"{1:{x}", false, 0, "", ""},
        {"plain", false, 0, "", ""},
        {"", false, 0, "", ""},
    };
    for (const Case &c : cases) {
        const auto p = parsePlaceholder(QString::fromUtf8(c.text));
        EXPECT_EQ(bool(p), c.ok) << c.text;
        // Contents are compared only where a parse was expected, so an unexpected success is
        // reported once by the check above.
        if (p && c.ok) {
            EXPECT_EQ(*p, (Placeholder{c.band, QString::fromUtf8(c.caption), QString::fromUtf8(c.suffix)})) << c.text;
        }
    }
}

TEST(Placeholder, FormulaRowsFollowInsertedRows)
{
    // Band row 4 repeated 4 more times: rows below move by 4.
    struct Case { const char *before, *after; };
    // References below the band shift by 4, a range ending on the band grows to its last copy
    // (B4:B4 to B4:B8), a range spanning it has only its end moved, and references above it, on
    // another sheet, inside a string literal or inside a name like LOG10 stay put.
    const Case cases[] = {
        {"SUM(B4:B4)", "SUM(B4:B8)"},
        {"B6*2", "B10*2"},
        {"$B$6+B3", "$B$10+B3"},
        {"SUM(B2:B9)", "SUM(B2:B13)"},
        {"Other!B6+'Sheet 1'!B6", "Other!B6+'Sheet 1'!B10"},
        {"\"B6\"&B6", "\"B6\"&B10"},
        {"LOG10(B6)", "LOG10(B10)"},
        {"SUM(A1:A3)", "SUM(A1:A3)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shiftFormulaRows(QString::fromLatin1(c.before), QStringLiteral("Sheet 1"), 4, 4, 4), QString::fromLatin1(c.after)) << c.before;
    // With the trailing true, the sheet-qualified range grows from row 9 to 13 while the
    // unqualified B6 is left as it is.
    EXPECT_EQ(shiftFormulaRows(QStringLiteral("'Sheet 1'!$A$1:$D$9,B6"), QStringLiteral("Sheet 1"), 4, 4, 4, true),
              QStringLiteral("'Sheet 1'!$A$1:$D$13,B6"));
}

namespace {

// A fixed 40 by 20 blue image, so each call gives the same PNG bytes and a read-back picture can
// be compared with a fresh one.
QByteArray logoPng()
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return png;
}

// A document template as a user might make it: title, master values, header, the detail band in
// row 4 (with a merge and a custom height), a footer with a sum row, a merged remark line, a
// hyperlink, a logo picture, a formula, a conditional format, a defined name and a print area.
void writeDocumentTemplate(const QString &path)
{
    // Rows here are zero-based, so worksheet row 3 is the band row 4 that the test checks; in
    // one-based rows the layout is title 1, master 2, header 3, band 4, empty 5, sum 6, remark 7,
    // link 8, logo 9 and formula 10.
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 18);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format *boxed = workbook_add_format(wb);
    format_set_border(boxed, LXW_BORDER_THIN);
    worksheet_merge_range(ws, 0, 0, 0, 3, "{0:销售单}", title);
    worksheet_set_row(ws, 0, 30, nullptr);
    worksheet_write_string(ws, 1, 0, "{0:客户名称}", nullptr);
    worksheet_write_string(ws, 1, 1, "{1:客户名称} 先生", nullptr);
    worksheet_write_string(ws, 2, 0, "{0:商品编号}", boxed);
    worksheet_write_string(ws, 2, 1, "{0:数量}", boxed);
    worksheet_write_string(ws, 2, 2, "{0:金额}", boxed);
    worksheet_write_string(ws, 3, 0, "{2:商品编号}", boxed);
    worksheet_write_string(ws, 3, 1, "{2:数量}", boxed);
    worksheet_merge_range(ws, 3, 2, 3, 3, "{2:金额}", boxed);
    worksheet_set_row(ws, 3, 24, nullptr);
    worksheet_write_string(ws, 5, 0, "合计", nullptr);
    worksheet_write_string(ws, 5, 1, "{1:数量}", nullptr);
    worksheet_merge_range(ws, 6, 0, 6, 3, "{1:备注}", nullptr);
    worksheet_set_row(ws, 6, 40, nullptr);
    worksheet_write_url(ws, 7, 0, "https://example.com/terms", nullptr);
    const QByteArray logo = logoPng();
    worksheet_insert_image_buffer(ws, 8, 1, reinterpret_cast<const unsigned char *>(logo.constData()), size_t(logo.size()));
    // Sums the single band cell; filling must stretch the range to cover every repeated band row.
    worksheet_write_formula(ws, 9, 1, "=SUM(B4:B4)", nullptr);
    lxw_conditional_format cf = {};
    cf.type = LXW_CONDITIONAL_TYPE_CELL;
    cf.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
    cf.value = 10;
    cf.format = title;
    // A greater-than-10 rule on the band cell B4, whose range must grow with the band.
    worksheet_conditional_format_range(ws, 3, 1, 3, 1, &cf);
    // The defined name points at the sum row and the print area ends at row 9, both below the
    // band, so both must move.
    workbook_define_name(wb, "Totals", "=Sheet1!$B$6");
    worksheet_print_area(ws, 0, 0, 8, 3);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// Row i (zero-based) has code G(i+1), quantity i+1 and amount 10(i+1).50, so five rows give G1 to
// G5, quantities summing to 15 and amounts from 10.50 to 50.50.
QList<Record> detailRows(int n)
{
    QList<Record> rows;
    for (int i = 0; i < n; ++i)
        rows << Record{{QStringLiteral("商品编号"), QStringLiteral("G%1").arg(i + 1)},
                       {QStringLiteral("数量"), QString::number(i + 1)},
                       {QStringLiteral("金额"), QStringLiteral("%1.50").arg(10 * (i + 1))}};
    return rows;
}

// Any brace left in a cell counts as an unfilled placeholder, so test values must not contain
// braces.
bool anyPlaceholderLeft(const Sheet &s)
{
    for (const Cell &c : s.cells) {
        if (c.text.contains(u'{'))
            return true;
    }
    return false;
}

}

TEST(TemplateFill, DetailBandWithNoneOneAndFiveRows)
{
    tessaro::test::TempDir dir;
    const QString tpl = dir.file(QStringLiteral("SaleOrder.xlsx"));
    writeDocumentTemplate(tpl);
    for (int n : {0, 1, 5}) {
        SCOPED_TRACE(n);
        // For n = 5, d = 4: the sum row moves from 6 to 10, the remark to 11, the link to A12, the
        // logo to row 13 and the formula becomes SUM(B4:B8).
        const int d = std::max(n - 1, 0);  // rows inserted below the band
        const QString out = dir.file(QStringLiteral("out%1.xlsx").arg(n));
        FillData data;
        // Only the caption 客户名称 is translated; other captions such as 数量 pass through unchanged,
        // as the checks below expect.
        data.translate = [](const QString &c) { return c == u"客户名称" ? QStringLiteral("客户") : c; };
        // The master quantity is 1 + 2 + ... + n, so 0, 1 and 15, which the sum row must show.
        data.master = {{QStringLiteral("客户名称"), QStringLiteral("张三")},
                       {QStringLiteral("数量"), QString::number(n * (n + 1) / 2)},
                       {QStringLiteral("备注"), QStringLiteral("送货上门")}};
        data.detail = detailRows(n);
        QString error;
        FillReport report;
        ASSERT_TRUE(fillTemplate(tpl, out, data, &error, &report)) << error.toStdString();
        EXPECT_EQ(report.rowsInserted, d);

        const ReadResult r = readWorkbook(out);
        ASSERT_TRUE(r) << r.error.toStdString();
        const Sheet &s = r.workbook->sheets[0];
        EXPECT_FALSE(anyPlaceholderLeft(s));
        // Band 0 cells show their caption, translated when the translator changes it; band 1 cells
        // show the master value followed by the placeholder's suffix, here " 先生".
        EXPECT_EQ(s.text(1, 1), QStringLiteral("销售单"));
        EXPECT_EQ(s.text(2, 1), QStringLiteral("客户"));
        EXPECT_EQ(s.text(2, 2), QStringLiteral("张三 先生"));
        EXPECT_EQ(s.text(3, 2), QStringLiteral("数量"));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(s.text(4 + i, 1), QStringLiteral("G%1").arg(i + 1));
            EXPECT_EQ(s.text(4 + i, 3), QStringLiteral("%1.50").arg(10 * (i + 1)));
            // Each repeated band row keeps the band's height of 24 and its own C:D merge.
            EXPECT_DOUBLE_EQ(s.rowHeights.value(4 + i), 24.0);
            EXPECT_TRUE(s.merges.contains((CellRange{4 + i, 3, 4 + i, 4})));
        }
        // With no detail rows the band row is kept once rather than removed, so d is 0 and nothing
        // below it moves.
        if (n == 0) {
            EXPECT_EQ(s.text(4, 1), QString());  // blanked, not left as a placeholder
            EXPECT_TRUE(s.merges.contains((CellRange{4, 3, 4, 4})));
        }
        // The footer and everything below moved down together.
        EXPECT_EQ(s.text(6 + d, 1), QStringLiteral("合计"));
        EXPECT_EQ(s.text(6 + d, 2), QString::number(n * (n + 1) / 2));
        EXPECT_EQ(s.text(7 + d, 1), QStringLiteral("送货上门"));
        EXPECT_TRUE(s.merges.contains((CellRange{7 + d, 1, 7 + d, 4})));
        EXPECT_DOUBLE_EQ(s.rowHeights.value(7 + d), 40.0);
        // Merges are the title, the remark line and one C:D merge per band row, with at least one
        // because an empty band is kept.
        EXPECT_EQ(s.merges.size(), 2 + std::max(n, 1));
        EXPECT_EQ(s.text(8 + d, 1), QStringLiteral("https://example.com/terms"));
        ASSERT_EQ(s.images.size(), 1);
        // The logo anchored at B9 moves down by d rows with the rest.
        EXPECT_EQ(s.images[0].cells.firstRow, 9 + d);
        EXPECT_EQ(s.images[0].data, logoPng());

        // Raw XML checks on the hyperlink, the formula, the conditional format range and the sheet
        // dimension; for n = 5 they read A12, B4:B8, B4:B8 and A1:D14, and for n = 0 the range is
        // written as the single cell B4.
        const QString sheet = QString::fromUtf8(entry(out, QStringLiteral("xl/worksheets/sheet1.xml")));
        EXPECT_TRUE(sheet.contains(QStringLiteral("<hyperlink ref=\"A%1\"").arg(8 + d))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("SUM(B4:B%1)").arg(4 + d)));
        EXPECT_TRUE(sheet.contains(QStringLiteral("sqref=\"%1\"").arg(d ? QStringLiteral("B4:B%1").arg(4 + d) : QStringLiteral("B4"))));
        EXPECT_TRUE(sheet.contains(QStringLiteral("<dimension ref=\"A1:D%1\"").arg(10 + d)));
        // In workbook.xml the defined name moves from $B$6 to $B$(6+d) and the print area's last
        // row from 9 to 9+d; the trailing '<' pins the end of the element text.
        const QString book = QString::fromUtf8(entry(out, QStringLiteral("xl/workbook.xml")));
        EXPECT_TRUE(book.contains(QStringLiteral("Sheet1!$B$%1<").arg(6 + d))) << book.toStdString();
        EXPECT_TRUE(book.contains(QStringLiteral("Sheet1!$A$1:$D$%1<").arg(9 + d))) << book.toStdString();

        // Parts the filler does not touch are carried over byte for byte.
        for (const char *part : {"xl/sharedStrings.xml", "xl/styles.xml", "xl/theme/theme1.xml", "docProps/app.xml",
                                 "xl/media/image1.png", "xl/drawings/_rels/drawing1.xml.rels"}) {
            const QByteArray before = entry(tpl, QString::fromLatin1(part));
            // Checking the template part is non-empty stops the comparison passing when the part
            // is absent from both packages.
            EXPECT_FALSE(before.isEmpty()) << part;
            EXPECT_EQ(entry(out, QString::fromLatin1(part)), before) << part;
        }
    }
}

namespace {

// One label is seven rows: code and name in A1 and A2, a barcode placeholder merged over A3:C5,
// colour and size in A6 and A7, and a band 0 caption in C7; paper size 70 must survive filling.
void writeLabelTemplate(const QString &path)
{
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Labels");
    worksheet_write_string(ws, 0, 0, "{3:商品编号}", nullptr);
    worksheet_write_string(ws, 1, 0, "{3:商品名称}", nullptr);
    worksheet_merge_range(ws, 2, 0, 4, 2, "{4:SKU}", nullptr);
    worksheet_write_string(ws, 5, 0, "{3:颜色名称}", nullptr);
    worksheet_write_string(ws, 6, 0, "{3:尺码名称}", nullptr);
    worksheet_write_string(ws, 6, 2, "{0:尺码名称}", nullptr);
    worksheet_set_paper(ws, 70);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

}

TEST(TemplateFill, LabelBlocksRepeatWithBarcodes)
{
    tessaro::test::TempDir dir;
    const QString tpl = dir.file(QStringLiteral("GoodsSKULabel.xlsx"));
    writeLabelTemplate(tpl);
    FillData data;
    // The SKUs mix case and include a space; each picture must equal code39Png of the text exactly
    // as given.
    const char *skus[] = {"g1-red-s", "G1-RED-M", "G2 BLUE L"};
    for (int i = 0; i < 3; ++i)
        data.labels << Record{{QStringLiteral("商品编号"), QStringLiteral("G%1").arg(i + 1)},
                              {QStringLiteral("商品名称"), QStringLiteral("衬衫%1").arg(i + 1)},
                              {QStringLiteral("SKU"), QString::fromLatin1(skus[i])},
                              {QStringLiteral("颜色名称"), QStringLiteral("红")},
                              {QStringLiteral("尺码名称"), QStringLiteral("S")}};
    const QString out = dir.file(QStringLiteral("labels.xlsx"));
    QString error;
    FillReport report;
    ASSERT_TRUE(fillTemplate(tpl, out, data, &error, &report)) << error.toStdString();
    // One barcode picture per label.
    EXPECT_EQ(report.images, 3);
    const ReadResult r = readWorkbook(out);
    ASSERT_TRUE(r) << r.error.toStdString();
    const Sheet &s = r.workbook->sheets[0];
    // Three seven-row blocks stacked, so 21 rows, with block i starting at row 1 + 7i.
    EXPECT_EQ(s.rowCount, 21);
    EXPECT_FALSE(anyPlaceholderLeft(s));
    EXPECT_EQ(s.page.paperSize, 70);
    for (int i = 0; i < 3; ++i) {
        const int top = 1 + 7 * i;
        EXPECT_EQ(s.text(top, 1), QStringLiteral("G%1").arg(i + 1));
        EXPECT_EQ(s.text(top + 1, 1), QStringLiteral("衬衫%1").arg(i + 1));
        EXPECT_EQ(s.text(top + 2, 1), QString());  // the barcode cell carries the picture only
        // The band 0 cell in column C of each block's last row shows its caption.
        EXPECT_EQ(s.text(top + 6, 3), QStringLiteral("尺码名称"));
        EXPECT_TRUE(s.merges.contains((CellRange{top + 2, 1, top + 4, 3})));
    }
    ASSERT_EQ(s.images.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Label i's picture is anchored to its own merged block, rows 3+7i to 5+7i, columns A to
        // C.
        EXPECT_EQ(s.images[i].cells, (CellRange{3 + 7 * i, 1, 5 + 7 * i, 3}));
        EXPECT_EQ(s.images[i].data, code39Png(QString::fromLatin1(skus[i])).png);
        EXPECT_FALSE(QImage::fromData(s.images[i].data).isNull());
    }
    // The template had no pictures, so the png type and the new drawing part must appear in the
    // content types.
    const QString types = QString::fromUtf8(entry(out, QStringLiteral("[Content_Types].xml")));
    EXPECT_TRUE(types.contains(QStringLiteral("Extension=\"png\"")));
    EXPECT_TRUE(types.contains(QStringLiteral("/xl/drawings/drawing1.xml")));
}

TEST(TemplateFill, MasterBarcodeAndQrOverMergedBlock)
{
    tessaro::test::TempDir dir;
    const QString tpl = dir.file(QStringLiteral("t.xlsx"));
    {
        lxw_workbook *wb = workbook_new(tpl.toUtf8().constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        // 单号 appears as band 1 text in A1 and as a band 4 barcode over the merged A2:B3; 网址 is
        // listed in qrCaptions so it becomes a QR code; 空 has no master value.
        worksheet_write_string(ws, 0, 0, "{1:单号}", nullptr);
        worksheet_merge_range(ws, 1, 0, 2, 1, "{4:单号}", nullptr);
        worksheet_write_string(ws, 3, 0, "{4:网址}", nullptr);
        worksheet_write_string(ws, 4, 0, "{4:空}", nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    FillData data;
    data.master = {{QStringLiteral("单号"), QStringLiteral("SO-0001")}, {QStringLiteral("网址"), QStringLiteral("https://example.com/?q=订单")}};
    data.qrCaptions = {QStringLiteral("网址")};
    QString error;
    // Output and input are the same path, so the template file itself is replaced by the filled
    // one and read back below.
    ASSERT_TRUE(fillTemplate(tpl, tpl, data, &error)) << error.toStdString();  // in place
    const ReadResult r = readWorkbook(tpl);
    ASSERT_TRUE(r) << r.error.toStdString();
    const Sheet &s = r.workbook->sheets[0];
    EXPECT_EQ(s.text(1, 1), QStringLiteral("SO-0001"));
    EXPECT_FALSE(anyPlaceholderLeft(s));
    ASSERT_EQ(s.images.size(), 2);  // an empty value draws nothing
    // The barcode covers the whole merge A2:B3, the QR code the single cell A4.
    EXPECT_EQ(s.images[0].cells, (CellRange{2, 1, 3, 2}));
    EXPECT_EQ(s.images[1].cells, (CellRange{4, 1, 4, 1}));
    const QImage qr = QImage::fromData(s.images[1].data);
    // A QR symbol is square.
    EXPECT_EQ(qr.width(), qr.height());
}

TEST(TemplateFill, BrokenTemplatesAreErrors)
{
    tessaro::test::TempDir dir;
    QString error;
    // A missing file fails with a message.
    EXPECT_FALSE(fillTemplate(dir.file(QStringLiteral("missing.xlsx")), dir.file(QStringLiteral("o.xlsx")), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    const QString damaged = dir.file(QStringLiteral("damaged.xlsx"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The sheet XML ends inside an open row; the fill must fail and leave no output file behind.
    f.write(makeZip(minimalWorkbook("<worksheet><sheetData><row>")));
    f.close();
    EXPECT_FALSE(fillTemplate(damaged, dir.file(QStringLiteral("o.xlsx")), {}, &error));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("o.xlsx"))));
    FillData other;
    // A sheet name the label template does not contain also fails.
    other.sheetName = QStringLiteral("Nope");
    const QString tpl = dir.file(QStringLiteral("t.xlsx"));
    writeLabelTemplate(tpl);
    EXPECT_FALSE(fillTemplate(tpl, dir.file(QStringLiteral("o.xlsx")), other, &error));
}

TEST(TemplateFill, MangledPartsNeverCrashReaderOrFiller)
{
    tessaro::test::TempDir dir;
    const QString tpl = dir.file(QStringLiteral("SaleOrder.xlsx"));
    writeDocumentTemplate(tpl);
    ZipPackage zip;
    QString error;
    ASSERT_TRUE(zip.openFile(tpl, &error));
    Entries entries;
    // Every part of the template is copied so one part at a time can be replaced below.
    for (const QString &name : zip.names())
        entries << qMakePair(name, *zip.read(name, &error));
    FillData data;
    data.detail = detailRows(3);
    const QString in = dir.file(QStringLiteral("in.xlsx")), out = dir.file(QStringLiteral("out.xlsx"));
    // A fixed-seed linear congruential generator makes the damage the same on every run; returning
    // seed >> 8 drops the low bits, which repeat with short periods in such generators.
    quint32 seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    // Characters with meaning in XML, formulas and placeholders, plus digits and letters; sizeof
    // noise - 1 leaves out the terminating null.
    const char noise[] = "<>\"'=/:&;{}0123456789 ABCrstvx";
    int filled = 0;
    // Five parts at forty rounds each give 200 damaged packages.
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/workbook.xml", "xl/sharedStrings.xml",
                             "xl/drawings/drawing1.xml", "xl/worksheets/_rels/sheet1.xml.rels"}) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].first == QLatin1String(part))
                at = i;
        }
        ASSERT_GE(at, 0) << part;
        const QByteArray original = entries[at].second;
        for (int round = 0; round < 40; ++round) {
            QByteArray mangled = original;
            // Every fourth round cuts the part to a random length shorter than the original; the
            // others overwrite 1 + round % 3 random bytes, so rounds 1, 2 and 3 change 2, 3 and 1
            // bytes.
            if (round % 4 == 0) {
                mangled.truncate(qsizetype(next() % quint32(original.size())));
            } else {
                for (int k = 0; k < 1 + round % 3; ++k)
                    mangled[qsizetype(next() % quint32(mangled.size()))] = noise[next() % (sizeof noise - 1)];
            }
            Entries copy = entries;
            copy[at].second = mangled;
            QFile f(in);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(makeZip(copy));
            f.close();
            const ReadResult r = readWorkbook(in);
            // The reader must either succeed or give a message; its result is otherwise unused.
            EXPECT_TRUE(r || !r.error.isEmpty());
            // A successful fill's output is read again only to show the reader copes with it; a
            // refused fill must give a message.
            if (fillTemplate(in, out, data, &error)) {
                ++filled;
                readWorkbook(out);
            } else {
                EXPECT_FALSE(error.isEmpty());
            }
        }
    }
    EXPECT_GT(filled, 0);  // some damage is harmless; the rest is refused
}
