#include "core/sql/SqlType.h"

#include <QRegularExpression>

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
    return "?";
}

std::optional<SqlType> SqlType::fromCode(QStringView code)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([a-z]+)\s*(?:\(\s*(\d{1,5}|max)\s*(?:,\s*(\d{1,3})\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(code.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QString base = m.captured(1).toLower();
    const QString first = m.captured(2);
    const bool hasSize = !first.isEmpty();
    const bool hasScale = !m.captured(3).isEmpty();
    const bool isMax = first.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0;
    const int n = hasSize && !isMax ? first.toInt() : 0;
    const int s = hasScale ? m.captured(3).toInt() : 0;

    SqlType t;
    auto plain = [&](Base b) -> std::optional<SqlType> {
        if (hasSize)
            return std::nullopt;
        t.base = b;
        return t;
    };
    if (base == u"tinyint") return plain(Base::TinyInt);
    if (base == u"smallint") return plain(Base::SmallInt);
    if (base == u"int" || base == u"integer") return plain(Base::Int);
    if (base == u"bigint") return plain(Base::BigInt);
    if (base == u"bit") return plain(Base::Bit);
    if (base == u"float" || base == u"real" || base == u"double") return plain(Base::Float);
    if (base == u"text" || base == u"ntext") return plain(Base::Text);
    if (base == u"date") return plain(Base::Date);
    if (base == u"datetime" || base == u"smalldatetime") return plain(Base::DateTime);
    if (base == u"numeric" || base == u"decimal") {
        if (isMax)
            return std::nullopt;
        t.base = Base::Numeric;
        t.size = hasSize ? n : 18;
        t.scale = s;
        if (t.size < 1 || t.size > 38 || t.scale > t.size)
            return std::nullopt;
        return t;
    }
    if (hasScale)
        return std::nullopt;
    if (base == u"varchar" || base == u"nvarchar" || base == u"char" || base == u"nchar") {
        t.base = (base == u"char" || base == u"nchar") ? Base::Char : Base::VarChar;
        if (hasSize && !isMax && n < 1)
            return std::nullopt;
        t.size = isMax ? 0 : n;
        if (t.base == Base::Char && t.size == 0)
            t.size = 1;
        return t;
    }
    if (base == u"image" || base == u"varbinary" || base == u"blob") {
        t.base = Base::Blob;
        t.size = isMax ? 0 : n;
        return t;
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
    case Base::Numeric: return QStringLiteral("numeric(%1,%2)").arg(size).arg(scale);
    case Base::Float: return QStringLiteral("float");
    case Base::VarChar:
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
