/*
 * Stores and reads back the journal of changes that an audit makes to one document's target rows.
 * `ensure` creates the table and its index, `append` writes one change under the document's
 * module, order number and sequence number, `entries` reads a document's changes back in sequence
 * order, and `remove` deletes them all. The Kind column decides which other columns are filled.
 * Kind 0 rows carry only Delta, and kind 1 rows carry only OldValue and NewValue, so readers must
 * choose columns by Kind.
 */
#include "server/audit/AuditJournal.h"

#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

namespace tessaro::server::AuditJournal {

void ensure(Database &db)
{
    // Some dialects need an extra column that records insertion order. When the dialect names one,
    // it goes before the primary key clause. Callers can then sort journal rows by when they were
    // written, as the verifier does with min() over it.
    const QString order = db.dialect().insertionOrderColumn();
    // The index on target table, key values and field supports looking up journal rows by the row
    // and column they changed.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS AuditJournal ("
                           "ModuleNo INTEGER NOT NULL, OrderNo BIGINT NOT NULL, Seq INTEGER NOT NULL, "
                           "TargetModuleNo INTEGER NOT NULL, TargetTable TEXT NOT NULL, KeyColumns TEXT NOT NULL, "
                           "KeyValues TEXT NOT NULL, FieldName TEXT NOT NULL, Kind INTEGER NOT NULL, Delta TEXT, "
                           "OldValue TEXT, NewValue TEXT, %1PRIMARY KEY (ModuleNo, OrderNo, Seq));"
                           "CREATE INDEX IF NOT EXISTS AuditJournal_Target ON AuditJournal(TargetTable, KeyValues, FieldName);")
                .arg(order.isEmpty() ? QString() : order + QStringLiteral(", ")));
}

void append(StatementCache &statements, int moduleNo, qint64 orderNo, int seq, const JournalEntry &e)
{
    QStringList values;
    // Key values are stored as one comma list in the same order as KeyColumns; for example {1, 17}
    // becomes "1,17".
    for (qint64 v : e.keyValues)
        values << QString::number(v);
    Statement &st = statements(QStringLiteral("INSERT INTO AuditJournal (ModuleNo, OrderNo, Seq, TargetModuleNo, TargetTable, "
                                                    "KeyColumns, KeyValues, FieldName, Kind, Delta, OldValue, NewValue) "
                                                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    st.bind(1, moduleNo).bind(2, std::int64_t(orderNo)).bind(3, seq).bind(4, e.targetModuleNo).bind(5, e.table);
    st.bind(6, e.keyColumns.join(u',')).bind(7, values.join(u',')).bind(8, e.field).bind(9, e.isSet ? 1 : 0);
    // A set entry never has a delta. The old and new values are bound as NULL exactly when they
    // were null, so a null value stays distinct from an empty text.
    if (e.isSet) {
        st.bindNull(10);
        if (e.oldNull)
            st.bindNull(11);
        else
            st.bind(11, e.oldValue);
        if (e.newNull)
            st.bindNull(12);
        else
            st.bind(12, e.newValue);
    } else {
        // The delta is stored as decimal text rather than a float, so that reading it back with
        // Currency::parse gives the same amount.
        st.bind(10, e.delta.toString()).bindNull(11).bindNull(12);
    }
    st.run();
}

QList<JournalEntry> entries(Database &db, int moduleNo, qint64 orderNo)
{
    auto q = db.prepare("SELECT TargetModuleNo, TargetTable, KeyColumns, KeyValues, FieldName, Kind, Delta, OldValue, NewValue "
                        "FROM AuditJournal WHERE ModuleNo = ? AND OrderNo = ? ORDER BY Seq");
    q.bind(1, moduleNo).bind(2, std::int64_t(orderNo));
    QList<JournalEntry> out;
    while (q.step()) {
        JournalEntry e;
        e.targetModuleNo = int(q.int64(0));
        e.table = q.text(1);
        // SkipEmptyParts makes an empty list read back as no entries. Without it, an empty
        // KeyValues would give one spurious key of 0.
        e.keyColumns = q.text(2).split(u',', Qt::SkipEmptyParts);
        for (const QString &v : q.text(3).split(u',', Qt::SkipEmptyParts))
            e.keyValues << v.toLongLong();
        e.field = q.text(4);
        e.isSet = q.int64(5) != 0;
        if (e.isSet) {
            // Nullness is read separately because the text of a NULL cell is empty, and that
            // cannot be told apart from a stored empty text.
            e.oldNull = q.isNull(7);
            e.oldValue = q.text(7);
            e.newNull = q.isNull(8);
            e.newValue = q.text(8);
        } else {
            const auto d = Currency::parse(q.text(6));
            // A delta that does not parse throws instead of giving back a wrong or zero amount.
            if (!d)
                throw std::runtime_error("audit journal: unreadable delta");
            e.delta = *d;
        }
        out << e;
    }
    return out;
}

void remove(Database &db, int moduleNo, qint64 orderNo)
{
    // All of the document's entries are deleted in one statement, whatever their Seq.
    auto st = db.prepare("DELETE FROM AuditJournal WHERE ModuleNo = ? AND OrderNo = ?");
    st.bind(1, moduleNo).bind(2, std::int64_t(orderNo));
    st.run();
}

}
