#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro {

class DataSet;
class TModuleClass;

// The report window's work on its rows, apart from the widgets.

// Percentages: for every field F of `summedFields` whose rows have both F and F + "Percentage"
// (and, when `percentageShown` is given, whose percentage column the grid shows): S = the sum of
// F over all rows; when S is not 0 every row gets F + "Percentage" = F x 100 / S. Returns the
// percentage fields filled (the window shows those columns); a field summing to 0 is left alone.
QStringList CalculatePercentage(DataSet &rows, const QStringList &summedFields);

// The plan-finish cell of a row that is neither abandoned nor finished: a plan date reached or
// passed is overdue (drawn red); a date still ahead is a bar of the part of the order's time that
// is left, (days until the plan date) / (days from the order date to the plan date), at most 1.
// An order dated on (or after) its plan date leaves no span to divide: its bar is full.
struct PlanFinishMark
{
    bool overdue = false;
    double fraction = 0;  // 0..1 when not overdue
};
PlanFinishMark PlanFinishProgress(const QDate &today, const QDate &orderDate, const QDate &planDate);

// Payment allocation of the unfinished-payment reports: the rows of one parent document share the
// payments recorded on the parent's first row. Walking the rows in order of `parent` with a carry
// c: the first row of a parent takes c = its `finish` amount (after a positive carry left by the
// previous parent was added to that parent's last row, whose `unfinished` becomes minus it); then a
// row whose `amount` exceeds c + `payment` gets finish = c and unfinished = amount - payment - c,
// and c = 0; any other row gets finish = amount - payment, c falls by that, unfinished empty. A
// positive carry after the last row goes to it the same way. Fields that the rows lack leave them
// untouched (false).
struct PaymentAllocationFields
{
    QString parent, amount, payment, finish, unfinished;
};
bool AllocatePayments(DataSet &rows, const PaymentAllocationFields &fields);

// The document module behind a report: the first module whose ReportModuleNo names it; null
// when none.
const TModuleClass *DocumentModuleOfReport(const TModuleClass &report);

// Where "详细" goes from a report row.
struct ReportDetailTarget
{
    enum Kind { None, Document, FilteredModule } kind = None;
    int moduleNo = 0;
    QString orderNo;          // Document: the number to open
    QStringList conditions;   // FilteredModule: "SKU=..." and "WarehouseName=..." presets
};
// With an "OrderNo" in the row, the document: its module is the row's "ModuleNo" when that column
// holds one, else `columnSourceModuleNo` (the SourceModuleNo of the selected column's field), else
// the report's own document module. Without an "OrderNo" column, the module of the selected
// column's source, filtered by the row's "SKU" and "WarehouseName" when present.
ReportDetailTarget DetailTargetOfRow(const DataSet &rows, int row, int columnSourceModuleNo, int reportDocumentModuleNo);

}
