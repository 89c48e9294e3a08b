/*
 * Detects a parent loop: each cached row's key is mapped to its parent (a null parent as 0), then
 * parents are followed upward from the proposed one until the record's own key turns up.
 */
#include "core/records/ParentCycle.h"

#include "core/data/DataSet.h"

#include <QHash>
#include <QSet>

namespace tessaro {

bool FindParentCycle(const DataSet &rows, int keyColumn, int parentColumn, qint64 ownKey, qint64 parentNo)
{
    if (keyColumn < 0 || parentColumn < 0)
        return false;
    QHash<qint64, qint64> parentOf;
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (!rows.isNull(r, keyColumn))
            parentOf.insert(rows.integerValue(r, keyColumn), rows.isNull(r, parentColumn) ? 0 : rows.integerValue(r, parentColumn));
    }
    QSet<qint64> seen;
    qint64 current = parentNo;
    // The seen set ends the walk on a loop the rows already hold, such as 5 to 6 to 5, instead of
    // circling forever.
    while (current != 0 && !seen.contains(current)) {
        if (current == ownKey)
            return true;
        seen.insert(current);
        const auto it = parentOf.constFind(current);
        if (it == parentOf.constEnd())
            return false;
        current = it.value();
    }
    return false;
}

}
