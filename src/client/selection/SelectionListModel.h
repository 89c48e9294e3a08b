#pragma once

#include "client/selection/SelectionSource.h"

#include <QAbstractTableModel>
#include <QHash>

#include <cstdint>
#include <vector>

namespace tessaro {

// The table model of a selection list: a view of row numbers over a dataset it does not own
// (the module's table of the base-data library), so filtering and sorting never copy rows.
// Besides the source's columns it may show a tick column first ("CheckedFlag", when ticking is
// allowed) and the time each row was last chosen last ("SelectDatetime", "最近选择时间"). Ticks
// are kept beside the rows, one byte per dataset row, so the shared table is never written.
class SelectionListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int SourceRowRole = Qt::UserRole + 1;

    explicit SelectionListModel(QObject *parent = nullptr);

    // Resets rows, ticks and recent times.
    void setSource(const SelectionSource &source);
    const SelectionSource &source() const { return m_source; }
    const DataSet *dataSet() const { return m_source.rows; }

    // The dataset rows shown, in order.
    void setRows(RowList rows);
    const RowList &rows() const { return m_rows; }
    int sourceRow(int modelRow) const;
    // Model row of a dataset row; -1 when not shown.
    int modelRow(int sourceRow) const;

    // ---- ticks
    void setTickingEnabled(bool on);
    bool tickingEnabled() const { return m_ticking; }
    bool isTicked(int sourceRow) const;
    void setTicked(int sourceRow, bool ticked);
    void clearTicks();
    int tickedCount() const { return m_tickedCount; }
    // Ticked dataset rows in the order they are shown (ticked rows filtered out come last, in
    // dataset order).
    RowList tickedRows() const;

    // ---- recent selections: key text -> when it was last chosen (ms of the wall clock)
    void setRecentTimes(QHash<QString, qint64> times);
    void setRecentTimesVisible(bool visible);
    qint64 recentTime(int sourceRow) const;

    // Dataset column of a model column; -1 for the tick and time columns.
    int fieldColumn(int modelColumn) const;
    bool isTickColumn(int modelColumn) const;
    bool isTimeColumn(int modelColumn) const;
    int columnWidth(int modelColumn) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    enum class Kind { Tick, Field, Time };
    struct Column
    {
        Kind kind;
        int field;
        QString caption;
        int width;
    };
    void rebuildColumns();

    SelectionSource m_source;
    QList<Column> m_columns;
    RowList m_rows;
    std::vector<std::uint8_t> m_ticks;
    int m_tickedCount = 0;
    bool m_ticking = false;
    bool m_timesVisible = true;
    QHash<QString, qint64> m_recent;
    QList<int> m_keyColumns;
};

}
