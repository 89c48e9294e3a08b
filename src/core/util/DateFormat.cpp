/*
 * Formats and parses the fixed date and time texts by hand rather than through QDateTime's format
 * strings, so the result never depends on the locale. Each formatter first checks that the value
 * is valid and that its year fits four digits, then writes zero-padded digit fields. Each parser
 * checks the length and separator positions first, which keeps every digit read inside the text.
 * It then reads the fields as digits, with -1 marking a bad field, and builds the value through
 * dateFrom or timeFrom, which reject those marks and any impossible date or time. Parsed
 * date-times come back as wall-clock values from makeDateTime.
 */
#include "core/util/DateFormat.h"

namespace tessaro {

namespace {

// Writes the value right-aligned in `width` zero-padded digits (7 in width 2 gives "07"); width
// must not exceed the 4-slot buffer, and only the low `width` digits are written.
void appendDigits(QString &out, int value, int width)
{
    QChar buffer[4];
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out.append(buffer, width);
}

// Keeps years to 1..9999 so that appendDigits never gets a negative year or one wider than four
// digits.
bool formattable(QDate date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

// Reads `width` ASCII digits at `pos`; -1 when any of them is not a digit.
int readDigits(QStringView text, qsizetype pos, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::optional<QDate> dateFrom(int year, int month, int day)
{
    // Rejects the -1 of a non-digit field and year 0 ("0000"); QDate rejects month 0, day 0 and
    // days past the month's end, such as 02-30.
    if (year < 1 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> timeFrom(int hour, int minute, int second)
{
    // Range checks are done here because QTime would otherwise yield an invalid time rather than a
    // refusal.
    if (hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return QTime(hour, minute, second);
}

}

QDateTime makeDateTime(QDate date, QTime time)
{
    // Marking the value as UTC keeps later addDays or addSecs from moving the clock across a
    // daylight-saving change.
    return QDateTime(date, time, Qt::UTC);
}

QDateTime toWallClock(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    if (value.timeSpec() == Qt::UTC)
        return value;
    // Takes the date and time as they read and relabels them as UTC without conversion: a local
    // 08:00 stays 08:00.
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

QString formatDate(QDate date)
{
    if (!formattable(date))
        return {};
    QString out;
    out.reserve(10);
    appendDigits(out, date.year(), 4);
    out.append(DateSeparator);
    appendDigits(out, date.month(), 2);
    out.append(DateSeparator);
    appendDigits(out, date.day(), 2);
    return out;
}

QString formatTime(QTime time)
{
    if (!time.isValid())
        return {};
    QString out;
    out.reserve(8);
    appendDigits(out, time.hour(), 2);
    out.append(TimeSeparator);
    appendDigits(out, time.minute(), 2);
    out.append(TimeSeparator);
    appendDigits(out, time.second(), 2);
    return out;
}

QString formatDateTime(const QDateTime &value)
{
    // The date check here also covers the time part, since formatTime would accept any valid time
    // on its own.
    if (!value.isValid() || !formattable(value.date()))
        return {};
    return formatDate(value.date()) + u' ' + formatTime(value.time());
}

QString formatSyncDateTime(const QDateTime &value)
{
    if (!value.isValid() || !formattable(value.date()))
        return {};
    const QDate date = value.date();
    QString out;
    out.reserve(17);
    // The sync format writes the date without separators: year, month and day give 8 digits, then
    // a blank and the 8-character time, 17 characters in all.
    appendDigits(out, date.year(), 4);
    appendDigits(out, date.month(), 2);
    appendDigits(out, date.day(), 2);
    out.append(u' ');
    out.append(formatTime(value.time()));
    return out;
}

std::optional<QDate> parseDate(QStringView text)
{
    // The length check comes before the separator reads, so text[4] and text[7] and every
    // readDigits position stay inside the text.
    if (text.size() != 10 || text[4] != DateSeparator || text[7] != DateSeparator)
        return std::nullopt;
    return dateFrom(readDigits(text, 0, 4), readDigits(text, 5, 2), readDigits(text, 8, 2));
}

std::optional<QTime> parseTime(QStringView text)
{
    if (text.size() != 8 || text[2] != TimeSeparator || text[5] != TimeSeparator)
        return std::nullopt;
    return timeFrom(readDigits(text, 0, 2), readDigits(text, 3, 2), readDigits(text, 6, 2));
}

std::optional<QDateTime> parseDateTime(QStringView text)
{
    if (text.size() != 19 || text[10] != u' ')
        return std::nullopt;
    // first(10) is the date part and sliced(11) skips the blank at index 10; each part is checked
    // again by its own parser.
    const auto date = parseDate(text.first(10));
    const auto time = parseTime(text.sliced(11));
    if (!date || !time)
        return std::nullopt;
    return makeDateTime(*date, *time);
}

std::optional<QDateTime> parseSyncDateTime(QStringView text)
{
    if (text.size() != 17 || text[8] != u' ')
        return std::nullopt;
    // Fields sit at 0, 4 and 6 with no separators; the length check above keeps all reads in
    // range, and the time starts after the blank at index 8.
    const auto date = dateFrom(readDigits(text, 0, 4), readDigits(text, 4, 2), readDigits(text, 6, 2));
    const auto time = parseTime(text.sliced(9));
    if (!date || !time)
        return std::nullopt;
    return makeDateTime(*date, *time);
}

}
