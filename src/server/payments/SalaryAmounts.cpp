/*
 * Computes each active employee's salary components for one calendar month. employeeSalaryAmounts
 * turns the year and month into a half-open date range, walks every order module and, through
 * addUp, sums audited amounts per employee into three maps: sales totals, piecework lines and
 * hourly-work lines. It then reads the employee table for the fixed amounts and rates and combines
 * each sales total with the commission rate. All money arithmetic uses Currency's checked
 * operations, and an out-of-range result becomes a 400 refusal.
 */
#include "server/payments/SalaryAmounts.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/documents/DocumentTarget.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/Database.h"

#include <QDate>
#include <QHash>
#include <QMap>

namespace tessaro::server {

namespace {

// True only for a known table with a non-empty column name that the table has; callers skip a
// module or read NULL instead of failing.
bool hasColumn(const TableSpec *spec, const QString &column)
{
    return spec && !column.isEmpty() && spec->column(column);
}

// Adds with overflow checking, so an out-of-range total is refused with a 400 rather than carried
// on.
Currency sum(Currency a, Currency b)
{
    const auto r = a.checkedAdd(b);
    if (!r)
        throw RpcRefusal::badRequest(QStringLiteral("金额超出范围。"));
    return *r;
}

// Σ of a number per employee over the audited documents of a module dated in [from, to).
// `employeeColumn` and `amountColumn` are on the master when `onLines` is false, else on the lines.
void addUp(ServerContext &server, Database &db, const TModuleClass &m, const QString &employeeColumn,
           const QString &amountColumn, bool onLines, Currency sign, const QString &from, const QString &to,
           QHash<qint64, Currency> &into)
{
    // Master is table 1 and lines table 2; for master sums `lines` points at the master, so the
    // column checks below test the master.
    const ModuleRegistry &r = server.registry();
    const TableSpec *master = server.schema().table(r.TableNameOf(m.ModuleNo, 1));
    const TableSpec *lines = onLines ? server.schema().table(r.TableNameOf(m.ModuleNo, 2)) : master;
    // A module that names no order number field is joined on "OrderNo".
    const QString orderNo = m.OrderNoField.isEmpty() ? QStringLiteral("OrderNo") : m.OrderNoField;
    // A module lacking any needed column contributes nothing, so one odd module never stops the
    // month's amounts.
    if (!hasColumn(master, m.AuditFlagField) || !hasColumn(master, m.OrderDateField) || !hasColumn(master, orderNo)
        || !hasColumn(lines, employeeColumn) || !hasColumn(lines, amountColumn) || (onLines && !hasColumn(lines, orderNo)))
        return;
    // Line sums join each line to its master by order number: the audit flag and date come from
    // the master, employee and amount from the line.
    const QString join = onLines ? QStringLiteral(" JOIN %1 l ON l.%2 = a.%2").arg(quotedName(lines->name), quotedName(orderNo))
                                 : QString();
    const QString at = onLines ? QStringLiteral("l.") : QStringLiteral("a.");
    // Only audited documents count, since a null flag reads as 0. The date bounds compare as text,
    // which holds because `from` and `to` are both written as "yyyy-MM-dd 00:00:00".
    auto q = db.prepare(QStringLiteral("SELECT %1%2, %1%3 FROM %4 a%5 WHERE coalesce(a.%6, 0) = 1 AND a.%7 >= ? AND a.%7 < ? "
                                       "AND %1%2 IS NOT NULL")
                            .arg(at, quotedName(employeeColumn), quotedName(amountColumn), quotedName(master->name), join,
                                 quotedName(m.AuditFlagField), quotedName(m.OrderDateField)));
    q.bind(1, from).bind(2, to);
    while (q.step()) {
        // A null amount counts as zero; the sign makes returns subtract, so a sale of 500 and a
        // return of 200 leave 300.
        const Currency v = q.currency(1).value_or(Currency());
        const auto signed_ = v.checkedMul(sign);
        if (!signed_)
            throw RpcRefusal::badRequest(QStringLiteral("金额超出范围。"));
        // Accumulates across modules, so an employee's lines from two piecework modules add into
        // one amount.
        into[q.int64(0)] = sum(into.value(q.int64(0)), *signed_);
    }
}

}

QList<SalaryAmounts> employeeSalaryAmounts(ServerContext &server, Database &db, int year, int month)
{
    if (year < 1900 || year > 9999 || month < 1 || month > 12)
        throw RpcRefusal::badRequest(QStringLiteral("年份或月份无效。"));
    // For month 12, addMonths makes `to` the first of month 1 of the next year, so the range stays
    // half-open across the year boundary.
    const QDate first(year, month, 1);
    const QString from = first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    const QString to = first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    const ModuleRegistry &r = server.registry();

    // What the month's documents give per employee.
    QHash<qint64, Currency> sales, piece, hourly;
    // Each order module feeds at most one map: piecework and hourly work by use type, otherwise
    // sales only when it has a customer, an order total and moves stock.
    for (const TModuleClass *x : r.modules()) {
        if (!isOrderModule(*x))
            continue;
        if (x->ModuleUseTypeCode == ModuleUseTypeCode::EmployeeManufactureProcess)
            addUp(server, db, *x, x->ManufactureEmployeeNoField, x->AmountField, true, *Currency::fromUnits(1), from, to, piece);
        else if (x->ModuleUseTypeCode == ModuleUseTypeCode::EmployeeManufactureDuration)
            addUp(server, db, *x, x->ManufactureEmployeeNoField, x->AmountField, true, *Currency::fromUnits(1), from, to, hourly);
        else if (!x->CustomerNoField.isEmpty() && !x->OrderTotalAmountField.isEmpty() && x->UpdateInventoryFlag != 0)
            addUp(server, db, *x, x->EmployeeNoField, x->OrderTotalAmountField, false,
                  *Currency::fromUnits(x->IsReturnModule ? -1 : 1), from, to, sales);
    }

    // Without an employee module or its table there is nothing to pay, and the result is empty.
    const TModuleClass *employees = r.GetModuleByCode(u"frmEmployee");
    const TableSpec *table = employees ? server.schema().table(r.TableNameOf(employees->ModuleNo, 1)) : nullptr;
    if (!table)
        return {};
    // A column the employee table lacks is selected as NULL, so its component stays empty instead
    // of the query failing.
    auto column = [&](const char *name) {
        const QString c = QString::fromLatin1(name);
        return hasColumn(table, c) ? quotedName(c) : QStringLiteral("NULL");
    };
    const QString key = employees->PrimaryKeyField.isEmpty() ? QStringLiteral("EmployeeNo") : employees->PrimaryKeyField;
    // The stop flag fills %10 through a second arg() call. If the table has no StopFlag column,
    // coalesce(NULL, 0) = 0 keeps every employee.
    auto q = db.prepare(QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7, %8 FROM %9 WHERE coalesce(%10, 0) = 0 ORDER BY %1")
                            .arg(quotedName(key), column("DepartmentNo"), column("BasicSalaryAmount"), column("SocialInsuranceAmount"),
                                 column("PublicAccumulationFundAmount"), column("SubsidyAmount"), column("SalaryTaxRate"),
                                 column("SaleCommissionRate"), quotedName(table->name))
                            .arg(column("StopFlag")));
    QList<SalaryAmounts> out;
    const Currency hundred = *Currency::fromUnits(100);
    while (q.step()) {
        SalaryAmounts a;
        a.employeeNo = q.int64(0);
        if (!q.isNull(1))
            a.departmentNo = q.int64(1);
        a.basic = q.currency(2);
        a.socialInsurance = q.currency(3);
        a.accumulationFund = q.currency(4);
        a.subsidy = q.currency(5);
        a.taxRate = q.currency(6);
        const std::optional<Currency> rate = q.currency(7);
        // Sale wage is sales × rate ÷ 100 rounded to two places: sales of 12345.67 at rate 3 give
        // 370.3701, stored as 370.37. No sales or a null or zero rate leaves it empty.
        if (auto it = sales.constFind(a.employeeNo); it != sales.constEnd() && rate && !rate->isZero()) {
            const auto share = it->checkedMul(*rate);
            const auto wage = share ? share->checkedDiv(hundred) : std::nullopt;
            if (!wage)
                throw RpcRefusal::badRequest(QStringLiteral("金额超出范围。"));
            a.saleWage = wage->rounded(2);
        }
        // Set only when the month had lines for the employee, so one without any keeps an empty
        // value rather than zero.
        if (piece.contains(a.employeeNo))
            a.pieceWage = piece.value(a.employeeNo);
        if (hourly.contains(a.employeeNo))
            a.hourlyWage = hourly.value(a.employeeNo);
        out << a;
    }
    return out;
}

}
