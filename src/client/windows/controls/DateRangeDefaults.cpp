/*
 * Fills the two date inputs of a search panel's "OrderDate" between-control with a default span.
 * Both public functions compute an optional span, either from a registered range code or from a
 * day count, against the given reference time. When that reference is invalid they use
 * DateRangeReference instead. They then hand the span to apply, which finds the control and
 * reports one system error for every kind of failure.
 */
#include "client/windows/controls/DateRangeDefaults.h"

#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/dates/DateEditRange.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/Vocabulary.h"
#include "core/util/DateRangeRegistry.h"

#include <optional>

namespace tessaro {

namespace {

TDateSearchControl *orderDateControl(QWidget *window, int moduleNo, int tableNo, const QString &prefix)
{
    // The lookup walks every field panel of the window and compares the prefix exactly, so a
    // control built under another prefix is not found.
    auto *c = qobject_cast<TDateSearchControl *>(FindControlOfField(window, QStringLiteral("OrderDate"), prefix));
    // Every check must hold, including that both date inputs exist; otherwise the window is
    // treated as having no usable "OrderDate" field.
    if (!c || c->field().ModuleNo != moduleNo || c->field().TableNo != tableNo || !c->field().SearchFlag
        || c->field().ControlTypeCode != ControlTypeCode::DateBox || c->field().OperatorTypeCode != OperatorTypeCode::Between
        || !c->dateEdit() || !c->secondDateEdit())
        return nullptr;
    return c;
}

bool apply(QWidget *window, int moduleNo, int tableNo, const QString &prefix, const std::optional<DateTimeSpan> &span)
{
    TDateSearchControl *c = orderDateControl(window, moduleNo, tableNo, prefix);
    // A missing control, an empty span and a span that ApplyDateSpan refuses all end in the same
    // message, so a caller cannot tell them apart.
    if (!c || !span || !ApplyDateSpan(c->dateEdit(), c->secondDateEdit(), *span)) {
        ShowSystemError(QStringLiteral("[Proc Datetime Range] Error"));
        return false;
    }
    return true;
}

}

bool SetDefaultDateRange(QWidget *window, int moduleNo, int tableNo, const QString &rangeCode, const QString &prefix,
                         const QDateTime &reference)
{
    TDatetimeRangeType range;
    std::optional<DateTimeSpan> span;
    // An unknown code leaves span empty, and apply turns that into the error.
    if (DateRangeRegistry::instance().rangeByCode(rangeCode, range))
        span = rangeSpan(range, reference.isValid() ? reference : DateRangeReference());
    return apply(window, moduleNo, tableNo, prefix, span);
}

bool SetDefaultPastDays(QWidget *window, int moduleNo, int tableNo, int days, const QString &prefix,
                        const QDateTime &reference)
{
    return apply(window, moduleNo, tableNo, prefix, pastDaysSpan(days, reference.isValid() ? reference : DateRangeReference()));
}

}
