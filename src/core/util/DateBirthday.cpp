/*
 * Decides birthdays by month and day in today's year and flags each row through caller-given
 * accessors, counting the matches.
 */
#include "core/util/DateBirthday.h"

#include "core/util/DateUtil.h"

namespace tessaro {

bool isBirthdayToday(QDate birthDate, QDate today)
{
    if (!birthDate.isValid() || !today.isValid())
        return false;
    QDate thisYear(today.year(), birthDate.month(), birthDate.day());
    if (!thisYear.isValid()) {
        // Only 29 February can be missing: take the month and day of the day before the birth.
        const QDate before = birthDate.addDays(-1);
        thisYear = QDate(today.year(), before.month(), before.day());
    }
    // Only month and day are compared, so a birth date after `today` in the same year still
    // matches.
    return thisYear.month() == today.month() && thisYear.day() == today.day();
}

int markBirthdays(int rowCount, const std::function<QVariant(int row)> &birthDateAt,
                  const std::function<void(int row, bool isBirthday)> &setIsBirthday, QDate today)
{
    int count = 0;
    for (int row = 0; row < rowCount; ++row) {
        // An empty accessor or an unparsable value counts as no birthday; the flag is still
        // written as false for such rows, clearing any earlier mark.
        const auto birth = birthDateAt ? parseDateValue(birthDateAt(row)) : std::nullopt;
        const bool birthday = birth && isBirthdayToday(birth->date(), today);
        if (setIsBirthday)
            setIsBirthday(row, birthday);
        if (birthday)
            ++count;
    }
    return count;
}

}
