#pragma once

#include "core/data/DataSet.h"

#include <QColor>
#include <QList>

namespace tessaro {

// The statement of financial position as the report window shows it: a fixed two-sided form of
// 44 rows, the asset lines on the left and the liability and equity lines on the right of each
// row, filled with the server's balances and completed here (section sums, totals and the
// undistributed profit that balances the two sides). No widgets.
//
// Columns: AssetCode, AssetName, AssetRowNo, AssetBeginningAmount, AssetAmount,
// AssetEndingAmount, then the same six for "Debt". Codes: a balance code of the server's, "Sum"
// (a section's 合计), "TotalSum", "TotalSum2" (the right side's grand total) or empty.
class FinancialPositionForm
{
public:
    FinancialPositionForm();

    // The rows: the form is built once, amounts empty.
    DataSet &rows() { return m_rows; }
    const DataSet &rows() const { return m_rows; }

    // Fills the coded lines from the server's rows ("Code", "IsAsset", "BeginningAmount",
    // "EndingAmount"): beginning, change (end - beginning) and end. Codes the form does not hold
    // are ignored. Then zeroes the undistributed profit and computes every sum. An empty
    // `serverRows` without the columns changes nothing and gives false.
    bool apply(const DataSet &serverRows);

    // The background of a cell: column 0 keeps the grid's (invalid colour); the asset columns take
    // the row's asset section colour, the "DebtCode" column the window colour (invalid), the other
    // liability columns the row's liability or equity section colour.
    QColor cellColour(int row, int column) const;
    // Colour entries 0..10 of a row (entry k colours grid column k + 2, counted from 1).
    QColor colourEntry(int row, int entry) const;

    static constexpr int RowCount = 44;

private:
    void computeSide(bool asset);

    DataSet m_rows;
    QList<QColor> m_assetColours;
    QList<QColor> m_debtColours;
};

}
