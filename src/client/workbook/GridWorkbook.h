#pragma once

#include "office/GridExport.h"

#include <QString>

class QWidget;

namespace tessaro {

class DataSet;
class TDBGrid;

namespace workbook {

// The workbook form of what a grid shows: its columns in screen order with their titles
// ("Group|Title" as two title rows), widths and title colours, and its rows in grid order
// (filter and sort as shown). Finance columns the employee may not see keep their title and
// stay empty; other hidden columns are left out. Texts stay texts (codes keep their leading
// zeros), money and quantities are exact numbers with the field's places, dates are dates.
// `progress` is called every few thousand rows with the rows done; returning false cancels
// (the result then has no rows and `cancelled` is set).
office::Grid GridOfView(const TDBGrid &grid, const std::function<bool(int done, int total)> &progress = {},
                        bool *cancelled = nullptr);

// One value of a dataset cell in its workbook form.
office::GridValue GridValueOf(const DataSet &data, int row, int column);

// The export of a grid: the save dialog (proposing the title), a progress dialog on long grids,
// the workbook written atomically; a message on failure. The path written, "" when cancelled
// or failed.
QString ExportGrid(QWidget *parent, const TDBGrid *grid, const QString &title);

}
}
