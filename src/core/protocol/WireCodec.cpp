/*
 * Turns the parameters and results of server calls into CBOR bodies and back, driven by a
 * MethodInfo that gives the count, types and directions of the positions. A request is an array of
 * every parameter in order; a reply is a two-entry map of "params" (null at In positions) and
 * "result"; a refusal is a one-entry map from "error" to text. The encoders first check the values
 * against the method, then write with QCborStreamWriter into a buffer reserved from size hints.
 * The decoders go through BodyReader, a strict wrapper over QCborStreamReader in which each step
 * returns problem text, empty on success. The first non-empty text stops decoding, gets the method
 * name as a prefix, and leaves the decoded value empty.
 */
#include "core/protocol/WireCodec.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>

#include <cmath>
#include <limits>

namespace tessaro::protocol {

namespace {

// Currency travels as a decimal fraction with this exponent: mantissa * 10^-4.
constexpr qint64 CurrencyExponent = -4;
// DateTime values must lie in 0001-01-01 .. 9999-12-31 (days since 1899-12-30).
constexpr double MinDateTime = -693593.0;
// Exclusive bound: readDateTime refuses days >= this value, while MinDateTime itself is accepted.
constexpr double EndDateTime = 2958466.0;

// Keys of the reply map and of the error map; the decoders compare keys against these exactly.
const QLatin1StringView ParamsKey("params");
const QLatin1StringView ResultKey("result");
const QLatin1StringView ErrorKey("error");

// Index i is zero-based and must be below method.params.size(); i = 2 with a parameter named x
// gives "parameter 2 (x)".
QString positionText(const MethodInfo &method, std::size_t i)
{
    return QStringLiteral("parameter %1 (%2)").arg(i).arg(method.params[i].name);
}

// A null value reports "null" rather than wireTypeName's "none", which reads better in "expected
// String, got null".
QString valueTypeText(const Value &v)
{
    return v.isNull() ? QStringLiteral("null") : QString(wireTypeName(v.type()));
}

// ---- encoding ----------------------------------------------------------------------------

qsizetype encodedSizeHint(const Value &v)
{
    // Only a reserve hint, never a limit: an underestimate just lets the buffer grow. Nine bytes
    // covers a CBOR head with an 8-byte argument; a text string counts 3 bytes per UTF-16 unit,
    // the most one unit takes in UTF-8.
    switch (v.type()) {
    case WireType::String: return 9 + 3 * v.toString().size();
    case WireType::Packet: return 9 + v.toPacket().size();
    case WireType::Currency: return 21;
    default: return 9;
    }
}

// Writes one value as a single CBOR item. Integer and Int64 both go out as plain CBOR integers, so
// the wire does not tell them apart; the decoder uses the method's types for that.
void writeValue(QCborStreamWriter &w, const Value &v)
{
    switch (v.type()) {
    // A null Value reports type None, so this branch also writes a null packet and a missing
    // result as CBOR null.
    case WireType::None: w.append(nullptr); break;
    case WireType::Integer: w.append(qint64(v.toInteger())); break;
    case WireType::Int64: w.append(qint64(v.toInt64())); break;
    case WireType::Boolean: w.append(v.toBoolean()); break;
    case WireType::String: w.append(QStringView(v.toString())); break;
    case WireType::DateTime: w.append(v.toDateTime()); break;
    // Currency becomes tag 4 over [-4, raw]; raw 12345 stands for 12345 * 10^-4 = 1.2345.
    case WireType::Currency:
        w.append(QCborKnownTags::Decimal);
        w.startArray(2);
        w.append(CurrencyExponent);
        w.append(qint64(v.toCurrency().raw()));
        w.endArray();
        break;
    case WireType::Packet: {
        const QByteArray bytes = v.toPacket();
        // An empty packet becomes an empty byte string, which stays distinct from the null written
        // for a null packet.
        w.appendByteString(bytes.constData(), bytes.size());
        break;
    }
    }
}

// ---- decoding ----------------------------------------------------------------------------

// A strict reader over one body. Every step checks the stream state; a problem is returned as
// text and ends the decoding.
class BodyReader
{
public:
    // The body size is kept to measure the bytes left after the current offset, for string lengths
    // and trailing bytes.
    explicit BodyReader(QByteArrayView body)
        : m_reader(body.data(), body.size()), m_size(body.size())
    {
    }

    // Text of the stream error, empty when there is none.
    QString errorProblem()
    {
        // EndOfFile means the data stopped inside an item, so it is reported as truncation instead
        // of a generic CBOR error.
        const QCborError error = m_reader.lastError();
        if (error.c == QCborError::NoError)
            return QString();
        if (error.c == QCborError::EndOfFile)
            return QStringLiteral("the body is truncated");
        return QStringLiteral("malformed CBOR (%1)").arg(error.toString());
    }

    // Before an item is read: the stream is fine and an item is there.
    QString streamProblem()
    {
        if (QString p = errorProblem(); !p.isEmpty())
            return p;
        // With no recorded error, an invalid reader means no item is left where one is needed,
        // such as an array declaring more items than the body holds.
        if (m_reader.isInvalid())
            return QStringLiteral("the body is truncated");
        return QString();
    }

    // What the current item is, for "expected X, got Y".
    QString currentItemText() const
    {
        switch (m_reader.type()) {
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger: return QStringLiteral("an integer");
        case QCborStreamReader::ByteArray: return QStringLiteral("a byte string");
        case QCborStreamReader::String: return QStringLiteral("a text string");
        case QCborStreamReader::Array: return QStringLiteral("an array");
        case QCborStreamReader::Map: return QStringLiteral("a map");
        case QCborStreamReader::Tag:
            // A tag is named by its number, so a wrong tag shows up as "got tag 1" in the message.
            return QStringLiteral("tag %1").arg(quint64(m_reader.toTag()));
        case QCborStreamReader::SimpleType:
            if (m_reader.isBool())
                return QStringLiteral("a boolean");
            if (m_reader.isNull())
                return QStringLiteral("null");
            if (m_reader.isUndefined())
                return QStringLiteral("undefined");
            return QStringLiteral("simple value %1").arg(int(m_reader.toSimpleType()));
        case QCborStreamReader::Float16:
        case QCborStreamReader::Float:
        case QCborStreamReader::Double: return QStringLiteral("a floating-point number");
        case QCborStreamReader::Invalid: break;
        }
        return QStringLiteral("nothing");
    }

    QString expected(const QString &what) const
    {
        return QStringLiteral("expected %1, got %2").arg(what, currentItemText());
    }

    // Reads the current item as a value of `type` and moves past it.
    QString readValue(WireType type, Value &out)
    {
        // Every case either moves past the item or returns a problem, so a caller can read the
        // next item directly after an empty result.
        if (QString p = streamProblem(); !p.isEmpty())
            return p;
        switch (type) {
        // A method without result must send exactly CBOR null; any other item, even an empty
        // string, is refused.
        case WireType::None:
            if (!m_reader.isNull())
                return expected(QStringLiteral("null (no result)"));
            out = Value();
            return advance();
        case WireType::Integer: {
            qint64 v = 0;
            // Bounds of qint32, so 2147483648 on the wire is refused for an Integer position
            // instead of wrapping.
            if (QString p = readInteger(std::numeric_limits<qint32>::min(),
                                        std::numeric_limits<qint32>::max(), type, v);
                !p.isEmpty())
                return p;
            out = Value::fromInteger(qint32(v));
            return advance();
        }
        case WireType::Int64: {
            qint64 v = 0;
            if (QString p = readInteger(std::numeric_limits<qint64>::min(),
                                        std::numeric_limits<qint64>::max(), type, v);
                !p.isEmpty())
                return p;
            out = Value::fromInt64(v);
            return advance();
        }
        case WireType::Boolean:
            if (!m_reader.isBool())
                return expected(QStringLiteral("Boolean (true or false)"));
            out = Value::fromBoolean(m_reader.toBool());
            return advance();
        // These readers move past their item themselves; the string readers do so by reading to
        // the end of the string.
        case WireType::String: return readText(out);
        case WireType::DateTime: return readDateTime(out);
        case WireType::Currency: return readCurrency(out);
        // Null is accepted only at Packet positions and decodes to a null Value, matching what
        // writeValue sends for one.
        case WireType::Packet:
            if (m_reader.isNull()) {
                out = Value();
                return advance();
            }
            return readPacket(out);
        }
        // Reached only for a WireType outside the listed enumerators.
        return QStringLiteral("unknown parameter type");
    }

    // Enters a definite-length array of exactly `count` items.
    QString enterArray(qsizetype count, const QString &what)
    {
        // The length must match exactly: a method with 3 parameters receiving an array of 2 gives
        // "expected an array of 3 parameters, got an array of 2 items". Indefinite lengths are
        // refused so that the count is known before any item is read.
        if (QString p = streamProblem(); !p.isEmpty())
            return p;
        if (!m_reader.isArray())
            return expected(what);
        if (!m_reader.isLengthKnown())
            return QStringLiteral("indefinite-length arrays are refused");
        if (m_reader.length() != quint64(count))
            return QStringLiteral("expected %1, got an array of %2 items").arg(what).arg(m_reader.length());
        if (!m_reader.enterContainer()) {
            const QString p = errorProblem();
            return p.isEmpty() ? QStringLiteral("malformed CBOR") : p;
        }
        // Entering can still record an error for the first item inside, which is reported here.
        return errorProblem();
    }

    // Enters a definite-length map of exactly `count` entries.
    QString enterMap(qsizetype count, const QString &what)
    {
        if (QString p = streamProblem(); !p.isEmpty())
            return p;
        if (!m_reader.isMap())
            return expected(what);
        if (!m_reader.isLengthKnown())
            return QStringLiteral("indefinite-length maps are refused");
        if (m_reader.length() != quint64(count))
            return QStringLiteral("expected %1, got a map of %2 entries").arg(what).arg(m_reader.length());
        if (!m_reader.enterContainer()) {
            const QString p = errorProblem();
            return p.isEmpty() ? QStringLiteral("malformed CBOR") : p;
        }
        return errorProblem();
    }

    // Leaves the current container after its last item.
    QString leave()
    {
        // Refuses to leave while items remain, so a caller that read fewer items than the
        // container declares gets an error instead of skipping them.
        if (QString p = errorProblem(); !p.isEmpty())
            return p;
        if (m_reader.hasNext())
            return QStringLiteral("a container holds more items than it declares");
        if (!m_reader.leaveContainer()) {
            const QString p = errorProblem();
            return p.isEmpty() ? QStringLiteral("malformed CBOR") : p;
        }
        return QString();
    }

    // Reads a map key (a short text string) and moves past it.
    QString readKey(QString &key)
    {
        // Map keys must be text; the key is read through readText, so it gets the same length
        // check against the remaining body.
        if (QString p = streamProblem(); !p.isEmpty())
            return p;
        if (!m_reader.isString())
            return expected(QStringLiteral("a text key"));
        Value v;
        if (QString p = readText(v); !p.isEmpty())
            return p;
        key = v.toString();
        return QString();
    }

    // Lets readParams see a null at an In position of a reply before choosing how to read it.
    bool isNull() const { return m_reader.isNull(); }
    // Precondition: the current item is null, checked only by Q_ASSERT in debug builds.
    QString skipNull()
    {
        Q_ASSERT(m_reader.isNull());
        return advance();
    }

    // After the top-level item: nothing may follow.
    QString finish() const
    {
        // After the top-level item the offset should reach the end of the body; a 10-byte body
        // whose item ends at offset 8 gives "2 trailing bytes after the end of the body".
        const qint64 offset = m_reader.currentOffset();
        if (offset < m_size) {
            const qint64 extra = m_size - offset;
            return QStringLiteral("%1 trailing %2 after the end of the body")
                .arg(extra)
                .arg(extra == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
        }
        return QString();
    }

    // The decoders test this first, so an empty body gets its own message instead of a truncation
    // error.
    bool isEmpty() const { return m_size == 0; }

private:
    QString advance()
    {
        // EndOfFile is let through because it also appears right after the last top-level item; a
        // missing item is caught by streamProblem before the next read.
        m_reader.next();
        const QCborError error = m_reader.lastError();
        if (error.c == QCborError::NoError || error.c == QCborError::EndOfFile)
            return QString();  // the end shows when the next item is read
        return QStringLiteral("malformed CBOR (%1)").arg(error.toString());
    }

    // Bytes between the current offset and the end of the body; the reader offset never passes
    // m_size.
    quint64 remaining() const { return quint64(m_size - m_reader.currentOffset()); }

    // The declared length of the current string must fit in the rest of the body, so that no
    // size taken from the body is ever allocated before it is proven.
    QString checkStringLength()
    {
        // A string head declaring 4 GiB in a 20-byte body is refused here, before readString or
        // readByteArray would allocate that size.
        if (!m_reader.isLengthKnown())
            return QStringLiteral("indefinite-length strings are refused");
        if (m_reader.length() > remaining())
            return QStringLiteral("the body is truncated (a string of %1 bytes is declared, %2 "
                                  "bytes are left)")
                .arg(m_reader.length())
                .arg(remaining());
        return QString();
    }

    QString readInteger(qint64 min, qint64 max, WireType type, qint64 &out)
    {
        const QString range = QStringLiteral("%1 (%2 .. %3)").arg(wireTypeName(type)).arg(min).arg(max);
        // Unsigned items only need the upper bound; for example 300 checked against 127 is
        // refused.
        if (m_reader.isUnsignedInteger()) {
            const quint64 v = m_reader.toUnsignedInteger();
            if (v > quint64(max))
                return QStringLiteral("%1 is outside the range of %2").arg(v).arg(range);
            out = qint64(v);
            return QString();
        }
        if (m_reader.isNegativeInteger()) {
            // The item encodes -1 - n; QCborNegativeInteger holds n + 1 (wrapping at 2^64).
            const quint64 n = quint64(m_reader.toNegativeInteger()) - 1;
            // -(min + 1) is computed because -min overflows for the qint64 minimum; for qint32 the
            // limit is n <= 2147483647, which decodes to -2147483648.
            if (n > quint64(-(min + 1))) {
                // Such a value is below -2^63 and cannot be shown as a qint64, so the message
                // gives no number.
                if (n > quint64(std::numeric_limits<qint64>::max()))
                    return QStringLiteral("the integer is below the range of %1").arg(range);
                return QStringLiteral("%1 is outside the range of %2").arg(-1 - qint64(n)).arg(range);
            }
            out = -1 - qint64(n);
            return QString();
        }
        // Floats, strings and other items are refused even where they hold a whole number.
        return expected(QString(wireTypeName(type)) + QStringLiteral(" (an integer)"));
    }

    QString readText(Value &out)
    {
        if (!m_reader.isString())
            return expected(QStringLiteral("String (a text string)"));
        if (QString p = checkStringLength(); !p.isEmpty())
            return p;
        QString text;
        // The loop reads chunks until readString reports the end of the string, which also moves
        // past the item, or an error.
        auto chunk = m_reader.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            text += chunk.data;
            chunk = m_reader.readString();
        }
        // An error can leave the reader without a recorded CBOR error, hence the fallback text.
        if (chunk.status == QCborStreamReader::Error) {
            const QString p = streamProblem();
            return p.isEmpty() ? QStringLiteral("unreadable text string") : p;
        }
        out = Value::fromString(std::move(text));
        return QString();
    }

    QString readPacket(Value &out)
    {
        if (!m_reader.isByteArray())
            return expected(QStringLiteral("Packet (a byte string or null)"));
        if (QString p = checkStringLength(); !p.isEmpty())
            return p;
        QByteArray bytes;
        auto chunk = m_reader.readByteArray();
        while (chunk.status == QCborStreamReader::Ok) {
            // The first chunk is moved in without a copy; later chunks are appended.
            if (bytes.isNull())
                bytes = std::move(chunk.data);
            else
                bytes += chunk.data;
            chunk = m_reader.readByteArray();
        }
        if (chunk.status == QCborStreamReader::Error) {
            const QString p = streamProblem();
            return p.isEmpty() ? QStringLiteral("unreadable byte string") : p;
        }
        // A zero-length byte string yields no chunk and a null array; "" gives a non-null empty
        // array, so toPacket on the result differs from a null packet.
        if (bytes.isNull())
            bytes = QByteArray("");  // an empty packet is not a null packet
        bytes.detach();              // never keep a reference into the body
        out = Value::fromPacket(std::move(bytes));
        return QString();
    }

    QString readDateTime(Value &out)
    {
        double days = 0;
        // Any of the three CBOR float widths is accepted; the value is widened to double.
        if (m_reader.isDouble()) {
            days = m_reader.toDouble();
        } else if (m_reader.isFloat()) {
            days = m_reader.toFloat();
        } else if (m_reader.isFloat16()) {
            days = float(m_reader.toFloat16());
        } else if (m_reader.isInteger()) {
            // Whole days written as an integer by a compact encoder; the range check below
            // refuses anything that is not a plausible date.
            qint64 v = 0;
            if (QString p = readInteger(std::numeric_limits<qint64>::min(),
                                        std::numeric_limits<qint64>::max(), WireType::Int64, v);
                !p.isEmpty())
                return p;
            days = double(v);
        } else {
            return expected(QStringLiteral("DateTime (a floating-point number)"));
        }
        // NaN and infinities are refused by isfinite; -693594.0 is refused, and 2958465.5 (the
        // last day at noon) is accepted.
        if (!std::isfinite(days) || days < MinDateTime || days >= EndDateTime)
            return QStringLiteral("DateTime %1 is not a date between 0001-01-01 and 9999-12-31")
                .arg(days, 0, 'g', 17);
        out = Value::fromDateTime(days);
        // Unlike the string readers, the number accessors do not move, so the item is passed here.
        return advance();
    }

    QString readCurrency(Value &out)
    {
        // Reads tag 4, moves into the tagged array of exactly two integers, checks the exponent,
        // reads the mantissa and leaves the array; tag 4 [-4, 12345] becomes
        // Currency::fromRaw(12345).
        if (!m_reader.isTag())
            return expected(QStringLiteral("Currency (tag 4 [-4, mantissa])"));
        if (m_reader.toTag() != QCborTag(QCborKnownTags::Decimal))
            return expected(QStringLiteral("Currency (tag 4 [-4, mantissa])"));
        // Passing the tag head makes the tagged array the current item.
        if (QString p = advance(); !p.isEmpty())
            return p;
        if (QString p = enterArray(2, QStringLiteral("tag 4 holding [-4, mantissa]")); !p.isEmpty())
            return p;
        if (QString p = streamProblem(); !p.isEmpty())
            return p;
        qint64 exponent = 0;
        if (QString p = readInteger(std::numeric_limits<qint64>::min(),
                                    std::numeric_limits<qint64>::max(), WireType::Int64, exponent);
            !p.isEmpty())
            return QStringLiteral("Currency exponent: ") + p;
        // Other exponents are refused, not rescaled: [-2, 123] for 1.23 fails even though it is a
        // valid decimal.
        if (exponent != CurrencyExponent)
            return QStringLiteral("Currency exponent must be -4, got %1").arg(exponent);
        if (QString p = advance(); !p.isEmpty())
            return p;
        if (QString p = streamProblem(); !p.isEmpty())
            return p;
        qint64 mantissa = 0;
        if (QString p = readInteger(std::numeric_limits<qint64>::min(),
                                    std::numeric_limits<qint64>::max(), WireType::Int64, mantissa);
            !p.isEmpty())
            return QStringLiteral("Currency mantissa: ") + p;
        if (QString p = advance(); !p.isEmpty())
            return p;
        // Leaving also confirms the array held nothing past the mantissa.
        if (QString p = leave(); !p.isEmpty())
            return p;
        out = Value::fromCurrency(Currency::fromRaw(mantissa));
        return QString();
    }

    QCborStreamReader m_reader;
    qint64 m_size;
};

// Reads the array of all parameters. In a reply, in-only positions may be null.
QString readParams(BodyReader &reader, const MethodInfo &method, bool isReply,
                   std::vector<Value> &params)
{
    // The array length must equal the method's parameter count; each position is then read with
    // the type of its ParamInfo.
    const qsizetype count = method.paramCount();
    if (QString p = reader.enterArray(count, QStringLiteral("an array of %1 parameters").arg(count));
        !p.isEmpty())
        return p;
    params.clear();
    // Every position starts as a null Value, so In positions skipped in a reply stay null in the
    // result.
    params.resize(method.params.size());
    for (std::size_t i = 0; i < method.params.size(); ++i) {
        const ParamInfo &param = method.params[i];
        QString p;
        // The null shortcut applies only to In positions of a reply; an In position that carries a
        // value is still read and must match its type, and a request never takes the shortcut.
        if (isReply && param.direction == Direction::In && reader.isNull())
            p = reader.skipNull();
        else
            p = reader.readValue(param.type, params[i]);
        // The problem gets the position as a prefix, such as "parameter 1 (id): expected Integer
        // (an integer), got a text string".
        if (!p.isEmpty())
            return positionText(method, i) + QStringLiteral(": ") + p;
    }
    return reader.leave();
}

}

// Checks the count and the type of each position before anything is written; the first problem
// found is returned, empty text meaning the values fit. A null passes only at Packet positions.
QString checkParams(const MethodInfo &method, const std::vector<Value> &params)
{
    if (params.size() != method.params.size())
        return QStringLiteral("%1 takes %2 parameters, got %3")
            .arg(method.name)
            .arg(method.params.size())
            .arg(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const WireType type = method.params[i].type;
        if (!params[i].fits(type))
            return QStringLiteral("%1 %2: expected %3, got %4")
                .arg(method.name, positionText(method, i), wireTypeName(type),
                     valueTypeText(params[i]));
    }
    return QString();
}

// On a problem the result is a null QByteArray and *error holds the text; on success *error is
// cleared, so callers can test either.
QByteArray encodeRequest(const MethodInfo &method, const std::vector<Value> &params, QString *error)
{
    if (QString problem = checkParams(method, params); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return QByteArray();
    }
    // The extra 9 bytes stand for the array head.
    qsizetype size = 9;
    for (const Value &v : params)
        size += encodedSizeHint(v);
    QByteArray body;
    body.reserve(size);
    QCborStreamWriter writer(&body);
    writer.startArray(params.size());
    for (const Value &v : params)
        writeValue(writer, v);
    writer.endArray();
    if (error)
        error->clear();
    return body;
}

// The array of parameters must fill the body exactly. On any problem out.value is cleared, so a
// caller never gets a partly decoded list along with an error.
Decoded<std::vector<Value>> decodeRequest(const MethodInfo &method, QByteArrayView body)
{
    Decoded<std::vector<Value>> out;
    BodyReader reader(body);
    QString problem;
    if (reader.isEmpty())
        problem = QStringLiteral("the body is empty");
    else
        problem = readParams(reader, method, false, out.value);
    if (problem.isEmpty())
        problem = reader.finish();
    if (!problem.isEmpty()) {
        out.value.clear();
        out.error = QStringLiteral("%1 request: %2").arg(method.name, problem);
    }
    return out;
}

// Only InOut positions are checked and written; an In position goes out as null whatever it holds.
// The result must fit method.result, so a method without result must pass a null Value.
QByteArray encodeReply(const MethodInfo &method, const std::vector<Value> &params,
                       const Value &result, QString *error)
{
    QString problem;
    if (params.size() != method.params.size()) {
        problem = QStringLiteral("%1 reply: %2 parameters expected, got %3")
                      .arg(method.name)
                      .arg(method.params.size())
                      .arg(params.size());
    } else {
        for (std::size_t i = 0; i < params.size() && problem.isEmpty(); ++i) {
            const ParamInfo &param = method.params[i];
            if (param.direction == Direction::InOut && !params[i].fits(param.type))
                problem = QStringLiteral("%1 reply %2: expected %3, got %4")
                              .arg(method.name, positionText(method, i), wireTypeName(param.type),
                                   valueTypeText(params[i]));
        }
        if (problem.isEmpty() && !result.fits(method.result))
            problem = QStringLiteral("%1 reply result: expected %2, got %3")
                          .arg(method.name, wireTypeName(method.result), valueTypeText(result));
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return QByteArray();
    }

    // The 32 bytes cover the map head, both keys and the array head; each In position costs one
    // byte for its null.
    qsizetype size = 32 + encodedSizeHint(result);
    for (std::size_t i = 0; i < params.size(); ++i)
        size += method.params[i].direction == Direction::InOut ? encodedSizeHint(params[i]) : 1;
    QByteArray body;
    body.reserve(size);
    QCborStreamWriter writer(&body);
    // Params are written before result, though decodeReply accepts the keys in either order.
    writer.startMap(2);
    writer.append(ParamsKey);
    writer.startArray(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (method.params[i].direction == Direction::InOut)
            writeValue(writer, params[i]);
        else
            writer.append(nullptr);
    }
    writer.endArray();
    writer.append(ResultKey);
    writeValue(writer, result);
    writer.endMap();
    if (error)
        error->clear();
    return body;
}

// Reads a two-entry map whose keys may come in either order. Each key may appear once; a repeated
// key or any other key ends decoding, and an unknown key is cut to 40 characters in the message.
// Since the map must declare exactly two entries and both were read, success means both params and
// result were present.
Decoded<Reply> decodeReply(const MethodInfo &method, QByteArrayView body)
{
    Decoded<Reply> out;
    BodyReader reader(body);
    QString problem;
    if (reader.isEmpty())
        problem = QStringLiteral("the body is empty");
    else
        problem = reader.enterMap(2, QStringLiteral("a map {\"params\", \"result\"}"));
    bool haveParams = false;
    bool haveResult = false;
    for (int entry = 0; entry < 2 && problem.isEmpty(); ++entry) {
        QString key;
        problem = reader.readKey(key);
        if (!problem.isEmpty())
            break;
        if (key == ParamsKey && !haveParams) {
            haveParams = true;
            problem = readParams(reader, method, true, out.value.params);
        } else if (key == ResultKey && !haveResult) {
            haveResult = true;
            problem = reader.readValue(method.result, out.value.result);
            if (!problem.isEmpty())
                problem = QStringLiteral("result: ") + problem;
        } else if (key == ParamsKey || key == ResultKey) {
            problem = QStringLiteral("duplicate key \"%1\"").arg(key);
        } else {
            problem = QStringLiteral("unknown key \"%1\"").arg(key.left(40));
        }
    }
    // The loop stops after two entries, so leave and finish still check the end of the map and of
    // the body.
    if (problem.isEmpty())
        problem = reader.leave();
    if (problem.isEmpty())
        problem = reader.finish();
    if (!problem.isEmpty()) {
        // On a problem the reply is reset to default, so partly decoded params are never returned.
        out.value = Reply();
        out.error = QStringLiteral("%1 reply: %2").arg(method.name, problem);
    }
    return out;
}

// Builds the body of a refusal, a map of one entry from "error" to the text; unlike the other
// encoders it checks nothing and cannot fail.
QByteArray encodeError(const QString &text)
{
    QByteArray body;
    body.reserve(16 + 3 * text.size());
    QCborStreamWriter writer(&body);
    writer.startMap(1);
    writer.append(ErrorKey);
    writer.append(QStringView(text));
    writer.endMap();
    return body;
}

// Requires exactly the map {"error": text} with nothing after it. On any problem out.value stays
// an empty QString and out.error holds the reason.
Decoded<QString> decodeError(QByteArrayView body)
{
    Decoded<QString> out;
    BodyReader reader(body);
    QString problem;
    if (reader.isEmpty())
        problem = QStringLiteral("the body is empty");
    else
        problem = reader.enterMap(1, QStringLiteral("a map {\"error\": text}"));
    QString key;
    if (problem.isEmpty())
        problem = reader.readKey(key);
    // A key other than "error" is refused instead of ignored, with the key cut to 40 characters.
    if (problem.isEmpty() && key != ErrorKey)
        problem = QStringLiteral("unknown key \"%1\"").arg(key.left(40));
    Value text;
    if (problem.isEmpty()) {
        problem = reader.readValue(WireType::String, text);
        if (!problem.isEmpty())
            problem = QStringLiteral("error: ") + problem;
    }
    if (problem.isEmpty())
        problem = reader.leave();
    if (problem.isEmpty())
        problem = reader.finish();
    if (!problem.isEmpty())
        out.error = QStringLiteral("error reply: ") + problem;
    else
        out.value = text.toString();
    return out;
}

}
