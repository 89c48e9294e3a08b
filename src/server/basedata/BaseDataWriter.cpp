/*
 * Writes client changes to the one table a WriteTarget describes. `apply` first checks every
 * changed or deleted row against what the client loaded. Then, in one transaction, it deletes,
 * updates and inserts, stamps creator, editor and dates, assigns tree codes, and validates every
 * written row before committing. `remove` deletes a single row after the system-row and usage
 * checks. A refusal returns a hint code with the conflicting key and never commits, so none of the
 * save's writes remain. Password texts are hashed before the transaction begins.
 */
#include "server/basedata/BaseDataWriter.h"

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/basedata/WriteTarget.h"
#include "server/rpc/RpcRefusal.h"
#include "server/security/PasswordHash.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/rpc/WriteTransaction.h"
#include "server/storage/SqlIdentifier.h"

#include <QSet>

namespace tessaro::server {

namespace {

// A stored value as the checks read it: a number read exactly as an amount; only a value that
// no amount can hold (a float beyond the amount range, a number written as "1e3") is compared
// as a double.
struct StoredNumber
{
    std::optional<Currency> amount;
    std::optional<double> other;
};

StoredNumber storedNumber(const Statement &q, int col)
{
    StoredNumber n;
    // An exact amount is tried first. Otherwise a real value, or text that parses as a double,
    // goes to `other`. Text that is not a number leaves both empty, so "abc" is not zero and
    // passes any range.
    n.amount = q.currency(col);
    if (!n.amount) {
        bool ok = false;
        const double d = q.type(col) == ValueType::Real ? q.real(col) : q.text(col).trimmed().toDouble(&ok);
        if (ok || q.type(col) == ValueType::Real)
            n.other = d;
    }
    return n;
}

bool isStoredZero(const StoredNumber &n)
{
    return n.amount ? n.amount->isZero() : n.other && *n.other == 0;
}

// Whether a stored number keeps an integer minimum and maximum (either may be missing).
bool withinRange(const StoredNumber &n, std::optional<qint64> min, std::optional<qint64> max)
{
    if (n.amount) {
        // A bound that Currency cannot hold becomes nullopt and is then treated as absent.
        const auto lo = min ? Currency::fromUnits(*min) : std::nullopt;
        const auto hi = max ? Currency::fromUnits(*max) : std::nullopt;
        // A bound beyond what an amount holds can never be passed by one.
        return (!lo || !(*n.amount < *lo)) && (!hi || !(*n.amount > *hi));
    }
    if (!n.other)
        return true;
    const double x = *n.other;
    // Used only when the value is not an amount; a value that is no number at all passes.
    return !(min && x < double(*min)) && !(max && x > double(*max));
}

bool contains(const QStringList &lowerNames, const QString &name)
{
    // The list must already be lower case, as the columns recorded by `apply` are.
    return lowerNames.contains(name.toLower());
}

}

BaseDataWriter::BaseDataWriter(ServerContext &server, Database &db, const WriteTarget &target, int employeeNo,
                               bool administrator)
    : m_server(server), m_db(db), m_target(target), m_employeeNo(employeeNo), m_administrator(administrator)
{
}

QStringList BaseDataWriter::operationsOf(const QList<RowChange> &changes)
{
    // Gives each operation once, in first-seen order; for example Update, Insert, Update gives
    // "edit", "add".
    QStringList ops;
    for (const RowChange &ch : changes) {
        const QString op = ch.kind == RowChange::Insert ? QStringLiteral("add")
                         : ch.kind == RowChange::Update ? QStringLiteral("edit")
                                                        : QStringLiteral("delete");
        if (!ops.contains(op))
            ops << op;
    }
    return ops;
}

int BaseDataWriter::hint(const char *name) const
{
    return m_server.hintCode(QString::fromLatin1(name));
}

QString BaseDataWriter::whereKey() const
{
    // Builds one "= ?" per key column, joined by AND. `bindKey` fills them from a given position,
    // so statements with earlier parameters bind the key after those.
    QStringList parts;
    for (const QString &k : m_target.keyColumns)
        parts << quotedIdentifier(k) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

void BaseDataWriter::bindKey(Statement &st, int from, const QList<StoredValue> &key) const
{
    for (int i = 0; i < key.size(); ++i)
        bindStored(st, from + i, key[i]);
}

int BaseDataWriter::checkStored(const RowChange &ch)
{
    const DataSet &loaded = *ch.loaded;
    QStringList cols;
    QList<int> loadedCols;
    // Only loaded fields that map to a column of the target table are compared.
    for (int c = 0; c < loaded.fieldCount(); ++c) {
        const QString column = m_target.columnOf(loaded.field(c).name);
        if (column.isEmpty())
            continue;
        cols << quotedIdentifier(column);
        loadedCols << c;
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(cols.isEmpty() ? QStringLiteral("1") : cols.join(u','), quotedIdentifier(m_target.table), whereKey());
    auto q = m_db.prepare(sql);
    bindKey(q, 1, ch.key);
    DataSet stored;
    // The stored row is decoded through the same packet format as the loaded data, so
    // `sameCellValue` compares both by the same rules.
    const QString error = decodePacket(queryToPacket(q).packet, stored);
    if (!error.isEmpty())
        throw std::runtime_error("stored row unreadable: " + error.toStdString());
    // The row the client loaded is gone.
    if (stored.rowCount() == 0)
        return hint("SaveHint_DeletedByOthers");
    if (cols.isEmpty())
        return 0;
    for (int i = 0; i < loadedCols.size(); ++i) {
        const int lc = loadedCols[i];
        if (m_hidden.contains(m_target.columnOf(loaded.field(lc).name).toLower()))
            continue;  // the employee saw NULL there
        if (!m_target.passwordColumn.isEmpty()
            && loaded.field(lc).name.compare(m_target.passwordColumn, Qt::CaseInsensitive) == 0) {
            // Clients see the marker (or nothing), never the hash.
            const QString hash = stored.isNull(0, i) ? QString() : stored.text(0, i);
            const QString seen = loaded.isNull(ch.loadedRow, lc) ? QString() : loaded.keyText(ch.loadedRow, lc);
            // The stored hash must match either what the client saw or its masked form; anything
            // else means the password changed after loading.
            if (seen != hash && seen != maskedPassword(hash))
                return hint("SaveHint_EditByOthers");
            continue;
        }
        if (!sameCellValue(stored, 0, i, loaded, ch.loadedRow, lc))
            return hint("SaveHint_EditByOthers");
    }
    return 0;
}

bool BaseDataWriter::storedSystemFlag(const QList<StoredValue> &key)
{
    // Without a system flag column, no row is a system row.
    if (m_target.systemFlagColumn.isEmpty())
        return false;
    auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                              .arg(quotedIdentifier(m_target.systemFlagColumn), quotedIdentifier(m_target.table), whereKey()));
    bindKey(q, 1, key);
    // A missing row or a NULL flag counts as not a system row.
    return q.step() && !q.isNull(0) && q.int64(0) != 0;
}

QList<StoredValue> BaseDataWriter::nextKey()
{
    // Only the first key column is numbered. For a synchronised table its tombstone table is
    // searched too, so the key of a deleted row is not handed out again; for example, a table
    // maximum of 41 and a tombstone of 45 give 46.
    const QString k = quotedIdentifier(m_target.keyColumns[0]);
    qint64 top = 0;
    QStringList tables{m_target.table};
    if (const TableSpec *spec = m_server.schema().table(m_target.table); spec && m_server.schema().isSynchronised(*spec))
        tables << AccountSetSchema::tombstoneTable(spec->name);
    for (const QString &t : tables) {
        auto q = m_db.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(k, quotedIdentifier(t)));
        if (q.step() && !q.isNull(0))
            top = std::max<qint64>(top, q.int64(0));
    }
    // Refuses when the highest key already equals the largest integer of the key's type.
    if (top >= m_target.keyTypes[0].maxInteger)
        throw std::runtime_error("no key left in " + m_target.table.toStdString());
    // A negative or empty maximum counts as 0, so the first key is 1.
    return {StoredValue(qint64(std::max<qint64>(top, 0) + 1))};
}

StoredValue BaseDataWriter::valueOf(const DataSet &data, int row, int column, const QString &columnName) const
{
    QString why;
    // The value is converted by the column's stored type. A failure becomes a bad request naming
    // the column and the reason.
    const auto v = storedValueOf(data, row, column, m_target.typeOf(columnName), &why);
    if (!v)
        throw RpcRefusal::badRequest(QStringLiteral("字段的值无效：") + columnName + QStringLiteral("：") + why);
    return *v;
}

void BaseDataWriter::assignTreeCode(const QList<StoredValue> &key)
{
    const QString code = quotedIdentifier(m_target.codeColumn);
    const QString parent = quotedIdentifier(m_target.parentColumn);
    auto q = m_db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4").arg(code, parent, quotedIdentifier(m_target.table), whereKey()));
    bindKey(q, 1, key);
    // Only an existing row whose code is blank gets one; a code already set is kept.
    if (!q.step() || !q.text(0).trimmed().isEmpty())
        return;
    // A NULL parent counts as 0, the root, matching the coalesce below.
    const qint64 parentKey = q.isNull(1) ? 0 : q.int64(1);
    QString prefix;
    if (parentKey > 0) {
        auto p = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(code, quotedIdentifier(m_target.table), quotedIdentifier(m_target.keyColumns[0])));
        p.bind(1, std::int64_t(parentKey));
        if (p.step())
            prefix = p.text(0).trimmed();
    }
    // Siblings are numbered from 01 under their parent's code.
    auto s = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE coalesce(%3, 0) = ?").arg(code, quotedIdentifier(m_target.table), parent));
    s.bind(1, std::int64_t(parentKey));
    qint64 top = 0;
    // Siblings whose code is the parent's prefix followed by a number are counted, and the highest
    // number wins. For example, prefix "03" with "0301" and "0302" gives "0303", and a root with
    // "01" and "02" gives "03".
    while (s.step()) {
        const QString sibling = s.text(0).trimmed();
        if (!sibling.startsWith(prefix))
            continue;
        bool ok = false;
        const qint64 n = sibling.mid(prefix.size()).toLongLong(&ok);
        if (ok && n > top)
            top = n;
    }
    // The width of 2 is a minimum, so the hundredth sibling gets three digits.
    const QString next = prefix + QStringLiteral("%1").arg(top + 1, 2, 10, QLatin1Char('0'));
    auto u = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(quotedIdentifier(m_target.table), code, whereKey()));
    u.bind(1, next);
    bindKey(u, 2, key);
    u.run();
}

int BaseDataWriter::validate(const Written &w, QString *conflictKey)
{
    const QString table = quotedIdentifier(m_target.table);
    // Reads the value back from the table after the write, so the checks see what was stored
    // rather than what the client sent. A missing row or NULL gives nullopt.
    auto rowValue = [&](const QString &column, StoredNumber *number = nullptr) {
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quotedIdentifier(column), table, whereKey()));
        bindKey(q, 1, w.key);
        if (!q.step() || q.isNull(0))
            return std::optional<QString>();
        if (number)
            *number = storedNumber(q, 0);
        return std::optional<QString>(q.text(0));
    };
    // A new row is checked whole; a changed row in what was written.
    auto touched = [&](const QStringList &columns) {
        if (w.inserted)
            return true;
        for (const QString &c : columns)
            if (contains(w.columns, c))
                return true;
        return false;
    };
    // For every required group touched by the write, each column must hold a non-blank value; when
    // the group sets zeroIsEmpty, a stored 0 also counts as empty.
    for (const WriteTarget::Required &req : m_target.required) {
        if (!touched(req.columns))
            continue;
        for (const QString &column : req.columns) {
            StoredNumber number;
            const auto v = rowValue(column, &number);
            const bool empty = !v || v->trimmed().isEmpty() || (req.zeroIsEmpty && isStoredZero(number));
            if (empty)
                return hint("SaveHint_RequiredFieldEmpty");
        }
    }
    for (const WriteTarget::Range &range : m_target.ranges) {
        if (!touched({range.column}))
            continue;
        StoredNumber number;
        const auto v = rowValue(range.column, &number);
        // A NULL value is not range-checked.
        if (!v)
            continue;
        if (!withinRange(number, range.min, range.max))
            return hint("SaveHint_InvalidValue");
    }
    // Another row with the same value: its key.
    auto otherWithSame = [&](const QString &column) -> std::optional<QString> {
        QStringList keys;
        for (const QString &k : m_target.keyColumns)
            keys << quotedIdentifier(k);
        // The subquery takes this row's value. Another row with the same non-blank value is looked
        // for, with this row excluded. The key is bound twice because the key condition appears
        // twice. A NULL value never equals anything in SQL, so it never conflicts.
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = (SELECT %3 FROM %2 WHERE %4) AND trim(%3) <> '' "
                                             "AND NOT (%4) LIMIT 1")
                                  .arg(keys.join(u','), table, quotedIdentifier(column), whereKey()));
        bindKey(q, 1, w.key);
        bindKey(q, 1 + int(w.key.size()), w.key);
        if (!q.step())
            return std::nullopt;
        QStringList parts;
        for (int i = 0; i < keys.size(); ++i)
            parts << q.text(i);
        return parts.join(u',');
    };
    if (!m_target.codeColumn.isEmpty() && (w.inserted || contains(w.columns, m_target.codeColumn)))
        if (const auto other = otherWithSame(m_target.codeColumn)) {
            *conflictKey = *other;
            return hint("SaveHint_DuplicateCode");
        }
    for (const QString &column : m_target.uniqueColumns)
        if (w.inserted || contains(w.columns, column))
            if (const auto other = otherWithSame(column)) {
                *conflictKey = *other;
                return hint("SaveHint_UseByAnotherRecord");
            }
    if (!m_target.parentColumn.isEmpty() && (w.inserted || contains(w.columns, m_target.parentColumn))) {
        // Walk up from the row; reaching it again is a loop.
        const qint64 self = w.key[0].toLongLong();
        QSet<qint64> visited{self};
        // Returns 0 for a missing row or NULL parent, which ends the walk.
        auto parentOf = [&](qint64 key) -> qint64 {
            auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                      .arg(quotedIdentifier(m_target.parentColumn), table, quotedIdentifier(m_target.keyColumns[0])));
            q.bind(1, std::int64_t(key));
            return q.step() && !q.isNull(0) ? q.int64(0) : 0;
        };
        // Walks up until there is no parent. Meeting the row itself means the new parent lies
        // below it. The visited set ends the walk on a loop that does not pass through this row.
        for (qint64 p = parentOf(self); p > 0; p = parentOf(p)) {
            if (p == self)
                return hint("SaveHint_ParentTypeCanNotBeSubTypeOfItself");
            if (visited.contains(p))
                break; // a loop above, not through this row
            visited.insert(p);
        }
    }
    // Runs only for a new row whose key has two values. A row whose two values are equal is
    // refused at once.
    if (!m_target.componentItemTable.isEmpty() && w.inserted && w.key.size() == 2) {
        if (storedKeyText(w.key[0]) == storedKeyText(w.key[1]))
            return hint("SaveHint_InOwnComponent");
        QStringList edges;
        const QString itemTable = m_target.componentItemTable;
        for (const auto &ct : ReferenceMap::of(m_server.registry(), m_server.schema()).componentTables(itemTable))
            edges << QStringLiteral("SELECT %1 AS p, %2 AS c FROM %3").arg(quotedIdentifier(ct.parentColumn), quotedIdentifier(ct.childColumn), quotedIdentifier(ct.table));
        // Starts at the second key value and descends along the parent-to-child edges of every
        // component table. If the first key value can be reached, the new row closes a cycle.
        // UNION, rather than UNION ALL, drops rows already seen, so the recursion ends even on an
        // existing cycle.
        auto q = m_db.prepare(QStringLiteral("WITH RECURSIVE edge(p, c) AS (%1), down(n) AS (SELECT ? UNION "
                                             "SELECT edge.c FROM edge JOIN down ON edge.p = down.n) "
                                             "SELECT 1 FROM down WHERE n = ? LIMIT 1")
                                  .arg(edges.join(QStringLiteral(" UNION ALL "))));
        bindStored(q, 1, w.key[1]);
        bindStored(q, 2, w.key[0]);
        if (q.step())
            return hint("SaveHint_InOwnComponent");
    }
    return 0;
}

int BaseDataWriter::removeRow(const QList<StoredValue> &key, WriteOutcome &out)
{
    // `removeRow` refuses a system row without consulting m_administrator.
    if (storedSystemFlag(key))
        return hint("SaveHint_SystemRecord");
    const ReferenceMap &refs = ReferenceMap::of(m_server.registry(), m_server.schema());
    // Any reference to the row refuses the deletion, and the usage found is handed back in `out`.
    const Usage usage = findUsage(m_db, refs, m_target.table, m_target.keyColumns, key);
    if (usage.found()) {
        out.usage = usage;
        return hint("SaveHint_UsedCanNotDelete");
    }
    // Owned rows are deleted first, and only for single-column keys.
    if (key.size() == 1)
        deleteOwnedRows(m_db, refs, m_target.table, key[0]);
    auto st = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedIdentifier(m_target.table), whereKey()));
    bindKey(st, 1, key);
    st.run();
    return 0;
}

WriteOutcome BaseDataWriter::remove(const QList<StoredValue> &key)
{
    WriteOutcome out;
    WriteTransaction tx(m_db);
    auto q = m_db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quotedIdentifier(m_target.table), whereKey()));
    bindKey(q, 1, key);
    // A row that is already gone is not an error: the outcome is empty and nothing is committed.
    if (!q.step())
        return out;
    if (const int code = removeRow(key, out)) {
        out.code = code;
        out.conflictKey = keyText(key);
        return out;
    }
    tx.commit();
    return out;
}

WriteOutcome BaseDataWriter::apply(const QList<RowChange> &changes)
{
    WriteOutcome out;
    // When the target limits its changeable columns, only updates are accepted; an insert or
    // delete throws a bad request.
    if (m_target.changeableColumns)
        for (const RowChange &ch : changes)
            if (ch.kind != RowChange::Update)
                throw RpcRefusal::badRequest(QStringLiteral("单据的行只能在单据中新增或删除。"));

    // Password hashes take a moment: make them before the write lock is taken.
    if (!m_target.passwordColumn.isEmpty())
        for (const RowChange &ch : changes) {
            if (!ch.values)
                continue;
            const int c = ch.values->fieldIndex(m_target.passwordColumn);
            if (c < 0 || ch.values->isNull(ch.row, c))
                continue;
            const QString text = ch.values->keyText(ch.row, c);
            if (!text.isEmpty() && text != PasswordMarker && !m_hashes.contains(text))
                m_hashes.insert(text, hashPassword(text));
        }

    WriteTransaction tx(m_db);
    const QString now = storedNow();
    auto refused = [&](int code, const QList<StoredValue> &key) {
        out.code = code;
        out.conflictKey = keyText(key);
        return out; // the transaction rolls back
    };

    // All stale-row checks run before any write, so a conflict refuses before anything changes.
    for (const RowChange &ch : changes)
        if (ch.kind != RowChange::Insert)
            if (const int code = checkStored(ch))
                return refused(code, ch.key);

    QList<Written> written;
    // Removals first, so that a key removed and added again in one save is free.
    for (const RowChange &ch : changes) {
        if (ch.kind != RowChange::Delete)
            continue;
        if (const int code = removeRow(ch.key, out))
            return refused(code, ch.key);
    }

    for (const RowChange &ch : changes) {
        if (ch.kind != RowChange::Update)
            continue;
        // Only an administrator may update a system row.
        const bool systemRow = storedSystemFlag(ch.key);
        if (systemRow && !m_administrator)
            return refused(hint("SaveHint_SystemRecord"), ch.key);
        QStringList sets, columns;
        QList<StoredValue> values;
        const DataSet &d = *ch.values;
        for (int c = 0; c < d.fieldCount(); ++c) {
            const QString column = m_target.columnOf(d.field(c).name);
            if (column.isEmpty() || m_target.isKeyColumn(column) || m_target.isServerColumn(column))
                continue;
            const int bc = ch.before->fieldIndex(d.field(c).name);
            // A field is changed when it differs from the before-image. A field missing from the
            // before-image counts as changed whenever it is not NULL.
            const bool changed = bc < 0 ? !d.isNull(ch.row, c) : !sameCellValue(d, ch.row, c, *ch.before, ch.beforeRow, bc);
            // Hidden columns are never written, because the client did not see their values.
            if (!changed || m_hidden.contains(column.toLower()))
                continue;
            if (m_target.changeableColumns && !m_target.changeableColumns->contains(column.toLower()))
                throw RpcRefusal::badRequest(QStringLiteral("不允许修改字段：") + column);
            StoredValue v;
            if (column.compare(m_target.passwordColumn, Qt::CaseInsensitive) == 0) {
                const QString text = d.isNull(ch.row, c) ? QString() : d.keyText(ch.row, c);
                // The marker means the client left the password as it was.
                if (text == PasswordMarker)
                    continue;
                if (!m_administrator && m_administratorColumns.contains(column.toLower()))
                    throw RpcRefusal::forbidden(QStringLiteral("只有系统管理员可以修改字段：") + column);
                out.passwordChanged << keyText(ch.key);
                // An empty text clears the password; anything else stores the hash prepared before
                // the transaction.
                v = text.isEmpty() ? StoredValue(QString()) : StoredValue(m_hashes.value(text));
            } else {
                v = valueOf(d, ch.row, c, column);
                if (!m_administrator && m_administratorColumns.contains(column.toLower()))
                    throw RpcRefusal::forbidden(QStringLiteral("只有系统管理员可以修改字段：") + column);
                // A non-administrator may not switch the system flag. Writing the value the row
                // already has is allowed.
                if (column.compare(m_target.systemFlagColumn, Qt::CaseInsensitive) == 0 && !m_administrator
                    && (v.isValid() && v.toLongLong() != 0) != systemRow)
                    return refused(hint("SaveHint_SystemRecord"), ch.key);
            }
            sets << quotedIdentifier(column) + QStringLiteral(" = ?");
            columns << column.toLower();
            values << v;
        }
        // A row with no changed column is neither updated nor stamped, and it is not validated.
        if (sets.isEmpty())
            continue;
        if (!m_target.editorColumn.isEmpty()) {
            sets << quotedIdentifier(m_target.editorColumn) + QStringLiteral(" = ?");
            values << StoredValue(qint64(m_employeeNo));
        }
        if (!m_target.editDateColumn.isEmpty()) {
            sets << quotedIdentifier(m_target.editDateColumn) + QStringLiteral(" = ?");
            values << StoredValue(now);
        }
        auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quotedIdentifier(m_target.table), sets.join(u','), whereKey()));
        for (int i = 0; i < values.size(); ++i)
            bindStored(st, i + 1, values[i]);
        bindKey(st, int(values.size()) + 1, ch.key);
        st.run();
        // The written entry keeps the key, marks the row as updated rather than inserted, lists
        // its changed columns in lower case, and records the change's index for choosing the saved
        // record.
        written.append({ch.key, false, columns, int(&ch - changes.data())});
    }

    for (const RowChange &ch : changes) {
        if (ch.kind != RowChange::Insert)
            continue;
        QList<StoredValue> key = ch.key;
        // An empty key gets the next free one. A key the client chose that already exists means
        // someone else added it, so the save refuses.
        if (key.isEmpty()) {
            key = nextKey();
        } else {
            auto q = m_db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quotedIdentifier(m_target.table), whereKey()));
            bindKey(q, 1, key);
            if (q.step())
                return refused(hint("SaveHint_EditByOthers"), key);
        }
        QStringList cols, columns;
        QList<StoredValue> values;
        auto put = [&](const QString &column, const StoredValue &v) {
            cols << quotedIdentifier(column);
            columns << column.toLower();
            values << v;
        };
        for (int i = 0; i < m_target.keyColumns.size(); ++i)
            put(m_target.keyColumns[i], key[i]);
        const DataSet &d = *ch.values;
        for (int c = 0; c < d.fieldCount(); ++c) {
            const QString column = m_target.columnOf(d.field(c).name);
            if (column.isEmpty() || m_target.isKeyColumn(column) || m_target.isServerColumn(column))
                continue;
            if (column.compare(m_target.passwordColumn, Qt::CaseInsensitive) == 0) {
                const QString text = d.isNull(ch.row, c) ? QString() : d.keyText(ch.row, c);
                // On a new row the marker stands for a password that was never entered, so the
                // save refuses.
                if (text == PasswordMarker)
                    return refused(hint("SaveHint_PasswordNotSet"), key);
                if (!text.isEmpty() && !m_administrator && m_administratorColumns.contains(column.toLower()))
                    throw RpcRefusal::forbidden(QStringLiteral("只有系统管理员可以设置字段：") + column);
                put(column, text.isEmpty() ? StoredValue(QString()) : StoredValue(m_hashes.value(text)));
                continue;
            }
            const StoredValue v = valueOf(d, ch.row, c, column);
            // A non-administrator may not set an administrator-only column to a nonzero value on a
            // new row.
            if (!m_administrator && m_administratorColumns.contains(column.toLower()) && v.isValid() && v.toLongLong() != 0)
                throw RpcRefusal::forbidden(QStringLiteral("只有系统管理员可以设置字段：") + column);
            if (column.compare(m_target.systemFlagColumn, Qt::CaseInsensitive) == 0 && !m_administrator && v.isValid()
                && v.toLongLong() != 0)
                return refused(hint("SaveHint_SystemRecord"), key);
            put(column, v);
        }
        // A new row gets the same time as both its create and edit date, and the current employee
        // as both creator and editor.
        for (const QString *c : {&m_target.createDateColumn, &m_target.editDateColumn})
            if (!c->isEmpty())
                put(*c, StoredValue(now));
        for (const QString *c : {&m_target.creatorColumn, &m_target.editorColumn})
            if (!c->isEmpty())
                put(*c, StoredValue(qint64(m_employeeNo)));
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        auto st = m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedIdentifier(m_target.table), cols.join(u','), marks.join(u',')));
        for (int i = 0; i < values.size(); ++i)
            bindStored(st, i + 1, values[i]);
        st.run();
        // The tree code is assigned after the insert, because `assignTreeCode` reads the row back
        // by its key.
        if (m_target.codeReadOnly && !m_target.codeColumn.isEmpty() && !m_target.parentColumn.isEmpty())
            assignTreeCode(key);
        written.append({key, true, columns, int(&ch - changes.data())});
    }

    // Validation runs after every write, so uniqueness and loop checks see the whole save; the
    // first failing row refuses it.
    for (const Written &w : written) {
        QString conflict = keyText(w.key);
        if (const int code = validate(w, &conflict)) {
            out.code = code;
            out.conflictKey = conflict;
            return out;
        }
    }
    tx.commit();
    // The saved record is the first row added or changed.
    int first = -1;
    // The change with the smallest index wins. Updates are written before inserts, but an insert
    // at index 0 still comes first.
    for (const Written &w : written)
        if (first < 0 || w.change < written[first].change)
            first = int(&w - written.data());
    // When nothing was written, savedKey stays empty.
    if (first >= 0)
        out.savedKey = keyText(written[first].key);
    return out;
}

}
