#pragma once

#include "client/windows/base/ButtonEdit.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>

class QAction;

namespace tessaro {

// A date input: an edit holding "YYYY-MM-DD" (date fields) or "YYYY-MM-DD HH:NN:SS" (date-time
// fields), empty for no date, with a calendar button (image 156, hint "日历"). The edit carries the
// dynamic property "DateFormat" with its format, which the date-range helpers and the search
// panel's empty-input test read. Typing is free: a text that is no date is "no valid date".
class TDateEditBox : public TButtonEdit
{
    Q_OBJECT
public:
    explicit TDateEditBox(bool withTime, QWidget *parent = nullptr);

    bool withTime() const { return m_withTime; }
    // The date in the edit; none when the text is empty or no date.
    std::optional<QDateTime> dateValue() const;
    void setDateValue(const QDateTime &value);
    // Writes a date picked in the calendar: a date-time edit keeps the time it shows (midnight
    // when it shows none).
    void pickDate(QDate date);

    // A second button at the right end (the quick date-range chooser of a range's upper end).
    QAction *addExtraButton(const QIcon &icon, const QString &hint);

    // Shows or hides the calendar button (a read-only date-time input has none).
    void setCalendarButtonVisible(bool visible);

signals:
    // A date was picked in the calendar (after the text changed).
    void datePicked();

private:
    void openCalendar();

    bool m_withTime;
};

// The calendar picker: a pop-up calendar placed at `globalPos` (centred on it, kept inside the
// work area of its screen), starting at `initial`; `chosen` runs with the clicked date. The
// picker can be replaced (tests answer it without a pop-up).
using CalendarPicker = std::function<void(QWidget *anchor, const QPoint &globalPos, QDate initial,
                                          std::function<void(QDate)> chosen)>;
void setCalendarPicker(CalendarPicker picker);
void ShowCalendarPicker(QWidget *anchor, const QPoint &globalPos, QDate initial, std::function<void(QDate)> chosen);

// Opens the calendar picker for a control, starting at the current date and centred on the mouse
// pointer; the picked date goes into the control (a date edit or a line edit).
void SelectDate(QWidget *control);

}
