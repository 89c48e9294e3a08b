/*
 * Maps storage kinds to their names and row widths, and builds FieldDefs either from a data type
 * text or directly from a kind. For a text, FieldDataType::parse is applied first, then per-type
 * rules on sizes and scales decide whether it is accepted and which kind it gets. The kind chosen
 * here fixes the value width that fixedValueSize reports for each row of a packet.
 */
#include "core/data/FieldDef.h"

#include "core/data/FieldDataType.h"

namespace tessaro {

bool isValidFieldKind(std::uint8_t code)
{
    // Kind codes are the contiguous 1..8 of FieldKind; 0 and anything above 8 are refused, which
    // the packet decoder checks before casting a byte to FieldKind.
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
    // Reached only for a value outside the enum, such as one cast from an unchecked byte.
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
    const std::optional<FieldDataType> t = FieldDataType::parse(sqlType);
    if (!t)
        return std::nullopt;
    using Base = FieldDataType::Base;
    FieldDef f;
    f.name = name;
    f.sqlType = sqlType;
    f.flags = flags;
    // Integer, bit, money, date-time and text types refuse any "(n)"; float, char, varchar, blob
    // and packet types refuse only a scale.
    const bool noArgs = !t->hasSize;
    switch (t->base) {
    case Base::Bit:
        if (!noArgs)
            return std::nullopt;
        f.kind = FieldKind::Bool;
        break;
    case Base::TinyInt:
    case Base::SmallInt:
    case Base::Int:
        if (!noArgs)
            return std::nullopt;
        f.kind = FieldKind::Int32;
        break;
    case Base::BigInt:
        if (!noArgs)
            return std::nullopt;
        f.kind = FieldKind::Int64;
        break;
    case Base::Numeric:
        if (noArgs) {
            f.size = 18;
            f.scale = 0;
        } else {
            // Precision must be 1..38 and the scale no larger than it: "numeric(18,2)" passes,
            // while "numeric(4,6)" and "numeric(0)" fail. A bare "numeric" becomes precision 18
            // and scale 0.
            if (t->size == 0 || t->size > 38 || std::uint32_t(t->scale) > t->size)
                return std::nullopt;
            f.size = t->size;
            f.scale = std::uint8_t(t->scale);
        }
        // Up to four decimal places fit the exact ten-thousandths of Currency: "numeric(18,2)"
        // becomes Currency, "numeric(18,6)" becomes Float64.
        f.kind = f.scale <= 4 ? FieldKind::Currency : FieldKind::Float64;
        break;
    case Base::Money:
        if (!noArgs)
            return std::nullopt;
        f.kind = FieldKind::Currency;
        f.size = 19;
        f.scale = 4;
        break;
    case Base::Float:
        if (t->hasScale)
            return std::nullopt;
        f.kind = FieldKind::Float64;
        break;
    case Base::Date:
    case Base::DateTime:
    case Base::Time:
        if (!noArgs)
            return std::nullopt;
        f.kind = FieldKind::DateTime;
        break;
    case Base::VarChar:
    case Base::Char:
        if (t->hasScale)
            return std::nullopt;
        f.kind = FieldKind::Text;
        // A bare "char" or "varchar" has size 1. For "nvarchar(max)" the parser reports a size but
        // leaves it at 0, so the field's size is 0.
        f.size = noArgs ? 1 : t->size;
        break;
    case Base::Text:
        if (!noArgs)
            return std::nullopt;
        f.kind = FieldKind::Text;
        break;
    case Base::Blob:
    case Base::Packet:
        if (t->hasScale)
            return std::nullopt;
        f.kind = FieldKind::Blob;
        // The size is kept as parsed, 0 when none or max is given. "packet" also marks the field
        // FieldNested so its values are read as nested packets.
        f.size = t->size;
        if (t->base == Base::Packet)
            f.flags |= FieldNested;
        break;
    }
    return f;
}

FieldDef FieldDef::make(const QString &name, FieldKind kind, std::uint8_t flags)
{
    FieldDef f;
    f.name = name;
    f.kind = kind;
    f.flags = flags;
    // Currency always carries scale 4, the same as the Money case of fromSqlType; every other kind
    // keeps size and scale at 0.
    if (kind == FieldKind::Currency)
        f.scale = 4;
    return f;
}

}
