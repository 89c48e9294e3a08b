/*
 * Checks that each Value accessor succeeds only for the stored wire type, reporting through the ok
 * flag and otherwise returning that type's empty or zero value. It also checks that zeroOf builds
 * a value that fits each type.
 */
#include "core/protocol/Value.h"

#include <gtest/gtest.h>

using tessaro::Currency;
using namespace tessaro::protocol;

TEST(Value, accessorsCheckTheType)
{
    // ok starts true, so a later false proves the accessor itself cleared it.
    bool ok = true;
    const Value integer = Value::fromInteger(7);
    EXPECT_EQ(integer.toInteger(&ok), 7);
    EXPECT_TRUE(ok);
    // An Integer is not an Int64, even though the number would fit.
    EXPECT_EQ(integer.toInt64(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(integer.toString(&ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_NE(integer, Value::fromInt64(7));

    EXPECT_EQ(Value::fromCurrency(Currency::fromRaw(-5)).toCurrency(&ok), Currency::fromRaw(-5));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Value::fromDateTime(1.5).toCurrency(&ok), Currency());
    EXPECT_FALSE(ok);

    // Null is the null packet; it is no value of any other type.
    const Value null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.toPacket(&ok).isNull());
    EXPECT_TRUE(ok);
    EXPECT_FALSE(null.toBoolean(&ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(null.fits(WireType::Packet));
    EXPECT_TRUE(null.fits(WireType::None));
    EXPECT_FALSE(null.fits(WireType::String));

    // An empty byte array is a packet that is not null and differs from the default null Value,
    // though both fit Packet.
    const Value empty = Value::fromPacket(QByteArray());
    EXPECT_FALSE(empty.isNull());
    EXPECT_NE(empty, null);
    EXPECT_TRUE(empty.fits(WireType::Packet));
    EXPECT_FALSE(Value::fromString(QStringLiteral("x")).toPacket(&ok).size());
    EXPECT_FALSE(ok);
}

TEST(Value, zeroOfEveryType)
{
    const WireType types[] = {WireType::Integer, WireType::Int64,    WireType::Boolean,
                              WireType::String,  WireType::DateTime, WireType::Currency,
                              WireType::Packet};
    // Each zero must fit its own type. For Packet that zero is the null value, and for Int64 it
    // equals fromInt64(0).
    for (WireType type : types) {
        const Value zero = Value::zeroOf(type);
        EXPECT_TRUE(zero.fits(type)) << wireTypeName(type).data();
    }
    EXPECT_TRUE(Value::zeroOf(WireType::Packet).isNull());
    EXPECT_EQ(Value::zeroOf(WireType::Int64), Value::fromInt64(0));
}
