#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro::sql {

// What a value of a condition is, as far as comparisons, literals and the dialect care.
enum class ValueType : std::uint8_t {
    Unknown,   // not known (a column without a data type, NULL)
    Integer,   // integers and bit flags
    Decimal,   // numeric, money and floating-point values
    Text,
    DateTime,  // dates and date-times
    Blob,      // bytes; never usable in a condition
};

const char *valueTypeName(ValueType type);
inline bool isNumeric(ValueType t) { return t == ValueType::Integer || t == ValueType::Decimal; }

// A field data type of the system's vocabulary ("int", "numeric(18,2)", "nvarchar(3072)",
// "date", "datetime", "bit" ...), the types a cast may name.
struct SqlType
{
    enum class Base : std::uint8_t {
        TinyInt, SmallInt, Int, BigInt, Bit,
        Numeric,   // numeric(p,s) and decimal(p,s)
        Float,     // float, real, double
        VarChar,   // varchar(n), nvarchar(n); size 0 = no length given
        Char,      // char(n), nchar(n)
        Text,      // text, ntext
        Date,
        DateTime,
        Blob,      // image, varbinary, blob
    };

    Base base = Base::Int;
    int size = 0;   // n of varchar(n), p of numeric(p,s); 0 when not given
    int scale = 0;  // s of numeric(p,s)

    // Reads a data type code, ignoring case and blanks ("numeric(18, 2)"). nullopt for a code
    // outside the vocabulary.
    static std::optional<SqlType> fromCode(QStringView code);
    // The canonical code ("int", "numeric(18,2)", "varchar(255)", "datetime").
    QString code() const;
    ValueType valueType() const;
    bool isInteger() const
    {
        return base == Base::TinyInt || base == Base::SmallInt || base == Base::Int
               || base == Base::BigInt || base == Base::Bit;
    }

    friend bool operator==(const SqlType &, const SqlType &) = default;
};

}
