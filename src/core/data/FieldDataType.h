#pragma once

#include "core/data/FieldDef.h"

#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro {

// A field data type text of the system's vocabulary ("int", "numeric(18,2)", "nvarchar(3072)",
// "datetime", "bit", "money", "packet" ...), read once: the base name, the size and scale as
// written, and what follows from them (the dataset kind, the range of an integer). Case and
// blanks are ignored ("NUMERIC ( 18 , 2 )").
//
// The readers of data types each accept a part of this vocabulary and build on this reading:
// FieldDef::fromSqlType (dataset columns), sql::SqlType::fromCode (the types a condition may
// cast to) and the server's column types (ColumnType::of).
struct FieldDataType
{
    enum class Base : std::uint8_t {
        TinyInt, SmallInt, Int, BigInt, Bit,
        Numeric,   // numeric and decimal
        Money,
        Float,     // float, real, double
        VarChar,   // varchar, nvarchar
        Char,      // char, nchar
        Text,      // text, ntext
        Date,
        DateTime,  // datetime, smalldatetime
        Time,
        Blob,      // blob, varbinary, image
        Packet,    // a nested packet in a blob
    };

    Base base = Base::Int;
    QString baseName;        // lower-case, as written ("nvarchar", "smalldatetime")
    bool hasSize = false;    // "(n)", "(max)" or "(p,s)" given
    bool isMax = false;      // "(max)"
    int sizeDigits = 0;      // digits of n as written
    std::uint32_t size = 0;  // n of varchar(n), p of numeric(p,s); 0 for max or none
    bool hasScale = false;
    int scale = 0;           // s of numeric(p,s)

    // nullopt for a text that is not "name", "name(n|max)" or "name(n,s)" with a known name
    // (n of at most nine digits, s of at most three).
    static std::optional<FieldDataType> parse(QStringView code);

    bool isInteger() const
    {
        return base == Base::TinyInt || base == Base::SmallInt || base == Base::Int || base == Base::BigInt
               || base == Base::Bit;
    }
    // The range an integer type holds (bit 0..1, tinyint 0..255, smallint and int as signed 16 and
    // 32 bits, bigint 64 bits); 0..0 for other types.
    std::int64_t minInteger() const;
    std::int64_t maxInteger() const;
};

}
