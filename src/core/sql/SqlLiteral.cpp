/*
 * Turns integers, doubles, currency amounts and wall-clock values into the locale-free text that
 * statements and parameters carry, and reads plain decimal, integer and date literals back into
 * values. The routines keep no state and do not depend on one another. The date routines hand the
 * calendar work to DateTimeValue and the date format helpers, while quotedText builds a standard
 * single-quoted SQL string by itself.
 */
#include "core/sql/SqlLiteral.h"

#include "core/data/DateTimeValue.h"
#include "core/util/DateFormat.h"

#include <QLocale>

#include <cmath>

namespace tessaro::sql::SqlLiteral {

QString integerText(std::int64_t value)
{
    return QString::number(qlonglong(value));
}

QString doubleText(double value)
{
    // Non-finite values give an empty text, which callers must treat as no literal.
    // QLocale::FloatingPointShortest as the precision picks the fewest digits that read back to
    // the same double, so 0.1 stays "0.1".
    if (!std::isfinite(value))
        return QString();
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString currencyText(Currency value)
{
    return value.toString();
}

bool isDecimalText(QStringView text)
{
    qsizetype i = 0;
    // A single leading '-' is accepted; "-" alone still fails below, because no digit follows it.
    if (i < text.size() && text[i] == u'-')
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        ++digits;
    }
    // At least one integer digit is required, so ".5" fails. "12" returns true here, while "12."
    // fails below because the fraction needs at least one digit.
    if (digits == 0)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != u'.')
        return false;
    ++i;
    qsizetype fraction = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        ++fraction;
    }
    return fraction > 0 && i == text.size();
}

std::optional<std::int64_t> integerOf(QStringView text)
{
    // Twenty characters is the most a 64-bit integer needs ("-9223372036854775808"). The loop
    // accepts '-' only in front of at least one more character, so "-" alone and "5-" are refused.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && c == u'-' && text.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    // The character loop already refuses blanks and '+'. toLongLong still refuses values past the
    // 64-bit range, such as twenty nines, which pass the length check.
    const qlonglong v = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::int64_t(v);
}

QString dateTimeText(std::int64_t msecs)
{
    if (!DateTimeValue::inRange(msecs))
        return QString();
    return DateTimeValue::toText(msecs);
}

QString dateTimeText(const QDateTime &value)
{
    return formatDateTime(value);
}

std::optional<std::int64_t> parseDateTimeLiteral(QStringView text)
{
    const QStringView t = text.trimmed();
    // The trimmed length picks the form. 10 is a date alone, 16 is a date plus HH:NN, and 19 is a
    // date plus HH:NN:SS; in the longer forms position 10 must be the blank between date and time.
    if (t.size() == 10) {
        if (const auto d = parseDate(t))
            return DateTimeValue::fromDate(*d);
        return std::nullopt;
    }
    if (t.size() == 16 && t[10] == u' ') {
        const auto d = parseDate(t.left(10));
        // ":00" is appended so the one time parser handles both lengths; "2024-05-01 08:30" is
        // read as 08:30:00.
        const QString withSeconds = t.mid(11).toString() + QStringLiteral(":00");
        const auto time = parseTime(withSeconds);
        if (d && time)
            return DateTimeValue::fromDate(*d, *time);
        return std::nullopt;
    }
    if (t.size() == 19 && t[10] == u' ') {
        const auto d = parseDate(t.left(10));
        const auto time = parseTime(t.mid(11));
        if (d && time)
            return DateTimeValue::fromDate(*d, *time);
    }
    return std::nullopt;
}

QString quotedText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (const QChar c : text) {
        // For example, O'Neil is written as 'O''Neil'.
        if (c == u'\'')
            out += QStringLiteral("''");
        else if (c != QChar(0))
            out += c;
    }
    out += u'\'';
    return out;
}

}
