#pragma once

#include "core/util/DateRange.h"

#include <QDateTime>

class QWidget;

namespace tessaro {

// Applying date ranges to pairs of date edits (the begin and the end edit of a date search).
//
// A date edit is a QDateTimeEdit (QDateEdit) or a QLineEdit. A line edit receives the text
// "YYYY-MM-DD HH:NN:SS", or "YYYY-MM-DD" when its dynamic property "DateFormat" is "YYYY-MM-DD".

// The reference date-time of the ranges: the server clock of the login state, or the local clock
// before the login read it.
QDateTime DateRangeReference();

// Writes a value into a date edit; false when the widget is no date edit.
bool setDateEditValue(QWidget *edit, const QDateTime &value);

// Begin into `beginEdit`, end into `endEdit`; false (and nothing written) when either is missing
// or no date edit.
bool ApplyDateSpan(QWidget *beginEdit, QWidget *endEdit, const DateTimeSpan &span);

// The begin edit of an end edit: the date edit two places before it among its window's
// components (TfrmBase creation order); null when there is none.
QWidget *BeginEditOf(QWidget *endEdit);

// Applies range `rangeIndex` of the date-range registry for the reference date to the end edit
// and its begin edit (BeginEditOf). A missing edit or range reports "[Proc Datetime Range] Error"
// through the error dialog and gives false.
bool ApplyDateRangeToEdit(QWidget *endEdit, int rangeIndex, const QDateTime &reference = DateRangeReference());
// The same for the past N days.
bool ApplyPastDaysToEdit(QWidget *endEdit, int days, const QDateTime &reference = DateRangeReference());

}
