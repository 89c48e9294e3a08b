/*
 * Computes the next sort-key list after a title click and returns a new list, leaving the input
 * unchanged.
 */
#include "client/windows/grid/GridSortMarkers.h"

namespace tessaro {

QList<SortKey> applySortClick(const QList<SortKey> &markers, int fieldColumn, bool ctrl)
{
    // A column without a field leaves the markers as they are.
    if (fieldColumn < 0)
        return markers;
    qsizetype found = -1;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        if (markers.at(i).column == fieldColumn) {
            found = i;
            break;
        }
    }
    if (ctrl) {
        QList<SortKey> result = markers;
        if (found >= 0)
            result[found].descending = !result[found].descending;
        else
            result.append(SortKey{fieldColumn, false});
        return result;
    }
    // Only a plain click on the single sort column flips it. A plain click on one of several sort
    // columns resets to that column ascending.
    if (found >= 0 && markers.size() == 1)
        return {SortKey{fieldColumn, !markers.at(0).descending}};
    return {SortKey{fieldColumn, false}};
}

}
