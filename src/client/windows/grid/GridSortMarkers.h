#pragma once

#include "core/data/DataSet.h"

#include <QList>

namespace tessaro {

// The sort markers after a click on the title of `fieldColumn`:
//  - a plain click sorts by that column alone: ascending, or the other way round when the
//    column already was the only sort column;
//  - a Ctrl+click adds the column (ascending) behind the others, or turns its direction when it
//    already is one of them, keeping the rest.
QList<SortKey> applySortClick(const QList<SortKey> &markers, int fieldColumn, bool ctrl);

}
