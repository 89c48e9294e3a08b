#pragma once

#include <QLatin1StringView>

#include <cstdint>

namespace tessaro::protocol {

// The value types a server method parameter or result can have on the wire.
enum class WireType : std::uint8_t {
    None,      // no value: a null value, or the result of a method that returns nothing
    Integer,   // 32-bit signed
    Int64,     // 64-bit signed (document numbers, the session code)
    Boolean,
    String,    // text (UTF-8 on the wire)
    DateTime,  // double: days since 1899-12-30, fraction = time of day
    Currency,  // exact, four decimal places (tessaro::Currency)
    Packet,    // packed data packet bytes, or null
};

// Whether the server sends a parameter back after the call.
enum class Direction : std::uint8_t {
    In,
    InOut,
};

// "Integer", "Int64", "Boolean", "String", "DateTime", "Currency", "Packet"; "none" for None.
QLatin1StringView wireTypeName(WireType type);

}
