/*
 * Date and date-time line edits with a calendar pop-up, plus the shared calendar picker that other
 * controls use. Both the calendar button and SelectDate go through ShowCalendarPicker. It either
 * calls a replacement stored with setCalendarPicker or shows a CalendarPopup placed on screen. The
 * chosen date returns through a callback that first checks that the target widget still exists.
 * pickDate then writes the date in the edit's own format and emits datePicked.
 */
#include "client/windows/controls/widgets/TDateEditBox.h"

#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/dates/DateEditRange.h"
#include "core/util/DateFormat.h"
#include "core/util/DateUtil.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

CalendarPicker &pickerStorage()
{
    // One picker shared by every caller; while it is empty, ShowCalendarPicker uses the built-in
    // pop-up.
    static CalendarPicker picker;
    return picker;
}

// The pop-up calendar: closes on a click outside and on a chosen date.
class CalendarPopup : public QWidget
{
public:
    CalendarPopup(QDate initial, std::function<void(QDate)> chosen)
        : QWidget(nullptr, Qt::Popup)
        , m_chosen(std::move(chosen))
    {
        // A parentless Qt::Popup that deletes itself when closed, whether by a choice or by a
        // click outside.
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(this);
        m_calendar->setGridVisible(true);
        m_calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::activated, this, &CalendarPopup::choose);
        // Both signals lead to choose, so a single click already picks a date and closes the
        // pop-up.
        connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarPopup::choose);
    }

private:
    void choose(QDate date)
    {
        // The callback is copied before close(), which starts the pop-up's deletion, so the call
        // does not depend on the member.
        auto chosen = m_chosen;
        close();
        if (chosen)
            chosen(date);
    }

    QCalendarWidget *m_calendar;
    std::function<void(QDate)> m_chosen;
};

}

TDateEditBox::TDateEditBox(bool withTime, QWidget *parent)
    : TButtonEdit(parent)
    , m_withTime(withTime)
{
    // setDateEditValue in DateEditRange reads this exact text to choose between date-only and
    // date-time output.
    setProperty("DateFormat", withTime ? QStringLiteral("YYYY-MM-DD HH:NN:SS") : QStringLiteral("YYYY-MM-DD"));
    buttonAction()->setIcon(TfrmBaseImage::instance().icon(156));
    buttonAction()->setToolTip(TranslateText("日历"));
    connect(this, &TButtonEdit::buttonClicked, this, &TDateEditBox::openCalendar);
}

std::optional<QDateTime> TDateEditBox::dateValue() const
{
    // Whitespace-only text counts as no date; for any other text, parseDateValue decides whether
    // there is one.
    if (text().trimmed().isEmpty())
        return std::nullopt;
    return parseDateValue(text());
}

void TDateEditBox::setDateValue(const QDateTime &value)
{
    // An invalid value empties the edit instead of writing a text.
    if (!value.isValid()) {
        clear();
        return;
    }
    setText(m_withTime ? formatDateTime(value) : formatDate(value.date()));
}

void TDateEditBox::pickDate(QDate date)
{
    if (!date.isValid())
        return;
    // Date-only edits, and date-time edits without a parsable value, get midnight; an edit showing
    // 08:30:00 keeps 08:30 on the picked day.
    QTime time(0, 0);
    if (m_withTime) {
        if (const auto current = dateValue())
            time = current->time();
    }
    setDateValue(makeDateTime(date, time));
    emit datePicked();
}

QAction *TDateEditBox::addExtraButton(const QIcon &icon, const QString &hint)
{
    auto *action = new QAction(icon, hint, this);
    action->setToolTip(hint);
    // The trailing position puts the action at the right end, next to the calendar button.
    addAction(action, QLineEdit::TrailingPosition);
    return action;
}

void TDateEditBox::setCalendarButtonVisible(bool visible)
{
    buttonAction()->setVisible(visible);
}

void TDateEditBox::openCalendar()
{
    if (isReadOnly())
        return;
    const auto current = dateValue();
    // With no date in the edit, the calendar starts at the range reference date, which is the
    // server clock once the login has read it.
    const QDate initial = current ? current->date() : DateRangeReference().date();
    // The QPointer makes the callback do nothing if the edit is destroyed while the calendar is
    // open.
    QPointer<TDateEditBox> self(this);
    ShowCalendarPicker(this, mapToGlobal(QPoint(width() / 2, height())), initial, [self](QDate date) {
        if (self)
            self->pickDate(date);
    });
}

void setCalendarPicker(CalendarPicker picker)
{
    pickerStorage() = std::move(picker);
}

void ShowCalendarPicker(QWidget *anchor, const QPoint &globalPos, QDate initial, std::function<void(QDate)> chosen)
{
    if (pickerStorage()) {
        pickerStorage()(anchor, globalPos, initial, std::move(chosen));
        return;
    }
    auto *popup = new CalendarPopup(initial, std::move(chosen));
    popup->adjustSize();
    // The pop-up is centred on globalPos, then clamped into the work area: with area right = 1919,
    // width 300 and centre x 1900, left = 1750 moves to 1619. std::max keeps the upper bound at or
    // above the lower one, so a pop-up wider than the area goes to area.left.
    QRect r(QPoint(0, 0), popup->sizeHint());
    r.moveCenter(globalPos);
    if (QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width())));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height())));
    }
    popup->move(r.topLeft());
    popup->show();
}

void SelectDate(QWidget *control)
{
    if (!control)
        return;
    QPointer<QWidget> target(control);
    // Always starts at the reference date, whatever the control shows, and is centred on the mouse
    // pointer.
    ShowCalendarPicker(control, QCursor::pos(), DateRangeReference().date(), [target](QDate date) {
        if (!target)
            return;
        // Date edits keep their time through pickDate; any other widget gets makeDateTime(date)
        // through setDateEditValue, which writes nothing into a widget that is no date edit.
        if (auto *box = qobject_cast<TDateEditBox *>(target.data())) {
            box->pickDate(date);
            return;
        }
        setDateEditValue(target, makeDateTime(date));
    });
}

}
