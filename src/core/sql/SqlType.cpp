/*
 * Reads a field data type code into the SqlType form a cast may name, writes a SqlType back as its
 * canonical code, and maps it to the ValueType that comparisons and the dialect use. fromCode
 * leaves the syntax to FieldDataType::parse and decides only which parsed bases, sizes and scales
 * the cast vocabulary accepts. code() and valueType() are plain switches over the base type.
 */
#include "core/sql/SqlType.h"

#include "core/data/FieldDataType.h"

namespace tessaro::sql {

const char *valueTypeName(ValueType type)
{
    switch (type) {
    case ValueType::Unknown: return "unknown";
    case ValueType::Integer: return "integer";
    case ValueType::Decimal: return "decimal";
    case ValueType::Text: return "text";
    case ValueType::DateTime: return "datetime";
    case ValueType::Blob: return "blob";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

std::optional<SqlType> SqlType::fromCode(QStringView code)
{
    const std::optional<FieldDataType> parsed = FieldDataType::parse(code);
    // Sizes of more than five digits, money, time and packets are outside the cast vocabulary.
    if (!parsed || parsed->sizeDigits > 5)
        return std::nullopt;
    const FieldDataType &p = *parsed;
    using In = FieldDataType::Base;
    SqlType t;
    // A base that takes no size rejects any size: the whole code then gives nullopt instead of
    // silently dropping the size.
    auto plain = [&](Base b) -> std::optional<SqlType> {
        if (p.hasSize)
            return std::nullopt;
        t.base = b;
        return t;
    };
    switch (p.base) {
    case In::TinyInt: return plain(Base::TinyInt);
    case In::SmallInt: return plain(Base::SmallInt);
    case In::Int: return plain(Base::Int);
    case In::BigInt: return plain(Base::BigInt);
    case In::Bit: return plain(Base::Bit);
    case In::Float: return plain(Base::Float);
    case In::Text: return plain(Base::Text);
    case In::Date: return plain(Base::Date);
    case In::DateTime: return plain(Base::DateTime);
    case In::Numeric:
        if (p.isMax)
            return std::nullopt;
        t.base = Base::Numeric;
        // A numeric with no size gets precision 18. The precision must lie in 1..38 and the scale
        // may not exceed it, so numeric(10,12) is rejected while numeric(38,0) is kept.
        t.size = p.hasSize ? int(p.size) : 18;
        t.scale = p.scale;
        if (t.size < 1 || t.size > 38 || t.scale > t.size)
            return std::nullopt;
        return t;
    case In::VarChar:
    case In::Char:
        if (p.hasScale)
            return std::nullopt;
        t.base = p.base == In::Char ? Base::Char : Base::VarChar;
        // A size of zero or less is rejected unless the code says max. Max is stored as size 0 (no
        // length), and a char whose size ends up 0 becomes char(1).
        if (p.hasSize && !p.isMax && p.size < 1)
            return std::nullopt;
        t.size = p.isMax ? 0 : int(p.size);
        if (t.base == Base::Char && t.size == 0)
            t.size = 1;
        return t;
    case In::Blob:
        if (p.hasScale)
            return std::nullopt;
        t.base = Base::Blob;
        // A blob keeps its size, 0 for max, although code() writes every blob as plain
        // "varbinary".
        t.size = p.isMax ? 0 : int(p.size);
        return t;
    case In::Money:
    case In::Time:
    case In::Packet:
        return std::nullopt;
    }
    return std::nullopt;
}

QString SqlType::code() const
{
    switch (base) {
    case Base::TinyInt: return QStringLiteral("tinyint");
    case Base::SmallInt: return QStringLiteral("smallint");
    case Base::Int: return QStringLiteral("int");
    case Base::BigInt: return QStringLiteral("bigint");
    case Base::Bit: return QStringLiteral("bit");
    // Both numbers are always written; size 18 and scale 2 give "numeric(18,2)".
    case Base::Numeric: return QStringLiteral("numeric(%1,%2)").arg(size).arg(scale);
    case Base::Float: return QStringLiteral("float");
    case Base::VarChar:
        // Size 0 stands for no length and writes plain "varchar".
        return size > 0 ? QStringLiteral("varchar(%1)").arg(size) : QStringLiteral("varchar");
    case Base::Char: return QStringLiteral("char(%1)").arg(size);
    case Base::Text: return QStringLiteral("text");
    case Base::Date: return QStringLiteral("date");
    case Base::DateTime: return QStringLiteral("datetime");
    case Base::Blob: return QStringLiteral("varbinary");
    }
    return QString();
}

ValueType SqlType::valueType() const
{
    switch (base) {
    case Base::TinyInt:
    case Base::SmallInt:
    case Base::Int:
    case Base::BigInt:
    // Bit counts as an integer here, in line with isInteger().
    case Base::Bit: return ValueType::Integer;
    case Base::Numeric:
    case Base::Float: return ValueType::Decimal;
    case Base::VarChar:
    case Base::Char:
    case Base::Text: return ValueType::Text;
    case Base::Date:
    case Base::DateTime: return ValueType::DateTime;
    case Base::Blob: return ValueType::Blob;
    }
    return ValueType::Unknown;
}

}
