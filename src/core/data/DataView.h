#pragma once

#include "core/data/DataSet.h"

#include <functional>

namespace tessaro {

// Filtered and sorted row order over a dataset, without copying rows. The view holds row
// numbers of the dataset; refresh() recomputes them after rows were added, removed or
// changed (isStale() tells whether rows were added or removed since).
class DataView
{
public:
    using Predicate = std::function<bool(const DataSet &, int row)>;

    explicit DataView(const DataSet *dataSet = nullptr);

    void setDataSet(const DataSet *dataSet);
    const DataSet *dataSet() const { return m_dataSet; }
    // No predicate: every row.
    void setFilter(Predicate predicate);
    bool hasFilter() const { return bool(m_filter); }
    // No keys: dataset order.
    void setSortKeys(const QList<SortKey> &keys);
    const QList<SortKey> &sortKeys() const { return m_keys; }
    void refresh();
    bool isStale() const;

    int count() const { return int(m_rows.size()); }
    int sourceRow(int viewRow) const { return m_rows[std::size_t(viewRow)]; }
    // Position of a dataset row in the view, -1 when filtered out.
    int viewRow(int sourceRow) const;
    const RowList &rows() const { return m_rows; }

private:
    const DataSet *m_dataSet = nullptr;
    Predicate m_filter;
    QList<SortKey> m_keys;
    RowList m_rows;
    std::uint64_t m_revision = 0;
};

}
