#pragma once

#include <QtGlobal>

namespace tessaro {

class DataSet;

// Whether a record of a type tree would become its own ancestor: walking up from `parentNo`
// through the "ParentNo" column of the cached rows reaches `ownKey`. A loop already in the rows,
// or a parent that is not cached, ends the walk without a finding.
bool FindParentCycle(const DataSet &rows, int keyColumn, int parentColumn, qint64 ownKey, qint64 parentNo);

}
