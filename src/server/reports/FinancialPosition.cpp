/*
 * Computes the lines of a financial position report for a period: money accounts, receivables,
 * payables, fixed-asset cost and depreciation, and salary payable, each at the beginning and the
 * end. Account-like balances start from the current stored column total and subtract the audited
 * document deltas dated at or after each moment, found through the AuditJournal rows of Kind 0
 * joined to each document's master table. Fixed assets and salary are summed from stored rows
 * dated before each moment. All money arithmetic is checked and refuses with 422 on overflow.
 */
#include "server/reports/FinancialPosition.h"

#include "core/data/DateTimeValue.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/app/ServerContext.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/audit/AuditJournal.h"
#include "server/documents/DocumentTarget.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/Database.h"

#include <QHash>

namespace tessaro::server {

namespace {

constexpr int AccountModuleNo = 18001;
constexpr int CustomerModuleNo = 12001;
constexpr int SupplierModuleNo = 12011;
constexpr int FixedAssetsModuleNo = 18005;
constexpr int SalaryOrderModuleNo = 18105;

Currency sum(Currency a, Currency b)
{
    const auto s = a.checkedAdd(b);
    if (!s)
        throw RpcRefusal(422, QStringLiteral("金额超出范围。"));
    return *s;
}

// A NULL or unreadable amount counts as zero.
Currency stored(const Statement &q, int col)
{
    return q.currency(col).value_or(Currency());
}

// Both report moments are written in the stored text form, so they compare with stored date
// columns.
QString storedMoment(const QDateTime &at)
{
    return DateTimeValue::toText(at.toMSecsSinceEpoch(), false);
}

// The stored table of a module's first table, empty when the account set keeps none.
QString tableOf(ServerContext &server, int moduleNo)
{
    const TModuleClass *m = server.registry().GetModuleByNo(moduleNo);
    if (!m)
        return {};
    const TableSpec *spec = server.schema().table(server.registry().TableNameOf(moduleNo, 1));
    return spec ? spec->name : QString();
}

// Sum of one column over a table.
Currency columnTotal(Database &db, const QString &table, const QString &column)
{
    Currency total;
    Statement q = db.prepare(QStringLiteral("SELECT %1 FROM %2").arg(quotedName(column), quotedName(table)));
    while (q.step())
        total = sum(total, stored(q, 0));
    return total;
}

// The balance of a column over a table before `begin` and before `end` (begin <= end): the
// stored total less what the audited documents dated at or after each moment added, from the
// journal (each document's kind tells its master table and date column). The table and the
// journal are read once for both moments.
struct Balances
{
    Currency beginning, ending;
};

Currency minus(Currency a, Currency b)
{
    const auto d = a.checkedSub(b);
    if (!d)
        throw RpcRefusal(422, QStringLiteral("金额超出范围。"));
    return *d;
}

Balances balancesOf(ServerContext &server, Database &db, int moduleNo, const QString &column, const QString &begin,
                    const QString &end)
{
    const QString table = tableOf(server, moduleNo);
    if (table.isEmpty())
        return {};
    // The journal table is made sure of before it is queried.
    AuditJournal::ensure(db);
    QList<int> modules;
    {
        Statement q = db.prepare(
            "SELECT DISTINCT ModuleNo FROM AuditJournal WHERE TargetTable = ? AND FieldName = ? AND Kind = 0");
        q.bind(1, table).bind(2, column);
        while (q.step())
            modules << int(q.int64(0));
    }
    Currency sinceBegin, sinceEnd;
    for (int moduleNo : modules) {
        const DocumentTarget target = resolveDocumentTarget(server, db, moduleNo);
        // A document kind without a date column is skipped, so its deltas count in neither
        // balance.
        if (target.orderDateColumn.isEmpty())
            continue;
        // A single query serves both moments: the second column flags documents dated at or after
        // end. Example: with a current total of 500, a delta of +30 dated between begin and end
        // and a delta of +20 dated after end, sinceBegin is 50 and sinceEnd is 20, which gives a
        // beginning of 450 and an ending of 480.
        Statement q = db.prepare(QStringLiteral("SELECT j.Delta, m.%3 >= ? FROM AuditJournal j JOIN %1 m ON m.%2 = j.OrderNo "
                                                "WHERE j.ModuleNo = ? AND j.TargetTable = ? AND j.FieldName = ? "
                                                "AND j.Kind = 0 AND m.%3 >= ?")
                                     .arg(quotedName(target.master.table), quotedName(target.orderNoColumn),
                                          quotedName(target.orderDateColumn)));
        q.bind(1, end).bind(2, moduleNo).bind(3, table).bind(4, column).bind(5, begin);
        while (q.step()) {
            const Currency delta = stored(q, 0);
            sinceBegin = sum(sinceBegin, delta);
            if (q.int64(1) != 0)
                sinceEnd = sum(sinceEnd, delta);
        }
    }
    const Currency now = columnTotal(db, table, column);
    // Both balances are rounded to two decimal places.
    return {minus(now, sinceBegin).rounded(2), minus(now, sinceEnd).rounded(2)};
}

Currency salaryPayableBefore(ServerContext &server, Database &db, const QString &at)
{
    if (tableOf(server, SalaryOrderModuleNo).isEmpty())
        return {};
    const DocumentTarget t = resolveDocumentTarget(server, db, SalaryOrderModuleNo);
    // Zero is returned when the salary document lacks a detail table, a date or audit column, or a
    // payableamount column. columnNames maps lower-case names to stored ones.
    if (!t.detail || t.orderDateColumn.isEmpty() || t.auditFlagColumn.isEmpty()
        || !t.detail->columnNames.contains(QStringLiteral("payableamount")))
        return {};
    // Only orders whose audit flag is 1 and whose date is strictly before the moment are summed.
    Statement q = db.prepare(QStringLiteral("SELECT d.%1 FROM %2 d JOIN %3 m ON m.%4 = d.%5 "
                                                  "WHERE m.%6 = 1 AND m.%7 < ?")
                                       .arg(quotedName(t.detail->columnNames.value(QStringLiteral("payableamount"))),
                                            quotedName(t.detail->table), quotedName(t.master.table),
                                            quotedName(t.orderNoColumn), quotedName(t.detailRefColumn),
                                            quotedName(t.auditFlagColumn), quotedName(t.orderDateColumn)));
    q.bind(1, at);
    Currency total;
    while (q.step())
        total = sum(total, stored(q, 0));
    return total;
}

void fixedAssetsBefore(ServerContext &server, Database &db, const QDateTime &at, Currency &original, Currency &depreciation)
{
    const QString table = tableOf(server, FixedAssetsModuleNo);
    if (table.isEmpty())
        return;
    Statement q = db.prepare(
        QStringLiteral("SELECT ObtainDate, OriginalAmount, DepreciationRate FROM %1 WHERE ObtainDate < ?").arg(quotedName(table)));
    q.bind(1, storedMoment(at));
    const Currency daysInYearTimesHundred = *Currency::fromUnits(36525);
    while (q.step()) {
        const Currency value = stored(q, 1);
        original = sum(original, value);
        const QDate obtained = QDate::fromString(q.text(0).left(10), Qt::ISODate);
        // Days run from the obtain date to the moment's date and are never negative; an unparsable
        // obtain date counts 0 days.
        const qint64 days = obtained.isValid() ? std::max<qint64>(0, obtained.daysTo(at.date())) : 0;
        const Currency rate = stored(q, 2);
        // loss is computed as value × days × rate / daysInYearTimesHundred.
        std::optional<Currency> lost = value.checkedMulInt(days);
        if (lost)
            lost = lost->checkedMul(rate);
        if (lost)
            lost = lost->checkedDiv(daysInYearTimesHundred);
        // If any step overflows, the whole value is lost. The result is then clamped between zero
        // and the value.
        Currency loss = lost ? lost->rounded(2) : value;
        if (loss > value)
            loss = value;
        if (loss.isNegative())
            loss = Currency();
        // Depreciation accumulates as a negative amount.
        depreciation = sum(depreciation, *loss.checkedNegated());
    }
}

}

QList<PositionLine> financialPosition(ServerContext &server, Database &db, const QDateTime &begin, const QDateTime &end)
{
    const QString from = storedMoment(begin), to = storedMoment(end);
    const Balances account = balancesOf(server, db, AccountModuleNo, QStringLiteral("BalanceAmount"), from, to);
    const Balances receivable = balancesOf(server, db, CustomerModuleNo, QStringLiteral("UnFinishAmount"), from, to);
    const Balances payable = balancesOf(server, db, SupplierModuleNo, QStringLiteral("UnFinishAmount"), from, to);
    Currency originalBegin, depreciationBegin, originalEnd, depreciationEnd;
    // Fixed assets take the QDateTime itself, because their day count needs the date.
    fixedAssetsBefore(server, db, begin, originalBegin, depreciationBegin);
    fixedAssetsBefore(server, db, end, originalEnd, depreciationEnd);
    return {
        {QStringLiteral("AccountAmount"), true, account.beginning, account.ending},
        {QStringLiteral("ReceivableAmount"), true, receivable.beginning, receivable.ending},
        {QStringLiteral("FixedAssetsOriginalAmount"), true, originalBegin.rounded(2), originalEnd.rounded(2)},
        {QStringLiteral("FixedAssetsDepreciationAmount"), true, depreciationBegin, depreciationEnd},
        {QStringLiteral("PayableAmount"), false, payable.beginning, payable.ending},
        {QStringLiteral("PayableSalaryAmount"), false, salaryPayableBefore(server, db, from).rounded(2),
         salaryPayableBefore(server, db, to).rounded(2)},
    };
}

}
