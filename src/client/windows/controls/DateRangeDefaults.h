#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

namespace tessaro {

// The default date range of a search panel: the search field "OrderDate" of a module table (a
// SearchFlag field of control type "DateBox" with the operator "Between") gets the begin and end
// of the named date range (DateRangeRegistry: "Today", "ThisMonth" ...) in its two date inputs.
// Without such a field, or for an unknown range, the system-error message says
// "[Proc Datetime Range] Error" and the result is false.
bool SetDefaultDateRange(QWidget *window, int moduleNo, int tableNo, const QString &rangeCode,
                         const QString &prefix = QString(), const QDateTime &reference = QDateTime());
// The same with "N days back": from the reference less N x 24 hours to the end of its day.
bool SetDefaultPastDays(QWidget *window, int moduleNo, int tableNo, int days, const QString &prefix = QString(),
                        const QDateTime &reference = QDateTime());

}
