#pragma once

#include "client/windows/grid/CellStyle.h"

#include <QDate>
#include <QRect>

#include <functional>

namespace tessaro {

class DataSet;
class TModuleClass;
class TModuleFieldClass;

// What the cell painter of a base-data list needs.
struct BaseDataCellStyleContext
{
    const TModuleClass *module = nullptr;
    const DataSet *rows = nullptr;
    // The field record of a dataset column (the grid keeps one per column); null when none.
    std::function<const TModuleFieldClass *(int column)> fieldOfColumn;
    std::function<int(int row)> groupOfRow;  // two-key lists: first-key group number (from 1)
    QDate today;                             // the server's date
};

// The list's cell colours: creation and edit dates grey by age, every second first-key group of
// a multi-key list shaded, "ColorBox" cells in their colour, stock below or above its limits,
// the remaining-amount bar, overdue contact dates and the clickable unfinished amount.
void PaintBaseDataCell(const BaseDataCellStyleContext &context, int row, int column, const QRect &rect, CellStyle &style);

// The grey of a date by its age in days: black under 8 days, then (32,32,32) up to 30,
// (64,64,64) up to 91, (96,96,96) up to 365, (128,128,128) above.
QColor DateAgeColour(qint64 days);

}
