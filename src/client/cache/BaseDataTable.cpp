/*
 * Holds one base-data module's table in memory and merges synchronisation packets into it. open
 * moves the rows in, resets the newest edit date and calls reindex, which resolves the key
 * columns, sorts by them when the table is sorted and builds the key index. findRecord and
 * applyChanges both look rows up through that index. applyChanges settles duplicate and
 * conflicting keys between the deleted and changed packets, overwrites matched rows in place,
 * removes deleted rows and appends new ones, and then restores key order through
 * placeAppendedRows. Between an open and a close, the newest edit date only rises through
 * raiseMaxEditDate, and syncSinceText builds on it.
 */
#include "client/cache/BaseDataTable.h"

#include "client/cache/DataSetUtilities.h"
#include "core/data/DateTimeValue.h"
#include "core/util/DateFormat.h"

#include <algorithm>
#include <limits>

namespace tessaro::cache {

namespace {

// The marker for a missing edit date is the smallest qint64, so std::max keeps any real date over
// it when deletion dates are collected per key.
constexpr qint64 NoDate = std::numeric_limits<qint64>::min();

qint64 editDateOf(const DataSet &rows, int row, int column)
{
    // Gives NoDate when there is no date column (-1), the column is not a DateTime, or the cell is
    // null.
    if (column < 0 || rows.kind(column) != FieldKind::DateTime || rows.isNull(row, column))
        return NoDate;
    return rows.dateTimeMs(row, column);
}

}

BaseDataTable::BaseDataTable(int moduleNo, const QString &keyFields, const QString &editDateField, bool sorted)
    : m_moduleNo(moduleNo)
    , m_keyFields(keyFields)
    , m_editDateField(editDateField)
    , m_sorted(sorted)
{
}

QString BaseDataTable::open(DataSet rows)
{
    // The rows are taken by value and moved in, so the caller's DataSet is not the one held.
    m_data = std::move(rows);
    // With logging off, the cell writes made later by applyChanges are not recorded as changes in
    // m_data.
    m_data.setLogChanges(false);
    m_open = true;
    // The date and the sync point are reset before raising from the new rows, so a reopened table
    // keeps nothing from its earlier contents.
    m_maxEditDateMs = EpochMs;
    m_syncedThrough = QDateTime();
    raiseMaxEditDate(m_data);
    return reindex();
}

void BaseDataTable::close()
{
    m_data = DataSet();
    m_sortKeys.clear();
    m_open = false;
    m_maxEditDateMs = EpochMs;
    m_syncedThrough = QDateTime();
}

QString BaseDataTable::reindex()
{
    bool complete = false;
    // When the key list is blank, complete stays false, so a keyless table goes to the early
    // branch and returns an empty text rather than an error.
    const QList<int> keys = m_keyFields.trimmed().isEmpty() ? QList<int>() : columnsOf(m_data, m_keyFields, &complete);
    m_sortKeys.clear();
    // A key list naming an unknown column clears the key columns, so findRecord returns -1 for
    // every key.
    if (!complete || keys.isEmpty()) {
        m_data.setKeyColumns({});
        if (m_keyFields.trimmed().isEmpty())
            return QString();
        return QStringLiteral("表中没有主键字段：") + m_keyFields;
    }
    for (int c : keys)
        m_sortKeys.append(SortKey{c, false});
    QString error;
    if (m_sorted)
        error = sortDataSet(m_data, m_sortKeys);
    m_data.setKeyColumns(keys);
    m_data.findKey(QString());  // builds the index now rather than on the first look-up
    return error;
}

int BaseDataTable::findRecord(QStringView keyText) const
{
    // An empty key, an empty table or a table without key columns gives -1 without touching the
    // index.
    if (keyText.isEmpty() || m_data.isEmpty() || m_data.keyColumns().isEmpty())
        return -1;
    return m_data.findKey(keyText);
}

QString BaseDataTable::keyTextOf(int row) const
{
    return m_data.keyText(row, m_data.keyColumns());
}

QString BaseDataTable::maxEditDateText() const
{
    return formatSyncDateTime(DateTimeValue::toDateTime(m_maxEditDateMs));
}

QString BaseDataTable::syncSinceText(int longestWriteSeconds) const
{
    // Worked example: newest edit 10:00:00, syncedThrough 10:30:00 and 600 seconds give a safe
    // point of 10:20:00, which is later, so 10:20:00 is sent. With syncedThrough 10:05:00 the safe
    // point is 09:55:00, so 10:00:00 is sent.
    const QDateTime newest = DateTimeValue::toDateTime(m_maxEditDateMs);
    if (m_syncedThrough.isValid()) {
        // A negative write time is clamped to 0, so the safe point is never later than
        // syncedThrough.
        const QDateTime safe = m_syncedThrough.addSecs(-qint64(std::max(0, longestWriteSeconds)));
        if (safe > newest)
            return formatSyncDateTime(safe);
    }
    return formatSyncDateTime(newest);
}

QDateTime BaseDataTable::MaxEditDate() const
{
    return DateTimeValue::toDateTime(m_maxEditDateMs);
}

bool BaseDataTable::keyColumnsOf(const DataSet &rows, QList<int> &columns) const
{
    // The result is true only when every named key field is a column of rows and at least one is
    // named.
    bool complete = false;
    columns = columnsOf(rows, m_keyFields, &complete);
    return complete && !columns.isEmpty();
}

void BaseDataTable::raiseMaxEditDate(const DataSet &rows)
{
    // Nothing is raised when the edit-date field is blank, missing from rows or not a DateTime
    // column. The newest date is never lowered.
    if (m_editDateField.isEmpty())
        return;
    const int c = rows.fieldIndex(m_editDateField);
    if (c < 0 || rows.kind(c) != FieldKind::DateTime)
        return;
    // maxRow gives the row holding the largest value of the column, or a negative number when
    // there is none.
    const int r = rows.maxRow(c);
    if (r >= 0)
        m_maxEditDateMs = std::max(m_maxEditDateMs, qint64(rows.dateTimeMs(r, c)));
}

int BaseDataTable::compareRows(int a, int b) const
{
    // The first key column that differs decides the order. Rows equal in every key column compare
    // as 0.
    for (const SortKey &k : m_sortKeys) {
        const int c = m_data.compareCells(a, b, k.column);
        if (c != 0)
            return c;
    }
    return 0;
}

// Rows appended at the end go to their place in key order. Keys that are new and higher than
// every other (the usual case of numbered records) are already there; otherwise the table is
// rebuilt once in merged order.
void BaseDataTable::placeAppendedRows(int firstAppended)
{
    const int n = m_data.rowCount();
    bool inOrder = true;
    // Starting at max(1, firstAppended) also compares the last old row with the first appended
    // one. Example: old keys 1..5 with 6 and 7 appended are in order and return at once; appending
    // 3 is not.
    for (int r = std::max(1, firstAppended); r < n && inOrder; ++r)
        inOrder = compareRows(r - 1, r) <= 0;
    if (inOrder)
        return;
    RowList tail;
    for (int r = firstAppended; r < n; ++r)
        tail.push_back(r);
    // A stable sort keeps the arrival order of appended rows that have equal keys.
    std::stable_sort(tail.begin(), tail.end(), [this](int a, int b) { return compareRows(a, b) < 0; });
    RowList order;
    order.reserve(std::size_t(n));
    int head = 0;
    std::size_t t = 0;
    // The old rows are already in key order, so a single two-way merge is enough. On a tie the old
    // row goes first (<=).
    while (head < firstAppended || t < tail.size()) {
        if (t == tail.size() || (head < firstAppended && compareRows(head, tail[t]) <= 0))
            order.push_back(head++);
        else
            order.push_back(tail[t++]);
    }
    // The table is rebuilt row by row in merged order, and the key columns are set again on the
    // new DataSet.
    DataSet merged(m_data.fields());
    merged.reserve(n);
    for (int r : order)
        merged.appendRowFrom(m_data, r);
    const QList<int> keys = m_data.keyColumns();
    m_data = std::move(merged);
    m_data.setKeyColumns(keys);
}

BaseDataTable::ApplyResult BaseDataTable::applyChanges(const DataSet *deleted, const DataSet *changed)
{
    ApplyResult result;
    // A null pointer and an empty packet are treated alike; with neither packet present, an empty
    // result returns at once.
    const bool hasDeleted = deleted && deleted->rowCount() > 0;
    const bool hasChanged = changed && changed->rowCount() > 0;
    if (!hasDeleted && !hasChanged)
        return result;

    QList<int> deletedKeys, changedKeys, tableKeys;
    // Both packets' key columns are checked before anything changes, so a bad packet leaves the
    // table untouched.
    if ((hasDeleted && !keyColumnsOf(*deleted, deletedKeys)) || (hasChanged && !keyColumnsOf(*changed, changedKeys))) {
        result.error = QStringLiteral("同步数据中没有主键字段：") + m_keyFields;
        return result;
    }

    if (!m_open) {
        // Nothing to delete from; the changed rows are the table.
        if (hasChanged) {
            // On a closed table the changed rows become the table as they are, and deleted rows
            // only raise the newest edit date.
            result.appended = changed->rowCount();
            const QString error = open(*changed);
            if (!error.isEmpty())
                result.error = error;
        }
        if (hasDeleted)
            raiseMaxEditDate(*deleted);
        return result;
    }
    if (!keyColumnsOf(m_data, tableKeys)) {
        result.error = QStringLiteral("表中没有主键字段：") + m_keyFields;
        return result;
    }

    // Deletions by key, with the latest deletion date of each key.
    QHash<QString, qint64> deletions;
    if (hasDeleted) {
        // The column is -1 when there is no edit-date field or the packet lacks it, so every date
        // read through editDateOf becomes NoDate.
        const int dateColumn = m_editDateField.isEmpty() ? -1 : deleted->fieldIndex(m_editDateField);
        deletions.reserve(deleted->rowCount());
        for (int r = 0; r < deleted->rowCount(); ++r) {
            const QString key = deleted->keyText(r, deletedKeys);
            const qint64 date = editDateOf(*deleted, r, dateColumn);
            auto it = deletions.find(key);
            if (it == deletions.end())
                deletions.insert(key, date);
            else
                it.value() = std::max(it.value(), date);
        }
    }

    // The newest change of each key (a later row wins a tie), then the later-event rule.
    RowList changes;
    if (hasChanged) {
        const int dateColumn = m_editDateField.isEmpty() ? -1 : changed->fieldIndex(m_editDateField);
        QHash<QString, int> newest;
        newest.reserve(changed->rowCount());
        for (int r = 0; r < changed->rowCount(); ++r) {
            const QString key = changed->keyText(r, changedKeys);
            auto it = newest.find(key);
            if (it == newest.end()) {
                newest.insert(key, r);
            } else {
                // Each extra row of a repeated key counts as discarded. With >=, the later row
                // wins a tie, including two NoDate rows.
                ++result.discarded;
                if (editDateOf(*changed, r, dateColumn) >= editDateOf(*changed, it.value(), dateColumn))
                    it.value() = r;
            }
        }
        for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
            const auto d = deletions.find(it.key());
            if (d != deletions.end()) {
                const qint64 changeDate = editDateOf(*changed, it.value(), dateColumn);
                // One of the two events is dropped either way. Example: deletion at 10:05 with
                // change at 10:00 keeps the deletion. A change at 10:05, or one with a missing
                // date, keeps the change and erases the deletion.
                ++result.discarded;
                if (d.value() != NoDate && changeDate != NoDate && changeDate < d.value())
                    continue;  // deleted after this change: the deletion stands
                deletions.erase(d);
            }
            changes.push_back(it.value());
        }
        // QHash iteration order is arbitrary, so sorting the row numbers restores packet order for
        // updates and additions.
        std::sort(changes.begin(), changes.end());
    }

    // Rows to remove, found before anything moves.
    RowList removals;
    for (auto it = deletions.cbegin(); it != deletions.cend(); ++it) {
        // Rows are looked up while the index still matches the row numbers, before any removal or
        // append.
        const int row = m_data.findKey(it.key());
        if (row >= 0)
            removals.push_back(row);
    }

    // Changes overwrite in place (key columns hold the same values already) or wait to be added.
    RowList additions;
    if (!changes.empty()) {
        // Columns are paired by name. Packet columns unknown to the table are ignored, and table
        // columns missing from the packet keep their values.
        QList<std::pair<int, int>> columns;  // source, target
        QList<bool> isKey(m_data.fieldCount(), false);
        for (int c : tableKeys)
            isKey[c] = true;
        for (int c = 0; c < m_data.fieldCount(); ++c) {
            const int s = changed->fieldIndex(m_data.field(c).name);
            if (s >= 0)
                columns.append({s, c});
        }
        for (int r : changes) {
            // Updates move no rows, so the index stays valid through this loop.
            const int row = m_data.findKey(changed->keyText(r, changedKeys));
            if (row < 0) {
                additions.push_back(r);
                continue;
            }
            bool differs = false;
            for (const auto &[s, t] : columns) {
                // Key columns are skipped because the row was found by them. Equal values are not
                // rewritten, so updated counts only rows that really differ.
                if (isKey[t] || fieldsEqual(*changed, r, s, m_data, row, t))
                    continue;
                copyCell(*changed, r, s, m_data, row, t);
                differs = true;
            }
            result.updated += differs ? 1 : 0;
        }
        // Removal comes after the updates, which used the old row numbers, and before the appends.
        // Clearing the list stops the removal below from running a second time.
        if (!removals.empty()) {
            result.removed = int(removals.size());
            m_data.removeRows(removals);
            removals.clear();
        }
        // Appended rows start here, after the remaining old rows; placeAppendedRows merges from
        // this row.
        const int firstAppended = m_data.rowCount();
        m_data.reserve(firstAppended + int(additions.size()));
        for (int r : additions) {
            const int row = m_data.appendRow();
            for (const auto &[s, t] : columns)
                copyCell(*changed, r, s, m_data, row, t);
        }
        result.appended = int(additions.size());
        if (m_sorted && result.appended > 0)
            placeAppendedRows(firstAppended);
    }
    // This path handles a call with deletions but no surviving changes.
    if (!removals.empty()) {
        result.removed = int(removals.size());
        m_data.removeRows(removals);
    }

    // Dates are raised from every received row, including discarded ones, and only after all rows
    // are applied.
    if (hasDeleted)
        raiseMaxEditDate(*deleted);
    if (hasChanged)
        raiseMaxEditDate(*changed);
    return result;
}

}
