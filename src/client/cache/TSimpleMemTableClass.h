#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro::cache {

// The smallest table of the program: rows of (at least) eight text cells, searched by exact text.
// Used for short working lists (hot keys, pending steps) where a dataset would be too much.
class TSimpleMemTableClass
{
public:
    static constexpr int Width = 8;

    TSimpleMemTableClass() = default;

    int RowCount() const { return int(m_table.size()); }
    // Set by the last Add (always 8); 0 while the table is empty since creation.
    int ColumnCount() const { return m_columnCount; }
    // Column names; kept for callers that label the columns, unused by the table itself.
    QStringList FieldList;

    // Appends a row; cell i holds the (i + 1)-th text.
    void Add(const QString &t0, const QString &t1 = QString(), const QString &t2 = QString(),
             const QString &t3 = QString(), const QString &t4 = QString(), const QString &t5 = QString(),
             const QString &t6 = QString(), const QString &t7 = QString());
    // Add, only when no row has t0 in column 0.
    void AddIfNotExists(const QString &t0, const QString &t1 = QString(), const QString &t2 = QString(),
                        const QString &t3 = QString(), const QString &t4 = QString(),
                        const QString &t5 = QString(), const QString &t6 = QString(),
                        const QString &t7 = QString());
    // First row whose cell in `column` equals `value` exactly (case-sensitive); -1 when none or
    // the column is out of range.
    int IndexOf(int column, const QString &value) const;
    // The cell text; empty outside the table.
    QString Value(int row, int column) const;
    // The cells of one column of every row joined by `delimiter`; empty without rows or for a
    // column not below ColumnCount.
    QString Join(int column, const QString &delimiter) const;
    void Clear();

private:
    QList<QStringList> m_table;
    int m_columnCount = 0;
};

}
