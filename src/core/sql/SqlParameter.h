#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace tessaro::sql {

// A value bound to a placeholder of a composed statement. Every literal of a condition, field
// list or ordering that arrives as text becomes one of these; the statement text only holds the
// placeholder. `text` is the canonical, locale-free form of the value (what PostgreSQL receives
// as an untyped parameter); the SQLite binding uses the typed members.
struct SqlParameter
{
    enum class Type : std::uint8_t {
        Text,      // text as given
        Integer,   // 64-bit integer; text is its decimal form
        Decimal,   // decimal number; text as written ("1.50"), `decimal` its nearest double
        DateTime,  // text "YYYY-MM-DD HH:NN:SS"; `msecs` the wall-clock value (see DateTimeValue)
    };

    Type type = Type::Text;
    QString text;
    std::int64_t integer = 0;
    double decimal = 0;
    std::int64_t msecs = 0;

    static SqlParameter fromText(const QString &text);
    static SqlParameter fromInteger(std::int64_t value);
    // `text` must be a plain decimal number ("-12.50"); see SqlLiteral::isDecimalText.
    static SqlParameter fromDecimal(const QString &text);
    static SqlParameter fromDateTime(std::int64_t msecs);

    // Integer as qlonglong, Decimal as double, Text and DateTime as QString.
    QVariant toVariant() const;

    friend bool operator==(const SqlParameter &a, const SqlParameter &b)
    {
        return a.type == b.type && a.text == b.text;
    }
};

using SqlParameterList = QList<SqlParameter>;

}
