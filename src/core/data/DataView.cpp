/*
 * Keeps a filtered, sorted list of dataset row numbers, rebuilt by refresh whenever the dataset,
 * filter or sort keys change, and records the dataset's structure revision so isStale tells when
 * rows were added or removed.
 */
#include "core/data/DataView.h"

#include <algorithm>

namespace tessaro {

DataView::DataView(const DataSet *dataSet)
    : m_dataSet(dataSet)
{
    refresh();
}

void DataView::setDataSet(const DataSet *dataSet)
{
    m_dataSet = dataSet;
    refresh();
}

void DataView::setFilter(Predicate predicate)
{
    m_filter = std::move(predicate);
    refresh();
}

void DataView::setSortKeys(const QList<SortKey> &keys)
{
    m_keys = keys;
    refresh();
}

void DataView::refresh()
{
    if (!m_dataSet) {
        m_rows.clear();
        return;
    }
    m_rows = m_filter ? m_dataSet->filterRows(m_filter) : m_dataSet->allRows();
    m_dataSet->sortRows(m_rows, m_keys);
    m_revision = m_dataSet->structureRevision();
}

bool DataView::isStale() const
{
    return m_dataSet && m_dataSet->structureRevision() != m_revision;
}

int DataView::viewRow(int sourceRow) const
{
    // Without filter or sort, view rows equal dataset rows; otherwise the list is searched
    // linearly.
    if (!m_filter && m_keys.isEmpty())
        return sourceRow >= 0 && sourceRow < count() ? sourceRow : -1;
    const auto it = std::find(m_rows.begin(), m_rows.end(), sourceRow);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

}
