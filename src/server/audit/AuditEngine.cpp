/*
 * Applies, and later reverses, the effects of auditing one document. audit checks the document,
 * its last approval step, its parent and the customer's credit. It then finishes parent lines,
 * moves stock, books expected quantities, moves account balances and partner figures, and stamps
 * the master row, all in one write transaction. Numeric changes go through addTo and flag changes
 * through setTo; each writes the row, appends a journal entry under the document's module, order
 * number and a rising sequence, and addTo also notes its delta in m_changes. unaudit undoes that
 * journal newest first, refusing when another document uses this one or a later audit built on the
 * same rows. Both paths check the stock rows they touched for negative quantities.
 */
#include "server/audit/AuditEngine.h"

#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/basedata/ColumnValue.h"
#include "server/documents/DocumentTarget.h"
#include "server/documents/DocumentUsage.h"
#include "server/payments/CreditCheck.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/rpc/WriteTransaction.h"

#include <QMap>
#include <QSet>

namespace tessaro::server {

namespace {

// Splits a comma list into trimmed names and drops empty pieces, so "A, B," gives A and B.
QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(u',', Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

// A cell as an exact number: a missing column, null and blank count as 0.
Currency number(const DataSet &d, int row, const QString &column)
{
    // Converts by the stored kind: booleans give 1 or 0, integers give whole units, floats are
    // formatted with four decimals and then parsed, and text is parsed. Anything that does not
    // parse or is out of range also gives 0.
    const int c = column.isEmpty() ? -1 : d.fieldIndex(column);
    if (c < 0 || row < 0 || row >= d.rowCount() || d.isNull(row, c))
        return Currency();
    switch (d.kind(c)) {
    case FieldKind::Currency: return d.currencyValue(row, c);
    case FieldKind::Bool: return *Currency::fromUnits(d.boolValue(row, c) ? 1 : 0);
    case FieldKind::Int32:
    case FieldKind::Int64: return Currency::fromUnits(d.integerValue(row, c)).value_or(Currency());
    case FieldKind::Float64: return Currency::parse(QString::number(d.float64Value(row, c), 'f', 4)).value_or(Currency());
    case FieldKind::Text: return Currency::parse(d.text(row, c)).value_or(Currency());
    default: return Currency();
    }
}

// Integer part of number(), so key columns stored as text or decimals still compare as integers.
qint64 integer(const DataSet &d, int row, const QString &column)
{
    return number(d, row, column).integerPart();
}

bool has(const DataSet &d, const QString &column)
{
    return !column.isEmpty() && d.fieldIndex(column) >= 0;
}

// Key text of a cell, empty when the column is missing or null. Dates read this way are compared
// by their first ten characters.
QString text(const DataSet &d, int row, const QString &column)
{
    const int c = column.isEmpty() ? -1 : d.fieldIndex(column);
    if (c < 0 || d.isNull(row, c))
        return QString();
    return d.keyText(row, c);
}

// Overflow throws, which abandons the audit before its commit instead of storing a wrapped amount.
Currency mul(Currency a, Currency b)
{
    const auto r = a.checkedMul(b);
    if (!r)
        throw std::runtime_error("audit: amount out of range");
    return *r;
}

Currency add(Currency a, Currency b)
{
    const auto r = a.checkedAdd(b);
    if (!r)
        throw std::runtime_error("audit: amount out of range");
    return *r;
}

Currency neg(Currency a)
{
    return *a.checkedNegated();
}

Currency units(qint64 v)
{
    return *Currency::fromUnits(v);
}

// Runs the statement and returns its rows as a DataSet by encoding and decoding a packet, so
// stored rows get the same field kinds as client packets. A decode error throws.
DataSet rowsOf(Statement &q)
{
    DataSet rows;
    const QString error = decodePacket(queryToPacket(q).packet, rows);
    if (!error.isEmpty())
        throw std::runtime_error("audit: stored rows unreadable: " + error.toStdString());
    return rows;
}

QString now()
{
    return storedNow();
}

}

// employeeNo is the auditor that stamp writes onto the master row.
AuditEngine::AuditEngine(ServerContext &server, Database &db, const DocumentTarget &target, int employeeNo)
    : m_server(server), m_db(db), m_target(target), m_employeeNo(employeeNo)
{
}

int AuditEngine::hint(const char *name) const
{
    return m_server.hintCode(QString::fromLatin1(name));
}

// All material use types share one inventory module; every other use type maps through its own
// code.
const TModuleClass *AuditEngine::inventoryModuleOf(ServerContext &server, const TModuleClass &module)
{
    const ModuleRegistry &r = server.registry();
    const QString useType = isMaterialUseType(module.ModuleUseTypeCode) ? QStringLiteral("Material") : module.ModuleUseTypeCode;
    return r.InventoryModuleOfUseType(useType);
}

// Decimal places that deltas on a column are rounded to. Integer columns give 0, decimal columns
// give their declared scale capped at 4, and unknown tables, unknown columns and other types give
// 4. For example, decimal(18,2) gives 2 and decimal(18,6) gives 4.
int AuditEngine::scaleOf(const QString &table, const QString &column) const
{
    const TableSpec *spec = m_server.schema().table(table);
    const ColumnSpec *c = spec ? spec->column(column) : nullptr;
    if (!c)
        return 4;
    const ColumnType t = ColumnType::of(c->sqlType);
    return t.cls == ColumnType::Integer ? 0 : t.cls == ColumnType::Decimal ? std::min(t.scale, 4) : 4;
}

// Builds an equality test for each key column, joined with AND. Callers bind the key values in the
// same order, after any parameters that come earlier in the statement.
static QString whereOf(const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << quotedName(k) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

// m_cache hands out one statement per SQL text and reuses it across calls, which is why the
// statement is reset after reading: the next call must be able to bind it again.
bool AuditEngine::rowExists(const AuditEngine::RowRef &row)
{
    Statement &q = m_cache(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quotedName(row.table), whereOf(row.keyColumns)));
    for (int i = 0; i < row.keyValues.size(); ++i)
        q.bind(i + 1, std::int64_t(row.keyValues[i]));
    const bool found = q.step();
    q.reset();
    return found;
}

// Inserts a row holding only its key columns, plus CreateDate when the table has that column, so
// every other column starts at its default. This is how stock first appears for a warehouse and
// goods.
void AuditEngine::insertRow(const AuditEngine::RowRef &row)
{
    QStringList cols, marks;
    for (const QString &k : row.keyColumns) {
        cols << quotedName(k);
        marks << QStringLiteral("?");
    }
    const TableSpec *spec = m_server.schema().table(row.table);
    if (spec && spec->column(QStringLiteral("CreateDate"))) {
        cols << QStringLiteral("\"CreateDate\"");
        marks << QStringLiteral("'%1'").arg(now());
    }
    Statement &st = m_cache(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedName(row.table), cols.join(u','), marks.join(u',')));
    for (int i = 0; i < row.keyValues.size(); ++i)
        st.bind(i + 1, std::int64_t(row.keyValues[i]));
    st.run();
}

// Reads with the dialect's row lock, so the value cannot change between this read and the update
// that follows it. Returns nullopt only when the row is missing.
std::optional<Currency> AuditEngine::read(const AuditEngine::RowRef &row, const QString &column)
{
    Statement &q = m_cache(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                               .arg(quotedName(column), quotedName(row.table), whereOf(row.keyColumns), m_db.dialect().lockRows()));
    for (int i = 0; i < row.keyValues.size(); ++i)
        q.bind(i + 1, std::int64_t(row.keyValues[i]));
    if (!q.step())
        return std::nullopt;
    // NULL, blank and what is no number count as 0.
    const std::optional<Currency> v = q.currency(0).value_or(Currency());
    q.reset();
    return v;
}

// Adds deltas up per module and field, so the outcome reports one net change per pair; for
// example, +5 and then -2 on Quantity give +3.
void AuditEngine::note(int moduleNo, const QString &field, Currency delta)
{
    for (AuditOutcome::Change &c : m_changes)
        if (c.moduleNo == moduleNo && c.field == field) {
            c.value = add(c.value, delta);
            return;
        }
    m_changes.append({moduleNo, field, delta});
}

JournalEntry AuditEngine::entryOf(const AuditEngine::RowRef &row, const QString &column)
{
    JournalEntry e;
    e.targetModuleNo = row.moduleNo;
    e.table = row.table;
    e.keyColumns = row.keyColumns;
    e.keyValues = row.keyValues;
    e.field = column;
    return e;
}

// Rounds the delta to the column's scale first; a delta that rounds to zero writes and journals
// nothing. A missing row is inserted when create is true and skipped otherwise. The new value is
// the locked current value plus the delta; for example, stock 10 with delta -3 becomes 7 and
// journals -3. The increasing sequence number lets unaudit replay entries in reverse.
void AuditEngine::addTo(const AuditEngine::RowRef &row, const QString &column, Currency delta, int scale, bool create)
{
    delta = delta.rounded(scale);
    if (delta.isZero())
        return;
    auto current = read(row, column);
    if (!current) {
        if (!create)
            return; // the row is gone: nothing to move
        insertRow(row);
        current = Currency();
    }
    const Currency next = add(*current, delta);
    // Key values bind from parameter 2 on, because parameter 1 is the new value.
    Statement &st = m_cache(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(quotedName(row.table), quotedName(column), whereOf(row.keyColumns)));
    st.bind(1, next);
    for (int i = 0; i < row.keyValues.size(); ++i)
        st.bind(i + 2, std::int64_t(row.keyValues[i]));
    st.run();
    JournalEntry e = entryOf(row, column);
    e.delta = delta;
    AuditJournal::append(m_cache, m_target.module->ModuleNo, m_orderNo, ++m_seq, e);
    note(row.moduleNo, column, delta);
}

// Overwrites a column with text and journals both old and new values and whether each was null, so
// unaudit can restore exactly what was there. A missing row, or a value that is already equal,
// writes and journals nothing.
void AuditEngine::setTo(const AuditEngine::RowRef &row, const QString &column, const QString &value, bool isNull)
{
    Statement &q = m_cache(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                               .arg(quotedName(column), quotedName(row.table), whereOf(row.keyColumns), m_db.dialect().lockRows()));
    for (int i = 0; i < row.keyValues.size(); ++i)
        q.bind(i + 1, std::int64_t(row.keyValues[i]));
    if (!q.step())
        return;
    const bool oldNull = q.isNull(0);
    const QString old = oldNull ? QString() : q.text(0);
    q.reset();
    if (oldNull == isNull && old == value)
        return;
    Statement &st = m_cache(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(quotedName(row.table), quotedName(column), whereOf(row.keyColumns)));
    if (isNull)
        st.bindNull(1);
    else
        st.bind(1, value);
    for (int i = 0; i < row.keyValues.size(); ++i)
        st.bind(i + 2, std::int64_t(row.keyValues[i]));
    st.run();
    JournalEntry e = entryOf(row, column);
    e.isSet = true;
    e.oldNull = oldNull;
    e.oldValue = old;
    e.newNull = isNull;
    e.newValue = value;
    AuditJournal::append(m_cache, m_target.module->ModuleNo, m_orderNo, ++m_seq, e);
}

// Each detail line moves the quantity and value of one stock row, keyed by the warehouse first and
// then by the other inventory key columns read from the line. There are three cases. Counts bring
// stock to the counted quantity. Receiving kinds (flag above 0) add the quantity and the pre-tax
// amount. Issuing kinds take the quantity off at average cost. Every path returns 0, because
// shortfalls are caught afterwards by checkStock.
int AuditEngine::moveStock(const DataSet &master, const DataSet &lines)
{
    const TModuleClass &m = *m_target.module;
    if (m.UpdateInventoryFlag == 0 || !m_target.detail)
        return 0;
    const TModuleClass *inv = inventoryModuleOf(m_server, m);
    if (!inv)
        return 0;
    const ModuleRegistry &r = m_server.registry();
    const QString table = r.TableNameOf(inv->ModuleNo, 1);
    const QStringList keys = splitNames(inv->PrimaryKeyField);
    // The first inventory key is the warehouse, so a usable key needs at least two columns.
    if (keys.size() < 2 || !m_server.schema().table(table))
        return 0;
    const QString warehouseField = m.WarehouseNoField;
    // The line's inventory-quantity column is used when the packet has it, and the plain quantity
    // column otherwise.
    const QString quantityField = has(lines, m.InventoryQuantityField) ? m.InventoryQuantityField : m.QuantityField;
    const int qScale = scaleOf(table, QStringLiteral("Quantity"));
    const int aScale = scaleOf(table, QStringLiteral("Amount"));
    const bool count = m.ModuleCode == QLatin1String("frmCheckInventoryOrder") || m.ModuleCode == QLatin1String("frmCheckAllInventoryOrder");
    const bool countAll = m.ModuleCode == QLatin1String("frmCheckAllInventoryOrder");

    auto rowFor = [&](const DataSet &d, int row, qint64 warehouse) {
        RowRef ref{inv->ModuleNo, table, keys, {warehouse}};
        for (int i = 1; i < keys.size(); ++i)
            ref.keyValues << integer(d, row, keys[i]);
        return ref;
    };
    // A line's own positive warehouse wins; otherwise the master's warehouse is used.
    auto warehouseOf = [&](int row) {
        const qint64 own = has(lines, warehouseField) ? integer(lines, row, warehouseField) : 0;
        return own > 0 ? own : integer(master, 0, warehouseField);
    };
    // Adds each stock row to m_touchedStock once per engine, identified by table and key values,
    // so that checkStock looks at it.
    auto remember = [&](const RowRef &ref) {
        QString id = ref.table;
        for (qint64 v : ref.keyValues)
            id += u',' + QString::number(v);
        if (!m_touchedKeys.contains(id)) {
            m_touchedKeys.insert(id);
            m_touchedStock << ref;
        }
    };

    QList<RowRef> counted;
    for (int row = 0; row < lines.rowCount(); ++row) {
        const qint64 warehouse = warehouseOf(row);
        if (warehouse <= 0)
            continue;
        const RowRef ref = rowFor(lines, row, warehouse);
        const Currency q = number(lines, row, quantityField).rounded(qScale);
        const Currency stock = read(ref, QStringLiteral("Quantity")).value_or(Currency());
        const Currency value = read(ref, QStringLiteral("Amount")).value_or(Currency());
        // The stock's average cost of `quantity`; the whole value when all of it goes.
        auto costOf = [&](Currency quantity) {
            // Empty or negative stock has no cost. Taking all of the stock or more gives its whole
            // value, so no value is left behind. Otherwise the cost is value times quantity
            // divided by stock, rounded to the amount scale; for example, 10 in stock worth 25
            // makes 4 cost 10.
            if (stock.isZero() || stock.isNegative())
                return Currency();
            if (quantity >= stock)
                return value;
            const auto share = value.checkedMul(quantity);
            return share ? share->checkedDiv(stock).value_or(Currency()).rounded(aScale) : Currency();
        };
        Currency dq, da;
        // For counts, dq is the counted quantity minus the stock. A shortage takes off its average
        // cost; a surplus adds its average cost, or the line's amount when stock is zero. Example:
        // 8 in stock worth 40 and 10 counted give dq 2 and da 10.
        if (count) {
            dq = *q.checkedSub(stock);
            da = dq.isNegative() ? neg(costOf(neg(dq))) : (stock.isZero() ? number(lines, row, m.AmountField) : costOf(dq));
            counted << ref;
        } else if (m.UpdateInventoryFlag > 0) {
            // A pre-tax amount of zero falls back to the line's amount.
            dq = q;
            Currency amount = number(lines, row, m.PreTaxAmountField);
            if (amount.isZero())
                amount = number(lines, row, m.AmountField);
            da = amount;
        } else {
            dq = neg(q);
            da = neg(costOf(q));
        }
        // Missing stock rows are created here. So issuing goods with no stock row leaves a
        // negative quantity, which checkStock then refuses.
        addTo(ref, QStringLiteral("Quantity"), dq, qScale, true);
        addTo(ref, QStringLiteral("Amount"), da, aScale, true);
        remember(ref);
    }
    // A full count also empties every stock row of the master's warehouse that has a non-zero
    // quantity and that no line counted. It adds the negation of the row's current quantity and
    // value. create is false because these rows were just read.
    if (countAll) {
        // Whatever the count did not find in the warehouse is gone.
        const qint64 warehouse = integer(master, 0, warehouseField);
        QStringList cols;
        for (const QString &k : keys)
            cols << quotedName(k);
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND coalesce(\"Quantity\", 0) <> 0")
                                  .arg(cols.join(u','), quotedName(table), quotedName(keys[0])));
        q.bind(1, std::int64_t(warehouse));
        QList<RowRef> others;
        while (q.step()) {
            RowRef ref{inv->ModuleNo, table, keys, {}};
            for (int i = 0; i < keys.size(); ++i)
                ref.keyValues << q.int64(i);
            bool seen = false;
            // Compares key values only; every row here is in the same stock table.
            for (const RowRef &c : counted)
                seen = seen || c.keyValues == ref.keyValues;
            if (!seen)
                others << ref;
        }
        for (const RowRef &ref : others) {
            addTo(ref, QStringLiteral("Quantity"), neg(read(ref, QStringLiteral("Quantity")).value_or(Currency())), qScale, false);
            addTo(ref, QStringLiteral("Amount"), neg(read(ref, QStringLiteral("Amount")).value_or(Currency())), aScale, false);
            remember(ref);
        }
    }
    return 0;
}

// Refuses at the first touched stock row whose quantity is negative, and reports the inventory
// module, the comma-joined key values and the field. It runs after all the moves, so one line that
// issues goods and another that receives the same goods net out before the check.
int AuditEngine::checkStock(AuditOutcome &out)
{
    for (const RowRef &ref : m_touchedStock) {
        const auto q = read(ref, QStringLiteral("Quantity"));
        if (q && q->isNegative()) {
            out.code = hint("FieldIsNotEnough");
            out.useModuleNo = ref.moduleNo;
            QStringList key;
            for (qint64 v : ref.keyValues)
                key << QString::number(v);
            out.useKey = key.join(u',');
            out.field = QStringLiteral("Quantity");
            return out.code;
        }
    }
    return 0;
}

// For kinds whose quantities are later finished by a sub-document, books the lines' quantities on
// the stock rows of the master's warehouse as expected. They go to WillToQuantity when the primary
// sub-kind receives and to WillOffQuantity when it issues. completeParent takes them back as each
// sub-document is audited.
void AuditEngine::bookExpected(const DataSet &master, const DataSet &lines)
{
    const TModuleClass &m = *m_target.module;
    if (!m.QuantityNeedToBeFinished || !m_target.detail)
        return;
    const ModuleRegistry &r = m_server.registry();
    const TModuleClass *sub = r.GetModuleByNo(m.PrimarySubModuleNo);
    if (!sub || sub->UpdateInventoryFlag == 0)
        return;
    const TModuleClass *inv = inventoryModuleOf(m_server, m);
    if (!inv)
        return;
    const QString table = r.TableNameOf(inv->ModuleNo, 1);
    const QStringList keys = splitNames(inv->PrimaryKeyField);
    const QString column = sub->UpdateInventoryFlag > 0 ? QStringLiteral("WillToQuantity") : QStringLiteral("WillOffQuantity");
    const TableSpec *spec = m_server.schema().table(table);
    if (keys.size() < 2 || !spec || !spec->column(column))
        return;
    const qint64 warehouse = integer(master, 0, m.WarehouseNoField);
    if (warehouse <= 0)
        return;
    for (int row = 0; row < lines.rowCount(); ++row) {
        RowRef ref{inv->ModuleNo, table, keys, {warehouse}};
        for (int i = 1; i < keys.size(); ++i)
            ref.keyValues << integer(lines, row, keys[i]);
        addTo(ref, column, number(lines, row, m.QuantityField), scaleOf(table, column), true);
    }
}

// Returns true, with the hint and the parent's module and number in out, when the document names
// an auditable parent that is missing or whose flag is not 1. A missing flag field, order field,
// table or column lets the audit go on.
bool AuditEngine::parentUnaudited(const DataSet &master, AuditOutcome &out)
{
    const TModuleClass &m = *m_target.module;
    const ModuleRegistry &r = m_server.registry();
    const TModuleClass *p = r.GetModuleByNo(m.ParentModuleNo);
    if (!p || !p->CanAudit || p->AuditFlagField.isEmpty() || p->OrderNoField.isEmpty() || m.ParentOrderNoField.isEmpty())
        return false;
    const qint64 parentNo = integer(master, 0, m.ParentOrderNoField);
    if (parentNo <= 0)
        return false;
    const QString pMaster = r.TableNameOf(p->ModuleNo, 1);
    const TableSpec *spec = m_server.schema().table(pMaster);
    if (!spec || !spec->column(p->AuditFlagField))
        return false;
    auto q = m_db.prepare(QStringLiteral("SELECT coalesce(%1, 0) FROM %2 WHERE %3 = ?")
                              .arg(quotedName(p->AuditFlagField), quotedName(pMaster), quotedName(p->OrderNoField)));
    q.bind(1, std::int64_t(parentNo));
    if (q.step() && q.int64(0) == 1)
        return false;
    out.code = hint("OrderHint_NotAudited");
    out.useModuleNo = p->ModuleNo;
    out.useKey = QString::number(parentNo);
    return true;
}

// Spreads each line's quantity over the parent's matching lines, in serial order. A parent line
// matches when it has equal values in every DetailUseKeyField column. Each match gets at most what
// it still has open, and only the last match may take the excess, and only when the kind allows
// more than the parent. Returns a hint code, or 0.
int AuditEngine::completeParent(const DataSet &master, const DataSet &lines)
{
    const TModuleClass &m = *m_target.module;
    const ModuleRegistry &r = m_server.registry();
    const TModuleClass *p = r.GetModuleByNo(m.ParentModuleNo);
    if (!p || !p->QuantityNeedToBeFinished || m.IsReturnModule || m.ParentOrderNoField.isEmpty() || !m_target.detail)
        return 0;
    const qint64 parentNo = integer(master, 0, m.ParentOrderNoField);
    if (parentNo <= 0 || p->DetailTableName.isEmpty())
        return 0;
    const QString pMaster = r.TableNameOf(p->ModuleNo, 1);
    const QString pDetail = r.TableNameOf(p->ModuleNo, 2);
    const TableSpec *pd = m_server.schema().table(pDetail);
    if (!pd || !pd->column(p->FinishQuantityField) || !pd->column(p->QuantityField))
        return 0;
    const QString ref = p->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : p->DetailTableRefKeyField;
    const QStringList useKeys = splitNames(p->DetailUseKeyField);
    const QString quantityField = m.QuantityField;

    auto pq = m_db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY \"SerialNo\"").arg(quotedName(pDetail), quotedName(ref)));
    pq.bind(1, std::int64_t(parentNo));
    DataSet parentLines = rowsOf(pq);
    auto pm = m_db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(quotedName(pMaster), quotedName(p->OrderNoField)));
    pm.bind(1, std::int64_t(parentNo));
    const DataSet parent = rowsOf(pm);
    if (parent.rowCount() == 0)
        return 0;

    // Timely when this document is dated no later than the parent's plan.
    const QString planned = text(parent, 0, p->PlanFinishDateField);
    const QString dated = text(master, 0, m.OrderDateField);
    // Compares the date parts as text. If either date is missing, the document does not count as
    // timely.
    const bool timely = !planned.isEmpty() && !dated.isEmpty() && dated.left(10) <= planned.left(10);
    const int qScale = scaleOf(pDetail, p->FinishQuantityField);
    const TModuleClass *sub = r.GetModuleByNo(p->PrimarySubModuleNo);
    const TModuleClass *inv = inventoryModuleOf(m_server, *p);
    // Names the parent's expected-stock column from the direction of the parent's primary
    // sub-kind, or empty when there is none.
    const QString willColumn = sub && sub->UpdateInventoryFlag > 0 ? QStringLiteral("WillToQuantity")
                             : sub && sub->UpdateInventoryFlag < 0 ? QStringLiteral("WillOffQuantity") : QString();
    const qint64 parentWarehouse = integer(parent, 0, p->WarehouseNoField);

    Currency timelyTotal;
    for (int row = 0; row < lines.rowCount(); ++row) {
        Currency left = number(lines, row, quantityField);
        if (left.isZero() || left.isNegative())
            continue;
        QList<int> matching;
        for (int pr = 0; pr < parentLines.rowCount(); ++pr) {
            // With no use keys, no line matches, so any positive quantity counts as more than the
            // parent.
            bool same = !useKeys.isEmpty();
            for (const QString &k : useKeys)
                same = same && integer(parentLines, pr, k) == integer(lines, row, k);
            if (same)
                matching << pr;
        }
        // Example: quantity 10 against matches with 5 and 3 open. The first match takes 5. At the
        // last match 5 is left against 3 open, so it takes all 5 when the kind allows excess and
        // is refused otherwise.
        for (int i = 0; i < matching.size() && !left.isZero(); ++i) {
            const int pr = matching[i];
            const Currency quantity = number(parentLines, pr, p->QuantityField);
            const Currency finished = number(parentLines, pr, p->FinishQuantityField);
            // A parent line finished beyond its quantity counts as having nothing open.
            Currency open = *quantity.checkedSub(finished);
            if (open.isNegative())
                open = Currency();
            const bool last = i == matching.size() - 1;
            Currency take = left < open ? left : open;
            if (last && left > open) {
                if (!m.AllowQuantityMoreThanParentQuantity)
                    return hint("OrderHint_QuantityMoreThanParent");
                take = left;
            }
            if (take.isZero())
                continue;
            const qint64 serial = integer(parentLines, pr, QStringLiteral("SerialNo"));
            const RowRef line{p->ModuleNo, pd->name, {ref, QStringLiteral("SerialNo")}, {parentNo, serial}};
            // create is false, because parent lines are never created here.
            addTo(line, p->FinishQuantityField, take, qScale, false);
            if (pd->column(p->UnFinishQuantityField))
                addTo(line, p->UnFinishQuantityField, neg(take), qScale, false);
            const Currency nowFinished = add(finished, take);
            if (pd->column(p->DetailQuantityFinishFlagField))
                setTo(line, p->DetailQuantityFinishFlagField, nowFinished >= quantity ? QStringLiteral("1") : QStringLiteral("0"), false);
            if (timely && pd->column(p->TimelyFinishQuantityField))
                addTo(line, p->TimelyFinishQuantityField, take, qScale, false);
            if (timely)
                timelyTotal = add(timelyTotal, take);
            // What the parent expected to move is now moved by this document.
            if (inv && !willColumn.isEmpty() && parentWarehouse > 0) {
                const QStringList keys = splitNames(inv->PrimaryKeyField);
                RowRef stock{inv->ModuleNo, r.TableNameOf(inv->ModuleNo, 1), keys, {parentWarehouse}};
                for (int k = 1; k < keys.size(); ++k)
                    stock.keyValues << integer(parentLines, pr, keys[k]);
                // Expected stock comes off only up to what was open, so an excess over the parent
                // does not reduce it further.
                const Currency expected = open < take ? open : take;
                addTo(stock, willColumn, neg(expected), scaleOf(stock.table, willColumn), false);
            }
            // Keep the parent's copy current for the next line of this document.
            const int fc = parentLines.fieldIndex(p->FinishQuantityField);
            // Written as a Currency or as text, depending on the column's kind in the packet.
            if (parentLines.kind(fc) == FieldKind::Currency)
                parentLines.setCurrency(pr, fc, nowFinished);
            else
                parentLines.setValue(pr, fc, nowFinished.toString());
            left = *left.checkedSub(take);
        }
        // Quantity left over after all matches (or with no match) refuses unless the kind allows
        // more than the parent.
        if (!left.isZero() && !m.AllowQuantityMoreThanParentQuantity)
            return hint("OrderHint_QuantityMoreThanParent");
    }

    // The parent's flags and figures.
    const TableSpec *pms = m_server.schema().table(pMaster);
    const RowRef parentRow{p->ModuleNo, pMaster, {p->OrderNoField}, {parentNo}};
    // The master flag is recomputed from the stored lines, which already include this document's
    // changes: it is 0 while any line is below its quantity, and 1 otherwise.
    if (pms && pms->column(p->QuantityFinishFlagField)) {
        auto q = m_db.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND coalesce(%3, 0) < coalesce(%4, 0)")
                                  .arg(quotedName(pDetail), quotedName(ref), quotedName(p->FinishQuantityField), quotedName(p->QuantityField)));
        q.bind(1, std::int64_t(parentNo));
        const bool open = q.step() && q.int64(0) > 0;
        setTo(parentRow, p->QuantityFinishFlagField, open ? QStringLiteral("0") : QStringLiteral("1"), false);
    }
    if (pms && !timelyTotal.isZero() && pms->column(p->SumTimelyFinishQuantityField))
        addTo(parentRow, p->SumTimelyFinishQuantityField, timelyTotal, scaleOf(pMaster, p->SumTimelyFinishQuantityField), false);
    return 0;
}

// Moves each row's amount onto its account's balance, multiplied by UpdateAccountFlag. The rows
// are the lines when they carry the account column, else the master. A transfer's target account
// gets the opposite sign, and its own amount column when there is one. Example: flag -1 and 100
// from account 3 to account 4: account 3 loses 100 and account 4 gains 100.
void AuditEngine::moveAccounts(const DataSet &master, const DataSet &lines)
{
    const TModuleClass &m = *m_target.module;
    if (m.UpdateAccountFlag == 0 || m.AccountNoField.isEmpty())
        return;
    const ModuleRegistry &r = m_server.registry();
    const TModuleClass *account = r.GetModuleByCode(u"frmAccount");
    if (!account)
        return;
    const QString table = r.TableNameOf(account->ModuleNo, 1);
    const QString balance = QStringLiteral("BalanceAmount");
    const TableSpec *spec = m_server.schema().table(table);
    if (!spec || !spec->column(balance))
        return;
    const int scale = scaleOf(table, balance);
    const QStringList key{account->PrimaryKeyField};
    const bool onLines = has(lines, m.AccountNoField);
    const DataSet &d = onLines ? lines : master;
    const Currency flag = units(m.UpdateAccountFlag);
    for (int row = 0; row < d.rowCount(); ++row) {
        const qint64 from = integer(d, row, m.AccountNoField);
        const Currency amount = number(d, row, m.AccountPaymentAmountField);
        if (from > 0)
            addTo({account->ModuleNo, table, key, {from}}, balance, mul(flag, amount), scale, false);
        if (!m.ToAccountNoField.isEmpty() && has(d, m.ToAccountNoField)) {
            const qint64 to = integer(d, row, m.ToAccountNoField);
            const Currency toAmount = has(d, m.ToAccountPaymentAmountField) ? number(d, row, m.ToAccountPaymentAmountField) : amount;
            if (to > 0)
                addTo({account->ModuleNo, table, key, {to}}, balance, mul(neg(flag), toAmount), scale, false);
        }
    }
}

// Each enabled flag adds to one column of the supplier or customer row named on the master.
// Columns the partner table does not have are skipped, and so are missing partners.
void AuditEngine::movePartners(const DataSet &master)
{
    const TModuleClass &m = *m_target.module;
    const ModuleRegistry &r = m_server.registry();
    const Currency sign = units(m.IsReturnModule ? -1 : 1);
    // What the partner owes or is owed: trade documents add their total, payments take it off.
    auto outstanding = [&]() {
        // Trade documents give their total, negated for returns. Other documents give minus the
        // sum of what was paid and the deposit.
        if (!m.OrderTotalAmountField.isEmpty() && has(master, m.OrderTotalAmountField))
            return mul(sign, number(master, 0, m.OrderTotalAmountField));
        Currency paid = number(master, 0, m.SumAccountPaymentAmountField);
        paid = add(paid, number(master, 0, m.CustomerDepositAmountField));
        return neg(paid);
    };
    auto partner = [&](const char *code, const QString &field) -> std::optional<RowRef> {
        const TModuleClass *pm = r.GetModuleByCode(QString::fromLatin1(code));
        const qint64 key = integer(master, 0, field);
        if (!pm || key <= 0)
            return std::nullopt;
        return RowRef{pm->ModuleNo, r.TableNameOf(pm->ModuleNo, 1), {pm->PrimaryKeyField}, {key}};
    };
    auto addColumn = [&](const std::optional<RowRef> &row, const QString &column, Currency delta) {
        if (!row)
            return;
        const TableSpec *spec = m_server.schema().table(row->table);
        if (spec && spec->column(column))
            addTo(*row, column, delta, scaleOf(row->table, column), false);
    };
    if (m.UpdateSupplierUnFinishAmountFlag)
        addColumn(partner("frmSupplier", m.SupplierNoField), QStringLiteral("UnFinishAmount"), outstanding());
    const auto customer = partner("frmCustomer", m.CustomerNoField);
    if (m.UpdateCustomerUnFinishAmountFlag)
        addColumn(customer, QStringLiteral("UnFinishAmount"), outstanding());
    // These two flags are numbers, and each one multiplies its master amount as sign and factor.
    if (m.UpdateCustomerDepositAmountFlag != 0)
        addColumn(customer, QStringLiteral("DepositAmount"),
                  mul(units(m.UpdateCustomerDepositAmountFlag), number(master, 0, m.CustomerDepositAmountField)));
    if (m.UpdateCustomerConsumptionPointsFlag != 0)
        addColumn(customer, QStringLiteral("ConsumptionPoints"),
                  mul(units(m.UpdateCustomerConsumptionPointsFlag), number(master, 0, m.CustomerConsumptionPointsField)));
    if (m.UpdateCustomerConsumptionQuantityFlag)
        addColumn(customer, QStringLiteral("ConsumptionQuantity"), mul(sign, number(master, 0, m.SumQuantityField)));
    if (m.UpdateCustomerConsumptionAmountFlag)
        addColumn(customer, QStringLiteral("ConsumptionAmount"), mul(sign, number(master, 0, m.OrderTotalAmountField)));
}

// Recomputes the customer's oldest unpaid date from every audited document of the kinds that keep
// it. Totals of non-return trade documents are debts; returns and payments are credits. Credits
// settle debts oldest first, by date and then by number, and the first debt not fully covered
// gives the date. When every debt is covered, the date is NULL. Example: 150 paid against 100 on
// the 1st and 80 on the 5th leaves 50 against 80, so the date is the 5th.
void AuditEngine::refreshUnpaidDate(qint64 customerNo)
{
    const ModuleRegistry &r = m_server.registry();
    const TModuleClass *customers = r.GetModuleByCode(u"frmCustomer");
    if (!customers || customerNo <= 0)
        return;
    const QString customerTable = r.TableNameOf(customers->ModuleNo, 1);
    const TableSpec *ct = m_server.schema().table(customerTable);
    if (!ct || !ct->column(QStringLiteral("UnPaidOrderDate")))
        return;
    // Trade documents owed (returns count as paid), and what was paid.
    struct Owed
    {
        QString date;
        qint64 orderNo = 0;
        Currency amount;
    };
    QList<Owed> owed;
    Currency paid;
    for (const TModuleClass *x : r.modules()) {
        if (!x->UpdateCustomerUnPaidOrderDateFlag || !isOrderModule(*x) || x->CustomerNoField.isEmpty())
            continue;
        const TableSpec *t = m_server.schema().table(r.TableNameOf(x->ModuleNo, 1));
        if (!t || !t->column(x->CustomerNoField) || !t->column(x->AuditFlagField))
            continue;
        const bool trade = !x->OrderTotalAmountField.isEmpty() && t->column(x->OrderTotalAmountField);
        const QString amount = trade ? x->OrderTotalAmountField : x->SumAccountPaymentAmountField;
        if (amount.isEmpty() || !t->column(amount))
            continue;
        // Kinds without a date column select NULL, so their debts sort as empty dates.
        const QString date = x->OrderDateField.isEmpty() || !t->column(x->OrderDateField) ? QStringLiteral("NULL") : quotedName(x->OrderDateField);
        // Only rows with a non-zero audit flag count.
        auto q = m_db.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? AND coalesce(%6, 0) <> 0")
                                  .arg(date, quotedName(x->OrderNoField), quotedName(amount), quotedName(t->name),
                                       quotedName(x->CustomerNoField), quotedName(x->AuditFlagField)));
        q.bind(1, std::int64_t(customerNo));
        while (q.step()) {
            const Currency v = q.isNull(2) ? Currency() : Currency::parse(q.text(2)).value_or(Currency());
            if (trade && !x->IsReturnModule)
                owed.append({q.text(0).left(10), q.int64(1), v});
            else
                paid = add(paid, v);
        }
    }
    std::sort(owed.begin(), owed.end(), [](const Owed &a, const Owed &b) {
        return a.date != b.date ? a.date < b.date : a.orderNo < b.orderNo;
    });
    QString unpaid;
    Currency covered = paid;
    for (const Owed &o : owed) {
        if (covered >= o.amount) {
            covered = *covered.checkedSub(o.amount);
            continue;
        }
        unpaid = o.date;
        break;
    }
    auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET \"UnPaidOrderDate\" = ? WHERE %2 = ?")
                               .arg(quotedName(customerTable), quotedName(customers->PrimaryKeyField)));
    if (unpaid.isEmpty())
        st.bindNull(1);
    else
        st.bind(1, unpaid);
    st.bind(2, std::int64_t(customerNo));
    st.run();
}

// Each of these columns is set only when the target kind has it; when it has none of them, nothing
// is written. The auditor number and the timestamp are placed in the SQL text, not bound.
void AuditEngine::stamp(qint64 orderNo, bool audited)
{
    // Audited: the flag, the auditor and the date; given back: none of them, and a new edit date.
    QStringList sets;
    if (!m_target.auditFlagColumn.isEmpty())
        sets << quotedName(m_target.auditFlagColumn) + (audited ? QStringLiteral(" = 1") : QStringLiteral(" = 0"));
    if (!m_target.auditorColumn.isEmpty())
        sets << quotedName(m_target.auditorColumn) + (audited ? QStringLiteral(" = ") + QString::number(m_employeeNo) : QStringLiteral(" = NULL"));
    if (!m_target.auditDateColumn.isEmpty())
        sets << quotedName(m_target.auditDateColumn) + (audited ? QStringLiteral(" = '") + now() + u'\'' : QStringLiteral(" = NULL"));
    if (!audited && !m_target.editDateColumn.isEmpty())
        sets << quotedName(m_target.editDateColumn) + QStringLiteral(" = '") + now() + u'\'';
    if (sets.isEmpty())
        return;
    auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                               .arg(quotedName(m_target.master.table), sets.join(u','), quotedName(m_target.orderNoColumn)));
    st.bind(1, std::int64_t(orderNo));
    st.run();
}

// The order of steps matters. The journal is cleared before any change, so that every entry
// belongs to this audit. Most refusals come before any write. completeParent and checkStock may
// refuse after writing; they return without commit, like every other refusal here. On success, out
// carries code 0 and the net changes.
AuditOutcome AuditEngine::audit(qint64 orderNo)
{
    AuditOutcome out;
    m_orderNo = orderNo;
    // Makes sure the journal table exists before the transaction opens.
    AuditJournal::ensure(m_db);
    WriteTransaction tx(m_db);
    const QString masterTable = quotedName(m_target.master.table);
    auto mq = m_db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(masterTable, quotedName(m_target.orderNoColumn)));
    mq.bind(1, std::int64_t(orderNo));
    const DataSet master = rowsOf(mq);
    if (master.rowCount() == 0) {
        out.code = hint("OrderHint_DeletedByOthers");
        return out;
    }
    if (!m_target.auditFlagColumn.isEmpty() && integer(master, 0, m_target.auditFlagColumn) != 0) {
        out.code = hint("OrderHint_AlreadyAudited");
        return out;
    }
    // The last approval step must be approved.
    const QString steps = m_target.module->AuditProcedureTable;
    // A document with no step rows passes, because the step() below then fails and the check is
    // skipped.
    if (const TableSpec *spec = steps.isEmpty() ? nullptr : m_server.schema().table(steps);
        spec && spec->column(QStringLiteral("AuditFlag"))) {
        auto q = m_db.prepare(QStringLiteral("SELECT coalesce(\"AuditFlag\", 0) FROM %1 WHERE \"OrderNo\" = ? ORDER BY \"SerialNo\" DESC LIMIT 1")
                                  .arg(quotedName(spec->name)));
        q.bind(1, std::int64_t(orderNo));
        if (q.step() && q.int64(0) != 1) {
            out.code = hint("OrderHint_AuditProcedureNotFinished");
            return out;
        }
    }
    DataSet lines;
    if (m_target.detail) {
        auto lq = m_db.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3")
                                   .arg(quotedName(m_target.detail->table), quotedName(m_target.detailRefColumn),
                                        quotedName(m_target.serialColumn)));
        lq.bind(1, std::int64_t(orderNo));
        lines = rowsOf(lq);
    }
    // A journal left by an audit that was undone by hand would be replayed wrongly: start clean.
    AuditJournal::remove(m_db, m_target.module->ModuleNo, orderNo);

    if (parentUnaudited(master, out))
        return out;
    // A sale order stays within the customer's credit (a check replays what was audited).
    if (const CreditRefusal credit = m_replay ? CreditRefusal() : checkCustomerCredit(m_server, m_db, m_target, orderNo); credit.code) {
        out.code = credit.code;
        return out;
    }
    if (const int code = completeParent(master, lines)) {
        out.code = code;
        return out;
    }
    // Shortfalls from these moves show up in checkStock, not in this call's result.
    moveStock(master, lines);
    if (checkStock(out))
        return out;
    bookExpected(master, lines);
    moveAccounts(master, lines);
    movePartners(master);

    stamp(orderNo, true);
    // Runs after stamp, so this document already counts as audited in the recomputation.
    if (m_target.module->UpdateCustomerUnPaidOrderDateFlag)
        refreshUnpaidDate(integer(master, 0, m_target.module->CustomerNoField));
    tx.commit();
    out.changes = m_changes;
    return out;
}

// Finds another document whose journal touched the same stock Quantity or Amount, or the same
// field of the same parent detail line, after this document's first journal entry in the dialect's
// insertion order. It returns the first such module and order number found. Each table, key and
// field is queried only once.
std::optional<std::pair<int, qint64>> AuditEngine::laterUser(const QList<JournalEntry> &entries)
{
    const ModuleRegistry &r = m_server.registry();
    const int self = m_target.module->ModuleNo;
    auto first = m_db.prepare(QStringLiteral("SELECT min(%1) FROM AuditJournal WHERE ModuleNo = ? AND OrderNo = ?")
                                  .arg(m_db.dialect().insertionOrder()));
    first.bind(1, self).bind(2, std::int64_t(m_orderNo));
    if (!first.step() || first.isNull(0))
        return std::nullopt;
    const qint64 since = first.int64(0);
    QSet<QString> checked;
    for (const JournalEntry &e : entries) {
        const QString code = r.ModuleCodeOf(e.targetModuleNo);
        const bool stock = ModuleRegistry::isInventoryModuleCode(code)
                        && (e.field == QLatin1String("Quantity") || e.field == QLatin1String("Amount"));
        // A table equal, ignoring case, to the detail table of the entry's module marks a parent
        // line.
        const bool parentLine = e.table.compare(r.TableNameOf(e.targetModuleNo, 2), Qt::CaseInsensitive) == 0;
        if (!stock && !parentLine)
            continue;
        QStringList values;
        for (qint64 v : e.keyValues)
            values << QString::number(v);
        const QString id = e.table + u'|' + values.join(u',') + u'|' + e.field;
        if (checked.contains(id))
            continue;
        checked.insert(id);
        Statement &q = m_cache(QStringLiteral("SELECT ModuleNo, OrderNo FROM AuditJournal WHERE TargetTable = ? AND KeyValues = ? "
                                              "AND FieldName = ? AND %1 > ? AND NOT (ModuleNo = ? AND OrderNo = ?) ORDER BY %1 LIMIT 1")
                                   .arg(m_db.dialect().insertionOrder()));
        q.bind(1, e.table).bind(2, values.join(u',')).bind(3, e.field).bind(4, std::int64_t(since)).bind(5, self).bind(6, std::int64_t(m_orderNo));
        if (q.step()) {
            const auto found = std::make_pair(int(q.int64(0)), q.int64(1));
            q.reset();
            return found;
        }
    }
    return std::nullopt;
}

// Refuses when the document is missing, not audited, used by another document, or built on by a
// later audit. Otherwise it undoes the journal newest first. Kinds without an audit-flag column
// read as audited, because 1 is selected instead of a flag.
AuditOutcome AuditEngine::unaudit(qint64 orderNo)
{
    AuditOutcome out;
    m_orderNo = orderNo;
    AuditJournal::ensure(m_db);
    WriteTransaction tx(m_db);
    const QString masterTable = quotedName(m_target.master.table);
    const QString auditSelect = m_target.auditFlagColumn.isEmpty() ? QStringLiteral("1") : quotedName(m_target.auditFlagColumn);
    auto mq = m_db.prepare(QStringLiteral("SELECT coalesce(%1, 0) FROM %2 WHERE %3 = ?").arg(auditSelect, masterTable, quotedName(m_target.orderNoColumn)));
    mq.bind(1, std::int64_t(orderNo));
    if (!mq.step()) {
        out.code = hint("OrderHint_DeletedByOthers");
        return out;
    }
    if (mq.int64(0) == 0) {
        out.code = hint("OrderHint_NotAudited");
        return out;
    }
    // In replay mode, the checks for documents that use this one are skipped.
    if (const auto user = m_replay ? std::nullopt : findDocumentUser(m_server, m_db, m_target, orderNo)) {
        out.code = hint("OrderHint_UsedByAnotherOrder");
        out.useModuleNo = user->moduleNo;
        out.useKey = QString::number(user->orderNo);
        return out;
    }

    const QList<JournalEntry> entries = AuditJournal::entries(m_db, m_target.module->ModuleNo, orderNo);
    // What a later audit built on stays: stock whose later moves were costed or counted with
    // this document's goods in it, and parent lines that later documents went on finishing.
    // Those documents are unaudited first, so that what remains is what the documents give.
    if (!m_replay) {
        if (const auto later = laterUser(entries)) {
            out.code = hint("OrderHint_UsedByAnotherOrder");
            out.useModuleNo = later->first;
            out.useKey = QString::number(later->second);
            return out;
        }
    }
    // Newest first, so when a field was set twice, the oldest old value is the one written last.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const JournalEntry &e = *it;
        const RowRef row{e.targetModuleNo, e.table, e.keyColumns, e.keyValues};
        Statement &st = m_cache(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(quotedName(e.table), quotedName(e.field), whereOf(e.keyColumns)));
        if (e.isSet) {
            if (e.oldNull)
                st.bindNull(1);
            else
                st.bind(1, e.oldValue);
        } else {
            const Currency current = read(row, e.field).value_or(Currency());
            // Subtracts the delta from the current value instead of writing back an old one, which
            // keeps the changes other documents made since this audit.
            st.bind(1, current.checkedSub(e.delta).value_or(Currency()));
            note(e.targetModuleNo, e.field, neg(e.delta));
            // Stock rows whose quantity is reversed join m_touchedStock, so checkStock refuses
            // when goods received here were issued afterwards.
            if (e.field == QLatin1String("Quantity") && ModuleRegistry::isInventoryModuleCode(m_server.registry().ModuleCodeOf(e.targetModuleNo))) {
                QString id = row.table;
                for (qint64 v : row.keyValues)
                    id += u',' + QString::number(v);
                if (!m_touchedKeys.contains(id)) {
                    m_touchedKeys.insert(id);
                    m_touchedStock << row;
                }
            }
        }
        for (int i = 0; i < e.keyValues.size(); ++i)
            st.bind(i + 2, std::int64_t(e.keyValues[i]));
        st.run();
    }
    // Goods received by this document and issued since cannot be given back.
    if (checkStock(out))
        return out;
    // The journal is removed only after every reversal and the stock check have succeeded.
    AuditJournal::remove(m_db, m_target.module->ModuleNo, orderNo);

    stamp(orderNo, false);
    // Reads the customer back from the stored master row, because this path has no packet.
    if (m_target.module->UpdateCustomerUnPaidOrderDateFlag && !m_target.module->CustomerNoField.isEmpty()) {
        auto cq = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                   .arg(quotedName(m_target.module->CustomerNoField), masterTable, quotedName(m_target.orderNoColumn)));
        cq.bind(1, std::int64_t(orderNo));
        if (cq.step() && !cq.isNull(0))
            refreshUnpaidDate(cq.int64(0));
    }
    tx.commit();
    out.changes = m_changes;
    return out;
}

}
