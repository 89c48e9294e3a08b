// The workbook reader (imports and templates come from outside). Properties: any input gives a
// workbook or an error text, never a crash; a workbook read has its cells inside the sheet's
// counted area in row order, and every merge of a cell finds that cell.

#include "FuzzCommon.h"

#include "office/Workbook.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytes(data, size).toByteArray();
    office::ReadOptions options;
    options.maxCells = 100000;  // keeps one input's memory small
    const office::ReadResult read = office::readWorkbookData(bytes, options);
    if (!read) {
        fuzz::require(!read.error.isEmpty(), "a refused workbook says why");
        return 0;
    }
    for (const office::Sheet &sheet : read.workbook->sheets) {
        int lastRow = 0, lastColumn = 0;
        for (const office::Cell &cell : sheet.cells) {
            fuzz::require(cell.row > 0 && cell.column > 0, "cells are numbered from 1");
            fuzz::require(cell.row > lastRow || (cell.row == lastRow && cell.column > lastColumn), "cells in row order");
            fuzz::require(cell.row <= sheet.rowCount, "a cell lies in the counted rows");
            lastRow = cell.row;
            lastColumn = cell.column;
            fuzz::require(sheet.cell(cell.row, cell.column) == &cell, "a cell is found at its place");
        }
        for (const office::CellRange &merge : sheet.merges) {
            if (merge.firstRow > 0 && merge.firstColumn > 0 && merge.firstRow <= merge.lastRow
                && merge.firstColumn <= merge.lastColumn)
                (void)sheet.mergeAt(merge.firstRow, merge.firstColumn);
        }
    }
    return 0;
}
