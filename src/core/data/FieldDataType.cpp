/*
 * Reads a data type text into a FieldDataType in two steps: a case-insensitive pattern splits it
 * into a name, an optional size or "max" and an optional scale, then a fixed table maps the
 * lower-cased name to a Base. minInteger and maxInteger then give the value range that follows
 * from the Base for integer types.
 */
#include "core/data/FieldDataType.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>

namespace tessaro {

std::optional<FieldDataType> FieldDataType::parse(QStringView code)
{
    // Blanks are allowed around every part; the size is one to nine digits or "max" in any case,
    // and the scale is one to three digits that may only follow a size. For "NUMERIC ( 18 , 2 )"
    // the three captures are "NUMERIC", "18" and "2".
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([a-z]+)\s*(?:\(\s*(\d{1,9}|max)\s*(?:,\s*(\d{1,3})\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(code.toString());
    if (!m.hasMatch())
        return std::nullopt;
    FieldDataType t;
    t.baseName = m.captured(1).toLower();
    const QString first = m.captured(2);
    // "(max)" sets hasSize and isMax but leaves sizeDigits and size at 0. Nine digits at most keep
    // toUInt within 32 bits (999999999), and leading zeros count as digits: "varchar(007)" gives
    // sizeDigits 3 and size 7.
    t.hasSize = !first.isEmpty();
    t.isMax = first.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0;
    t.sizeDigits = t.hasSize && !t.isMax ? int(first.size()) : 0;
    t.size = t.hasSize && !t.isMax ? first.toUInt() : 0;
    t.hasScale = !m.captured(3).isEmpty();
    t.scale = t.hasScale ? m.captured(3).toInt() : 0;

    // Several spellings share one Base (int and integer, real and double as Float). The name was
    // lower-cased above, so the lookup matches any case. A text the pattern accepts but whose name
    // is missing here, such as "uuid", gives nullopt.
    static const QHash<QString, Base> bases{
        {QStringLiteral("tinyint"), Base::TinyInt},   {QStringLiteral("smallint"), Base::SmallInt},
        {QStringLiteral("int"), Base::Int},           {QStringLiteral("integer"), Base::Int},
        {QStringLiteral("bigint"), Base::BigInt},     {QStringLiteral("bit"), Base::Bit},
        {QStringLiteral("numeric"), Base::Numeric},   {QStringLiteral("decimal"), Base::Numeric},
        {QStringLiteral("money"), Base::Money},       {QStringLiteral("float"), Base::Float},
        {QStringLiteral("real"), Base::Float},        {QStringLiteral("double"), Base::Float},
        {QStringLiteral("varchar"), Base::VarChar},   {QStringLiteral("nvarchar"), Base::VarChar},
        {QStringLiteral("char"), Base::Char},         {QStringLiteral("nchar"), Base::Char},
        {QStringLiteral("text"), Base::Text},         {QStringLiteral("ntext"), Base::Text},
        {QStringLiteral("date"), Base::Date},         {QStringLiteral("datetime"), Base::DateTime},
        {QStringLiteral("smalldatetime"), Base::DateTime}, {QStringLiteral("time"), Base::Time},
        {QStringLiteral("blob"), Base::Blob},         {QStringLiteral("varbinary"), Base::Blob},
        {QStringLiteral("image"), Base::Blob},        {QStringLiteral("packet"), Base::Packet},
    };
    const auto it = bases.constFind(t.baseName);
    if (it == bases.constEnd())
        return std::nullopt;
    t.base = it.value();
    return t;
}

// Bit and TinyInt are unsigned and fall to the default 0, as do all non-integer types, so
// minInteger alone cannot tell integer types from others; use isInteger for that.
std::int64_t FieldDataType::minInteger() const
{
    switch (base) {
    case Base::SmallInt: return -32768;
    case Base::Int: return std::numeric_limits<std::int32_t>::min();
    case Base::BigInt: return std::numeric_limits<std::int64_t>::min();
    default: return 0;
    }
}

std::int64_t FieldDataType::maxInteger() const
{
    switch (base) {
    case Base::Bit: return 1;
    case Base::TinyInt: return 255;
    case Base::SmallInt: return 32767;
    case Base::Int: return std::numeric_limits<std::int32_t>::max();
    case Base::BigInt: return std::numeric_limits<std::int64_t>::max();
    default: return 0;
    }
}

}
