#pragma once

#include "core/data/DataSet.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tessaro::cache {

// One table of the base-data library (a library entry): the whole table of a base-data module in
// memory, sorted by its primary key, with a key index from the primary-key text (the key values
// joined with ",", as DataSet::keyText writes them) to the row, and the newest edit date held.
//
// The entry knows nothing of the server: the library fetches packets and hands their rows here.
// Changes arrive as two tables, deleted rows (key columns and the deletion's edit date) and
// changed or added rows; applying them is idempotent, so a row that arrives twice does no harm.
class BaseDataTable
{
public:
    // The start value of the newest edit date: 1970-01-01 00:00:00.
    static constexpr qint64 EpochMs = 0;

    BaseDataTable() = default;
    // `keyFields` and `editDateField` name columns of the module's table ("A,B" for a key of two
    // fields). `sorted` false keeps rows in arrival order (the key index is built all the same).
    BaseDataTable(int moduleNo, const QString &keyFields, const QString &editDateField, bool sorted = true);

    int moduleNo() const { return m_moduleNo; }
    const QString &keyFields() const { return m_keyFields; }
    const QString &editDateField() const { return m_editDateField; }
    bool isSorted() const { return m_sorted; }

    // Opened by the first load; closed tables hold no rows.
    bool isOpen() const { return m_open; }
    const DataSet &dataSet() const { return m_data; }
    // The rows for filling derived display columns (names and codes of references) in place.
    // Keys, edit dates and the row order must not be changed through it.
    DataSet &displayDataSet() { return m_data; }
    int rowCount() const { return m_data.rowCount(); }

    // The first load: the rows become the table, which is sorted by the key and indexed; the
    // newest edit date becomes the largest edit date of the rows (1970-01-01 without one). Returns
    // an empty text, or what went wrong while re-indexing (the table is open all the same).
    QString open(DataSet rows);
    void close();

    // Row of a key text; -1 for an empty key, an empty table, an unknown key or a table whose
    // key fields are not all columns.
    int findRecord(QStringView keyText) const;
    // The key text of a row.
    QString keyTextOf(int row) const;

    // Newest edit date held (milliseconds of the wall clock), as the synchronisation sends it
    // ("YYYYMMDD HH:NN:SS") and as a date-time.
    qint64 maxEditDateMs() const { return m_maxEditDateMs; }
    QString maxEditDateText() const;
    // The server's time read just before the last complete load or synchronisation of the table
    // (invalid before one): a row committed later carries an edit date after it, less the
    // server's overlap. Kept by the library.
    QDateTime syncedThrough() const { return m_syncedThrough; }
    void setSyncedThrough(const QDateTime &serverTime) { m_syncedThrough = serverTime; }
    // What a synchronisation asks for ("since"): the later of the newest edit date held and
    // syncedThrough less `longestWriteSeconds`, so rows of a bulk change are not sent again and
    // again once the longest write transaction has surely ended.
    QString syncSinceText(int longestWriteSeconds = 600) const;
    QDateTime MaxEditDate() const;

    struct ApplyResult
    {
        int removed = 0;
        int updated = 0;   // rows overwritten that really changed
        int appended = 0;
        int discarded = 0; // rows dropped by the later-event rule
        QString error;     // empty unless nothing could be applied
        bool changed() const { return removed + updated + appended > 0; }
    };
    // Applies deleted rows and changed rows of one synchronisation (either may be null or empty).
    // A key found in both keeps the later event: the change when its edit date is not earlier
    // than the deletion's (or when either date is missing), else the deletion. Deletions remove
    // the row of their key when there is one; changes overwrite the row of their key field by
    // field or add a row. The newest edit date is raised from every row received, after all rows
    // were applied. On a closed table the changed rows open it. A table without every key column
    // refuses the whole call (error set, nothing changed).
    ApplyResult applyChanges(const DataSet *deleted, const DataSet *changed);

    // Sorts by the key (when sorted) and rebuilds the key index; an empty text or the reason.
    QString reindex();

private:
    bool keyColumnsOf(const DataSet &rows, QList<int> &columns) const;
    void raiseMaxEditDate(const DataSet &rows);
    void placeAppendedRows(int firstAppended);
    int compareRows(int a, int b) const;

    int m_moduleNo = 0;
    QString m_keyFields;
    QString m_editDateField;
    bool m_sorted = true;
    bool m_open = false;
    DataSet m_data;
    QList<SortKey> m_sortKeys;
    QDateTime m_syncedThrough;
    qint64 m_maxEditDateMs = EpochMs;
};

}
