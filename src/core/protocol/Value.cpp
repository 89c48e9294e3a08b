/*
 * Gives each wire type its display name and adds the Value members that look at more than one
 * stored type: the zero value of a type, the test of whether a value may stand at a position of a
 * type, and the packet accessor that also accepts null.
 */
#include "core/protocol/Value.h"

namespace tessaro::protocol {

QLatin1StringView wireTypeName(WireType type)
{
    switch (type) {
    case WireType::None: return QLatin1StringView("none");
    case WireType::Integer: return QLatin1StringView("Integer");
    case WireType::Int64: return QLatin1StringView("Int64");
    case WireType::Boolean: return QLatin1StringView("Boolean");
    case WireType::String: return QLatin1StringView("String");
    case WireType::DateTime: return QLatin1StringView("DateTime");
    case WireType::Currency: return QLatin1StringView("Currency");
    case WireType::Packet: return QLatin1StringView("Packet");
    }
    // Reached only for a WireType value outside the listed enumerators, such as one cast from an
    // unchecked integer.
    return QLatin1StringView("unknown");
}

Value Value::zeroOf(WireType type)
{
    switch (type) {
    case WireType::Integer: return fromInteger(0);
    case WireType::Int64: return fromInt64(0);
    case WireType::Boolean: return fromBoolean(false);
    case WireType::String: return fromString(QString());
    case WireType::DateTime: return fromDateTime(0.0);
    case WireType::Currency: return fromCurrency(Currency());
    // Both fall through to Value(), so the zero of a Packet is a null packet rather than an empty
    // one.
    case WireType::None:
    case WireType::Packet: break;
    }
    return Value();
}

bool Value::fits(WireType t) const
{
    // Null fits only Packet and None, so a default Value at a String position fails checkParams.
    if (isNull())
        return t == WireType::Packet || t == WireType::None;
    return type() == t;
}

QByteArray Value::toPacket(bool *ok) const
{
    // Null counts as a valid packet here: *ok becomes true and the result is a null QByteArray,
    // unlike the non-null empty array an empty packet holds.
    if (isNull()) {
        if (ok)
            *ok = true;
        return QByteArray();
    }
    return get<7>(ok);
}

}
