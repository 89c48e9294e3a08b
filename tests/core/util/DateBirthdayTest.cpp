/*
 * Tests isBirthdayToday, which compares month and day and lets a 29 February birthday fall on 28
 * February in a year without that day. Also tests markBirthdays, which reads each row's value
 * through a callback and returns the number of birthdays. When a second callback is given, it also
 * writes a flag for each row.
 */
#include "core/util/DateBirthday.h"

#include <QList>

#include <gtest/gtest.h>

using namespace tessaro;

TEST(DateBirthday, MonthAndDayOfThisYearWithTheLeapDayRule)
{
    const struct { QDate birth; QDate today; bool expected; } cases[] = {
        {QDate(1990, 5, 1), QDate(2024, 5, 1), true},
        {QDate(1990, 5, 1), QDate(2024, 5, 2), false},
        {QDate(2000, 2, 29), QDate(2023, 2, 28), true},
        {QDate(2000, 2, 29), QDate(2023, 3, 1), false},
        {QDate(2000, 2, 29), QDate(2024, 2, 29), true},
        {QDate(2000, 2, 29), QDate(2024, 2, 28), false},
        {QDate(2001, 2, 28), QDate(2024, 2, 28), true},
        {QDate(), QDate(2024, 5, 1), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isBirthdayToday(c.birth, c.today), c.expected)
            << c.birth.toString().toStdString() << " on " << c.today.toString().toStdString();
}

TEST(DateBirthday, MarksEveryRowAndCountsBirthdays)
{
    // Values may be dates or text in the stored date-time layout; a null value and unparsable text
    // both count as no birthday.
    const QList<QVariant> births = {QVariant(QDate(1990, 2, 28)), QVariant(), QVariant("abc"),
                                    QVariant(QDate(1980, 3, 1)), QVariant("2000-02-29 00:00:00")};
    QList<int> flags(births.size(), -1);
    const int count = markBirthdays(
        int(births.size()), [&](int row) { return births[row]; },
        [&](int row, bool flag) { flags[row] = flag ? 1 : 0; }, QDate(2023, 2, 28));
    // On 2023-02-28 the 28 February row and the 29 February row match, while the 1 March row does
    // not.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(flags, QList<int>({1, 0, 0, 0, 1}));

    // Without an "IsBirthday" column the rows are only counted.
    EXPECT_EQ(markBirthdays(int(births.size()), [&](int row) { return births[row]; }, {}, QDate(2023, 3, 1)), 1);
}
