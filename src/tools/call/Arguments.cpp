/*
 * Turns command-line text into protocol values for a method's own parameters. parseArgument
 * converts one text according to its wire type. parseArguments checks the argument count against
 * the catalogue entry and fills left-out trailing in/out parameters with zero values.
 * describeParameters renders the same range of parameters for messages, and all three skip the
 * leading parameters counted by ownStart.
 */
#include "tools/call/Arguments.h"

#include "core/data/PackData.h"
#include "core/util/DateFormat.h"
#include "core/util/TDateTime.h"

#include <QFile>

namespace tessaro::call {

using protocol::Value;
using protocol::WireType;

namespace {

// The number of leading parameters the caller supplies itself: 2 when the method takes a session
// code, 1 when it takes only a version number, otherwise 0.
int ownStart(const protocol::MethodInfo &m)
{
    return m.hasCode() ? 2 : m.hasVersion() ? 1 : 0;
}

}

std::optional<Value> parseArgument(WireType type, const QString &text, QString *error)
{
    bool ok = false;
    switch (type) {
    case WireType::Integer: {
        // Text outside the 32-bit range fails to convert and is reported rather than truncated.
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            return Value::fromInteger(v);
        *error = QStringLiteral("not a 32-bit integer: ") + text;
        return std::nullopt;
    }
    case WireType::Int64: {
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (ok)
            return Value::fromInt64(v);
        *error = QStringLiteral("not a 64-bit integer: ") + text;
        return std::nullopt;
    }
    case WireType::Boolean: {
        // The text is trimmed and lowercased before comparing, so " YES " counts as true.
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes"))
            return Value::fromBoolean(true);
        if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no"))
            return Value::fromBoolean(false);
        *error = QStringLiteral("not a Boolean (true/false): ") + text;
        return std::nullopt;
    }
    case WireType::String:
        // Strings are not trimmed: surrounding spaces are sent as given.
        return Value::fromString(text);
    case WireType::DateTime: {
        const QString t = text.trimmed();
        const double days = t.toDouble(&ok);
        // A plain number is a day count. Text containing a minus sign is never taken as a number
        // here, so a negative day count goes on to the date forms instead.
        if (ok && !t.contains(u'-'))
            return Value::fromDateTime(days);
        // The date-and-time form is tried before the date-only form.
        if (auto dt = parseDateTime(t))
            return Value::fromDateTime(toTDateTime(*dt));
        if (auto d = parseDate(t))
            return Value::fromDateTime(toTDateTime(*d));
        *error = QStringLiteral("not a date (YYYY-MM-DD[ HH:NN:SS] or days since 1899-12-30): ") + text;
        return std::nullopt;
    }
    case WireType::Currency: {
        auto c = Currency::parse(text);
        if (c)
            return Value::fromCurrency(*c);
        *error = QStringLiteral("not an amount: ") + text;
        return std::nullopt;
    }
    case WireType::Packet: {
        // "null" in any letter case gives an empty value without reading a file.
        if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return Value();
        if (!text.startsWith(u'@')) {
            *error = QStringLiteral("a packet is \"null\" or \"@FILE\" (an unpacked packet file): ") + text;
            return std::nullopt;
        }
        QFile f(text.mid(1));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + text.mid(1);
            return std::nullopt;
        }
        // The file holds an unpacked packet; it is packed here before being wrapped as a value.
        return Value::fromPacket(PackData(f.readAll()));
    }
    // None falls through to the error after the switch.
    case WireType::None:
        break;
    }
    *error = QStringLiteral("no value of this type can be given");
    return std::nullopt;
}

std::optional<std::vector<Value>> parseArguments(const protocol::MethodInfo &m, const QStringList &args, QString *error)
{
    const int start = ownStart(m);
    const int own = m.paramCount() - start;
    int required = own;
    // Trailing in/out parameters become optional, counting back from the end until the first
    // parameter that is not in/out. Example: three own parameters whose last is in/out give
    // required 2, so 2 or 3 arguments are accepted.
    while (required > 0 && m.params[size_t(start + required - 1)].direction == protocol::Direction::InOut)
        --required;
    if (args.size() < required || args.size() > own) {
        *error = QStringLiteral("%1 takes %2 argument(s)%3: %4")
                     .arg(QString(m.name))
                     .arg(required == own ? QString::number(own) : QStringLiteral("%1 to %2").arg(required).arg(own))
                     .arg(QString())
                     .arg(describeParameters(m));
        return std::nullopt;
    }
    std::vector<Value> values;
    for (int i = 0; i < own; ++i) {
        const protocol::ParamInfo &p = m.params[size_t(start + i)];
        // A left-out trailing parameter is sent as the zero value of its type.
        if (i >= args.size()) {
            values.push_back(Value::zeroOf(p.type));
            continue;
        }
        QString why;
        auto v = parseArgument(p.type, args[i], &why);
        // The first bad argument stops parsing, and the error is prefixed with that parameter's
        // name.
        if (!v) {
            *error = QString(p.name) + QStringLiteral(": ") + why;
            return std::nullopt;
        }
        values.push_back(std::move(*v));
    }
    return values;
}

QString describeParameters(const protocol::MethodInfo &m)
{
    QStringList parts;
    for (int i = ownStart(m); i < m.paramCount(); ++i) {
        const auto &p = m.params[size_t(i)];
        parts << QString(p.name) + u' ' + QString(protocol::wireTypeName(p.type))
                + (p.direction == protocol::Direction::InOut ? QStringLiteral(" in/out") : QString());
    }
    // "(none)" marks a method whose only parameters are the leading ones.
    return parts.isEmpty() ? QStringLiteral("(none)") : parts.join(QStringLiteral(", "));
}

}
