#pragma once

// Pieces of DataSet that its source files share (DataSet.cpp: construction, rows and values;
// DataSetChangeLog.cpp, DataSetIndex.cpp, DataSetSort.cpp, DataSetAggregate.cpp). Not for use
// outside the dataset.

#include "core/data/DataSet.h"

#include <cstring>
#include <vector>

namespace tessaro {

// Open addressing over row numbers: each slot holds the 32-bit hash of the key text in its
// high half and row + 1 in its low half (0 = empty). Key texts are not stored; they are
// formatted from the row when two hashes meet.
struct DataSet::KeyIndex
{
    std::vector<char> isKey;
    std::vector<std::uint64_t> table;
    std::size_t mask = 0;
    bool valid = false;
};

template<typename T> T DataSet::fixed(int row, int column) const
{
    T v;
    std::memcpy(&v, m_columns[std::size_t(column)].values.data() + std::size_t(row) * sizeof(T), sizeof(T));
    return v;
}

template<typename T> void DataSet::storeFixed(int row, int column, T value)
{
    std::memcpy(m_columns[std::size_t(column)].values.data() + std::size_t(row) * sizeof(T), &value, sizeof(T));
}

namespace detail {

template<typename T> int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}

}
