/*
 * Turns a client column's field data type code into a FieldDef by matching the code text exactly
 * and case-sensitively against a fixed set of spellings. Three local builders share the name and
 * code. Integer, date and bit kinds store only the code, decimals also record precision and scale,
 * and texts get size 4000.
 */
#include "core/metadata/FieldDataTypes.h"

namespace tessaro {

FieldDef ClientColumnDef(const QString &name, const QString &code)
{
    auto integer = [&](FieldKind kind) {
        FieldDef f = FieldDef::make(name, kind);
        f.sqlType = code;
        return f;
    };
    auto decimal = [&](std::uint32_t precision, std::uint8_t scale) {
        // Scale alone picks the kind: numeric(18,2) with scale 2 becomes Currency, while
        // numeric(22,16) with scale 16 becomes Float64.
        FieldDef f = FieldDef::make(name, scale <= 4 ? FieldKind::Currency : FieldKind::Float64);
        f.sqlType = code;
        f.size = precision;
        f.scale = scale;
        return f;
    };
    auto text = [&] {
        FieldDef f = FieldDef::make(name, FieldKind::Text);
        f.sqlType = code;
        f.size = 4000;
        return f;
    };
    if (code == QLatin1String("tinyint") || code == QLatin1String("smallint") || code == QLatin1String("int"))
        return integer(FieldKind::Int32);
    if (code == QLatin1String("bigint"))
        return integer(FieldKind::Int64);
    if (code == QLatin1String("date") || code == QLatin1String("datetime"))
        return integer(FieldKind::DateTime);
    if (code == QLatin1String("bit"))
        return integer(FieldKind::Bool);
    if (code == QLatin1String("numeric(18,1)"))
        return decimal(18, 1);
    if (code == QLatin1String("numeric(18,2)"))
        return decimal(18, 2);
    if (code == QLatin1String("numeric(4,2)"))
        return decimal(4, 2);
    if (code == QLatin1String("numeric(18,3)"))
        return decimal(18, 3);
    if (code == QLatin1String("numeric(22,16)"))
        return decimal(22, 16);
    if (code == QLatin1String("varchar(255)") || code == QLatin1String("char(8)")
        || code == QLatin1String("nvarchar(3072)") || code == QLatin1String("nchar(8)"))
        return text();
    // Any unlisted code lands here, including "INT" or "int " with a trailing blank, and the
    // stored sqlType is "int" rather than the code passed in.
    FieldDef f = FieldDef::make(name, FieldKind::Int32);
    f.sqlType = QStringLiteral("int");
    return f;
}

}
