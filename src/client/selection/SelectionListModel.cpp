/*
 * Shows chosen rows of a shared dataset as a Qt table. m_rows maps model rows to dataset rows.
 * m_columns is rebuilt from the source's columns plus the optional tick and time columns whenever
 * the source, ticking or time visibility changes. Ticks are kept in a byte vector indexed by
 * dataset row, with a running count. setSource clears rows and ticks, so it must come before
 * setRows. data() reads field cells through DataSetModel and recent-choice times through each
 * row's key text.
 */
#include "client/selection/SelectionListModel.h"

#include "core/data/DataSetModel.h"

#include "client/windows/base/TranslateText.h"
#include "core/data/DateTimeValue.h"

#include <QDateTime>

#include <algorithm>

namespace tessaro {

SelectionListModel::SelectionListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void SelectionListModel::setSource(const SelectionSource &source)
{
    // Columns, rows and ticks all change here, so views get a full reset rather than dataChanged.
    beginResetModel();
    m_source = source;
    // Cached once per source. An empty list, when a key field is unknown, hides the time column
    // and makes every recentTime -1.
    m_keyColumns = source.keyColumns();
    m_rows.clear();
    m_ticks.clear();
    m_tickedCount = 0;
    m_recent.clear();
    rebuildColumns();
    endResetModel();
}

void SelectionListModel::rebuildColumns()
{
    m_columns.clear();
    // The order is tick column first, source fields next, time column last. fieldColumn and the
    // is*Column checks read each column's kind rather than its position.
    if (m_ticking)
        m_columns.append({Kind::Tick, -1, QStringLiteral("选择"), 40});
    for (const SelectionColumn &c : std::as_const(m_source.columns))
        m_columns.append({Kind::Field, c.column, c.caption, c.width});
    if (m_timesVisible && !m_keyColumns.isEmpty())
        m_columns.append({Kind::Time, -1, QStringLiteral("最近选择时间"), 120});
}

void SelectionListModel::setRows(RowList rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SelectionListModel::sourceRow(int modelRow) const
{
    // Out-of-range model rows give -1, which setTicked ignores.
    return modelRow >= 0 && modelRow < int(m_rows.size()) ? m_rows[std::size_t(modelRow)] : -1;
}

int SelectionListModel::modelRow(int sourceRow) const
{
    // Linear scan over the shown rows, so each call costs time in proportion to their number.
    const auto it = std::find(m_rows.begin(), m_rows.end(), sourceRow);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

void SelectionListModel::setTickingEnabled(bool on)
{
    if (on == m_ticking)
        return;
    beginResetModel();
    m_ticking = on;
    rebuildColumns();
    endResetModel();
}

bool SelectionListModel::isTicked(int sourceRow) const
{
    return sourceRow >= 0 && std::size_t(sourceRow) < m_ticks.size() && m_ticks[std::size_t(sourceRow)];
}

void SelectionListModel::setTicked(int sourceRow, bool ticked)
{
    // Rows outside the dataset and ticks that would not change are ignored. This way m_tickedCount
    // moves only on a real flip and never counts a row twice.
    if (!m_source.rows || sourceRow < 0 || sourceRow >= m_source.rows->rowCount() || isTicked(sourceRow) == ticked)
        return;
    // Grown on demand to the dataset's row count; isTicked reads rows past the end as unticked.
    if (m_ticks.size() < std::size_t(m_source.rows->rowCount()))
        m_ticks.resize(std::size_t(m_source.rows->rowCount()), 0);
    m_ticks[std::size_t(sourceRow)] = ticked ? 1 : 0;
    m_tickedCount += ticked ? 1 : -1;
    // Ticks may be set while the tick column is hidden, and rows filtered out (modelRow -1) keep
    // their tick; neither case has a visible cell to notify.
    if (m_ticking) {
        const int row = modelRow(sourceRow);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    }
}

void SelectionListModel::clearTicks()
{
    // Returning early when nothing is ticked avoids repainting the whole column.
    if (m_tickedCount == 0)
        return;
    m_ticks.clear();
    m_tickedCount = 0;
    if (m_ticking && !m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

RowList SelectionListModel::tickedRows() const
{
    RowList result;
    if (m_tickedCount == 0)
        return result;
    // taken marks rows already added in shown order, so the second pass adds only ticked rows that
    // are filtered out. Example: ticks on 2 and 5, shown rows [5, 3] gives [5, 2].
    std::vector<std::uint8_t> taken(m_ticks.size(), 0);
    for (int r : m_rows) {
        if (isTicked(r)) {
            result.push_back(r);
            taken[std::size_t(r)] = 1;
        }
    }
    for (std::size_t r = 0; r < m_ticks.size(); ++r) {
        if (m_ticks[r] && !taken[r])
            result.push_back(int(r));
    }
    return result;
}

void SelectionListModel::setRecentTimes(QHash<QString, qint64> times)
{
    m_recent = std::move(times);
    for (int c = 0; c < m_columns.size(); ++c) {
        // Only the time column's cells change, so they are refreshed without a reset.
        if (m_columns[c].kind == Kind::Time && !m_rows.empty())
            emit dataChanged(index(0, c), index(int(m_rows.size()) - 1, c));
    }
}

void SelectionListModel::setRecentTimesVisible(bool visible)
{
    if (visible == m_timesVisible)
        return;
    beginResetModel();
    m_timesVisible = visible;
    rebuildColumns();
    endResetModel();
}

qint64 SelectionListModel::recentTime(int sourceRow) const
{
    // -1 means no known time, which data() shows as an empty cell.
    if (m_recent.isEmpty() || !m_source.rows || m_keyColumns.isEmpty())
        return -1;
    return m_recent.value(m_source.rows->keyText(sourceRow, m_keyColumns), -1);
}

int SelectionListModel::fieldColumn(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < m_columns.size() && m_columns[modelColumn].kind == Kind::Field
        ? m_columns[modelColumn].field
        : -1;
}

bool SelectionListModel::isTickColumn(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < m_columns.size() && m_columns[modelColumn].kind == Kind::Tick;
}

bool SelectionListModel::isTimeColumn(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < m_columns.size() && m_columns[modelColumn].kind == Kind::Time;
}

int SelectionListModel::columnWidth(int modelColumn) const
{
    // Columns out of range report a width of 80.
    return modelColumn >= 0 && modelColumn < m_columns.size() ? m_columns[modelColumn].width : 80;
}

int SelectionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SelectionListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant SelectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source.rows || index.row() >= int(m_rows.size()) || index.column() >= m_columns.size())
        return QVariant();
    const int row = m_rows[std::size_t(index.row())];
    const Column &column = m_columns[index.column()];
    const DataSet &ds = *m_source.rows;
    // Rows of a library table that shrank since the list was filtered show nothing.
    if (row >= ds.rowCount())
        return QVariant();
    // SourceRowRole answers for every column kind, so any cell maps back to its dataset row.
    if (role == SourceRowRole)
        return row;
    switch (column.kind) {
    case Kind::Tick:
        if (role == Qt::CheckStateRole)
            return isTicked(row) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Kind::Time:
        if (role == Qt::DisplayRole) {
            const qint64 ms = recentTime(row);
            return ms < 0 ? QString() : DateTimeValue::toText(ms);
        }
        return QVariant();
    case Kind::Field:
        break;
    }
    // Field cells get every role from DataSetModel::cellRoleData for their dataset column.
    return DataSetModel::cellRoleData(ds, row, column.field, role);
}

bool SelectionListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check-state role of the tick column is editable, and only while ticking is on.
    if (!index.isValid() || role != Qt::CheckStateRole || !isTickColumn(index.column()) || !m_ticking)
        return false;
    // Reports success even when setTicked ignores the row, for instance a row out of range.
    setTicked(sourceRow(index.row()), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SelectionListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Only the tick column is checkable, so views draw check boxes nowhere else.
    if (m_ticking && isTickColumn(index.column()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SelectionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Row headers count shown rows from 1, not dataset row numbers.
    if (orientation == Qt::Vertical)
        return section + 1;
    // Captions are stored untranslated and translated on each call.
    return section >= 0 && section < m_columns.size() ? QVariant(TranslateText(m_columns[section].caption)) : QVariant();
}

}
