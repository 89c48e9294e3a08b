/*
 * Keeps the log of edits since the last merge: a state byte per row, an index from modified rows
 * into a dataset of original values, and a dataset of deleted rows. Merging drops the whole log;
 * cancelling writes the originals back into modified rows, removes inserted rows and appends the
 * deleted ones again.
 */
#include "core/data/DataSet.h"

#include "core/data/DataSetInternal.h"

// DataSet: the change log (row states, originals, deleted rows, merge and cancel).

namespace tessaro {

// ---------------------------------------------------------------- change log

bool DataSet::hasChanges() const
{
    return changeCount() > 0;
}

int DataSet::changeCount() const
{
    int n = m_deleted ? m_deleted->rowCount() : 0;
    // An empty state array means no row has a state, so only deleted rows count.
    if (m_states.size()) {
        const char *s = m_states.data();
        for (int r = 0; r < m_rowCount; ++r)
            n += s[r] != 0;
    }
    return n;
}

int DataSet::originalRow(int row) const
{
    if (rowState(row) != RowState::Modified)
        return -1;
    std::uint32_t index;
    std::memcpy(&index, m_originalIndex.data() + std::size_t(row) * 4, 4);
    return int(index);
}

const DataSet &DataSet::originals() const
{
    return const_cast<DataSet *>(this)->originalsStore();
}

const DataSet &DataSet::deletedRows() const
{
    return const_cast<DataSet *>(this)->deletedStore();
}

void DataSet::mergeChangeLog()
{
    m_states.clear();
    m_originalIndex.clear();
    m_originals.reset();
    m_deleted.reset();
}

void DataSet::cancelChanges()
{
    const bool logging = m_logChanges;
    m_logChanges = false;
    RowList inserted;
    for (int r = 0; r < m_rowCount; ++r) {
        const RowState s = rowState(r);
        if (s == RowState::Inserted)
            inserted.push_back(r);
        else if (s == RowState::Modified)
            copyRowValues(r, *m_originals, originalRow(r));
    }
    // The deleted rows are moved out and the modified rows restored before mergeChangeLog, which
    // resets the originals, the original index and the deleted store that these steps read.
    std::unique_ptr<DataSet> deleted = std::move(m_deleted);
    mergeChangeLog();
    removeRows(inserted);
    if (deleted) {
        for (int r = 0; r < deleted->rowCount(); ++r)
            appendRowFrom(*deleted, r);
    }
    m_logChanges = logging;
}

}
