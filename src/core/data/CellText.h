#pragma once

#include <QString>
#include <QVariant>

namespace tessaro {

class DataSet;

// Text of dataset cells as inputs and grid cells show and take it: the one way a typed value
// reaches a cell. Reading and writing go through the
// dataset's typed accessors: a Currency value is parsed exactly (never through a double) and
// rounded to the field's scale, halves to even; dates are "YYYY-MM-DD" for fields of type
// "date" and "YYYY-MM-DD HH:NN:SS" otherwise.

// The text an input shows for a cell ("" for NULL).
QString CellInputText(const DataSet &dataSet, int row, int column);

// Writes the text typed into an input. A blank text writes NULL. Returns false, leaving the cell
// as it was and filling `error` with the reason, when the text is no value of the field's kind
// (a number that does not parse or does not fit, a date that is no date). `shown` receives the
// text the input should show afterwards (e.g. "12.34" for "12.345" in a field of two places).
bool WriteCellText(DataSet &dataSet, int row, int column, const QString &text, QString *shown = nullptr,
                   QString *error = nullptr);

// Writes a value given to a grid cell (the edit role of a table model): texts go through
// WriteCellText; other values through DataSet::setValue, a Currency cell rounded to the field's
// scale as a typed text would be. False, leaving the cell, when the value does not fit.
bool WriteCellValue(DataSet &dataSet, int row, int column, const QVariant &value);

// Decimal places a Currency field keeps (its scale, 0..4; 4 for a field without a data type).
int CurrencyPlaces(const DataSet &dataSet, int column);

// Whether a field holds only a date (data type "date").
bool IsDateOnlyField(const DataSet &dataSet, int column);

}
