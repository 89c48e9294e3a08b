#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro {

// Storage kind of a dataset column. The numbers are the kind codes of the packet format.
enum class FieldKind : std::uint8_t {
    Bool = 1,
    Int32 = 2,
    Int64 = 3,
    Float64 = 4,   // numeric types with more than four decimal places, float, real
    Currency = 5,  // exact, ten-thousandths (numeric with up to four decimal places)
    DateTime = 6,  // milliseconds since 1970-01-01 00:00:00 of the wall clock, no time zone
    Text = 7,      // UTF-8 in a per-column arena
    Blob = 8,      // bytes in a per-column arena; also nested packets
};

bool isValidFieldKind(std::uint8_t code);
const char *fieldKindName(FieldKind kind);
// Bytes one value of a fixed-width kind takes in a row of a packet; 0 for Text and Blob.
int fixedValueSize(FieldKind kind);

enum FieldFlag : std::uint8_t {
    FieldKey = 0x01,
    FieldRequired = 0x02,
    FieldReadOnly = 0x04,
    FieldHidden = 0x08,
    FieldNested = 0x10,  // Blob whose values are packets
};
constexpr std::uint8_t AllFieldFlags = 0x1F;

struct FieldDef
{
    QString name;
    FieldKind kind = FieldKind::Text;
    QString sqlType;        // the field data type it came from, e.g. "numeric(18,2)"
    std::uint32_t size = 0; // n of varchar(n), p of numeric(p,s)
    std::uint8_t scale = 0; // s of numeric(p,s)
    std::uint8_t flags = 0; // FieldFlag bits

    bool isKey() const { return flags & FieldKey; }
    bool isRequired() const { return flags & FieldRequired; }
    bool isReadOnly() const { return flags & FieldReadOnly; }
    bool isHidden() const { return flags & FieldHidden; }
    bool isNested() const { return flags & FieldNested; }

    // A field of the given data type text ("int", "numeric(18,2)", "nvarchar(50)" ...);
    // nullopt for a type text that is not known.
    static std::optional<FieldDef> fromSqlType(const QString &name, const QString &sqlType,
                                               std::uint8_t flags = 0);
    // A field of a kind without a data type text (size and scale 0, Currency scale 4).
    static FieldDef make(const QString &name, FieldKind kind, std::uint8_t flags = 0);

    friend bool operator==(const FieldDef &, const FieldDef &) = default;
};

}
