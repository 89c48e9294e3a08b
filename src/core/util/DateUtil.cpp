/*
 * Reads, builds and shifts wall-clock date-times. parseDateValue is the entry point for field
 * values: date and date-time values pass through, digit-only texts are first rewritten with
 * separators, and every text ends in readDateTimeText. That scanner is built on readNumber and
 * expect, which advance one shared position through the text. The day, weekday and unit helpers
 * build their results with makeDateTime and toWallClock.
 */
#include "core/util/DateUtil.h"

#include "core/util/DateFormat.h"

#include <limits>

namespace tessaro {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads 1..maxWidth digits at pos; advances pos. -1 when there is no digit.
int readNumber(QStringView text, qsizetype &pos, int minWidth, int maxWidth)
{
    int value = 0;
    int width = 0;
    // Stops after maxWidth digits even if more follow, so "20245-01-01" reads year 2024 and then
    // fails on the "5" where a separator is expected.
    while (pos < text.size() && width < maxWidth && isAsciiDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++pos;
        ++width;
    }
    // Fewer than minWidth digits counts as no number: a two-digit year as in "24-05-01" gives -1.
    return width >= minWidth ? value : -1;
}

bool expect(QStringView text, qsizetype &pos, QChar c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// "YYYY-M[M]-D[D]" optionally followed by " H[H]", " H[H]:N[N]" or " H[H]:N[N]:S[S]".
std::optional<QDateTime> readDateTimeText(QStringView text)
{
    qsizetype pos = 0;
    const int year = readNumber(text, pos, 4, 4);
    // Also rejects year 0000, besides a missing number (-1).
    if (year < 1 || !expect(text, pos, DateSeparator))
        return std::nullopt;
    const int month = readNumber(text, pos, 1, 2);
    if (month < 0 || !expect(text, pos, DateSeparator))
        return std::nullopt;
    const int day = readNumber(text, pos, 1, 2);
    if (day < 0)
        return std::nullopt;
    // QDate rejects impossible dates such as 2023-02-30 here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    if (pos < text.size()) {
        if (!expect(text, pos, u' '))
            return std::nullopt;
        // Reads the hour, then the minutes and seconds, each after a separator, stopping as soon
        // as the text ends; "10:" fails because no digit follows the colon.
        for (int i = 0; i < 3; ++i) {
            if (i > 0 && !expect(text, pos, TimeSeparator))
                return std::nullopt;
            parts[i] = readNumber(text, pos, 1, 2);
            if (parts[i] < 0)
                return std::nullopt;
            if (pos == text.size())
                break;
        }
        // Anything left after the seconds, such as the "x" in "10:20:30 x", rejects the whole
        // text.
        if (pos != text.size())
            return std::nullopt;
    }
    // Parts that were not read stay 0, so "2024-05-01 7" gives 07:00:00.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    return makeDateTime(date, QTime(parts[0], parts[1], parts[2]));
}

}

QDateTime dayStart(const QDateTime &value)
{
    return value.isValid() ? dayStart(value.date()) : QDateTime();
}

QDateTime dayEnd(const QDateTime &value)
{
    return value.isValid() ? dayEnd(value.date()) : QDateTime();
}

QDateTime dayStart(QDate date)
{
    return date.isValid() ? makeDateTime(date, QTime(0, 0, 0)) : QDateTime();
}

QDateTime dayEnd(QDate date)
{
    return date.isValid() ? makeDateTime(date, QTime(23, 59, 59)) : QDateTime();
}

int weekdayNumber(QDate date)
{
    // QDate counts 1 = Monday .. 7 = Sunday.
    return date.isValid() ? date.dayOfWeek() % 7 : -1;
}

QString weekdayName(int dayNumber)
{
    static const char16_t *const names[] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    if (dayNumber < 0 || dayNumber > 6)
        return {};
    return QStringLiteral("星期") + QString::fromUtf16(names[dayNumber]);
}

QString weekdayName(QDate date)
{
    return weekdayName(weekdayNumber(date));
}

bool isWeekend(int dayNumber)
{
    return dayNumber == 0 || dayNumber == 6;
}

bool isWeekend(QDate date)
{
    return isWeekend(weekdayNumber(date));
}

int yearOf(const QDateTime &value)
{
    return value.isValid() ? value.date().year() : 0;
}

qint64 signedDaysBetween(const QDateTime &a, const QDateTime &b)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    const qint64 msecs = toWallClock(b).toMSecsSinceEpoch() - toWallClock(a).toMSecsSinceEpoch();
    // Integer division truncates toward zero: 36 hours gives 1 and minus 36 hours gives -1.
    return msecs / (qint64(24) * 3600 * 1000);
}

QString dateTextOf(const QVariant &value)
{
    // Also returned when the formatted text is empty.
    static const QString nullDate = QStringLiteral("1970-01-01");
    const auto parsed = parseDateValue(value);
    if (!parsed)
        return nullDate;
    const QString text = formatDate(parsed->date());
    return text.isEmpty() ? nullDate : text;
}

QString dateTimeText(const QDateTime &value)
{
    return formatDateTime(value);
}

std::optional<QDateTime> parseDateValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = toWallClock(value.toDateTime());
        return dt.isValid() ? std::optional(dt) : std::nullopt;
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? std::optional(makeDateTime(date)) : std::nullopt;
    }
    default:
        break;
    }
    if (!value.canConvert<QString>())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    // Starts false for an empty text; such a text also has no digit and fails below.
    bool allDigits = !text.isEmpty();
    bool anyDigit = false;
    for (QChar c : text) {
        const bool digit = isAsciiDigit(c);
        allDigits = allDigits && digit;
        anyDigit = anyDigit || digit;
    }
    if (!anyDigit)
        return std::nullopt;
    if (!allDigits)
        return readDateTimeText(text);
    // More than 14 digits cannot fit YYYYMMDDHHNNSS.
    if (text.size() > 14)
        return std::nullopt;
    // YYYY MM DD HH NN SS, each group preceded by its separator.
    static const struct { qsizetype from; qsizetype width; char16_t separator; } groups[] = {
        {0, 4, 0}, {4, 2, u'-'}, {6, 2, u'-'}, {8, 2, u' '}, {10, 2, u':'}, {12, 2, u':'}};
    QString rewritten;
    for (const auto &group : groups) {
        // Groups past the end are dropped, and a group that is only partly covered takes what is
        // left: "2024051" becomes "2024-05-1", May 1, while "202405" becomes "2024-05", which
        // fails for want of a day.
        if (group.from >= text.size())
            break;
        if (group.separator)
            rewritten.append(QChar(group.separator));
        rewritten.append(QStringView(text).sliced(group.from, qMin(group.width, text.size() - group.from)));
    }
    return readDateTimeText(rewritten);
}

QDateTime addTimeUnits(QStringView unitName, int count, const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDateTime x = toWallClock(value);
    // Widened before multiplying so the second counts cannot overflow int: 100000 days is
    // 8640000000 seconds.
    const qint64 n = count;
    if (unitName == QLatin1String(TimeUnitSecond))
        return x.addMSecs(n * 1000);
    if (unitName == QLatin1String(TimeUnitMinute))
        return x.addSecs(n * 60);
    if (unitName == QLatin1String(TimeUnitHour))
        return x.addSecs(n * 60 * 60);
    if (unitName == QLatin1String(TimeUnitDay))
        return x.addSecs(n * 24 * 60 * 60);
    if (unitName == QLatin1String(TimeUnitMonth))
        return x.addMonths(count);
    if (unitName == QLatin1String(TimeUnitYear)) {
        // addMonths takes an int, so the month count is checked first: 200000000 years is
        // 2400000000 months, beyond the int range, and gives an invalid result.
        if (n * 12 > std::numeric_limits<int>::max() || n * 12 < std::numeric_limits<int>::min())
            return {};
        return x.addMonths(int(n * 12));
    }
    // An unknown unit name ends here.
    return {};
}

}
