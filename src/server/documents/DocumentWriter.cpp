/*
 * Saves or removes one document inside a write transaction. save() checks the packets the client
 * loaded and edited and the logged-in employee. It then inserts a new master row under the next
 * free number or, for an existing document, compares the stored rows with the loaded ones before
 * updating only the changed columns. Detail lines are then deleted, inserted or updated by serial
 * number. Finally it re-reads what was stored to check required and non-negative values,
 * recomputes the sums and the total, and checks credit and the year-month rule. Any refusal
 * returns a hint code without committing, so the transaction rolls back.
 */
#include "server/documents/DocumentWriter.h"

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/approval/ApprovalSteps.h"
#include "server/documents/DocumentTarget.h"
#include "server/documents/DocumentUsage.h"
#include "server/payments/CreditCheck.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/rpc/WriteTransaction.h"

#include <QHash>
#include <QMap>

namespace tessaro::server {

namespace {

// A number cell as an exact value: null counts as 0; nullopt for a text that is not a number.
std::optional<Currency> currencyOf(const DataSet &d, int row, int column)
{
    // Null counts as 0 so an empty cell equals a stored 0. A float goes through four-decimal text,
    // so 1.23456 is parsed as "1.2346". Blank text is 0, and any other text must parse as a
    // number.
    if (d.isNull(row, column))
        return Currency();
    switch (d.kind(column)) {
    case FieldKind::Currency: return d.currencyValue(row, column);
    case FieldKind::Bool: return Currency::fromUnits(d.boolValue(row, column) ? 1 : 0);
    case FieldKind::Int32:
    case FieldKind::Int64: return Currency::fromUnits(d.integerValue(row, column));
    case FieldKind::Float64: return Currency::parse(QString::number(d.float64Value(row, column), 'f', 4));
    case FieldKind::Text: return d.text(row, column).trimmed().isEmpty() ? std::optional<Currency>(Currency())
                                                                          : Currency::parse(d.text(row, column));
    default: return std::nullopt;
    }
}

// A stored number read exactly; null, blank and what is no number count as 0.
std::optional<Currency> storedCurrency(Statement &q, int column)
{
    return q.currency(column).value_or(Currency());
}

DataSet decodeRows(Statement &q)
{
    DataSet rows;
    // Stored rows go through the same packet form the client sends, so sameCellValue can compare
    // them cell by cell.
    const QString error = decodePacket(queryToPacket(q).packet, rows);
    if (!error.isEmpty())
        throw std::runtime_error("stored rows unreadable: " + error.toStdString());
    return rows;
}

qint64 serialOf(const DataSet &d, int row, int column)
{
    if (column < 0 || d.isNull(row, column))
        throw RpcRefusal::badRequest(QStringLiteral("明细缺少序号。"));
    const auto v = currencyOf(d, row, column);
    // A serial must be a whole number from 1 to 2^31−1. 3.5 leaves a remainder in raw units and is
    // refused, and so are 0 and negative numbers.
    if (!v || v->raw() % Currency::Scale != 0 || v->integerPart() <= 0 || v->integerPart() > 0x7fffffff)
        throw RpcRefusal::badRequest(QStringLiteral("明细序号无效：") + d.keyText(row, column).left(32));
    return v->integerPart();
}

// Detail lines by serial number; refuses a number given twice.
QMap<qint64, int> linesBySerial(const DataSet &d, const QString &serialColumn)
{
    QMap<qint64, int> lines;
    const int c = d.fieldIndex(serialColumn);
    for (int row = 0; row < d.rowCount(); ++row) {
        const qint64 serial = serialOf(d, row, c);
        // Two lines with one serial could not be told apart when lines are matched against the
        // stored ones.
        if (lines.contains(serial))
            throw RpcRefusal::badRequest(QStringLiteral("明细序号重复：") + QString::number(serial));
        lines.insert(serial, row);
    }
    return lines;
}

// A server column's value as the client sent it must be its start value (new) or what it loaded.
bool sameAsStart(const DataSet &d, int row, int column, const QVariant &start)
{
    // Null always passes. With an invalid start value any other value fails. Otherwise both must
    // parse to the same number, so a client 0 matches a start of integer 0 or "0".
    if (d.isNull(row, column))
        return true;
    if (!start.isValid())
        return false;
    const auto v = currencyOf(d, row, column);
    const auto s = Currency::parse(start.toString());
    return v && s && *v == *s;
}

}

DocumentWriter::DocumentWriter(ServerContext &server, Database &db, const DocumentTarget &target, int employeeNo)
    : m_server(server), m_db(db), m_target(target), m_employeeNo(employeeNo)
{
}

int DocumentWriter::hint(const char *name) const
{
    return m_server.hintCode(QString::fromLatin1(name));
}

bool DocumentWriter::isNewDocument(const DocumentTarget &target, const DataSet &master)
{
    const int c = master.fieldIndex(target.orderNoColumn);
    // No order-number field, no row, or a null number means new. A number at or below 0 is new as
    // well.
    if (c < 0 || master.rowCount() == 0 || master.isNull(0, c))
        return true;
    const auto v = currencyOf(master, 0, c);
    return v && v->raw() <= 0;
}

DocumentOutcome DocumentWriter::save(const DataSet &masterLoaded, const DataSet &master, const DataSet &detailLoaded,
                                     const DataSet &detail)
{
    const WriteTarget &mt = m_target.master;
    // The master packet must hold exactly one row.
    if (master.rowCount() != 1)
        throw RpcRefusal::badRequest(QStringLiteral("单据主表必须正好一行。"));
    mt.checkFields(master);
    // Both the loaded and the edited packets are checked against the stored columns before
    // anything is read from them.
    mt.checkFields(masterLoaded);
    if (m_target.detail) {
        m_target.detail->checkFields(detail);
        m_target.detail->checkFields(detailLoaded);
    } else if (detail.rowCount() > 0) {
        throw RpcRefusal::badRequest(QStringLiteral("该单据没有明细表。"));
    }
    // The employee named in the packet is the one logged in.
    for (const QString &column : {m_target.editorColumn, m_target.creatorColumn}) {
        const int c = column.isEmpty() ? -1 : master.fieldIndex(column);
        if (c < 0 || master.isNull(0, c))
            continue;
        if (column == m_target.creatorColumn && !isNewDocument(m_target, master))
            continue; // the creator of an existing document is whoever created it
        const auto v = currencyOf(master, 0, c);
        // Compared as exact numbers, so an employee number sent as text or as a float also
        // matches.
        if (!v || *v != *Currency::fromUnits(m_employeeNo))
            throw RpcRefusal::forbidden(QStringLiteral("员工与登录的员工不一致。"));
    }

    const bool isNew = isNewDocument(m_target, master);
    // An existing document needs its loaded row for the check against concurrent edits below.
    if (!isNew && masterLoaded.rowCount() != 1)
        throw RpcRefusal::badRequest(QStringLiteral("缺少单据的原始数据。"));
    // The serial maps are built before the transaction starts, so duplicate or invalid serials are
    // refused before anything is written.
    const QMap<qint64, int> edited = m_target.detail ? linesBySerial(detail, m_target.serialColumn) : QMap<qint64, int>();
    const QMap<qint64, int> loaded =
        m_target.detail && !isNew ? linesBySerial(detailLoaded, m_target.serialColumn) : QMap<qint64, int>();

    DocumentOutcome out;
    WriteTransaction tx(m_db);
    const QString now = storedNow();
    const QString masterTable = quotedName(mt.table);
    const QString byNumber = quotedName(m_target.orderNoColumn) + QStringLiteral(" = ?");
    // `out` leaves save() without tx.commit(), so everything written so far is undone.
    auto refused = [&](int code) {
        out.code = code;
        return out; // the transaction rolls back
    };
    auto valueOf = [](const WriteTarget &t, const DataSet &d, int row, int c, const QString &column) {
        QString why;
        // Converts the cell to the column's stored type and refuses the whole save, naming the
        // column, when it does not fit.
        const auto v = storedValueOf(d, row, c, t.typeOf(column), &why);
        if (!v)
            throw RpcRefusal::badRequest(QStringLiteral("字段的值无效：") + column + QStringLiteral("：") + why);
        return *v;
    };

    qint64 orderNo = 0;
    bool contentChanged = false; // an existing document's columns or lines
    if (isNew) {
        // The next number is one past both the highest stored number and the highest removed one.
        // Example: stored max 41 and tombstone max 45 give 46. With neither, the first number is
        // 1.
        auto top = m_db.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(quotedName(m_target.orderNoColumn), masterTable));
        qint64 last = top.step() && !top.isNull(0) ? top.int64(0) : 0;
        // Numbers removed with their documents are not given again.
        const QString tombstones = AccountSetSchema::tombstoneTable(mt.table);
        // Only a synchronised table has a tombstone table to read.
        if (m_server.schema().table(mt.table) && m_server.schema().isSynchronised(*m_server.schema().table(mt.table))) {
            auto gone = m_db.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(quotedName(m_target.orderNoColumn), quotedName(tombstones)));
            if (gone.step() && !gone.isNull(0))
                last = std::max<qint64>(last, gone.int64(0));
        }
        orderNo = std::max<qint64>(last, 0) + 1;

        QStringList columns{quotedName(m_target.orderNoColumn)};
        QList<StoredValue> values{StoredValue(orderNo)};
        for (int c = 0; c < master.fieldCount(); ++c) {
            const QString column = mt.columnOf(master.field(c).name);
            // Key columns are skipped because the server assigns the number.
            if (column.isEmpty() || mt.isKeyColumn(column))
                continue;
            // A server column may come from the client only as null or its start value, and it is
            // never taken from there.
            if (m_target.isServerMasterColumn(column)) {
                const QVariant start = m_target.serverMasterColumns.value(column.toLower());
                if (start.isValid() && !sameAsStart(master, 0, c, start))
                    throw RpcRefusal::badRequest(QStringLiteral("字段由服务器填写：") + column);
                continue;
            }
            columns << quotedName(column);
            values << valueOf(mt, master, 0, c, column);
        }
        // Each server column goes in with its start value. Creator and editor get the logged-in
        // employee, and both dates get `now`. Columns with neither a start value nor a stamp stay
        // out of the row.
        for (auto it = m_target.serverMasterColumns.cbegin(); it != m_target.serverMasterColumns.cend(); ++it) {
            const QString column = mt.columnOf(it.key());
            StoredValue v = it.value();
            if (column == m_target.creatorColumn || column == m_target.editorColumn)
                v = qint64(m_employeeNo);
            else if (column == m_target.createDateColumn || column == m_target.editDateColumn)
                v = now;
            if (!v.isValid())
                continue;
            columns << quotedName(column);
            values << v;
        }
        QStringList marks(columns.size(), QStringLiteral("?"));
        auto st = m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(masterTable, columns.join(u','), marks.join(u',')));
        for (int i = 0; i < values.size(); ++i)
            bindStored(st, i + 1, values[i]);
        st.run();
    } else {
        const int mc = master.fieldIndex(m_target.orderNoColumn);
        orderNo = currencyOf(master, 0, mc)->integerPart();
        const int lc = masterLoaded.fieldIndex(m_target.orderNoColumn);
        // The number in the edited row must equal the loaded one, so a save cannot be pointed at a
        // different document.
        if (lc < 0 || masterLoaded.isNull(0, lc) || currencyOf(masterLoaded, 0, lc)->integerPart() != orderNo)
            throw RpcRefusal::badRequest(QStringLiteral("单据编号与原始数据不一致。"));

        // The stored document must be the one the client loaded.
        QStringList cols;
        QList<int> loadedCols;
        for (int c = 0; c < masterLoaded.fieldCount(); ++c) {
            const QString column = mt.columnOf(masterLoaded.field(c).name);
            // A print meanwhile is no edit: neither the counter nor the change stamp that every update of
            // the row moves (the print's too) is compared; an edit shows in the columns it changed.
            if (column.isEmpty() || column == m_target.printedCountColumn || column == m_target.editDateColumn)
                continue;
            cols << quotedName(column);
            loadedCols << c;
        }
        // The audit flag is selected as column 0, so loaded column i is compared with stored
        // column i + 1. A kind without an audit flag selects 0, and a literal 1 keeps the select
        // list valid when no columns remain.
        const QString auditSelect = (m_target.auditFlagColumn.isEmpty() ? QStringLiteral("0") : quotedName(m_target.auditFlagColumn))
                                  + QStringLiteral(" AS \"__audited\"");
        auto q = m_db.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
                                  .arg(auditSelect, cols.isEmpty() ? QStringLiteral("1") : cols.join(u','), masterTable, byNumber));
        q.bind(1, std::int64_t(orderNo));
        const DataSet stored = decodeRows(q);
        // No row means the document was deleted by someone else. A nonzero flag means it was
        // audited meanwhile. Any differing cell means another edit.
        if (stored.rowCount() == 0)
            return refused(hint("OrderHint_DeletedByOthers"));
        if (!stored.isNull(0, 0) && stored.integerValue(0, 0) != 0)
            return refused(hint("OrderHint_AlreadyAudited"));
        for (int i = 0; i < loadedCols.size(); ++i)
            if (!sameCellValue(stored, 0, i + 1, masterLoaded, 0, loadedCols[i]))
                return refused(hint("SaveHint_EditByOthers"));

        if (m_target.detail) {
            const WriteTarget &dt = *m_target.detail;
            QStringList dcols;
            QList<int> dLoadedCols;
            for (int c = 0; c < detailLoaded.fieldCount(); ++c) {
                const QString column = dt.columnOf(detailLoaded.field(c).name);
                if (column.isEmpty())
                    continue;
                dcols << quotedName(column);
                dLoadedCols << c;
            }
            // The serial is column 0 and the loaded columns follow from 1. If no columns remain,
            // only the serial is read.
            auto d = m_db.prepare(QStringLiteral("SELECT %1 AS \"__serial\" %2 FROM %3 WHERE %4 = ?")
                                      .arg(quotedName(m_target.serialColumn), dcols.isEmpty() ? QString() : u',' + dcols.join(u','),
                                           quotedName(dt.table), quotedName(m_target.detailRefColumn)));
            d.bind(1, std::int64_t(orderNo));
            const DataSet storedLines = decodeRows(d);
            // A different line count means lines were added or removed meanwhile. Together with
            // the per-serial check below, the stored and loaded serials must match exactly.
            if (storedLines.rowCount() != loaded.size())
                return refused(hint("SaveHint_EditByOthers"));
            for (int row = 0; row < storedLines.rowCount(); ++row) {
                const qint64 serial = storedLines.integerValue(row, 0);
                const auto it = loaded.constFind(serial);
                if (it == loaded.constEnd())
                    return refused(hint("SaveHint_EditByOthers"));
                for (int i = 0; i < dLoadedCols.size(); ++i)
                    if (!sameCellValue(storedLines, row, i + 1, detailLoaded, it.value(), dLoadedCols[i]))
                        return refused(hint("SaveHint_EditByOthers"));
            }
        }

        // The changed master columns, then the editor and the date.
        QStringList sets;
        QList<StoredValue> values;
        for (int c = 0; c < master.fieldCount(); ++c) {
            const QString column = mt.columnOf(master.field(c).name);
            if (column.isEmpty() || mt.isKeyColumn(column))
                continue;
            const int bc = masterLoaded.fieldIndex(master.field(c).name);
            // A column missing from the loaded packet counts as changed whenever the edited value
            // is not null.
            const bool changed = bc < 0 ? !master.isNull(0, c) : !sameCellValue(master, 0, c, masterLoaded, 0, bc);
            if (!changed)
                continue;
            // Editor and edit date are stamped below whatever the client sent. Any other changed
            // server column refuses the save.
            if (m_target.isServerMasterColumn(column)) {
                if (column == m_target.editorColumn || column == m_target.editDateColumn)
                    continue; // stamped below
                throw RpcRefusal::badRequest(QStringLiteral("字段由服务器填写：") + column);
            }
            sets << quotedName(column) + QStringLiteral(" = ?");
            values << valueOf(mt, master, 0, c, column);
            contentChanged = true;
        }
        // Editor and date are set on every save of an existing document, so an UPDATE always runs
        // when they exist. That stamping alone leaves contentChanged false.
        if (!m_target.editorColumn.isEmpty()) {
            sets << quotedName(m_target.editorColumn) + QStringLiteral(" = ?");
            values << StoredValue(qint64(m_employeeNo));
        }
        if (!m_target.editDateColumn.isEmpty()) {
            sets << quotedName(m_target.editDateColumn) + QStringLiteral(" = ?");
            values << StoredValue(now);
        }
        if (!sets.isEmpty()) {
            auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(masterTable, sets.join(u','), byNumber));
            for (int i = 0; i < values.size(); ++i)
                bindStored(st, i + 1, values[i]);
            // The number binds after all SET values.
            st.bind(int(values.size()) + 1, std::int64_t(orderNo));
            st.run();
        }
    }

    // Detail lines: removed, changed and added, by serial number.
    if (m_target.detail) {
        const WriteTarget &dt = *m_target.detail;
        const QString detailTable = quotedName(dt.table);
        // Line statements are taken from this cache by their SQL text.
        StatementCache statements(m_db);
        // The stored columns of the line packets, looked up once.
        struct LineColumn
        {
            int index = -1;        // in the edited packet
            int loadedIndex = -1;  // in the loaded packet, -1 when it lacks the field
            QString column;
            bool server = false;
        };
        QList<LineColumn> lineColumns;
        // Built once for all lines. Key columns are skipped because the link and the serial are
        // written explicitly.
        for (int c = 0; c < detail.fieldCount(); ++c) {
            const QString column = dt.columnOf(detail.field(c).name);
            if (column.isEmpty() || dt.isKeyColumn(column))
                continue;
            lineColumns.append({c, detailLoaded.fieldIndex(detail.field(c).name), column, m_target.isServerDetailColumn(column)});
        }
        const QString byLine = quotedName(m_target.detailRefColumn) + QStringLiteral(" = ? AND ")
                             + quotedName(m_target.serialColumn) + QStringLiteral(" = ?");
        // A loaded serial missing from the edit is a removed line.
        for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
            if (edited.contains(it.key()))
                continue;
            Statement &st = statements(QStringLiteral("DELETE FROM %1 WHERE %2").arg(detailTable, byLine));
            st.bind(1, std::int64_t(orderNo)).bind(2, std::int64_t(it.key()));
            st.run();
            contentChanged = true;
        }
        for (auto it = edited.cbegin(); it != edited.cend(); ++it) {
            const int row = it.value();
            const auto before = loaded.constFind(it.key());
            if (before == loaded.constEnd()) {
                QStringList columns{quotedName(m_target.detailRefColumn), quotedName(m_target.serialColumn)};
                QList<StoredValue> values{StoredValue(orderNo), StoredValue(it.key())};
                // Kept so a new line's unfinished quantity can start from it.
                StoredValue quantity;
                for (const LineColumn &lc : lineColumns) {
                    const int c = lc.index;
                    const QString &column = lc.column;
                    if (lc.server) {
                        const QVariant start = m_target.serverDetailColumns.value(column.toLower());
                        if (start.isValid() && !sameAsStart(detail, row, c, start))
                            throw RpcRefusal::badRequest(QStringLiteral("字段由服务器填写：") + column);
                        continue;
                    }
                    const StoredValue v = valueOf(dt, detail, row, c, column);
                    if (column == m_target.quantityColumn)
                        quantity = v;
                    columns << quotedName(column);
                    values << v;
                }
                // The unfinished quantity starts as the line's quantity, so a line of 10 starts
                // with 10 unfinished. If the packet has no quantity column, it stays invalid and
                // is left out.
                for (auto s = m_target.serverDetailColumns.cbegin(); s != m_target.serverDetailColumns.cend(); ++s) {
                    const QString column = dt.columnOf(s.key());
                    const StoredValue v = column == m_target.unFinishQuantityColumn ? quantity : s.value();
                    if (!v.isValid())
                        continue;
                    columns << quotedName(column);
                    values << v;
                }
                QStringList marks(columns.size(), QStringLiteral("?"));
                Statement &st =
                    statements(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(detailTable, columns.join(u','), marks.join(u',')));
                for (int i = 0; i < values.size(); ++i)
                    bindStored(st, i + 1, values[i]);
                st.run();
                contentChanged = true;
                continue;
            }
            QStringList sets;
            QList<StoredValue> values;
            for (const LineColumn &lc : lineColumns) {
                const int c = lc.index;
                const QString &column = lc.column;
                const int bc = lc.loadedIndex;
                // A column missing from the loaded packet counts as changed when the edited value
                // is not null.
                const bool changed = bc < 0 ? !detail.isNull(row, c) : !sameCellValue(detail, row, c, detailLoaded, before.value(), bc);
                if (!changed)
                    continue;
                if (lc.server)
                    throw RpcRefusal::badRequest(QStringLiteral("字段由服务器填写：") + column);
                const StoredValue v = valueOf(dt, detail, row, c, column);
                sets << quotedName(column) + QStringLiteral(" = ?");
                values << v;
                // A line not yet finished by others keeps its whole quantity unfinished.
                if (column == m_target.quantityColumn && !m_target.unFinishQuantityColumn.isEmpty()) {
                    sets << quotedName(m_target.unFinishQuantityColumn) + QStringLiteral(" = ?");
                    values << v;
                }
            }
            // An unchanged line gets no statement.
            if (sets.isEmpty())
                continue;
            contentChanged = true;
            Statement &st = statements(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(detailTable, sets.join(u','), byLine));
            for (int i = 0; i < values.size(); ++i)
                bindStored(st, i + 1, values[i]);
            // The link and the serial bind after the SET values, in the order of the WHERE clause.
            st.bind(int(values.size()) + 1, std::int64_t(orderNo)).bind(int(values.size()) + 2, std::int64_t(it.key()));
            st.run();
        }
    }

    // The document as written: required values, signs, sums and the total.
    auto empty = [](Statement &q, int c, bool zeroIsEmpty) {
        // Null or blank text is empty. With zeroIsEmpty, a stored 0 is empty as well.
        if (q.isNull(c) || q.text(c).trimmed().isEmpty())
            return true;
        const auto v = storedCurrency(q, c);
        return zeroIsEmpty && v && v->isZero();
    };
    // Required values are read back from the stored row, so they cover values kept from before as
    // well as those written now.
    for (const WriteTarget::Required &req : mt.required) {
        if (req.columns.isEmpty())
            continue;
        QStringList cols;
        for (const QString &c : req.columns)
            cols << quotedName(c);
        auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(cols.join(u','), masterTable, byNumber));
        q.bind(1, std::int64_t(orderNo));
        if (q.step())
            for (int c = 0; c < cols.size(); ++c)
                if (empty(q, c, req.zeroIsEmpty)) {
                    out.column = req.columns[c];
                    return refused(hint("SaveHint_RequiredFieldEmpty"));
                }
    }
    if (m_target.detail) {
        const WriteTarget &dt = *m_target.detail;
        const QString lines = QStringLiteral("FROM %1 WHERE %2 = ?").arg(quotedName(dt.table), quotedName(m_target.detailRefColumn));
        // Key columns are left out because the writer always fills them. Every line of the
        // document is checked.
        for (const WriteTarget::Required &req : dt.required) {
            QStringList cols;
            for (const QString &c : req.columns)
                if (!dt.isKeyColumn(c))
                    cols << quotedName(c);
            if (cols.isEmpty())
                continue;
            auto q = m_db.prepare(QStringLiteral("SELECT %1 %2").arg(cols.join(u','), lines));
            q.bind(1, std::int64_t(orderNo));
            while (q.step())
                for (int c = 0; c < cols.size(); ++c)
                    if (empty(q, c, req.zeroIsEmpty)) {
                        out.column = cols[c];
                        return refused(hint("SaveHint_RequiredFieldEmpty"));
                    }
        }
        // Every line is read, and the first negative value refuses the save and names its column.
        for (const QString &column : m_target.nonNegativeDetailColumns) {
            auto q = m_db.prepare(QStringLiteral("SELECT %1 %2").arg(quotedName(column), lines));
            q.bind(1, std::int64_t(orderNo));
            while (q.step()) {
                const auto v = storedCurrency(q, 0);
                if (!v || v->isNegative()) {
                    out.column = column;
                    return refused(hint("SaveHint_InvalidValue"));
                }
            }
        }
    }

    // A value the client sent for a computed column must be what the server computes.
    auto clientDisagrees = [&](const QString &column, Currency computed) {
        // A computed column the client left out or sent as null is accepted as computed.
        const int c = master.fieldIndex(column);
        if (c < 0 || master.isNull(0, c))
            return false;
        const auto sent = currencyOf(master, 0, c);
        return !sent || *sent != computed;
    };
    auto storeComputed = [&](const QString &column, Currency value) {
        auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(masterTable, quotedName(column), byNumber));
        // Stored as the Currency's text form, so the exact value is kept.
        st.bind(1, value.toString()).bind(2, std::int64_t(orderNo));
        st.run();
    };
    auto scaleOf = [&](const QString &column) {
        const ColumnType type = mt.typeOf(column);
        // Integer columns round to 0 decimals, decimal columns to their scale up to 4, and any
        // other type to 4. DECIMAL(18,2) gives 2.
        return type.cls == ColumnType::Integer ? 0 : type.cls == ColumnType::Decimal ? std::min(type.scale, 4) : 4;
    };
    QHash<QString, Currency> computed; // lower-cased master column -> value
    if (m_target.detail) {
        for (const DocumentTarget::Sum &sum : m_target.sums) {
            auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                      .arg(quotedName(sum.detailColumn), quotedName(m_target.detail->table),
                                           quotedName(m_target.detailRefColumn)));
            q.bind(1, std::int64_t(orderNo));
            Currency total;
            while (q.step()) {
                const auto v = storedCurrency(q, 0);
                // Each line is added with an overflow check, and an overflow refuses the save.
                const auto next = v ? total.checkedAdd(*v) : std::nullopt;
                if (!next)
                    return refused(hint("SaveHint_InvalidValue"));
                total = *next;
            }
            const auto rounded = total.checkedRounded(scaleOf(sum.masterColumn));
            if (!rounded || (!sum.serverOwned && clientDisagrees(sum.masterColumn, *rounded))) {
                out.column = sum.masterColumn;
                return refused(hint("SaveHint_InvalidValue"));
            }
            // Remembered here so the total uses the fresh sum without reading it back.
            computed.insert(sum.masterColumn.toLower(), *rounded);
            storeComputed(sum.masterColumn, *rounded);
        }
    }
    if (!m_target.totalColumn.isEmpty() && !m_target.sumAmountColumn.isEmpty()) {
        auto masterValue = [&](const QString &column) -> std::optional<Currency> {
            // A missing discount rate or expense column counts as 0, so the total is then the
            // plain amount.
            if (column.isEmpty())
                return Currency();
            if (computed.contains(column.toLower()))
                return computed.value(column.toLower());
            auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quotedName(column), masterTable, byNumber));
            q.bind(1, std::int64_t(orderNo));
            return q.step() ? storedCurrency(q, 0) : Currency();
        };
        const auto amount = masterValue(m_target.sumAmountColumn);
        const auto rate = masterValue(m_target.discountRateColumn);
        const auto other = masterValue(m_target.otherExpenseColumn);
        std::optional<Currency> total;
        if (amount && rate && other) {
            // amount × (100 − rate) ÷ 100 + other
            const auto hundred = *Currency::fromUnits(100);
            const auto kept = hundred.checkedSub(*rate);
            const auto discounted = kept ? amount->checkedMul(*kept) : std::nullopt;
            const auto share = discounted ? discounted->checkedDiv(hundred) : std::nullopt;
            total = share ? share->checkedAdd(*other) : std::nullopt;
        }
        const auto rounded = total ? total->checkedRounded(scaleOf(m_target.totalColumn)) : std::nullopt;
        // A total that overflowed, came out negative, or differs from a value the client sent
        // refuses the save.
        if (!rounded || rounded->isNegative() || clientDisagrees(m_target.totalColumn, *rounded)) {
            out.column = m_target.totalColumn;
            return refused(hint("SaveHint_InvalidValue"));
        }
        storeComputed(m_target.totalColumn, *rounded);
    }

    // A sale order stays within the customer's credit.
    if (const CreditRefusal credit = checkCustomerCredit(m_server, m_db, m_target, orderNo); credit.code) {
        out.column = credit.column;
        return refused(credit.code);
    }

    // One document per business year and month.
    if (!m_target.businessYearColumn.isEmpty() && !m_target.businessMonthColumn.isEmpty()) {
        // Joins the table to this document's own row to find another document with the same year
        // and month. A NULL year or month never conflicts. The number found is returned so the
        // client can open that document.
        auto q = m_db.prepare(QStringLiteral("SELECT o.%1 FROM %2 o JOIN %2 me ON me.%1 = ? WHERE o.%3 = me.%3 AND o.%4 = me.%4 "
                                             "AND o.%1 <> me.%1 AND me.%3 IS NOT NULL AND me.%4 IS NOT NULL LIMIT 1")
                                  .arg(quotedName(m_target.orderNoColumn), masterTable, quotedName(m_target.businessYearColumn),
                                       quotedName(m_target.businessMonthColumn)));
        q.bind(1, std::int64_t(orderNo));
        if (q.step()) {
            out.useModuleNo = m_target.module->ModuleNo;
            out.useKey = QString::number(q.int64(0));
            return refused(hint("OrderHint_YearMonthExists"));
        }
    }

    // Approvals were given to what the document said: a changed document is approved again.
    if (contentChanged && !isNew)
        ApprovalSteps(m_server, m_db, m_target).resetAfterEdit(orderNo, m_employeeNo);

    tx.commit();
    out.orderNo = orderNo;
    return out;
}

DocumentOutcome DocumentWriter::remove(qint64 orderNo)
{
    const WriteTarget &mt = m_target.master;
    const AccountSetSchema &schema = m_server.schema();
    DocumentOutcome out;
    WriteTransaction tx(m_db);
    const QString byNumber = quotedName(m_target.orderNoColumn) + QStringLiteral(" = ?");
    const QString auditSelect = m_target.auditFlagColumn.isEmpty() ? QStringLiteral("0") : quotedName(m_target.auditFlagColumn);
    auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(auditSelect, quotedName(mt.table), byNumber));
    q.bind(1, std::int64_t(orderNo));
    if (!q.step())
        return out; // gone already: removed
    // An audited document cannot be deleted. Kinds without an audit flag read 0 and pass.
    if (!q.isNull(0) && q.int64(0) != 0) {
        out.code = hint("OrderHint_AuditedCanNotDelete");
        return out;
    }

    // Documents that point at this one keep it.
    if (const auto user = findDocumentUser(m_server, m_db, m_target, orderNo)) {
        out.code = hint("OrderHint_UsedByAnotherOrder");
        out.useModuleNo = user->moduleNo;
        out.useKey = QString::number(user->orderNo);
        return out;
    }

    // The lines, the audit procedure rows and then the master row are deleted inside the one
    // transaction.
    if (m_target.detail) {
        auto d = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedName(m_target.detail->table),
                                                                                  quotedName(m_target.detailRefColumn)));
        d.bind(1, std::int64_t(orderNo));
        d.run();
    }
    // Each audit table is cleared only when the metadata names it and the schema stores it with an
    // OrderNo column.
    for (const QString &table : {m_target.module->AuditProcedureTable, m_target.module->AuditProcedureRecordTable}) {
        const TableSpec *spec = table.isEmpty() ? nullptr : schema.table(table);
        if (!spec || !spec->column(QStringLiteral("OrderNo")))
            continue;
        auto d = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE \"OrderNo\" = ?").arg(quotedName(spec->name)));
        d.bind(1, std::int64_t(orderNo));
        d.run();
    }
    auto m = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedName(mt.table), byNumber));
    m.bind(1, std::int64_t(orderNo));
    m.run();
    tx.commit();
    out.orderNo = orderNo;
    return out;
}

}
