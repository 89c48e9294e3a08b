#pragma once

#include <QDate>
#include <QVariant>

#include <functional>

namespace tessaro {

// True when `today` is the birthday of someone born on birthDate: the birth date's month and
// day in today's year, or, when that day does not exist (29 February in a common year), the day
// before it (28 February). False for an invalid birth date or today.
bool isBirthdayToday(QDate birthDate, QDate today);

// Birthday marker of a list of people (the rows of a dataset with a "BirthDate" column and,
// optionally, a Boolean "IsBirthday" column). birthDateAt(row) returns the row's "BirthDate"
// value (a NULL or non-date value is no birthday); setIsBirthday(row, flag), when given, stores
// the flag in "IsBirthday" (pass an empty function when the dataset has no such column).
// Access is by row index, so the caller's current row is left where it was. Returns the number
// of rows whose birthday is today.
int markBirthdays(int rowCount, const std::function<QVariant(int row)> &birthDateAt,
                  const std::function<void(int row, bool isBirthday)> &setIsBirthday, QDate today);

}
