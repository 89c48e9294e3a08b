#include "core/data/FieldDef.h"

#include <QRegularExpression>

namespace tessaro {

bool isValidFieldKind(std::uint8_t code)
{
    return code >= 1 && code <= 8;
}

const char *fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Bool: return "Bool";
    case FieldKind::Int32: return "Int32";
    case FieldKind::Int64: return "Int64";
    case FieldKind::Float64: return "Float64";
    case FieldKind::Currency: return "Currency";
    case FieldKind::DateTime: return "DateTime";
    case FieldKind::Text: return "Text";
    case FieldKind::Blob: return "Blob";
    }
    return "?";
}

int fixedValueSize(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Bool: return 1;
    case FieldKind::Int32: return 4;
    case FieldKind::Int64:
    case FieldKind::Float64:
    case FieldKind::Currency:
    case FieldKind::DateTime: return 8;
    case FieldKind::Text:
    case FieldKind::Blob: return 0;
    }
    return 0;
}

std::optional<FieldDef> FieldDef::fromSqlType(const QString &name, const QString &sqlType,
                                              std::uint8_t flags)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([a-z]+)\s*(?:\(\s*(\d{1,9}|max)\s*(?:,\s*(\d{1,3})\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(sqlType);
    if (!m.hasMatch())
        return std::nullopt;
    const QString base = m.captured(1).toLower();
    const QString first = m.captured(2);
    const bool hasScale = m.hasCaptured(3) && !m.captured(3).isEmpty();
    const std::uint32_t n = first.compare(QLatin1String("max"), Qt::CaseInsensitive) == 0
                                ? 0
                                : first.toUInt();
    const unsigned s = hasScale ? m.captured(3).toUInt() : 0;

    FieldDef f;
    f.name = name;
    f.sqlType = sqlType;
    f.flags = flags;
    auto noArgs = [&] { return first.isEmpty(); };
    if (base == QLatin1String("bit") && noArgs()) {
        f.kind = FieldKind::Bool;
    } else if ((base == QLatin1String("tinyint") || base == QLatin1String("smallint")
                || base == QLatin1String("int") || base == QLatin1String("integer"))
               && noArgs()) {
        f.kind = FieldKind::Int32;
    } else if (base == QLatin1String("bigint") && noArgs()) {
        f.kind = FieldKind::Int64;
    } else if (base == QLatin1String("numeric") || base == QLatin1String("decimal")) {
        if (first.isEmpty()) {
            f.size = 18;
            f.scale = 0;
        } else {
            if (n == 0 || n > 38 || s > n)
                return std::nullopt;
            f.size = n;
            f.scale = std::uint8_t(s);
        }
        f.kind = f.scale <= 4 ? FieldKind::Currency : FieldKind::Float64;
    } else if (base == QLatin1String("money") && noArgs()) {
        f.kind = FieldKind::Currency;
        f.size = 19;
        f.scale = 4;
    } else if ((base == QLatin1String("float") || base == QLatin1String("real")
                || base == QLatin1String("double"))
               && !hasScale) {
        f.kind = FieldKind::Float64;
    } else if ((base == QLatin1String("date") || base == QLatin1String("datetime")
                || base == QLatin1String("smalldatetime") || base == QLatin1String("time"))
               && noArgs()) {
        f.kind = FieldKind::DateTime;
    } else if ((base == QLatin1String("varchar") || base == QLatin1String("char")
                || base == QLatin1String("nvarchar") || base == QLatin1String("nchar"))
               && !hasScale) {
        f.kind = FieldKind::Text;
        f.size = first.isEmpty() ? 1 : n;
    } else if ((base == QLatin1String("text") || base == QLatin1String("ntext")) && noArgs()) {
        f.kind = FieldKind::Text;
    } else if ((base == QLatin1String("blob") || base == QLatin1String("varbinary")
                || base == QLatin1String("image") || base == QLatin1String("packet"))
               && !hasScale) {
        f.kind = FieldKind::Blob;
        f.size = n;
        if (base == QLatin1String("packet"))
            f.flags |= FieldNested;
    } else {
        return std::nullopt;
    }
    return f;
}

FieldDef FieldDef::make(const QString &name, FieldKind kind, std::uint8_t flags)
{
    FieldDef f;
    f.name = name;
    f.kind = kind;
    f.flags = flags;
    if (kind == FieldKind::Currency)
        f.scale = 4;
    return f;
}

}
