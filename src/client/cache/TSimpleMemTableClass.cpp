/*
 * Keeps rows of exactly Width text cells, filled by Add or AddIfNotExists and read back by
 * IndexOf, Value and Join through linear scans; m_columnCount turns nonzero at the first Add, and
 * until then IndexOf and Join answer as if no column existed.
 */
#include "client/cache/TSimpleMemTableClass.h"

namespace tessaro::cache {

void TSimpleMemTableClass::Add(const QString &t0, const QString &t1, const QString &t2, const QString &t3,
                               const QString &t4, const QString &t5, const QString &t6, const QString &t7)
{
    m_table.append(QStringList{t0, t1, t2, t3, t4, t5, t6, t7});
    m_columnCount = Width;
}

void TSimpleMemTableClass::AddIfNotExists(const QString &t0, const QString &t1, const QString &t2,
                                          const QString &t3, const QString &t4, const QString &t5,
                                          const QString &t6, const QString &t7)
{
    // Column 0 acts as the key: a second call with the same t0 adds nothing, though rows added
    // earlier with plain Add may already share a t0.
    if (IndexOf(0, t0) < 0)
        Add(t0, t1, t2, t3, t4, t5, t6, t7);
}

int TSimpleMemTableClass::IndexOf(int column, const QString &value) const
{
    if (column < 0 || column >= m_columnCount)
        return -1;
    for (int r = 0; r < m_table.size(); ++r)
        if (m_table[r].at(column) == value)
            return r;
    return -1;
}

QString TSimpleMemTableClass::Value(int row, int column) const
{
    if (row < 0 || row >= m_table.size() || column < 0 || column >= m_table[row].size())
        return QString();
    return m_table[row].at(column);
}

QString TSimpleMemTableClass::Join(int column, const QString &delimiter) const
{
    if (m_table.isEmpty() || column < 0 || column >= m_columnCount)
        return QString();
    QStringList cells;
    cells.reserve(m_table.size());
    for (const QStringList &row : m_table)
        cells.append(row.at(column));
    return cells.join(delimiter);
}

void TSimpleMemTableClass::Clear()
{
    // Only the rows go; ColumnCount keeps its last value, so IndexOf and Join still accept columns
    // 0 to 7 on the emptied table.
    m_table.clear();
}

}
