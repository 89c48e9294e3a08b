/*
 * Checks an account set by replaying its audits on a scratch copy of its database. The original is
 * opened read-only and copied to a temporary folder. The audited documents are listed in audit
 * order, unaudited newest first through AuditEngine in replay mode, and audited again oldest
 * first. Inventory rows that stay nonzero once everything is given back are reported. Finally,
 * every journaled cell in the copy is compared with the original. Each finding is appended to the
 * returned differences, and a setup failure fills `error` instead.
 */
#include "server/audit/AuditVerifier.h"

#include "core/data/Currency.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/audit/AuditEngine.h"
#include "server/audit/AuditJournal.h"
#include "server/documents/DocumentTarget.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

#include <QSet>
#include <QTemporaryDir>

#include <map>

namespace tessaro::server {

namespace {

// One audited document, named by its module and order number.
struct Audited
{
    int moduleNo = 0;
    qint64 orderNo = 0;
};

// A value as compared: numbers by their exact value, texts as they are, null as empty.
QString normalised(Statement &q, int c)
{
    // NULL becomes an empty text, so a null cell and an empty one compare equal.
    if (q.isNull(c))
        return QString();
    const QString t = q.text(c);
    // Text that parses as an amount is rewritten through Currency, so that numbers compare by
    // their amount rather than by how they were written.
    if (const auto v = Currency::parse(t))
        return v->toString();
    return t;
}


struct CellRef
{
    QString table;
    QStringList keyColumns;
    QList<qint64> keyValues;
    QString field;
};

// Pairs columns with values up to the shorter list; for example WarehouseNo,GoodsNo with 1,17
// gives "WarehouseNo=1,GoodsNo=17".
QString keyText(const QStringList &columns, const QList<qint64> &values)
{
    QStringList parts;
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        parts << columns[i] + u'=' + QString::number(values[i]);
    return parts.join(u',');
}

// Reads one cell by its key. A missing row gives nullopt, while a NULL cell gives an empty text.
std::optional<QString> valueOf(Database &db, const CellRef &c)
{
    QStringList where;
    for (const QString &k : c.keyColumns)
        where << quotedName(k) + QStringLiteral(" = ?");
    auto q = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quotedName(c.field), quotedName(c.table), where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < c.keyValues.size(); ++i)
        q.bind(i + 1, std::int64_t(c.keyValues[i]));
    if (!q.step())
        return std::nullopt;
    return normalised(q, 0);
}

}

AuditVerification verifyAccountSet(ServerContext &server, const QString &databasePath)
{
    AuditVerification v;
    QTemporaryDir scratchDir;
    // Without a scratch folder no copy can be made, so the check stops with an error and zero
    // documents.
    if (!scratchDir.isValid()) {
        v.error = QStringLiteral("no temporary folder for the copy");
        return v;
    }
    const QString scratchPath = scratchDir.filePath(QStringLiteral("verify.db"));
    Database original = Database::open(databasePath, Database::Mode::ReadOnly);
    // All unaudits and audits below change only this copy. QTemporaryDir deletes the folder and
    // the copy when `scratchDir` goes out of scope.
    original.copyTo(scratchPath);
    Database scratch = Database::open(scratchPath, Database::Mode::ReadWrite);
    // Makes sure the journal table exists, so the queries below also run on an account set that
    // has never been audited.
    AuditJournal::ensure(scratch);

    const ModuleRegistry &r = server.registry();
    // Audited documents in the order they were audited: first the audited documents that moved
    // nothing (a plan: they change no value, and the documents that finish them need them
    // audited), then by their first journal line.
    QList<Audited> order, quiet;
    QSet<QString> seen;
    {
        // Groups journal rows per document and orders the groups by their earliest insertion,
        // which is the document's first journal line.
        auto q = scratch.prepare(QStringLiteral("SELECT ModuleNo, OrderNo FROM AuditJournal GROUP BY ModuleNo, OrderNo ORDER BY min(%1)")
                                     .arg(scratch.dialect().insertionOrder()));
        while (q.step()) {
            order.append({int(q.int64(0)), q.int64(1)});
            // The "module/order" text marks documents that have journal lines, so the scan below
            // only collects audited documents that have none.
            seen.insert(QStringLiteral("%1/%2").arg(q.int64(0)).arg(q.int64(1)));
        }
    }
    std::map<int, DocumentTarget> targets;
    // Targets are cached per module in a std::map. Its nodes never move, so the references handed
    // to each AuditEngine stay valid as more modules are added.
    auto targetOf = [&](int moduleNo) -> const DocumentTarget & {
        auto it = targets.find(moduleNo);
        if (it == targets.end())
            it = targets.emplace(moduleNo, resolveDocumentTarget(server, scratch, moduleNo)).first;
        return it->second;
    };
    for (const TModuleClass *m : r.modules()) {
        // Skips system modules, modules that are not orders, and modules without an order number
        // field.
        if (m->ModuleNo <= MaxSystemModuleNo || !isOrderModule(*m) || m->OrderNoField.isEmpty())
            continue;
        const TableSpec *spec = server.schema().table(r.TableNameOf(m->ModuleNo, 1));
        if (!spec)
            continue;
        const DocumentTarget &t = targetOf(m->ModuleNo);
        // Only modules whose document target has an audit flag and whose master table is the
        // module's first table are scanned.
        if (t.auditFlagColumn.isEmpty() || t.master.table.compare(spec->name, Qt::CaseInsensitive) != 0)
            continue;
        // Audited rows are ordered by audit date and then order number, or by order number alone
        // when there is no audit date column. Those without journal lines become the quiet list.
        auto q = scratch.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE coalesce(%3, 0) <> 0 ORDER BY %4, %1")
                                     .arg(quotedName(t.orderNoColumn), quotedName(spec->name), quotedName(t.auditFlagColumn),
                                          t.auditDateColumn.isEmpty() ? quotedName(t.orderNoColumn) : quotedName(t.auditDateColumn)));
        while (q.step())
            if (!seen.contains(QStringLiteral("%1/%2").arg(m->ModuleNo).arg(q.int64(0))))
                quiet.append({m->ModuleNo, q.int64(0)});
    }
    // Quiet documents go first, so that the documents that finish them find them audited when the
    // replay audits again.
    order = quiet + order;
    v.documents = int(order.size());

    // Every cell the audits touched, as stored now.
    QList<CellRef> cells;
    QSet<QString> cellKeys;
    // Cells are deduplicated by a "table|key|field" text. Because `cellKeys` persists between
    // calls, the second call adds only cells that the re-audits touched and the original journal
    // did not.
    auto collect = [&](Database &db) {
        auto q = db.prepare("SELECT DISTINCT TargetTable, KeyColumns, KeyValues, FieldName FROM AuditJournal");
        while (q.step()) {
            CellRef c{q.text(0), q.text(1).split(u',', Qt::SkipEmptyParts), {}, q.text(3)};
            for (const QString &k : q.text(2).split(u',', Qt::SkipEmptyParts))
                c.keyValues << k.toLongLong();
            const QString id = c.table + u'|' + keyText(c.keyColumns, c.keyValues) + u'|' + c.field;
            if (!cellKeys.contains(id)) {
                cellKeys.insert(id);
                cells << c;
            }
        }
    };
    collect(scratch);

    // Give everything back, newest first.
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        AuditEngine engine(server, scratch, targetOf(it->moduleNo), 0);
        // In replay mode unaudit gives back even a document that others refer to. Without it, any
        // referenced parent would be refused here.
        engine.setReplay(true);
        const AuditOutcome out = engine.unaudit(it->orderNo);
        // A refusal is recorded and the loop goes on. The refused document's values stay in the
        // copy, so they also show in the checks below.
        if (out.code != 0)
            v.differences.append({r.TableNameOf(it->moduleNo, 1), QStringLiteral("OrderNo=%1").arg(it->orderNo), QString(), QString(),
                                  QString(), QStringLiteral("cannot be given back (hint %1 %2)").arg(out.code).arg(out.useKey)});
    }
    // With no document audited, no stock and nothing finished remains.
    for (const char *code : {"frmInventory", "frmMaterialInventory"}) {
        const TModuleClass *inv = r.GetModuleByCode(QString::fromLatin1(code));
        const TableSpec *spec = inv ? server.schema().table(r.TableNameOf(inv->ModuleNo, 1)) : nullptr;
        if (!spec)
            continue;
        QStringList keys;
        // Inventory keys come from the module's comma-separated primary key list, with each name
        // trimmed.
        for (const QString &k : inv->PrimaryKeyField.split(u',', Qt::SkipEmptyParts))
            keys << k.trimmed();
        for (const char *field : {"Quantity", "Amount", "WillToQuantity", "WillOffQuantity"}) {
            // Fields that the inventory table does not have are skipped.
            if (!spec->column(QString::fromLatin1(field)))
                continue;
            QStringList cols;
            for (const QString &k : keys)
                cols << quotedName(k);
            auto q = scratch.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE coalesce(%2, 0) <> 0")
                                         .arg(cols.join(u','), quotedName(QString::fromLatin1(field)), quotedName(spec->name)));
            while (q.step()) {
                QList<qint64> values;
                for (int i = 0; i < keys.size(); ++i)
                    values << q.int64(i);
                // What the documents do not explain: the stored value less what they moved.
                v.differences.append({spec->name, keyText(keys, values), QString::fromLatin1(field), normalised(q, int(keys.size())),
                                      QStringLiteral("0"), QStringLiteral("left after giving back every audit")});
            }
        }
    }
    // Audit again, in the original order.
    for (const Audited &a : order) {
        AuditEngine engine(server, scratch, targetOf(a.moduleNo), 0);
        engine.setReplay(true);
        const AuditOutcome out = engine.audit(a.orderNo);
        if (out.code != 0)
            v.differences.append({r.TableNameOf(a.moduleNo, 1), QStringLiteral("OrderNo=%1").arg(a.orderNo), QString(), QString(),
                                  QString(), QStringLiteral("refused when audited again (hint %1 %2)").arg(out.code).arg(out.useKey)});
    }
    // Picks up cells that the re-audits wrote but the original journal did not name, so those are
    // compared as well.
    collect(scratch);
    for (const CellRef &c : cells) {
        const auto stored = valueOf(original, c);
        const auto derived = valueOf(scratch, c);
        const QString s = stored.value_or(QString()), d = derived.value_or(QString());
        // An empty text counts as 0, so a missing row or NULL equals a zero amount. When both
        // sides are numbers they compare by amount; otherwise they compare as text. For example,
        // stored "" and derived "0.00" are the same.
        auto num = [](const QString &t) { return Currency::parse(t.isEmpty() ? QStringLiteral("0") : t); };
        const bool same = (num(s) && num(d)) ? *num(s) == *num(d) : s == d;
        if (!same)
            v.differences.append({c.table, keyText(c.keyColumns, c.keyValues), c.field, s, d, QString()});
    }
    return v;
}

}
