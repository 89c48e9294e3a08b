/*
 * Writes date values and date ranges into pairs of begin and end edits. An edit is a QDateTimeEdit
 * or a QLineEdit, whose "DateFormat" property decides the text format. Ranges come from the
 * DateRangeRegistry or from pastDaysSpan and are computed for a reference time. ApplyDateSpan
 * writes them, and BeginEditOf finds the begin edit from the end edit's position among the form's
 * components. The range helpers report failures with one fixed error message.
 */
#include "client/windows/dates/DateEditRange.h"

#include "client/windows/base/TfrmBase.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/util/DateFormat.h"
#include "core/util/DateRangeRegistry.h"
#include "client/app/LoginState.h"

#include <QDateTimeEdit>
#include <QLineEdit>

namespace tessaro {

namespace {

bool isDateEdit(const QWidget *w)
{
    // Any QLineEdit counts, with or without a "DateFormat" property.
    return qobject_cast<const QDateTimeEdit *>(w) || qobject_cast<const QLineEdit *>(w);
}

void reportError()
{
    ShowErrorMessage(QStringLiteral("[Proc Datetime Range] Error"));
}

}

QDateTime DateRangeReference()
{
    const QDateTime server = loginState().ServerDateTime;
    // The local clock is used while the login state holds no valid server time.
    return server.isValid() ? toWallClock(server) : toWallClock(QDateTime::currentDateTime());
}

bool setDateEditValue(QWidget *edit, const QDateTime &value)
{
    if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(edit)) {
        // The value is rebuilt with the edit's own time spec, so its date and time are kept as
        // given.
        dateEdit->setDateTime(QDateTime(value.date(), value.time(), dateEdit->timeSpec()));
        return true;
    }
    if (auto *line = qobject_cast<QLineEdit *>(edit)) {
        // Only the exact text "YYYY-MM-DD" gives a date-only text; a missing property gives the
        // full date-time text.
        const bool dateOnly = line->property("DateFormat").toString() == QLatin1String("YYYY-MM-DD");
        line->setText(dateOnly ? formatDate(value.date()) : formatDateTime(value));
        return true;
    }
    return false;
}

bool ApplyDateSpan(QWidget *beginEdit, QWidget *endEdit, const DateTimeSpan &span)
{
    // Every check comes before any write, so a failed call leaves both edits unchanged.
    if (!isDateEdit(beginEdit) || !isDateEdit(endEdit) || !span.begin.isValid() || !span.end.isValid())
        return false;
    setDateEditValue(endEdit, span.end);
    setDateEditValue(beginEdit, span.begin);
    return true;
}

QWidget *BeginEditOf(QWidget *endEdit)
{
    if (!endEdit)
        return nullptr;
    TfrmBase *form = nullptr;
    // Walks up the parent chain to the nearest TfrmBase.
    for (QWidget *w = endEdit->parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TfrmBase *>(w);
    if (!form)
        return nullptr;
    const QList<QWidget *> components = form->components();
    const qsizetype at = components.indexOf(endEdit);
    // indexOf gives -1 for a widget that is not a component, so at < 2 covers that case too; an
    // end edit at index 5 takes the component at index 3.
    if (at < 2)
        return nullptr;
    QWidget *begin = components.at(at - 2);
    return isDateEdit(begin) ? begin : nullptr;
}

bool ApplyDateRangeToEdit(QWidget *endEdit, int rangeIndex, const QDateTime &reference)
{
    const QList<TDatetimeRangeType> &ranges = DateRangeRegistry::instance().ranges();
    QWidget *begin = BeginEditOf(endEdit);
    // A missing begin edit, a non-date end edit and an index outside the registry all report the
    // error and write nothing.
    if (!begin || !isDateEdit(endEdit) || rangeIndex < 0 || rangeIndex >= ranges.size()) {
        reportError();
        return false;
    }
    const std::optional<DateTimeSpan> span = rangeSpan(ranges.at(rangeIndex), reference);
    // rangeSpan may give no span for this reference time, which is reported like any other
    // failure.
    if (!span || !ApplyDateSpan(begin, endEdit, *span)) {
        reportError();
        return false;
    }
    return true;
}

bool ApplyPastDaysToEdit(QWidget *endEdit, int days, const QDateTime &reference)
{
    QWidget *begin = BeginEditOf(endEdit);
    // days goes unchecked to pastDaysSpan; this fails only on a missing begin edit or when
    // ApplyDateSpan refuses the edits or the span.
    if (!begin || !ApplyDateSpan(begin, endEdit, pastDaysSpan(days, reference))) {
        reportError();
        return false;
    }
    return true;
}

}
