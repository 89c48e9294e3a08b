/*
 * Checks the wire codec by encoding values with encodeRequest, encodeReply and encodeError and
 * decoding them back, then by comparing its bytes with hand-written CBOR and with what Qt's own
 * CBOR classes produce. Most tests build a MethodInfo, either a one-parameter probe or a method
 * looked up by name, because the method's parameter types and directions decide what is written
 * and what is accepted. The malformed-body tests check two things about each failure: the error
 * message starts with the method name and the words "request: " or "reply: ", and it contains a
 * given reason. The final tests cut valid bodies short at every length and damage them at random,
 * and they check that whatever the decoder then accepts still fits the method.
 */
#include "core/protocol/WireCodec.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QDateTime>

#include <functional>
#include <limits>
#include <ostream>
#include <random>

using tessaro::Currency;
using namespace tessaro::protocol;

namespace tessaro::protocol {
// Google Test finds this overload through argument-dependent lookup because it sits in the same
// namespace as Value, so SCOPED_TRACE and failed EXPECT_EQ calls show the type and payload.
// Packets print only their size, so the one-mebibyte case does not fill the log.
void PrintTo(const Value &v, std::ostream *os)
{
    *os << wireTypeName(v.type()).data() << '(';
    switch (v.type()) {
    case WireType::None: *os << "null"; break;
    case WireType::Integer: *os << v.toInteger(); break;
    case WireType::Int64: *os << v.toInt64(); break;
    case WireType::Boolean: *os << v.toBoolean(); break;
    case WireType::String: *os << v.toString().toStdString(); break;
    // The DateTime payload is a plain double count of days, so it prints as a number and not as a
    // calendar date.
    case WireType::DateTime: *os << v.toDateTime(); break;
    case WireType::Currency: *os << v.toCurrency().raw(); break;
    case WireType::Packet: *os << v.toPacket().size() << " bytes"; break;
    }
    *os << ')';
}
}

namespace {

// These are the edges of the Int64 and Currency cases; both types must survive the full signed
// 64-bit range.
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();

// A method name that findMethod does not know makes this throw instead of dereferencing null, and
// Google Test reports the thrown exception as a failure of that test.
const MethodInfo &method(const char *name)
{
    const MethodInfo *m = findMethod(QString::fromLatin1(name));
    if (!m)
        throw std::runtime_error(std::string("missing method ") + name);
    return *m;
}

// A method with one in/out parameter and a result, both of `type`.
MethodInfo probe(WireType type)
{
    // The single parameter is in/out and the result has the same type, so one value goes through
    // both encodeRequest and encodeReply, both as a parameter and as the result.
    return MethodInfo{QLatin1StringView("Probe"), 1, Leading::None,
                      {ParamInfo{QLatin1StringView("value"), type, Direction::InOut}},
                      type, FailureValue::Zero, {}};
}

// Runs the callback against a stream writer that appends into a local buffer. The tests use it for
// forms that QCborValue::toCbor does not produce, such as indefinite-length containers or an
// unsigned integer above the qint64 range.
QByteArray written(const std::function<void(QCborStreamWriter &)> &write)
{
    QByteArray bytes;
    QCborStreamWriter writer(&bytes);
    write(writer);
    return bytes;
}

// Qt's encoder gives an independent reference, so the expected bytes do not depend on the codec
// under test.
QByteArray cbor(const QCborValue &v)
{
    return v.toCbor();
}

// Builds a Decimal tag (4) holding [exponent, mantissa]. With exponent -4 the mantissa is the raw
// Currency value, for example currency(-4, -125000) stands for -125000 × 10^-4 = -12.5.
QCborValue currency(qint64 exponent, const QCborValue &mantissa)
{
    return QCborValue(QCborKnownTags::Decimal, QCborArray{exponent, mantissa});
}

// The codec functions take a std::vector<Value>, and this turns a braced list into one.
std::vector<Value> values(std::initializer_list<Value> list)
{
    return std::vector<Value>(list);
}

}

TEST(WireCodec, everyTypeRoundTripsThroughRequestAndReply)
{
    // Holds every byte value from 0 to 255 once, so the packet case would show any byte that is
    // escaped, dropped or changed.
    QByteArray allBytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        allBytes[i] = char(i);
    // A one-mebibyte packet needs a longer length header than the small packets do.
    const QByteArray mebibyte(1024 * 1024, 'x');
    const Value cases[] = {
        Value::fromInteger(0),
        Value::fromInteger(653),
        Value::fromInteger(std::numeric_limits<qint32>::min()),
        Value::fromInteger(std::numeric_limits<qint32>::max()),
        Value::fromInt64(Int64Max),
        Value::fromInt64(Int64Min),
        Value::fromInt64(-1),
        Value::fromBoolean(true),
        Value::fromBoolean(false),
        Value::fromString(QString()),
        Value::fromString(QStringLiteral("【账套】不能为空。\r\n第二行")),
        Value::fromString(QStringLiteral("emoji \U0001F600 and NUL %1").arg(QChar(0))),
        Value::fromDateTime(0.0),
        Value::fromDateTime(45000.5),
        Value::fromDateTime(-693593.0),          // 0001-01-01
        Value::fromDateTime(2958465.999988426),  // 9999-12-31 23:59:59
        Value::fromCurrency(Currency::fromRaw(0)),
        Value::fromCurrency(Currency::fromRaw(1)),
        Value::fromCurrency(Currency::fromRaw(-1)),
        Value::fromCurrency(Currency::fromRaw(-123456789)),
        Value::fromCurrency(Currency::fromRaw(Int64Max)),
        Value::fromCurrency(Currency::fromRaw(Int64Min)),
        Value(),  // null packet
        Value::fromPacket(QByteArray()),
        Value::fromPacket(allBytes),
        Value::fromPacket(mebibyte),
    };
    for (const Value &v : cases) {
        SCOPED_TRACE(::testing::PrintToString(v));
        // A default Value is null and carries no useful type of its own. The codec treats it as a
        // null Packet, so the probe method declares a Packet parameter for that case.
        const WireType type = v.isNull() ? WireType::Packet : v.type();
        const MethodInfo m = probe(type);

        QString error;
        // An empty error string means the encode succeeded; the decoder must then give back
        // exactly one value equal to the input.
        const QByteArray request = encodeRequest(m, values({v}), &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const auto decoded = decodeRequest(m, request);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        ASSERT_EQ(decoded.value.size(), 1u);
        EXPECT_EQ(decoded.value[0], v);

        // The same value is passed as the in/out parameter and as the result, so the reply path is
        // checked in both positions at once.
        const QByteArray reply = encodeReply(m, values({v}), v, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const auto back = decodeReply(m, reply);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        EXPECT_EQ(back.value.params.at(0), v);
        EXPECT_EQ(back.value.result, v);
    }
}

TEST(WireCodec, nullAndEmptyPacketsStayApart)
{
    const MethodInfo m = probe(WireType::Packet);
    // The two bodies differ only in their single item. The assertions show that one decodes to a
    // null Value and the other to a non-null Packet with no bytes, so the decoder keeps null and
    // empty apart.
    const auto null = decodeRequest(m, QByteArray::fromHex("81f6"));
    const auto empty = decodeRequest(m, QByteArray::fromHex("8140"));
    ASSERT_TRUE(null.ok());
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(null.value[0].isNull());
    EXPECT_EQ(empty.value[0].type(), WireType::Packet);
    EXPECT_TRUE(empty.value[0].toPacket().isEmpty());
}

TEST(WireCodec, encodesTheDocumentedBytes)
{
    const struct
    {
        Value value;
        const char *hex;
    } cases[] = {
        {Value::fromInteger(653), "19028d"},
        {Value::fromInteger(-1), "20"},
        {Value::fromInt64(Int64Max), "1b7fffffffffffffff"},
        {Value::fromInt64(Int64Min), "3b7fffffffffffffff"},
        {Value::fromBoolean(true), "f5"},
        {Value::fromString(QStringLiteral("账套")), "66e8b4a6e5a597"},
        {Value::fromDateTime(45000.5), "fb40e5f91000000000"},
        {Value::fromCurrency(Currency::fromRaw(15000)), "c4822319" "3a98"},  // 1.5
        {Value::fromCurrency(Currency::fromRaw(-1)), "c4822320"},            // -0.0001
        {Value(), "f6"},
        {Value::fromPacket(QByteArray::fromHex("0102")), "420102"},
    };
    // Each probe request is an array holding one item, so the expected hex is the array header for
    // one item followed by the bytes of that item.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        const WireType type = c.value.isNull() ? WireType::Packet : c.value.type();
        EXPECT_EQ(encodeRequest(probe(type), values({c.value})).toHex(),
                  QByteArray("81") + c.hex);
    }

    // A whole request equals what an independent CBOR encoder writes for the same array.
    const MethodInfo &plan = method("InterfaceGetLastManufactureOrder_PlanFinishDays");
    // This request mixes Integer, Int64 and Currency positions. It has to match Qt's encoding of
    // the same QCborArray byte for byte.
    const QByteArray request = encodeRequest(
        plan, values({Value::fromInteger(653), Value::fromInt64(0x1122334455667788),
                      Value::fromInteger(10001), Value::fromInteger(7), Value::fromInt64(0),
                      Value::fromCurrency(Currency::fromRaw(-125000)), Value::fromInteger(0)}));
    // The qint64 cast keeps the large constant a 64-bit integer element. currency(-4, -125000) is
    // the reference form of Currency::fromRaw(-125000).
    EXPECT_EQ(request, cbor(QCborArray{653, qint64(0x1122334455667788), 10001, 7, 0,
                                       currency(-4, -125000), 0}));

    // Reply: {"params": [653], "result": 8080}; an empty parameter list is an empty array.
    EXPECT_EQ(encodeReply(method("ServerGetHttpPortNo"), values({Value::fromInteger(653)}),
                          Value::fromInteger(8080))
                  .toHex(),
              QByteArray("a2" "66706172616d73" "8119028d" "66726573756c74" "191f90"));
    // A method with no parameters still sends an array, an empty one.
    EXPECT_EQ(encodeRequest(method("GetVersionNo"), {}).toHex(), QByteArray("80"));
    // An error body is a map with the single key "error" holding the text; decodeError refuses any
    // other shape.
    EXPECT_EQ(encodeError(QStringLiteral("x")).toHex(), QByteArray("a1" "656572726f72" "6178"));
}

// The decoder accepts narrower encodings than the ones the encoder writes: half and single floats,
// and integers read as whole days.
TEST(WireCodec, acceptsDateTimesWrittenCompactly)
{
    const MethodInfo m = probe(WireType::DateTime);
    const struct
    {
        QByteArray body;
        double days;
    } cases[] = {
        {QByteArray::fromHex("81fa472fc880"), 45000.5},  // float32
        {QByteArray::fromHex("81f94100"), 2.5},          // float16
        {QByteArray::fromHex("8119afc8"), 45000.0},      // integer: whole days
        {QByteArray::fromHex("813a000a9558"), -693593.0},
    };
    for (const auto &c : cases) {
        const auto decoded = decodeRequest(m, c.body);
        ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
        // An exact comparison is enough here because 45000.5 and 2.5 can be stored exactly in the
        // narrow float widths used.
        EXPECT_EQ(decoded.value[0].toDateTime(), c.days);
    }
}

TEST(WireCodec, replySendsInOutValuesAndNeverEchoesInOnlyOnes)
{
    // The loop below reads each parameter's direction from this method's table. The text checks
    // that follow rely on positions 1 and 2 being in-only.
    const MethodInfo &check = method("ServerCheckDatabase");
    const std::vector<Value> after = {
        Value::fromInteger(653),          Value::fromString(QStringLiteral("shop")),
        Value::fromString(QStringLiteral("secret-pass")), Value::fromInt64(Int64Max - 5),
        Value::fromInt64(-42),            Value::fromString(QStringLiteral("样品公司")),
        Value::fromBoolean(true),         Value::fromBoolean(false),
        Value::fromBoolean(true),
    };
    // The result is an empty string, which must come back as a non-null empty String.
    const QByteArray body = encodeReply(check, after, Value::fromString(QString()));
    ASSERT_FALSE(body.isEmpty());
    // A search of the raw bytes is enough to show that in-only values are left out, since a text
    // string would appear in the body as its UTF-8 bytes.
    EXPECT_FALSE(body.contains("secret-pass"));
    EXPECT_FALSE(body.contains("shop"));

    const auto reply = decodeReply(check, body);
    ASSERT_TRUE(reply.ok()) << reply.error.toStdString();
    ASSERT_EQ(reply.value.params.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (check.params[i].direction == Direction::InOut) {
            EXPECT_EQ(reply.value.params[i], after[i]) << i;
        } else {
            // The decoder keeps the method's number of parameters and fills in-only positions with
            // null.
            EXPECT_TRUE(reply.value.params[i].isNull()) << i;
        }
    }
    EXPECT_EQ(reply.value.result, Value::fromString(QString()));

    // Another server may echo in-only values; they are accepted when they have their type.
    const QCborArray echoed{653, "shop", "pw", 1, 2, "n", true, true, false};
    // The map lists "result" before "params", so the decoder must not depend on key order.
    const auto tolerant = decodeReply(check, cbor(QCborMap{{"result", "refused"}, {"params", echoed}}));
    ASSERT_TRUE(tolerant.ok()) << tolerant.error.toStdString();
    EXPECT_EQ(tolerant.value.params[1], Value::fromString(QStringLiteral("shop")));
    EXPECT_EQ(tolerant.value.result, Value::fromString(QStringLiteral("refused")));

    // A method without result sends null.
    const MethodInfo &print = method("ServerIncPrintedCount");
    const std::vector<Value> printParams = {Value::fromInteger(653), Value::fromInt64(9),
                                            Value::fromInteger(10001), Value::fromInt64(5)};
    const auto printed = decodeReply(print, encodeReply(print, printParams, Value()));
    ASSERT_TRUE(printed.ok()) << printed.error.toStdString();
    EXPECT_TRUE(printed.value.result.isNull());
}

TEST(WireCodec, encodersRefuseValuesThatDoNotFit)
{
    const MethodInfo &sync = method("InterfaceSyncModuleTable");
    const std::vector<Value> good = {Value::fromInteger(653), Value::fromInt64(1),
                                     Value::fromInteger(10001),
                                     Value::fromString(QStringLiteral("20240101 00:00:00")),
                                     Value::fromInteger(0)};
    // checkParams returns an empty string when the parameters fit, and an error message otherwise.
    EXPECT_TRUE(checkParams(sync, good).isEmpty());

    const struct
    {
        std::vector<Value> params;
        const char *message;
    } cases[] = {
        {{good.begin(), good.end() - 1}, "InterfaceSyncModuleTable takes 5 parameters, got 4"},
        {{good[0], Value::fromInteger(1), good[2], good[3], good[4]},
         "InterfaceSyncModuleTable parameter 1 (intCode): expected Int64, got Integer"},
        {{good[0], good[1], good[2], Value(), good[4]},
         "InterfaceSyncModuleTable parameter 3 (strEditDate): expected String, got null"},
    };
    for (const auto &c : cases) {
        QString error;
        // On failure the encoder returns an empty body and fills the error text, so a caller
        // cannot send a body that is partly built.
        EXPECT_TRUE(encodeRequest(sync, c.params, &error).isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(c.message));
    }

    QString error;
    // In-only positions are not sent, so their values do not matter; in/out ones and the
    // result must fit.
    std::vector<Value> reply = good;
    // Position 3 is in-only, so a null there is never written and the reply still encodes.
    reply[3] = Value();
    EXPECT_FALSE(encodeReply(sync, reply, Value(), &error).isEmpty());
    // Position 4 is in/out, so its Int64 value must fit the declared Integer type and the encode
    // fails.
    reply[4] = Value::fromInt64(1);
    EXPECT_TRUE(encodeReply(sync, reply, Value(), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("InterfaceSyncModuleTable reply parameter 4 "
                                    "(intSyncedTableIndex): expected Integer, got Int64"));
    // The method's result type is Packet, so an Integer result is refused even though every
    // parameter fits.
    EXPECT_TRUE(encodeReply(sync, good, Value::fromInteger(1), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("InterfaceSyncModuleTable reply result: expected Packet, "
                                    "got Integer"));
}

// Bodies that must be refused, each with the words that must appear in the reason.
struct Malformed
{
    // label names the case in SCOPED_TRACE; method is looked up by name; reason is a substring
    // that the error must contain.
    const char *label;
    const char *method;
    QByteArray body;
    const char *reason;
};

TEST(WireCodec, refusesMalformedRequests)
{
    // InterfaceSyncModuleTable: 0 intVersionNo, 1 intCode, 2 intModuleNo, 3 strEditDate,
    // 4 intSyncedTableIndex.
    const char *sync = "InterfaceSyncModuleTable";
    // The qint64 cast makes intCode a 64-bit integer. Each malformed case changes one position of
    // this otherwise valid body.
    const QCborArray good{653, qint64(123456789012345), 10001, "20240101 00:00:00", 0};
    // Returns the encoding of the valid array with item i replaced by v.
    auto with = [&](qsizetype i, const QCborValue &v) {
        QCborArray a = good;
        a[i] = v;
        return cbor(a);
    };
    // Raw CBOR for position 3 with the other positions valid.
    auto rawAt3 = [](const char *hex) {
        // Raw bytes for positions 0 to 2 and for position 4 surround the given item. This lets a
        // case put CBOR at position 3 that QCborValue cannot build.
        return QByteArray::fromHex("8519028d" "1b00007048860ddf79" "192711") + QByteArray::fromHex(hex)
            + QByteArray::fromHex("00");
    };
    // Checks that the hand-written prefix and suffix match Qt's encoding of the valid array, so
    // the raw cases differ from a valid body only at position 3.
    ASSERT_EQ(cbor(good), rawAt3("7132303234303130312030303a30303a3030"));
    const char *plan = "InterfaceGetLastManufactureOrder_PlanFinishDays";  // 5 crcQuantity
    // Builds a valid request with the crcQuantity position replaced.
    auto planWith = [](const QCborValue &crc) {
        return cbor(QCborArray{653, 1, 10001, 7, 0, crc, 0});
    };
    const char *period = "InterfaceGetStatementOfFinancialPosition";  // 2, 3 DateTime
    // Builds a valid request with the begin date replaced; the end date stays a valid whole-day
    // double.
    auto periodWith = [](const QCborValue &begin) {
        return cbor(QCborArray{653, 1, begin, 45000.0});
    };
    const char *save = "SaveBaseData";  // 3 oleOriginalData, 4 DataSetData
    // Builds raw bytes so that position 3 holds exactly the given packet bytes, while the other
    // positions keep valid values.
    auto saveWith = [](const char *packetHex) {
        return QByteArray::fromHex("8819028d01192711") + QByteArray::fromHex(packetHex)
            + QByteArray::fromHex("f6" "60" "60" "01");
    };

    const Malformed cases[] = {
        {"empty body", sync, QByteArray(), "the body is empty"},
        {"map instead of array", sync, cbor(QCborMap{{"a", 1}}),
         "expected an array of 5 parameters, got a map"},
        {"too few", sync, cbor(QCborArray{653, 1, 10001, "x"}), "got an array of 4 items"},
        {"too many", sync, cbor(QCborArray{653, 1, 10001, "x", 0, 0}), "got an array of 6 items"},
        {"indefinite array", sync,
         written([](QCborStreamWriter &w) {
             // Calling startArray without a count writes an indefinite-length array, which the
             // decoder refuses even though it has 5 items.
             w.startArray();
             for (int i = 0; i < 5; ++i)
                 w.append(i);
             w.endArray();
         }),
         "indefinite-length arrays are refused"},
        {"huge array count", sync, QByteArray::fromHex("9bffffffffffffffff00"),
         "got an array of 18446744073709551615 items"},
        {"text at Integer", sync, with(2, "10001"),
         "parameter 2 (intModuleNo): expected Integer (an integer), got a text string"},
        {"Integer above int32", sync, with(2, qint64(2147483648)),
         "parameter 2 (intModuleNo): 2147483648 is outside the range of Integer"},
        {"Integer below int32", sync, with(2, qint64(-2147483649)),
         "parameter 2 (intModuleNo): -2147483649 is outside the range of Integer"},
        {"Int64 above", sync,
         written([](QCborStreamWriter &w) {
             w.startArray(5);
             w.append(653);
             // This is 2^63, one above Int64Max, written as an unsigned integer. QCborValue stores
             // integers as qint64 and cannot hold it, so the stream writer is used.
             w.append(quint64(1) << 63);
             w.append(1);
             w.append(QLatin1StringView("x"));
             w.append(0);
             w.endArray();
         }),
         "parameter 1 (intCode): 9223372036854775808 is outside the range of Int64"},
        {"Int64 below", sync, QByteArray::fromHex("8519028d" "3bffffffffffffffff" "01" "6178" "00"),
         "parameter 1 (intCode): the integer is below the range of Int64"},
        {"float at Integer", sync, with(2, 10001.0), "got a floating-point number"},
        {"null at Integer", sync, with(4, QCborValue(nullptr)),
         "parameter 4 (intSyncedTableIndex): expected Integer (an integer), got null"},
        {"undefined", sync, with(4, QCborValue()), "got undefined"},
        {"simple value", sync, with(4, QCborValue(QCborSimpleType(99))), "got simple value 99"},
        {"Boolean at String", sync, with(3, true),
         "parameter 3 (strEditDate): expected String (a text string), got a boolean"},
        {"bytes at String", sync, with(3, QByteArray("x")), "got a byte string"},
        {"nested array", sync, with(3, QCborArray{"x"}), "parameter 3 (strEditDate): expected "
                                                         "String (a text string), got an array"},
        {"nested map", sync, with(3, QCborMap{{"x", 1}}), "got a map"},
        {"tagged text", sync, with(3, QCborValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC))),
         "got tag 0"},
        {"self-describe tag", sync, QByteArray::fromHex("d9d9f7") + cbor(good),
         "expected an array of 5 parameters, got tag 55799"},
        {"trailing byte", sync, cbor(good) + QByteArray::fromHex("00"),
         "1 trailing byte after the end of the body"},
        {"two bodies", sync, cbor(good) + cbor(good), "trailing bytes"},
        {"huge text length", sync, rawAt3("7bffffffffffffffff6161"),
         "parameter 3 (strEditDate): the body is truncated (a string of 18446744073709551615 "
         "bytes is declared"},
        {"text longer than the body", sync, rawAt3("6a6161"), "the body is truncated"},
        {"indefinite text", sync, rawAt3("7f6161ff"), "indefinite-length strings are refused"},
        {"invalid UTF-8", sync, rawAt3("62c328"), "UTF-8"},
        {"reserved header", sync, rawAt3("1c"), "malformed CBOR"},
        {"stray break", sync, rawAt3("ff"), "malformed CBOR"},
        {"Integer at Boolean", "InterfaceGetModuleDataAndRefData",
         cbor(QCborArray{653, 1, 10001, 1, "", "", "", "", ""}),
         "parameter 3 (blnSyncSelf): expected Boolean (true or false), got an integer"},

        {"plain integer at Currency", plan, planWith(12),
         "parameter 5 (crcQuantity): expected Currency (tag 4 [-4, mantissa]), got an integer"},
        {"float at Currency", plan, planWith(1.5), "got a floating-point number"},
        {"bigfloat tag", plan, planWith(QCborValue(QCborKnownTags::Bigfloat, QCborArray{-4, 1})),
         "got tag 5"},
        {"exponent -2", plan, planWith(currency(-2, 150)), "Currency exponent must be -4, got -2"},
        {"positive exponent", plan, planWith(currency(4, 1)), "exponent must be -4, got 4"},
        {"three items", plan,
         planWith(QCborValue(QCborKnownTags::Decimal, QCborArray{-4, 1, 2})),
         "got an array of 3 items"},
        {"tag 4 on an integer", plan, planWith(QCborValue(QCborKnownTags::Decimal, 5)),
         "expected tag 4 holding [-4, mantissa], got an integer"},
        {"bignum mantissa", plan,
         planWith(currency(-4, QCborValue(QCborKnownTags::PositiveBignum, QByteArray(9, '\1')))),
         "Currency mantissa: expected Int64 (an integer), got tag 2"},
        {"float mantissa", plan, planWith(currency(-4, 1.5)),
         "Currency mantissa: expected Int64 (an integer), got a floating-point number"},
        {"mantissa beyond Int64", plan,
         QByteArray::fromHex("8719028d011927110700c48223" "1b8000000000000000" "00"),
         "Currency mantissa: 9223372036854775808 is outside the range of Int64"},
        {"indefinite tag array", plan,
         QByteArray::fromHex("8719028d011927110700c49f2301ff00"),
         "indefinite-length arrays are refused"},

        {"text at DateTime", period, periodWith("2024-01-01"),
         "parameter 2 (dtBeginDate): expected DateTime (a floating-point number), got a text "
         "string"},
        {"NaN", period, periodWith(std::numeric_limits<double>::quiet_NaN()), "is not a date"},
        {"infinity", period, periodWith(std::numeric_limits<double>::infinity()), "is not a date"},
        {"year 10000", period, periodWith(2958466.0), "is not a date"},
        {"before year 1", period, periodWith(-693594.0), "is not a date"},
        {"huge integer date", period, periodWith(qint64(1) << 60), "is not a date"},

        {"text at Packet", save, saveWith("6178"),
         "parameter 3 (oleOriginalData): expected Packet (a byte string or null), got a text "
         "string"},
        {"undefined at Packet", save, saveWith("f7"), "got undefined"},
        {"indefinite bytes", save, saveWith("5f4101ff"), "indefinite-length strings are refused"},
        {"huge byte length", save, saveWith("5b7fffffffffffffff01"), "the body is truncated"},
    };
    // Each case decodes through the real method table and checks the error prefix and the reason
    // substring.
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = decodeRequest(method(c.method), c.body);
        EXPECT_FALSE(decoded.ok());
        // A failed decode returns no partial parameter list.
        EXPECT_TRUE(decoded.value.empty());
        EXPECT_TRUE(decoded.error.startsWith(QString::fromLatin1(c.method) + " request: "))
            << decoded.error.toStdString();
        EXPECT_TRUE(decoded.error.contains(QString::fromUtf8(c.reason)))
            << decoded.error.toStdString();
    }
}

TEST(WireCodec, refusesMalformedReplies)
{
    // ServerGetHttpPortNo: params [intVersionNo], result Integer.
    const char *port = "ServerGetHttpPortNo";
    // The reply decoder must refuse each of these shapes: the wrong container, the wrong entry
    // count, a duplicate, unknown or non-text key, a value of the wrong type, or trailing bytes.
    const Malformed cases[] = {
        {"empty", port, QByteArray(), "the body is empty"},
        {"array", port, cbor(QCborArray{QCborArray{653}, 1}),
         "expected a map {\"params\", \"result\"}, got an array"},
        {"error map", port, encodeError(QStringLiteral("x")), "got a map of 1 entries"},
        {"three entries", port,
         cbor(QCborMap{{"params", QCborArray{653}}, {"result", 1}, {"extra", 1}}),
         "got a map of 3 entries"},
        {"duplicate key", port,
         QByteArray::fromHex("a2" "66706172616d73" "8119028d" "66706172616d73" "8119028d"),
         "duplicate key \"params\""},
        {"unknown key", port, cbor(QCborMap{{"params", QCborArray{653}}, {"results", 1}}),
         "unknown key \"results\""},
        {"integer key", port, cbor(QCborMap{{1, QCborArray{653}}, {"result", 1}}),
         "expected a text key, got an integer"},
        {"wrong result type", port, cbor(QCborMap{{"params", QCborArray{653}}, {"result", "1"}}),
         "result: expected Integer (an integer), got a text string"},
        {"in/out null", port, cbor(QCborMap{{"params", QCborArray{nullptr}}, {"result", 1}}),
         "parameter 0 (intVersionNo): expected Integer (an integer), got null"},
        {"param count", port, cbor(QCborMap{{"params", QCborArray{653, 1}}, {"result", 1}}),
         "expected an array of 1 parameters, got an array of 2 items"},
        {"in-only of wrong type", "InterfaceGetModuleTableData",
         cbor(QCborMap{{"params", QCborArray{653, "code", nullptr, nullptr}}, {"result", nullptr}}),
         "parameter 1 (intCode): expected Int64 (an integer), got a text string"},
        {"result on a method without one", "ServerIncPrintedCount",
         cbor(QCborMap{{"params", QCborArray{653, nullptr, nullptr, nullptr}}, {"result", 1}}),
         "result: expected null (no result), got an integer"},
        {"indefinite map", port,
         written([](QCborStreamWriter &w) {
             // Calling startMap without a count writes an indefinite-length map, which is refused
             // just like indefinite arrays.
             w.startMap();
             w.append(QLatin1StringView("params"));
             w.startArray(1);
             w.append(653);
             w.endArray();
             w.append(QLatin1StringView("result"));
             w.append(1);
             w.endMap();
         }),
         "indefinite-length maps are refused"},
        {"trailing", port,
         cbor(QCborMap{{"params", QCborArray{653}}, {"result", 1}}) + QByteArray::fromHex("f6f6"),
         "2 trailing bytes after the end of the body"},
    };
    for (const Malformed &c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = decodeReply(method(c.method), c.body);
        EXPECT_FALSE(decoded.ok());
        // Reply errors carry " reply: " after the method name, while request errors carry "
        // request: ".
        EXPECT_TRUE(decoded.error.startsWith(QString::fromLatin1(c.method) + " reply: "))
            << decoded.error.toStdString();
        EXPECT_TRUE(decoded.error.contains(QString::fromUtf8(c.reason)))
            << decoded.error.toStdString();
    }
}

TEST(WireCodec, errorBodies)
{
    // The text mixes CJK characters, a CR LF pair and ASCII, so the round trip checks both UTF-8
    // and line breaks.
    const QString text = QStringLiteral("【员工】没有权限。\r\nmodule 10001");
    const auto back = decodeError(encodeError(text));
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.value, text);

    const struct
    {
        QByteArray body;
        const char *reason;
    } cases[] = {
        {QByteArray(), "the body is empty"},
        {cbor(QCborArray{"x"}), "expected a map {\"error\": text}, got an array"},
        {cbor(QCborMap{{"error", 1}}), "error: expected String (a text string), got an integer"},
        {cbor(QCborMap{{"message", "x"}}), "unknown key \"message\""},
        {cbor(QCborMap{{"error", "x"}, {"code", 1}}), "got a map of 2 entries"},
        {encodeError(text) + "x", "1 trailing byte"},
        {QByteArray("<html>Bad Gateway</html>"), "error reply: malformed CBOR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        const auto decoded = decodeError(c.body);
        EXPECT_FALSE(decoded.ok());
        EXPECT_TRUE(decoded.value.isEmpty());
        EXPECT_TRUE(decoded.error.contains(QString::fromUtf8(c.reason)))
            << decoded.error.toStdString();
    }
}

TEST(WireCodec, everyTruncationIsRefused)
{
    // SaveBaseData takes a 300-byte packet, a null packet, non-ASCII text and an empty string, so
    // truncation can hit length headers and payloads of several kinds.
    const MethodInfo &save = method("SaveBaseData");
    const std::vector<Value> params = {
        Value::fromInteger(653), Value::fromInt64(Int64Max),
        Value::fromInteger(10001), Value::fromPacket(QByteArray(300, 'p')),
        Value(), Value::fromString(QStringLiteral("编码")),
        Value::fromString(QString()), Value::fromInteger(1)};
    const QByteArray request = encodeRequest(save, params);
    const QByteArray reply = encodeReply(save, params, Value::fromInteger(0));
    const QByteArray plan = encodeRequest(
        method("InterfaceGetLastManufactureOrder_PlanFinishDays"),
        values({Value::fromInteger(653), Value::fromInt64(1), Value::fromInteger(2),
                Value::fromInteger(3), Value::fromInt64(4),
                Value::fromCurrency(Currency::fromRaw(-5)), Value::fromInteger(6)}));
    const QByteArray period = encodeRequest(method("InterfaceGetStatementOfFinancialPosition"),
                                            values({Value::fromInteger(653), Value::fromInt64(1),
                                                    Value::fromDateTime(45000.25),
                                                    Value::fromDateTime(45100.75)}));
    const QByteArray error = encodeError(QStringLiteral("会话已过期"));

    // A cut of 0 bytes is reported as an empty body; any other proper prefix is reported as
    // truncated.
    auto truncated = [](const QString &e) {
        return e.contains(QLatin1StringView("truncated")) || e.contains(QLatin1StringView("empty"));
    };
    // n runs from 0 to size - 1, so every proper prefix is tried. The full body is left out
    // because it is valid.
    for (qsizetype n = 0; n < request.size(); ++n) {
        const auto d = decodeRequest(save, QByteArrayView(request).first(n));
        EXPECT_TRUE(truncated(d.error)) << n << ": " << d.error.toStdString();
    }
    for (qsizetype n = 0; n < reply.size(); ++n) {
        const auto d = decodeReply(save, QByteArrayView(reply).first(n));
        EXPECT_TRUE(truncated(d.error)) << n << ": " << d.error.toStdString();
    }
    for (qsizetype n = 0; n < plan.size(); ++n) {
        const auto d = decodeRequest(method("InterfaceGetLastManufactureOrder_PlanFinishDays"),
                                     QByteArrayView(plan).first(n));
        EXPECT_TRUE(truncated(d.error)) << n << ": " << d.error.toStdString();
    }
    for (qsizetype n = 0; n < period.size(); ++n) {
        const auto d = decodeRequest(method("InterfaceGetStatementOfFinancialPosition"),
                                     QByteArrayView(period).first(n));
        EXPECT_TRUE(truncated(d.error)) << n << ": " << d.error.toStdString();
    }
    for (qsizetype n = 0; n < error.size(); ++n) {
        const auto d = decodeError(QByteArrayView(error).first(n));
        EXPECT_TRUE(truncated(d.error)) << n << ": " << d.error.toStdString();
    }
}

// Random damage to valid bodies never crashes the decoder, and whatever it accepts fits the
// method.
TEST(WireCodec, damagedBodiesNeverGetThrough)
{
    const MethodInfo &audit = method("InterfaceAuditOrder");
    const std::vector<Value> params = {
        Value::fromInteger(653), Value::fromInt64(77), Value::fromInteger(10001),
        Value::fromInt64(123456), Value::fromInteger(1), Value::fromBoolean(true),
        Value::fromInteger(0), Value::fromString(QStringLiteral("键")), Value::fromString({}),
        Value::fromPacket(QByteArray(40, 'd'))};
    const QByteArray bodies[] = {
        encodeRequest(audit, params),
        encodeReply(audit, params, Value::fromInteger(3)),
        encodeRequest(method("InterfaceGetLastManufactureOrder_PlanFinishDays"),
                      values({Value::fromInteger(653), Value::fromInt64(1), Value::fromInteger(2),
                              Value::fromInteger(3), Value::fromInt64(4),
                              Value::fromCurrency(Currency::fromRaw(-5)), Value::fromInteger(6)})),
    };
    const MethodInfo *methods[] = {&audit, &audit,
                                   &method("InterfaceGetLastManufactureOrder_PlanFinishDays")};

    // std::mt19937 gives the same sequence on every platform for a given seed, so a failing round
    // can be reproduced.
    std::mt19937 random(20240101);
    for (int b = 0; b < 3; ++b) {
        for (int round = 0; round < 4000; ++round) {
            QByteArray body = bodies[b];
            // Each round applies between 1 and 3 edits to a fresh copy of the valid body.
            const int edits = 1 + int(random() % 3);
            for (int e = 0; e < edits; ++e) {
                // At most 3 × 4 = 12 bytes can be removed in a round, and each body here is longer
                // than that, so the modulus stays positive.
                const qsizetype at = qsizetype(random() % quint32(body.size()));
                // The three kinds of edit are: overwrite one byte, insert one random byte, or
                // remove 1 to 4 bytes (fewer when the cut reaches the end).
                switch (random() % 3) {
                case 0: body[at] = char(random()); break;
                case 1: body.insert(at, char(random())); break;
                default: body.remove(at, 1 + qsizetype(random() % 4)); break;
                }
            }
            // Body 1 is the only reply, so it goes through decodeReply and its result type is
            // checked. The other bodies are requests.
            if (b == 1) {
                const auto d = decodeReply(*methods[b], body);
                if (d.ok()) {
                    EXPECT_TRUE(d.value.result.fits(methods[b]->result));
                }
            } else {
                const auto d = decodeRequest(*methods[b], body);
                if (d.ok()) {
                    // Any damaged request the decoder accepts must still pass the same check the
                    // encoder applies.
                    EXPECT_EQ(checkParams(*methods[b], d.value), QString());
                } else {
                    EXPECT_FALSE(d.error.isEmpty());
                }
            }
            (void)decodeError(body);
        }
    }
}
