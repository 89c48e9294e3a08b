// Documents printed and exported through their templates: the default template is written on
// first use, the printed pages carry the document, a print is counted only when it happened, an
// edited template (suffix text, a logo) is used at the next print, and damaged templates or
// module codes that are no file names give a message with nothing overwritten.
#include "WorkbookTestSupport.h"

#include "client/windows/base/TranslateText.h"
#include "client/workbook/DefaultTemplates.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <xlsxwriter.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Every test here works on the purchase order module; the helpers below derive that module's
// template paths and read back its stored print count.
class DocumentPrintTest : public WorkbookTest
{
protected:
    // The path comes from the module code and the kind alone, so a test can check whether the file
    // exists before any print writes it.
    QString templateFile(TemplateKind kind = TemplateKind::Printing) const
    {
        return TemplateFileName(QStringLiteral("frmPurchaseOrder"), kind);
    }

    // The count is read from a freshly opened document, not the window, so it shows what was
    // stored; a failed open fails the test but a count is still returned.
    int printedCount(qint64 no)
    {
        OrderDocument doc(moduleOf("frmPurchaseOrder"));
        EXPECT_EQ(doc.open(no), QString());
        return doc.printedCount();
    }

    // Gives an empty array when the file cannot be opened, so comparing it with expected bytes
    // then reports a mismatch.
    static QByteArray readAll(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The rows of a sheet whose cells hold `text` somewhere.
    static QList<int> rowsHolding(const office::Sheet &sheet, const QString &text)
    {
        // Each row appears once, in the order of its first matching cell in sheet.cells; callers
        // that take last() assume the cells come in row order.
        QList<int> rows;
        for (const office::Cell &c : sheet.cells)
            if (c.text.contains(text) && !rows.contains(c.row))
                rows << c.row;
        return rows;
    }
};

TEST_F(DocumentPrintTest, APurchaseOrderPrintsThroughItsDefaultTemplate)
{
    // Five detail rows with quantities 1 to 5, so the checks below expect three rows of one goods
    // name, two of the other, and a total of 15 (1+2+3+4+5).
    const qint64 no = savePurchase({1, 2, 3, 4, 5});
    TfrmBaseOrder *w = openPurchase(no);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->document()->orderNo(), no);
    // The template must not exist yet, so the click proves the default template is written on
    // first use.
    ASSERT_FALSE(QFileInfo::exists(templateFile()));

    w->btnPrint->click();
    ASSERT_TRUE(QFileInfo::exists(templateFile())) << templateFile().toStdString();
    // printedSheets gains one sheet per click, whether or not the print is then confirmed (it is 2
    // after the refused print below).
    ASSERT_EQ(printedSheets.size(), 1);
    const QString name = TranslateText(w->module()->ModuleName);
    // The job title is the translated module name, " - ", then the order number.
    EXPECT_EQ(printedTitles.value(0), name + QStringLiteral(" - ") + QString::number(no));
    // Counted once and the window reloaded.
    EXPECT_EQ(printedCount(no), 1);

    // The printed pages: title, master values, five rows and the sum row.
    const QString text = pdfText(pdfPath());
    // An empty text points to the missing PDF text tool rather than to an empty print, hence the
    // message.
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    EXPECT_TRUE(text.contains(name)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("甲供应商"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(no))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("衬衫G1")), 3) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("衬衫G2")), 2) << text.toStdString();
    // A leftover brace would mean a placeholder was not replaced.
    EXPECT_FALSE(text.contains(QStringLiteral("{"))) << text.toStdString();
    // The sum row under the band: the total quantity 15 after the rows.
    const office::Sheet &sheet = printedSheets[0];
    // There is one band row per detail row; the last row holding "15" must come directly after the
    // last band row, so if the band ends on row 9 the sum is on row 10.
    const QList<int> bandRows = rowsHolding(sheet, QStringLiteral("衬衫G"));
    ASSERT_EQ(bandRows.size(), 5);
    const QList<int> sumRows = rowsHolding(sheet, QStringLiteral("15"));
    ASSERT_FALSE(sumRows.isEmpty());
    EXPECT_EQ(sumRows.last(), bandRows.last() + 1);

    // A print the user cancelled is not counted.
    printAnswer = false;
    // The sheet is still built and captured, but with the print refused the stored count stays at
    // 1.
    w->btnPrint->click();
    EXPECT_EQ(printedSheets.size(), 2);
    EXPECT_EQ(printedCount(no), 1);
}

TEST_F(DocumentPrintTest, ADocumentWithoutRowsPrintsWithItsBandBlankedAndNothingMoved)
{
    // A single detail row of quantity 2, so the template's sum row should read 2.
    const qint64 no = savePurchase({2});
    TfrmBaseOrder *w = openPurchase(no);
    ASSERT_TRUE(w);
    QString error;
    // Writes the printing template or reuses an existing one; an empty path means it failed, with
    // the reason in error.
    const QString tpl = workbook::EnsureTemplate(*w->module(), TemplateKind::Printing, false, &error);
    ASSERT_FALSE(tpl.isEmpty()) << error.toStdString();
    const workbook::TemplateScan *scan = workbook::TemplateCache::instance().scan(tpl, &error);
    ASSERT_TRUE(scan) << error.toStdString();
    // bandRow ends as the last row holding a band 2 placeholder and sumRow as the last band 1 row
    // below it, so the default template must have a single band row with its sum directly under
    // it.
    int bandRow = 0, sumRow = 0;
    for (const workbook::TemplateCell &c : scan->cells) {
        if (c.placeholder.band == 2)
            bandRow = c.row;
        if (c.placeholder.band == 1 && bandRow > 0 && c.row > bandRow)
            sumRow = c.row;
    }
    ASSERT_GT(bandRow, 0);
    ASSERT_EQ(sumRow, bandRow + 1);

    // The window's fill data with its detail rows removed, giving a document without rows.
    office::FillData data = workbook::DocumentFillData(*w);
    data.detail.clear();
    const QString out = path(QStringLiteral("empty.xlsx"));
    ASSERT_TRUE(workbook::FillTemplateTo(tpl, data, out, &error)) << error.toStdString();
    const office::Sheet sheet = read(out).sheets.value(0);
    // No placeholder may survive, and each cell on the band row must be empty: the band is blanked
    // rather than removed, so the sum row keeps its place.
    for (const office::Cell &c : sheet.cells) {
        EXPECT_FALSE(c.text.startsWith(QStringLiteral("{"))) << c.text.toStdString();
        if (c.row == bandRow) {
            EXPECT_TRUE(c.text.isEmpty()) << c.text.toStdString();
        }
    }
    // The sum row stays where the template put it, with the document's (single row) sum.
    EXPECT_EQ(rowsHolding(sheet, QStringLiteral("2")).contains(sumRow), true);
    // The same data also prints to PDF, still carrying the master values.
    ASSERT_TRUE(workbook::PrintTemplateToPdf(tpl, data, pdfPath(), &error)) << error.toStdString();
    EXPECT_TRUE(pdfText(pdfPath()).contains(QStringLiteral("甲供应商")));
}

// A template as a user might edit it: the title with a suffix, the supplier with a suffix, a
// logo picture in the corner, the goods name and quantity as the band and a total below.
void writeEditedTemplate(const QString &file)
{
    // A small solid logo is encoded as PNG into memory so it can be inserted from a buffer.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    // libxlsxwriter counts rows and columns from zero, so its row 0, column 1 is sheet cell B1 and
    // its row 4 is sheet row 5; the test reads them back with one-based indices.
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    worksheet_set_column(ws, 0, 3, 16, nullptr);
    worksheet_write_string(ws, 0, 1, "{0:采购订单} 副本", nullptr);
    // The logo is anchored at A1, which the test later expects as the image's first row, 1.
    worksheet_insert_image_buffer(ws, 0, 0, reinterpret_cast<const unsigned char *>(png.constData()), size_t(png.size()));
    worksheet_write_string(ws, 2, 0, "{0:供应商}", nullptr);
    worksheet_write_string(ws, 2, 1, "{1:供应商} 先生", nullptr);
    // The band is the single sheet row 5; row 7 holds the total label and a formula over B5.
    worksheet_write_string(ws, 4, 0, "{2:商品名称}", nullptr);
    worksheet_write_string(ws, 4, 1, "{2:数量}", nullptr);
    worksheet_write_string(ws, 6, 0, "合计", nullptr);
    worksheet_write_formula(ws, 6, 1, "=SUM(B5:B5)", nullptr);
    // An ASSERT in a void function only returns from that function, so a failed close stops the
    // writing here but the calling test keeps running.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

TEST_F(DocumentPrintTest, AnEditedTemplateIsUsedAtTheNextPrintWithItsLogoKept)
{
    const qint64 no = savePurchase({1, 1, 1, 1, 1});
    TfrmBaseOrder *w = openPurchase(no);
    ASSERT_TRUE(w);
    w->btnPrint->click();
    ASSERT_EQ(printedSheets.size(), 1);
    // The first print has scanned the template; a second print of the unchanged file must reuse
    // the cached scan.
    const int scans = workbook::TemplateCache::instance().scanCount();
    w->btnPrint->click();
    EXPECT_EQ(workbook::TemplateCache::instance().scanCount(), scans) << "an unchanged template is not read again";

    // The pause gives the rewritten file a later modification time, which must trigger exactly one
    // new scan.
    QThread::msleep(20);  // a later file time
    writeEditedTemplate(templateFile());
    w->btnPrint->click();
    ASSERT_EQ(printedSheets.size(), 3);
    EXPECT_EQ(workbook::TemplateCache::instance().scanCount(), scans + 1);
    const office::Sheet &sheet = printedSheets[2];
    // Five band rows fill sheet rows 5 to 9, so the total from template row 7 lands on row 11 (7 +
    // 4), while rows 1 and 3 above the band stay where they were.
    EXPECT_EQ(sheet.text(1, 2), TranslateText("采购订单") + QStringLiteral(" 副本"));
    EXPECT_EQ(sheet.text(3, 2), QStringLiteral("甲供应商 先生"));
    for (int r = 5; r <= 9; ++r)
        EXPECT_TRUE(sheet.text(r, 1).startsWith(QStringLiteral("衬衫G"))) << r;
    EXPECT_EQ(sheet.text(11, 1), QStringLiteral("合计"));
    ASSERT_EQ(sheet.images.size(), 1);
    EXPECT_EQ(sheet.images[0].cells.firstRow, 1);
    const QString text = pdfText(pdfPath());
    EXPECT_TRUE(text.contains(QStringLiteral("甲供应商 先生"))) << text.toStdString();
    // Three clicks with none refused, so three counted prints.
    EXPECT_EQ(printedCount(no), 3);
}

TEST_F(DocumentPrintTest, TheExportTemplateIsFilledIntoTheChosenFile)
{
    const qint64 no = savePurchase({4, 6});
    TfrmBaseOrder *w = openPurchase(no);
    ASSERT_TRUE(w);
    // The export writes to the path given in saveAnswer, not to the printer.
    saveAnswer = path(QStringLiteral("out.xlsx"));
    ASSERT_TRUE(w->btnExport);
    w->btnExport->click();
    // The proposed file name is the translated module name, " - ", the order number and ".xlsx".
    EXPECT_EQ(proposedNames.value(0), TranslateText(w->module()->ModuleName) + QStringLiteral(" - ") + QString::number(no) + QStringLiteral(".xlsx"));
    // Exporting has its own template kind, written on first use just like the printing one.
    ASSERT_TRUE(QFileInfo::exists(templateFile(TemplateKind::Exporting)));
    const office::Sheet sheet = read(saveAnswer).sheets.value(0);
    EXPECT_EQ(rowsHolding(sheet, QStringLiteral("衬衫G")).size(), 2);
    EXPECT_FALSE(rowsHolding(sheet, QStringLiteral("甲供应商")).isEmpty());
    // Exporting is no print.
    EXPECT_EQ(printedCount(no), 0);
}

TEST_F(DocumentPrintTest, ADamagedTemplateIsReportedAndLeftAsItIs)
{
    const qint64 no = savePurchase({1});
    TfrmBaseOrder *w = openPurchase(no);
    ASSERT_TRUE(w);
    // The template folder may not exist before the first print, so it is created in order to place
    // the file there.
    QDir().mkpath(QFileInfo(templateFile()).absolutePath());
    const QByteArray junk("PK\x03\x04 this is no workbook");
    {
        QFile f(templateFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    w->btnPrint->click();
    EXPECT_TRUE(printedSheets.isEmpty());
    ASSERT_FALSE(shownMessages.isEmpty());
    EXPECT_TRUE(shownMessages.last().contains(TranslateText("无法打开Excel文件！"))) << shownMessages.last().toStdString();
    // The damaged file must keep exactly the bytes written, not be replaced by the default
    // template.
    EXPECT_EQ(readAll(templateFile()), junk);
    EXPECT_EQ(printedCount(no), 0);
}

TEST_F(DocumentPrintTest, AModuleCodeThatIsNoFileNameHasNoTemplate)
{
    // Each code would reach outside the template folder or holds a separator character, so no file
    // name is derived and the result is empty.
    for (const char *code : {"frm../../Evil", "frmA/B", "frm..", "/tmp/x", "frmC\\D", "frm:Z"})
        EXPECT_EQ(TemplateFileName(QString::fromLatin1(code), TemplateKind::Printing), QString()) << code;
    // A valid code loses its "frm" prefix: frmPurchaseOrder becomes PurchaseOrder.xlsx.
    EXPECT_TRUE(TemplateFileName(QStringLiteral("frmPurchaseOrder"), TemplateKind::Printing).endsWith(QStringLiteral("/PurchaseOrder.xlsx")));

    // The template menu of such a module says so and writes nothing.
    TfrmBase form;
    // A bare form carrying a module whose code tries to climb out of the template folder.
    form.MP = ModuleInfo{14001, QStringLiteral("frm../Evil"), QStringLiteral("x"), QStringLiteral("Order"), -1, false};
    // The path such a code would reach outside the template folder; it must never be created.
    const QString outside = QDir(LocalFolders::instance().printingTemplateFolder()).absoluteFilePath(QStringLiteral("../Evil.xlsx"));
    EXPECT_FALSE(ResetTemplate(&form, TemplateKind::Printing));
    EXPECT_FALSE(DesignTemplate(&form, TemplateKind::Printing));
    // Both menu actions refuse, each with one message, and nothing is opened.
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[0].contains(TranslateText("模块代码不能用作文件名。")));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_TRUE(openedUrls.isEmpty());
}

TEST_F(DocumentPrintTest, TheTemplateMenuWritesAndOpensTheDefaultTemplate)
{
    const qint64 no = savePurchase({1});
    TfrmBaseOrder *w = openPurchase(no);
    ASSERT_TRUE(w);
    // Designing writes the default template and opens it through a URL, which the fixture records
    // in openedUrls.
    ASSERT_TRUE(DesignTemplate(w, TemplateKind::Printing));
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls[0].toLocalFile(), templateFile());
    const office::Sheet sheet = read(templateFile()).sheets.value(0);
    // Reading is one-based: cell (1,1) holds the title placeholder, merged, on a row of height 32.
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("{0:采购订单}"));
    EXPECT_TRUE(sheet.mergeAt(1, 1).has_value());
    EXPECT_EQ(sheet.rowHeights.value(1), 32);
    // The master block: label and value spans from row 3.
    EXPECT_EQ(sheet.text(3, 1), QStringLiteral("{0:") + w->document()->masterField(QStringLiteral("OrderNo"))->FieldCaption + QStringLiteral("}:"));
    // Reset writes it again over a changed file.
    writeEditedTemplate(templateFile());
    // Reset writes the default over the edited file, bringing back the title placeholder.
    ASSERT_TRUE(ResetTemplate(w, TemplateKind::Printing));
    EXPECT_EQ(read(templateFile()).sheets.value(0).text(1, 1), QStringLiteral("{0:采购订单}"));
}

}

namespace {

// The label template is written by the test itself and filled through PrintThroughTemplate
// directly, without any window.
TEST_F(DocumentPrintTest, SkuLabelsRepeatTheirBlockWithABarcodeEach)
{
    const QString tpl = path(QStringLiteral("labels.xlsx"));
    QString error;
    ASSERT_TRUE(workbook::WriteLabelTemplate(tpl, workbook::LabelKind::Sku, &error)) << error.toStdString();
    office::FillData data;
    // Three SKU records; each goods code is the first two characters of its SKU, so the third
    // label carries "G2".
    for (const char *sku : {"G1-R-S", "G1-R-M", "G2-B-L"})
        data.labels << office::Record{{QStringLiteral("商品编号"), QString::fromLatin1(sku).left(2)},
                                      {QStringLiteral("商品名称"), QStringLiteral("衬衫")},
                                      {QStringLiteral("SKU"), QString::fromLatin1(sku)},
                                      {QStringLiteral("颜色名称"), QStringLiteral("红色")},
                                      {QStringLiteral("尺码名称"), QStringLiteral("S码")}};
    ASSERT_TRUE(workbook::PrintThroughTemplate(tpl, data, QStringLiteral("labels"), nullptr));
    ASSERT_EQ(printedSheets.size(), 1);
    const office::Sheet &s = printedSheets[0];
    // Seven rows per label, a barcode over rows 3-6 of each block, the template unchanged.
    EXPECT_EQ(s.rowCount, 21);
    ASSERT_EQ(s.images.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Block i starts at row 7*i+1, so its barcode starts at 7*i+3 (rows 3, 10, 17), with the
        // name on the block's row 2 and the size on its row 7 in column 3.
        EXPECT_EQ(s.images[i].cells.firstRow, 7 * i + 3);
        EXPECT_EQ(s.text(7 * i + 2, 3), QStringLiteral("衬衫"));
        EXPECT_EQ(s.text(7 * i + 7, 3), QStringLiteral("S码"));
        EXPECT_TRUE(s.text(7 * i + 3, 1).isEmpty());
    }
    // Row 16 is row 2 of the third block (7*2+2), where column 1 holds that label's goods code.
    EXPECT_EQ(s.text(16, 1), QStringLiteral("G2"));
    EXPECT_EQ(s.page.paperSize, 70);
    // Filling leaves the template file's placeholder in place.
    EXPECT_EQ(read(tpl).sheets.value(0).text(2, 1), QStringLiteral("{3:商品编号}"));
}

}
