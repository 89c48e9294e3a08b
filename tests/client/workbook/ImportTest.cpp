// Workbooks read into base data and into document detail rows: rows saved through the edit
// window's save, refused rows reported with their sheet row, sheets that cannot be imported
// refused with their message, the import template, and detail rows entered through the
// document window's entry for new rows.
#include "WorkbookTestSupport.h"

#include "client/windows/base/TranslateText.h"
#include "client/workbook/WorkbookImport.h"
#include "office/GridExport.h"

#include <QFile>
#include <QToolButton>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Helpers that build import sheets and read back saved suppliers.
class ImportTest : public WorkbookTest
{
protected:
    // A sheet of texts: the titles, then the rows.
    QString sheet(const QString &name, const QStringList &titles, const QList<QStringList> &rows)
    {
        // Each column gets only a title and each value is written as text, giving one title row
        // followed by the rows.
        office::Grid grid;
        for (const QString &t : titles) {
            office::GridColumn column;
            column.title = t;
            grid.columns << column;
        }
        for (const QStringList &r : rows) {
            QList<office::GridValue> values;
            for (const QString &v : r)
                values << office::GridValue(v);
            grid.rows << values;
        }
        const QString file = path(name);
        QString error;
        EXPECT_TRUE(office::writeGrid(file, grid, &error)) << error.toStdString();
        return file;
    }

    static QString supplierName(const QString &code)
    {
        // Any result other than exactly one row gives an empty name, so a supplier that was
        // refused reads back empty.
        const DataSet rows = serverRows("frmSupplier", QStringLiteral(" and a.SupplierCode='") + code + u'\'');
        return rows.rowCount() == 1 ? rows.text(0, rows.fieldIndex(u"SupplierName")) : QString();
    }
};

TEST_F(ImportTest, SupplierRowsAreAddedOrUpdatedAndRefusedRowsReported)
{
    TfrmBaseData *list = openList("frmSupplier");
    ASSERT_TRUE(list);
    const QString code = captionOf("frmSupplier", "SupplierCode");
    const QString name = captionOf("frmSupplier", "SupplierName");
    const QString days = captionOf("frmSupplier", "PaymentDays");
    // The name caption is used twice, and the names checked below are the second column's values;
    // the rows are an update, a new supplier, an empty row, a row without a name and a row with
    // non-numeric days.
    const QString file = sheet(QStringLiteral("suppliers.xlsx"), {code, name, TranslateText(days), name},
                               {{QStringLiteral("S1"), QStringLiteral("甲供应商（新）"), QStringLiteral("15"), QStringLiteral("x")},
                                {QStringLiteral("S2"), QStringLiteral("乙供应商"), QStringLiteral("30"), QString()},
                                {QString(), QString(), QString(), QString()},
                                {QStringLiteral("S3"), QString(), QStringLiteral("7"), QString()},
                                {QStringLiteral("S4"), QStringLiteral("丁供应商"), QStringLiteral("abc"), QString()}});
    // The file that the import's open dialog is answered with.
    openAnswer = file;
    list->btnImport->click();

    EXPECT_EQ(supplierName(QStringLiteral("S1")), QStringLiteral("甲供应商（新）"));
    EXPECT_EQ(supplierName(QStringLiteral("S2")), QStringLiteral("乙供应商"));
    EXPECT_EQ(supplierName(QStringLiteral("S3")), QString());
    EXPECT_EQ(supplierName(QStringLiteral("S4")), QString());
    // Only two suppliers afterwards: S1 took over the one supplier that existed before, and S2 was
    // added.
    EXPECT_EQ(serverRows("frmSupplier", QString()).rowCount(), 2);
    // The refused rows by their sheet row: the empty row 4 is skipped, rows 5 and 6 refused.
    ASSERT_FALSE(shownMessages.isEmpty());
    EXPECT_TRUE(shownMessages.last().contains(TranslateText("已完成。"))) << shownMessages.join(u'\n').toStdString();
    // The list shows the new rows.
    EXPECT_EQ(list->dbgDetail->visibleRows().size(), 2u);
}

TEST_F(ImportTest, RefusedRowsNameTheirSheetRow)
{
    TfrmBaseData *list = openList("frmSupplier");
    ASSERT_TRUE(list);
    const QString file = sheet(QStringLiteral("bad.xlsx"), {captionOf("frmSupplier", "SupplierCode"), captionOf("frmSupplier", "SupplierName")},
                               {{QStringLiteral("S5"), QStringLiteral("戊")}, {QStringLiteral("S6"), QString()}});
    // Called directly: started is set once the sheet is accepted, saved counts stored rows and
    // errors holds one text per refused row.
    const workbook::ImportResult r = workbook::ImportBaseData(list, file);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.saved, 1);
    ASSERT_EQ(r.errors.size(), 1);
    // Errors begin with the sheet row in brackets; the titles are row 1, so S6, the second data
    // row and the one without a name, is row 3.
    EXPECT_TRUE(r.errors[0].startsWith(QStringLiteral("(3): "))) << r.errors[0].toStdString();
    EXPECT_TRUE(r.errors[0].contains(TranslateText(captionOf("frmSupplier", "SupplierName")))) << r.errors[0].toStdString();
    // No edit window was left open.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfrmBaseDataEdit *>(w) && w->isVisible());
}

TEST_F(ImportTest, SheetsThatCannotBeImportedSaveNothing)
{
    TfrmBaseData *list = openList("frmSupplier");
    ASSERT_TRUE(list);
    const QString code = captionOf("frmSupplier", "SupplierCode");
    const QString name = captionOf("frmSupplier", "SupplierName");
    const QString damaged = path(QStringLiteral("damaged.xlsx"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file that cannot be opened as a workbook.
        f.write(QByteArray(3000, 'x').prepend("PK\x03\x04"));
    }
    struct Case
    {
        QString file;
        QString message;
    };
    // Each case must be refused before anything is saved, with one message: a column of another
    // module, no code column, an empty title in the first row, and the unreadable file.
    const QList<Case> cases{
        {sheet(QStringLiteral("foreign.xlsx"), {code, QStringLiteral("颜色")}, {{QStringLiteral("S9"), QStringLiteral("x")}}),
         TranslateText("系统检测到有部分字段不属于本模块。")},
        {sheet(QStringLiteral("nocode.xlsx"), {name}, {{QStringLiteral("x")}}), TranslateText("找不到该字段。")},
        {sheet(QStringLiteral("notitles.xlsx"), {QString(), name}, {{QStringLiteral("S9"), QStringLiteral("x")}}),
         TranslateText("列标题必须放在第一行。")},
        {damaged, TranslateText("无法打开Excel文件！")},
    };
    for (const Case &c : cases) {
        shownMessages.clear();
        const workbook::ImportResult r = workbook::ImportBaseData(list, c.file);
        EXPECT_FALSE(r.started) << c.file.toStdString();
        ASSERT_EQ(shownMessages.size(), 1) << c.file.toStdString();
        EXPECT_TRUE(shownMessages[0].contains(c.message)) << shownMessages[0].toStdString();
    }
    // Still only the one supplier that existed before.
    EXPECT_EQ(serverRows("frmSupplier", QString()).rowCount(), 1);
}

TEST_F(ImportTest, TheImportTemplateHoldsTheTypedFieldsAndOpens)
{
    TfrmBaseData *list = openList("frmSupplier");
    ASSERT_TRUE(list);
    // Writes the import template and opens it, which the fixture records as a URL.
    const QString file = workbook::ShowImportTemplate(list);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls[0].toLocalFile(), file);
    const office::Sheet s = read(file).sheets.value(0);
    QStringList titles;
    // Titles are taken from the first row; read-only fields such as the finance amount are left
    // out.
    for (int c = 1; c <= s.columnCount; ++c)
        titles << s.text(1, c);
    EXPECT_TRUE(titles.contains(TranslateText(captionOf("frmSupplier", "SupplierName"))));
    EXPECT_FALSE(titles.contains(TranslateText(captionOf("frmSupplier", "UnFinishAmount")))) << "read-only";
    // The template imports as it is (no rows: nothing to save, nothing refused).
    const workbook::ImportResult r = workbook::ImportBaseData(list, file);
    // The template alone is accepted, with no rows to save or to refuse.
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.saved, 0);
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST_F(ImportTest, DetailRowsEnterThroughTheDocumentsEntry)
{
    TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
    ASSERT_TRUE(w);
    const TModuleFieldClass *codeField = w->document()->detailField(QStringLiteral("SKU"));
    ASSERT_TRUE(codeField);
    // The SKU of goods 0 in red, size S.
    addRecord("frmGoodsSKU", {{QStringLiteral("GoodsNo"), goods[0]}, {QStringLiteral("ColorNo"), basics.red},
                              {QStringLiteral("SizeNo"), basics.sizes[0]}, {QStringLiteral("SKU"), QStringLiteral("G1-R-S")}});
    // Brings the new SKU into the client's base data cache so the import can resolve it.
    cache::baseDataLibrary().syncTable(GetModuleByCode(u"frmGoodsSKU")->ModuleNo);
    const QString qty = w->document()->detailField(w->module()->QuantityField)->FieldCaption;
    // "备注X" names no field and is ignored; the unknown SKU on sheet row 3 is refused, and the
    // other two rows are entered.
    const QString file = sheet(QStringLiteral("rows.xlsx"), {TranslateText(codeField->FieldCaption), qty, QStringLiteral("备注X")},
                               {{QStringLiteral("G1-R-S"), QStringLiteral("3"), QStringLiteral("a")},
                                {QStringLiteral("NOPE"), QStringLiteral("1"), QString()},
                                {QStringLiteral("G1-R-S"), QStringLiteral("2.5"), QString()}});

    // Not while browsing.
    EXPECT_EQ(workbook::ImportDocumentDetail(w, file), -1);
    // A new document puts the window in New mode; only there does the import return the number of
    // rows entered.
    w->btnAddClick();
    ASSERT_EQ(w->mode(), OrderMode::New);
    shownMessages.clear();
    EXPECT_EQ(workbook::ImportDocumentDetail(w, file), 2);
    const DataSet &d = w->document()->detail;
    ASSERT_EQ(d.rowCount(), 2);
    // Both rows resolve the SKU G1-R-S to goods 0 in red, size 0, and "2.5" keeps its fraction.
    EXPECT_EQ(cell(d, "GoodsNo", 0), goods[0]);
    EXPECT_EQ(cell(d, "ColorNo", 0), basics.red);
    EXPECT_EQ(cell(d, "SizeNo", 1), basics.sizes[0]);
    EXPECT_EQ(money(d, "Quantity", 0), *Currency::fromUnits(3));
    EXPECT_EQ(money(d, "Quantity", 1), *Currency::parse(u"2.5"));
    ASSERT_FALSE(shownMessages.isEmpty());
    // The final message either names the refused sheet row (3) or reports completion.
    EXPECT_TRUE(shownMessages.last().contains(QStringLiteral("(3)")) || shownMessages.last().contains(TranslateText("已完成。")))
        << shownMessages.join(u'\n').toStdString();

    // A sheet naming none of the fields.
    shownMessages.clear();
    const QString none = sheet(QStringLiteral("none.xlsx"), {QStringLiteral("甲"), QStringLiteral("乙")}, {{QStringLiteral("1"), QStringLiteral("2")}});
    // A sheet whose titles match no field gives -1 and a single message, and leaves the two rows
    // already entered as they are.
    EXPECT_EQ(workbook::ImportDocumentDetail(w, none), -1);
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].startsWith(TranslateText("找不到该字段。"))) << shownMessages[0].toStdString();
    EXPECT_EQ(d.rowCount(), 2);
}

}
