#pragma once

#include "core/data/Currency.h"
#include "core/protocol/WireType.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <type_traits>
#include <variant>

namespace tessaro::protocol {

// One parameter or result value of a server call as it travels on the wire.
//
// A default-constructed Value is null (type() == WireType::None). Null is the only "no value"
// there is: it stands for a null data packet, for a method without result and, in a reply, for
// an in-only parameter that the server does not send back.
//
// The accessors check the type: toInteger() on a value that is not an Integer returns 0 and sets
// *ok to false. toPacket() also accepts null (a null packet) and returns a null QByteArray.
class Value
{
public:
    Value() = default;

    static Value fromInteger(std::int32_t v) { return Value(Storage(std::in_place_index<1>, v)); }
    static Value fromInt64(std::int64_t v) { return Value(Storage(std::in_place_index<2>, v)); }
    static Value fromBoolean(bool v) { return Value(Storage(std::in_place_index<3>, v)); }
    static Value fromString(QString v) { return Value(Storage(std::in_place_index<4>, std::move(v))); }
    // Days since 1899-12-30; the fraction is the time of day.
    static Value fromDateTime(double days) { return Value(Storage(std::in_place_index<5>, days)); }
    static Value fromCurrency(Currency v) { return Value(Storage(std::in_place_index<6>, v)); }
    // Packed packet bytes. Always a packet value, even for empty bytes; use Value() for null.
    static Value fromPacket(QByteArray packedBytes)
    {
        return Value(Storage(std::in_place_index<7>, std::move(packedBytes)));
    }
    // A value of `type` that a wrapper sends for an output it does not know yet: 0, false, empty
    // text, 0.0, zero Currency; null for Packet and None.
    static Value zeroOf(WireType type);

    WireType type() const { return WireType(m_value.index()); }
    bool isNull() const { return m_value.index() == 0; }
    // True when this value may stand at a position of `type`: the same type, or null for a
    // Packet (and for None).
    bool fits(WireType type) const;

    std::int32_t toInteger(bool *ok = nullptr) const { return get<1>(ok); }
    std::int64_t toInt64(bool *ok = nullptr) const { return get<2>(ok); }
    bool toBoolean(bool *ok = nullptr) const { return get<3>(ok); }
    QString toString(bool *ok = nullptr) const { return get<4>(ok); }
    double toDateTime(bool *ok = nullptr) const { return get<5>(ok); }
    Currency toCurrency(bool *ok = nullptr) const { return get<6>(ok); }
    QByteArray toPacket(bool *ok = nullptr) const;

    // Same type and value. DateTime values compare as doubles.
    friend bool operator==(const Value &a, const Value &b) { return a.m_value == b.m_value; }

private:
    using Storage = std::variant<std::monostate, std::int32_t, std::int64_t, bool, QString, double,
                                 Currency, QByteArray>;
    static_assert(std::variant_size_v<Storage> == std::size_t(WireType::Packet) + 1
                  && std::is_same_v<std::variant_alternative_t<std::size_t(WireType::DateTime), Storage>,
                                    double>,
                  "the alternatives follow the order of WireType");
    explicit Value(Storage v) : m_value(std::move(v)) {}

    template <std::size_t I>
    std::variant_alternative_t<I, Storage> get(bool *ok) const
    {
        const auto *p = std::get_if<I>(&m_value);
        if (ok)
            *ok = p != nullptr;
        return p ? *p : std::variant_alternative_t<I, Storage>{};
    }

    Storage m_value;
};

}
