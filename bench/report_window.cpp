// The report window over a large sales history (the demo account set with 300 goods plus
// 200,000 sale lines in 20,000 documents of 2021, inserted once with plain SQL and kept in the data
// folder), served by a real server in this process and read through the client's own connection:
//
// - the sales report grouped by customer over the whole of 2021 in the window (the combined read
//   with the server's grouped statement, decoding, names filled in from the library, percentages,
//   the grid with its footer sums, the line and pie charts) against the same GROUP BY run with
//   sqlite3 directly;
// - the same search without the window's work after the read (the combined read alone);
// - time to first rows: creating and showing the window until its first search (this month's rows)
//   has filled the grid, against the grouped search above.
//
// Settings by environment: TESSARO_BENCH_DATA (data folder kept between runs). Prints "RATIO" lines.
#include "DemoBenchServer.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/reports/TfrmBaseReport.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "core/metadata/ModuleClass.h"
#include "core/sql/ModuleQueryHooks.h"
#include "server/app/Log.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Documents = 20000;
constexpr int LinesPerDocument = 10;
constexpr qint64 FirstNo = 2000001;
constexpr int Runs = 5;

[[noreturn]] void fail(const QString &what)
{
    std::printf("report_window: %s\n", qPrintable(what));
    std::exit(1);
}

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        fail(QString::fromUtf8(error ? error : "sqlite3 failed"));
}

// 20,000 sale documents of 2021 (55 a day), 10 lines each, to the demo's 50 customers.
void ensureSales(const QString &dbPath, int goods)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM SaleOrderDetail WHERE OrderNo BETWEEN ? AND ?", -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, FirstNo);
    sqlite3_bind_int64(st, 2, FirstNo + Documents - 1);
    const int have = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (have != Documents * LinesPerDocument) {
        std::printf("inserting %d sale lines ...\n", Documents * LinesPerDocument);
        std::fflush(stdout);
        const QByteArray n = QByteArray::number(Documents), first = QByteArray::number(FirstNo - 1),
                         last = QByteArray::number(FirstNo + Documents - 1), g = QByteArray::number(std::max(goods, 1));
        const QByteArray numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
        exec(db, "BEGIN IMMEDIATE");
        exec(db, QByteArray("DELETE FROM SaleOrderDetail WHERE OrderNo > " + first + " AND OrderNo <= " + last).constData());
        exec(db, QByteArray("DELETE FROM SaleOrder WHERE OrderNo > " + first + " AND OrderNo <= " + last).constData());
        exec(db, QByteArray(numbers
                            + "INSERT INTO SaleOrder (OrderNo, OrderDate, CreatorNo, CreateDate, AuditFlag, WarehouseNo, CustomerNo, "
                              "SumQuantity, SumAmount, SumAmountDiscountRate, OtherExpense, TotalAmount, PrintedCount) "
                              "SELECT " + first + " + i, date('2021-01-01', '+' || (i % 365) || ' days') || ' 00:00:00', 1, "
                              "'2021-01-01 00:00:00', 1, 1, 1 + i % 50, 20, 200, 0, 0, 200, 0 FROM n")
                     .constData());
        for (int line = 1; line <= LinesPerDocument; ++line)
            exec(db, QByteArray(numbers
                                + "INSERT INTO SaleOrderDetail (OrderNo, SerialNo, Quantity, Price, Amount, GoodsNo, ColorNo, SizeNo) "
                                  "SELECT " + first + " + i, " + QByteArray::number(line) + ", 2, 10 + i % 7, 2 * (10 + i % 7), "
                                  "1 + (i + " + QByteArray::number(line) + ") % " + g + ", 1, 1 FROM n")
                         .constData());
        exec(db, "COMMIT");
    }
    sqlite3_close(db);
}

// The baseline: the grouped sums of 2021 by customer, straight from the database.
int directGroupBy(const QString &dbPath)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT m.CustomerNo, sum(d.Quantity), sum(d.PreTaxAmount), sum(d.TaxAmount), sum(d.Amount) "
                       "FROM SaleOrder m LEFT JOIN SaleOrderDetail d ON m.OrderNo = d.OrderNo "
                       "WHERE m.OrderDate >= '2021-01-01 00:00:00' AND m.OrderDate <= '2021-12-31 00:00:00' "
                       "GROUP BY m.CustomerNo",
                       -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

template <typename F>
double bestMs(F f)
{
    double b = 1e12;
    for (int i = 0; i < Runs; ++i) {
        const auto t0 = Clock::now();
        f();
        b = std::min(b, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return b;
}

TfrmBaseReport *openReport()
{
    TfrmBase *form = nullptr;
    if (!CreateModuleForm(form, QStringLiteral("frmReportSaleOrder")))
        fail(QStringLiteral("no report window"));
    auto *report = qobject_cast<TfrmBaseReport *>(form);
    report->MP = FindModuleByCode(QStringLiteral("frmReportSaleOrder"));
    report->resize(1400, 900);
    report->show();
    while (report->searchCount() == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return report;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    server::setLogThreshold(server::LogLevel::Error);
    bench::DemoBenchServer demo(300, "reports", false);
    ensureSales(demo.dbPath(), std::min(demo.goods(), 300));

    remote::clientDataConnection().setServer(QStringLiteral("127.0.0.1"), demo.port());
    qint64 code = 0, publicKey = 0;
    QString userName;
    bool colours = true, sizes = true, shelfLife = false;
    if (const QString refusal = remote::ServerCheckDatabase(QStringLiteral("demo"), demo.settings().demoPassword, code, publicKey,
                                                            userName, colours, sizes, shelfLife);
        !refusal.isEmpty())
        fail(QStringLiteral("no session: ") + refusal);
    loginState().UserDatabaseCode = code;
    if (remote::InterfaceEmployeeLogin(1, QString()) != 0)
        fail(QStringLiteral("employee login refused"));
    loginState().EmployeeNo = 1;
    loginState().EmployeeSystemFlag = true;
    loginState().EmployeeCanViewFinance = true;
    QTemporaryDir cacheFolder;
    cache::SystemDataCache systemData(cacheFolder.path() + u'/');
    sql::ModuleQueryHooks hooks;
    if (const QString e = systemData.LoadSystemData(nullptr, &hooks).error; !e.isEmpty())
        fail(QStringLiteral("system data: ") + e);
    InstallRegistryModuleLookup();
    cache::baseDataLibrary().create(*CurrentModuleRegistry(), &systemData);
    RegisterReportWindowClass();

    const double firstRowsMs = bestMs([] { delete openReport(); });

    TfrmBaseReport *report = openReport();
    // The same first search again in the open window: what of the first rows is the search.
    const double monthSearchMs = bestMs([&] {
        report->SearchReport();
        QApplication::processEvents();
    });
    auto *date = qobject_cast<TDateSearchControl *>(FindControlOfField(report->pnlSearch, QStringLiteral("OrderDate")));
    auto *byCustomer = report->pnlSummary->findChild<QCheckBox *>(QStringLiteral("ckbGroupByCustomerName"));
    if (!date || !date->secondDateEdit() || !byCustomer)
        fail(QStringLiteral("the sales report has no order-date pair or no customer grouping"));
    date->dateEdit()->setDateValue(QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    date->secondDateEdit()->setDateValue(QDateTime(QDate(2021, 12, 31), QTime(0, 0)));
    byCustomer->setChecked(true);
    const double windowMs = bestMs([&] {
        report->SearchReport();
        QApplication::processEvents();
    });
    const int shown = report->rows().rowCount();
    const QString where = QStringLiteral(" and ") + BuildSearchCondition(*report->module(), report->pnlSearch).condition;
    const double readMs = bestMs([&] {
        cache::baseDataLibrary().GetModuleDataAndRefData(report->module()->ModuleNo, where, report->GetGroupByField(), QString(), QString());
    });
    int direct = 0;
    const double directMs = bestMs([&] { direct = directGroupBy(demo.dbPath()); });
    if (shown != direct)
        fail(QStringLiteral("the window shows %1 customers, the statement %2").arg(shown).arg(direct));

    std::printf("grouped sales report, %d lines of 2021 by customer (%d rows):\n", Documents * LinesPerDocument, shown);
    std::printf("  window search %.1f ms, combined read alone %.1f ms, sqlite3 GROUP BY %.1f ms\n", windowMs, readMs, directMs);
    std::printf("  first rows of a new window (this month) %.1f ms, of which the search %.1f ms\n", firstRowsMs, monthSearchMs);
    std::printf("RATIO report_window_grouped_vs_sqlite3 %.2f\n", windowMs / directMs);
    std::printf("RATIO report_read_grouped_vs_sqlite3 %.2f\n", readMs / directMs);
    std::printf("RATIO report_first_rows_vs_grouped_search %.2f\n", firstRowsMs / windowMs);
    delete report;
    return 0;
}
