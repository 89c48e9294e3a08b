/*
 * Builds single-value aggregate queries (min, max, count) over a document kind's master table,
 * keyed on its order-number column. An audit-flag condition and a creator filter can be added, and
 * one UPDATE moves the print counter. Every number comes back through single(), which turns no row
 * or a NULL into 0, so 0 means "nothing found" throughout.
 */
#include "server/documents/DocumentNavigation.h"

#include "server/documents/DocumentTarget.h"
#include "server/storage/Database.h"

#include <QStringList>

#include <cstdint>

namespace tessaro::server::DocumentNavigation {

namespace {

QString auditCondition(const DocumentTarget &t, AuditFilter filter)
{
    // Without an audit column no filter adds a condition. coalesce makes a NULL flag count as not
    // audited.
    if (t.auditFlagColumn.isEmpty() || filter == AuditFilter::All)
        return QString();
    const QString flag = quotedName(t.auditFlagColumn);
    return filter == AuditFilter::Audited ? QStringLiteral("coalesce(%1, 0) <> 0").arg(flag)
                                          : QStringLiteral("coalesce(%1, 0) = 0").arg(flag);
}

qint64 single(Statement &q)
{
    // An aggregate over no rows gives NULL, which comes back as 0 here.
    return q.step() && !q.isNull(0) ? q.int64(0) : 0;
}

}

qint64 navigate(Database &db, const DocumentTarget &t, AuditFilter filter, Direction direction, qint64 current, int creatorNo)
{
    const QString number = quotedName(t.orderNoColumn);
    QStringList where;
    QList<std::int64_t> binds;
    if (const QString audit = auditCondition(t, filter); !audit.isEmpty())
        where << audit;
    // A creator of 0 or below, or a kind without a creator column, applies no creator filter.
    if (creatorNo > 0 && !t.creatorColumn.isEmpty()) {
        where << quotedName(t.creatorColumn) + QStringLiteral(" = ?");
        binds << creatorNo;
    }
    QString pick;
    switch (direction) {
    // First and last ignore `current`. Previous takes the largest number below it and next the
    // smallest above it. Example: with numbers 3, 7 and 9 and current 7, previous gives 3 and next
    // gives 9; next from 9 finds nothing.
    case Direction::First: pick = QStringLiteral("min(%1)").arg(number); break;
    case Direction::Last: pick = QStringLiteral("max(%1)").arg(number); break;
    case Direction::Previous:
        pick = QStringLiteral("max(%1)").arg(number);
        where << number + QStringLiteral(" < ?");
        binds << current;
        break;
    case Direction::Next:
        pick = QStringLiteral("min(%1)").arg(number);
        where << number + QStringLiteral(" > ?");
        binds << current;
        break;
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(pick, quotedName(t.master.table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    auto q = db.prepare(sql);
    for (int i = 0; i < binds.size(); ++i)
        q.bind(i + 1, binds[i]);
    const qint64 found = single(q);
    // For previous or next, a miss keeps the window on the current document. For first and last it
    // returns 0.
    if (found == 0 && (direction == Direction::Previous || direction == Direction::Next))
        return current;
    return found;
}

qint64 maxOrderNo(Database &db, const DocumentTarget &t)
{
    auto q = db.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(quotedName(t.orderNoColumn), quotedName(t.master.table)));
    return single(q);
}

qint64 anotherOfYearMonth(Database &db, const DocumentTarget &t, int year, int month, qint64 orderNo)
{
    if (t.businessYearColumn.isEmpty() || t.businessMonthColumn.isEmpty())
        return 0;
    // The lowest number of any other document with the same business year and month. `%1` appears
    // twice, once in the select and once in the exclusion.
    auto q = db.prepare(QStringLiteral("SELECT min(%1) FROM %2 WHERE %3 = ? AND %4 = ? AND %1 <> ?")
                            .arg(quotedName(t.orderNoColumn), quotedName(t.master.table), quotedName(t.businessYearColumn),
                                 quotedName(t.businessMonthColumn)));
    q.bind(1, year).bind(2, month).bind(3, std::int64_t(orderNo));
    return single(q);
}

int unauditedCount(Database &db, const DocumentTarget &t)
{
    if (t.auditFlagColumn.isEmpty())
        return 0;
    auto q = db.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                            .arg(quotedName(t.master.table), auditCondition(t, AuditFilter::Unaudited)));
    return int(single(q));
}

bool incrementPrintedCount(Database &db, const DocumentTarget &t, qint64 orderNo)
{
    if (t.printedCountColumn.isEmpty())
        return false;
    const QString counter = quotedName(t.printedCountColumn);
    // coalesce turns a NULL counter into 1 on the first print.
    auto q = db.prepare(QStringLiteral("UPDATE %1 SET %2 = coalesce(%2, 0) + 1 WHERE %3 = ?")
                            .arg(quotedName(t.master.table), counter, quotedName(t.orderNoColumn)));
    q.bind(1, std::int64_t(orderNo));
    q.run();
    // 0 rows changed means no document has this number.
    return db.changes() > 0;
}

}
