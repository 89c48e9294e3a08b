// The report window against a real server with the demo company (three months of audited
// business): every report opens and searches, grouped footer sums equal the documents' sums, a
// row opens its document, and the statement of financial position balances.
#include "client/basedata/BaseDataServerFixture.h"

#include "client/documents/TfrmBaseOrder.h"
#include "client/reports/ReportCharts.h"
#include "client/reports/TfrmBaseReport.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/sql/ModuleQueryHooks.h"

#include <QCheckBox>
#include <QLineSeries>
#include <QPieSeries>

#include <sqlite3.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Runs against a started server logged in to the demo account set; each test opens real report
// windows and checks them against direct queries on that set's database.
class ReportWindowTest : public BaseDataServerTest
{
protected:
    // The steps run in order: log in, rebuild the base-data library from system data loaded with
    // the query hooks, install the module lookup, and register the report and document window
    // classes that CreateModuleForm needs. Every message dialog is answered with OK so none blocks
    // a test.
    void SetUp() override
    {
        startAndLogIn(QStringLiteral("demo"), true);
        // The metadata as the login builds it: with the composed report statements and columns.
        cache::baseDataLibrary().clear();
        sql::ModuleQueryHooks hooks;
        ASSERT_TRUE(cache->LoadSystemData(nullptr, &hooks).error.isEmpty());
        cache::baseDataLibrary().create(*CurrentModuleRegistry(), cache.get());
        InstallRegistryModuleLookup();
        RegisterReportWindowClass();
        RegisterDocumentWindowClass();
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
    }

    // Creates the module's window and returns null when it is not a report window. It sets MP to
    // the module record before showing the window, then waits until the first search has run or
    // lblNotOffered is set. The caller deletes the window.
    TfrmBaseReport *openReport(const QString &code)
    {
        TfrmBase *form = nullptr;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value; a failed creation still ends in the null return.
        EXPECT_TRUE(CreateModuleForm(form, code));
        auto *report = qobject_cast<TfrmBaseReport *>(form);
        if (!report)
            return nullptr;
        report->MP = FindModuleByCode(code);
        report->showFree();
        waitFor([report] { return report->searchCount() > 0 || report->lblNotOffered; });
        return report;
    }

    // Rows of a statement on the demo's database: "key=sum" with the sum as the server rounds it.
    QStringList direct(const QString &sql)
    {
        sqlite3 *db = nullptr;
        QStringList out;
        // The account set's database file under the server's data directory, opened read-only so
        // the query leaves it unchanged.
        const QString path = server.dataDir() + QStringLiteral("/accountsets/demo.db");
        // sqlite3 can hand back a handle even when opening fails, so it is closed before
        // returning. The one-line list then fails any comparison and names the path.
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return {QStringLiteral("cannot open ") + path};
        }
        sqlite3_stmt *st = nullptr;
        // If preparing fails, st stays null, the loop does not run and an empty list comes back;
        // finalizing a null statement does nothing.
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + u'='
                    + Currency::parse(QString::number(sqlite3_column_double(st, 1), 'f', 2)).value_or(Currency()).toString();
        sqlite3_finalize(st);
        sqlite3_close(db);
        // Sorted so the comparison does not depend on the order in which SQL returns the groups.
        out.sort();
        return out;
    }

    // The report's whole history: the order-date pair from 2000 to tomorrow.
    static void widenPeriod(TfrmBaseReport *report)
    {
        // The report's OrderDate search control; only a pair with a second date edit can hold a
        // range.
        auto *date = qobject_cast<TDateSearchControl *>(FindControlOfField(report->pnlSearch, QStringLiteral("OrderDate")));
        // When the pair is missing, the failure lists every field of the module before the ASSERT
        // below ends the function. Searchable fields get a star followed by their control and
        // operator type codes.
        if (!date || !date->secondDateEdit()) {
            QStringList names, searchable;
            for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(report->module()->ModuleNo, 1))
                names << f->FieldName + (f->SearchFlag ? QStringLiteral("*") + f->ControlTypeCode + u'/' + f->OperatorTypeCode : QString());
            ADD_FAILURE() << names.join(u' ').toStdString();
        }
        ASSERT_TRUE(date && date->secondDateEdit());
        // From 1 January 2000 to tomorrow, so every document dated today falls inside the range.
        date->dateEdit()->setDateValue(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        date->secondDateEdit()->setDateValue(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    }
};

// Reports the server has no composed statement for yet: it refuses them, and the window says so.
const QSet<QString> &refusedByTheServer()
{
    // Each of these reports is expected to leave exactly one error message when opened.
    static const QSet<QString> codes = {QStringLiteral("frmReportPurchaseOrderPaymentUnfinished"),
                                        QStringLiteral("frmReportPurchaseMaterialOrderPaymentUnfinished"),
                                        QStringLiteral("frmReportSaleOrderPaymentUnfinished"),
                                        QStringLiteral("frmReportCustomerPointsOrder")};
    return codes;
}

// Opens every module of type Report and checks its default period. Each report then counts as
// refused, failed, or searched; reports with rows or a financial position this month are recorded.
TEST_F(ReportWindowTest, EveryReportModuleOpensAndSearchesOnTheDemoCompany)
{
    QStringList failures, withRows;
    int opened = 0;
    for (const TModuleClass *m : CurrentModuleRegistry()->modules()) {
        if (m->ModuleTypeCode != QLatin1String("Report"))
            continue;
        // Cleared for each report so any message is put down to the report that raised it.
        shownMessages.clear();
        messages.errors.clear();
        TfrmBaseReport *report = openReport(m->ModuleCode);
        if (!report) {
            failures << m->ModuleCode + QStringLiteral(": no window");
            continue;
        }
        ++opened;
        // Default dates: this month on the order-date pair (every report of the system data has one).
        const QDate today = QDate::currentDate();
        auto *orderDate = qobject_cast<TDateSearchControl *>(FindControlOfField(report->pnlSearch, QStringLiteral("OrderDate")));
        // Checked only where the pair exists: the first date must be the first day of the current
        // month.
        if (orderDate && orderDate->secondDateEdit())
            EXPECT_EQ(orderDate->dateEdit()->dateValue().value_or(QDateTime()).date(), QDate(today.year(), today.month(), 1))
                << m->ModuleCode.toStdString();
        // A report counts as searched once it has run a search or shows the not-offered label.
        const bool searched = report->searchCount() > 0 || report->lblNotOffered;
        if (refusedByTheServer().contains(m->ModuleCode)) {
            EXPECT_EQ(messages.errors.size(), 1) << m->ModuleCode.toStdString() << " is refused, and the user reads why once";
        } else if (!searched || !shownMessages.isEmpty() || !messages.errors.isEmpty()) {
            // Any other report fails when it never searched or left a message or an error, and the
            // failure text collects them.
            failures << m->ModuleCode + QStringLiteral(": ") + shownMessages.join(u' ') + messages.errors.join(u' ');
        } else if (report->rows().rowCount() > 0 || report->financialPosition()) {
            withRows << m->ModuleCode;
        }
        delete report;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    // More than 40 report windows must open, and each of the three named reports must show rows or
    // a financial position for the current month.
    EXPECT_GT(opened, 40);
    for (const char *code : {"frmReportPurchaseOrder", "frmReportSaleOrder", "frmReportStatementOfFinancialPosition"})
        EXPECT_TRUE(withRows.contains(QLatin1String(code))) << code << " shows nothing this month: " << withRows.join(u' ').toStdString();
}

// Groups the purchase report by supplier over its whole history. Each supplier's Amount is checked
// against a sum over all purchase order lines and the footer against the grand total. The charts
// must follow the grouped rows, and choosing rows must fail without the document number in the
// grouping.
TEST_F(ReportWindowTest, GroupedFooterSumsEqualTheDocumentsAndTheChartsFollow)
{
    TfrmBaseReport *report = openReport(QStringLiteral("frmReportPurchaseOrder"));
    ASSERT_TRUE(report);
    // The export and detail buttons carry their shortcut keys, F2 and F4, in their text.
    EXPECT_TRUE(report->btnExport->text().endsWith(QLatin1String("(F2)"))) << report->btnExport->text().toStdString();
    EXPECT_TRUE(report->btnDetail->text().endsWith(QLatin1String("(F4)")));
    widenPeriod(report);
    QCheckBox *bySupplier = report->pnlSummary->findChild<QCheckBox *>(QStringLiteral("ckbGroupBySupplierName"));
    ASSERT_TRUE(bySupplier) << "the purchase report groups by supplier";
    // searchCount counts searches, so one click on the group-by box must add exactly one.
    const int before = report->searchCount();
    bySupplier->click();
    ASSERT_EQ(report->searchCount(), before + 1) << "a group-by click searches again";
    EXPECT_EQ(report->GetGroupByField(), QStringLiteral("SupplierName"));

    const DataSet &rows = report->rows();
    const int supplier = rows.fieldIndex(u"SupplierNo"), amount = rows.fieldIndex(u"Amount");
    ASSERT_GE(supplier, 0);
    ASSERT_GE(amount, 0);
    QStringList shown;
    // keyText gives the supplier key as text, so it matches the SQL's SupplierNo column.
    for (int r = 0; r < rows.rowCount(); ++r)
        shown << rows.keyText(r, supplier) + u'=' + rows.currencyValue(r, amount).toString();
    shown.sort();
    // Groups every purchase order line by its order's supplier; the widened period is what makes
    // the report cover the same lines.
    const QStringList expected = direct(QStringLiteral("SELECT m.SupplierNo, sum(d.Amount) FROM PurchaseOrderDetail d "
                                                       "JOIN PurchaseOrder m ON m.OrderNo = d.OrderNo GROUP BY 1"));
    EXPECT_EQ(shown, expected);
    // More than one supplier, so the grouped rows do not simply equal the grand total.
    ASSERT_GT(rows.rowCount(), 1);
    const QStringList total = direct(QStringLiteral("SELECT 'all', sum(Amount) FROM PurchaseOrderDetail"));
    ASSERT_EQ(total.size(), 1);
    // The grid footer's sum over the visible rows of the Amount column.
    const auto footer = report->dbgReport->visibleCurrencySum(amount);
    ASSERT_TRUE(footer.has_value());
    EXPECT_EQ(QStringLiteral("all=") + footer->toString(), total.first()) << "the footer sums the grouped rows";

    // The supplier names were completed, the line chart has a point per supplier and the pie
    // the first value field.
    EXPECT_FALSE(rows.text(0, rows.fieldIndex(u"SupplierName")).isEmpty());
    EXPECT_TRUE(report->pnlChart->isVisibleTo(report));
    auto *line = qobject_cast<QLineSeries *>(report->ReportChartLine->chart()->series().value(0));
    ASSERT_TRUE(line);
    // One line-chart point per grouped row.
    EXPECT_EQ(line->count(), rows.rowCount());
    EXPECT_FALSE(report->ReportChartPie->drawnField.isEmpty());
    const QString firstPie = report->ReportChartPie->drawnField;
    // SupplierName is no value field, so the pie keeps drawing the field it had.
    report->drawPieChart(QStringLiteral("SupplierName"));
    EXPECT_EQ(report->ReportChartPie->drawnField, firstPie) << "a column that is no value field keeps the first";

    // A grouping without the document number picks nothing.
    report->CanSelect = true;
    shownMessages.clear();
    // CanSelect lets btnSelectClick choose rows. With the document-number column missing from the
    // grouping, it shows one message and the window stays open.
    report->btnSelectClick();
    EXPECT_FALSE(report->IsSelected);
    EXPECT_EQ(shownMessages, QStringList{QStringLiteral("未找到字段【单据编号】。请在汇总选项中勾选【单据编号】。")});
    EXPECT_TRUE(report->isVisible());
}

// Double-clicking the OrderNo cell of the last row must open that purchase order in its document
// window, on the document page.
TEST_F(ReportWindowTest, ARowOpensItsDocument)
{
    TfrmBaseReport *report = openReport(QStringLiteral("frmReportPurchaseOrder"));
    ASSERT_TRUE(report);
    widenPeriod(report);
    report->SearchReport();
    const DataSet &rows = report->rows();
    const int orderNo = rows.fieldIndex(u"OrderNo");
    ASSERT_GE(orderNo, 0);
    ASSERT_GT(rows.rowCount(), 0);
    const int last = rows.rowCount() - 1;
    // Makes the last row current in the grid, since the double-click acts on the current row.
    ASSERT_TRUE(report->dbgReport->locateSourceRow(last));
    const QString number = rows.keyText(last, orderNo);
    // Passes the grid column that shows OrderNo.
    report->gridDoubleClicked(report->dbgReport->gridColumn(orderNo));
    TfrmBaseOrder *document = nullptr;
    // Polls all module windows until one holds a numbered document whose number matches the row's.
    ASSERT_TRUE(waitFor([&] {
        for (TfrmBase *form : ModuleWindows())
            if (auto *order = qobject_cast<TfrmBaseOrder *>(form); order && order->document() && order->document()->hasNumber()
                && QString::number(order->document()->orderNo()) == number)
                document = order;
        return document != nullptr;
    }));
    EXPECT_EQ(document->module()->ModuleCode, QStringLiteral("frmPurchaseOrder"));
    EXPECT_FALSE(document->isShowingOrderList()) << "the document page shows";
    EXPECT_TRUE(shownMessages.isEmpty() && messages.errors.isEmpty()) << (shownMessages + messages.errors).join(u' ').toStdString();
}

// Over the whole history up to today, cash on the asset side must equal the sum of account
// balances. Total assets must equal total debt and equity, and must not be zero.
TEST_F(ReportWindowTest, TheStatementOfFinancialPositionBalances)
{
    TfrmBaseReport *report = openReport(QStringLiteral("frmReportStatementOfFinancialPosition"));
    ASSERT_TRUE(report);
    // This report takes its range from dtpBegin and dtpEnd rather than from the OrderDate pair.
    report->dtpBegin->setDateValue(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    report->dtpEnd->setDateValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    report->SearchReport();
    ASSERT_TRUE(report->financialPosition());
    const DataSet &rows = report->financialPosition()->rows();
    // Finds the line whose trimmed name matches on one side, whose columns carry the side as a
    // prefix, as in AssetName and AssetEndingAmount. A null amount gives an empty string and a
    // missing line gives "no line".
    auto ending = [&](const char *side, const QString &name) {
        const int n = rows.fieldIndex(QLatin1String(side) + QStringLiteral("Name"));
        const int e = rows.fieldIndex(QLatin1String(side) + QStringLiteral("EndingAmount"));
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.text(r, n).trimmed() == name)
                return rows.isNull(r, e) ? QString() : rows.currencyValue(r, e).toString();
        return QStringLiteral("no line");
    };
    // The cash line must equal the sum of BalanceAmount over all accounts, compared in the
    // key=amount form that direct returns.
    EXPECT_EQ(QStringLiteral("all=") + ending("Asset", QStringLiteral("货币资金")),
              direct(QStringLiteral("SELECT 'all', sum(BalanceAmount) FROM Account")).value(0));
    EXPECT_EQ(ending("Asset", QStringLiteral("资产总计")), ending("Debt", QStringLiteral("负债及所有者权益总计")));
    // Rules out a balance in which both totals are zero.
    EXPECT_NE(ending("Asset", QStringLiteral("资产总计")), QStringLiteral("0"));
    EXPECT_TRUE(shownMessages.isEmpty() && messages.errors.isEmpty()) << (shownMessages + messages.errors).join(u' ').toStdString();
}

}
