/*
 * Turns one server reply into text or JSON for the command-line caller. formatReplyText and
 * formatReplyJson walk the method's in/out parameters and its result, sending each value through
 * formatValue or valueToJson. Packet values are unpacked into a DataSet by unpack, then drawn by
 * formatTable or converted by dataSetToJson. The text form prints one line per value first and
 * appends the tables of all readable, non-null packets after those lines. dataSetToJson calls
 * itself on blob cells that decode as packets, so nested packets become nested JSON objects.
 */
#include "tools/call/Output.h"

#include "core/data/PackData.h"
#include "core/util/DateFormat.h"
#include "core/util/TDateTime.h"
#include "core/util/TextFormatting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessaro::call {

using protocol::Value;
using protocol::WireType;

namespace {

// When the day count cannot be turned into a date, the raw number is printed with 17 significant
// digits, which is enough to give back the exact double.
QString dateTimeText(double days)
{
    auto dt = dateTimeFromTDateTime(days);
    return dt ? formatDateTime(*dt) : QString::number(days, 'g', 17);
}

// Blob cells show only their byte count, so binary contents never reach the table. Null cells show
// NULL whatever the field's kind.
QString cellText(const DataSet &d, int row, int col)
{
    if (d.isNull(row, col))
        return QStringLiteral("NULL");
    if (d.kind(col) == FieldKind::Blob)
        return QStringLiteral("<packet %1 bytes>").arg(d.bytesView(row, col).size());
    return d.displayText(row, col);
}

// Pads by display width, not character count, so wide characters line up. Text already wider than
// the column gets no padding and is not cut: width 5 with text of width 7 adds nothing.
QString pad(const QString &text, int width)
{
    return text + QString(std::max(0, width - TextDisplayWidth(text)), u' ');
}

// Unpacks a packet value; `error` is set when it cannot be read.
bool unpack(const Value &v, DataSet &out, bool &isNull, QString &error)
{
    // unpackDataSet reports success with an empty error string, and also says whether the packet
    // holds a null.
    error = unpackDataSet(v.toPacket(), out, &isNull);
    return error.isEmpty();
}

}

QString formatValue(const Value &v)
{
    switch (v.type()) {
    case WireType::None: return QStringLiteral("null");
    case WireType::Integer: return QString::number(v.toInteger());
    case WireType::Int64: return QString::number(v.toInt64());
    case WireType::Boolean: return v.toBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case WireType::String: return v.toString();
    case WireType::DateTime: return dateTimeText(v.toDateTime());
    case WireType::Currency: return v.toCurrency().toString();
    // An unreadable packet still yields a line carrying the reason, and a null packet prints like
    // a null value.
    case WireType::Packet: {
        DataSet d;
        bool isNull = false;
        QString error;
        if (!unpack(v, d, isNull, error))
            return QStringLiteral("packet that cannot be read: ") + error;
        if (isNull)
            return QStringLiteral("null");
        return QStringLiteral("packet: %1 rows, %2 fields").arg(d.rowCount()).arg(d.fieldCount());
    }
    }
    // Reached only for a wire type outside the cases above.
    return {};
}

// Sizes every column first, then draws it. The rule joins columns with "-+-", which is as wide as
// the " | " between cells, so the borders line up.
QString formatTable(const DataSet &d)
{
    const int cols = d.fieldCount();
    std::vector<int> widths(size_t(cols), 0);
    for (int c = 0; c < cols; ++c)
        widths[size_t(c)] = TextDisplayWidth(d.field(c).name);
    for (int r = 0; r < d.rowCount(); ++r)
        for (int c = 0; c < cols; ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], std::min(60, TextDisplayWidth(cellText(d, r, c))));
    QString out;
    for (int c = 0; c < cols; ++c)
        out += (c ? QStringLiteral(" | ") : QString()) + pad(d.field(c).name, widths[size_t(c)]);
    out += u'\n';
    for (int c = 0; c < cols; ++c)
        out += (c ? QStringLiteral("-+-") : QString()) + QString(widths[size_t(c)], u'-');
    out += u'\n';
    for (int r = 0; r < d.rowCount(); ++r) {
        for (int c = 0; c < cols; ++c)
            out += (c ? QStringLiteral(" | ") : QString()) + pad(cellText(d, r, c), widths[size_t(c)]);
        out += u'\n';
    }
    out += QStringLiteral("(%1 rows)\n").arg(d.rowCount());
    return out;
}

// Each field's type is its SQL type when one is set, else the name of its field kind.
QJsonValue dataSetToJson(const DataSet &d)
{
    QJsonArray fields;
    for (int c = 0; c < d.fieldCount(); ++c) {
        const FieldDef &f = d.field(c);
        fields.append(QJsonObject{{QStringLiteral("name"), f.name},
                                  {QStringLiteral("type"), f.sqlType.isEmpty() ? QString::fromLatin1(fieldKindName(f.kind)) : f.sqlType}});
    }
    QJsonArray rows;
    for (int r = 0; r < d.rowCount(); ++r) {
        QJsonArray row;
        for (int c = 0; c < d.fieldCount(); ++c) {
            // A null cell becomes JSON null before the kind is looked at.
            if (d.isNull(r, c)) {
                row.append(QJsonValue::Null);
                continue;
            }
            switch (d.kind(c)) {
            case FieldKind::Bool: row.append(d.boolValue(r, c)); break;
            case FieldKind::Int32: row.append(d.int32Value(r, c)); break;
            case FieldKind::Int64: {
                // The bounds ±2^53 themselves stay numbers; 2^53+1 is written as the text
                // "9007199254740993".
                const qint64 v = d.int64Value(r, c);
                // Beyond 2^53 a JSON number loses digits: write it as text.
                if (v > (qint64(1) << 53) || v < -(qint64(1) << 53))
                    row.append(QString::number(v));
                else
                    row.append(double(v));
                break;
            }
            case FieldKind::Float64: row.append(d.float64Value(r, c)); break;
            case FieldKind::Currency: row.append(d.currencyValue(r, c).toString()); break;
            case FieldKind::DateTime: row.append(formatDateTime(d.dateTimeValue(r, c))); break;
            case FieldKind::Text: row.append(d.text(r, c)); break;
            case FieldKind::Blob: {
                DataSet nested;
                // A blob that decodes as a packet becomes a nested fields/rows object. Any other
                // blob becomes the base64 of its bytes.
                if (decodePacket(d.bytesView(r, c), nested).isEmpty())
                    row.append(dataSetToJson(nested));
                else
                    row.append(QString::fromLatin1(d.blob(r, c).toBase64()));
                break;
            }
            }
        }
        rows.append(row);
    }
    return QJsonObject{{QStringLiteral("fields"), fields}, {QStringLiteral("rows"), rows}};
}

// Unlike dataSetToJson, an Int64 value here is always a string, even when it is small.
QJsonValue valueToJson(const Value &v)
{
    switch (v.type()) {
    case WireType::None: return QJsonValue::Null;
    case WireType::Integer: return v.toInteger();
    case WireType::Int64: return QString::number(v.toInt64());
    case WireType::Boolean: return v.toBoolean();
    case WireType::String: return v.toString();
    case WireType::DateTime: return dateTimeText(v.toDateTime());
    case WireType::Currency: return v.toCurrency().toString();
    case WireType::Packet: {
        DataSet d;
        bool isNull = false;
        QString error;
        // An unreadable packet becomes an object with an "error" key rather than failing the whole
        // reply.
        if (!unpack(v, d, isNull, error))
            return QJsonObject{{QStringLiteral("error"), error}};
        return isNull ? QJsonValue(QJsonValue::Null) : dataSetToJson(d);
    }
    }
    return QJsonValue::Null;
}

QString formatReplyText(const protocol::MethodInfo &m, const protocol::Reply &reply)
{
    QString out;
    QString tables;
    // Table text goes into its own buffer, so every value line comes before any table.
    auto show = [&](const QString &name, const Value &v) {
        out += name + QStringLiteral(" = ") + formatValue(v) + u'\n';
        if (v.type() == WireType::Packet) {
            DataSet d;
            bool isNull = false;
            QString error;
            if (unpack(v, d, isNull, error) && !isNull)
                tables += u'\n' + name + QStringLiteral(":\n") + formatTable(d);
        }
    };
    // When the method has a code, the first two parameters are skipped; with only a version, the
    // first one is skipped. Only in/out parameters are shown. reply.params is read at the same
    // index as m.params, so it must have at least paramCount entries.
    for (int i = m.hasCode() ? 2 : m.hasVersion() ? 1 : 0; i < m.paramCount(); ++i)
        if (m.params[size_t(i)].direction == protocol::Direction::InOut)
            show(QString(m.params[size_t(i)].name), reply.params[size_t(i)]);
    if (m.result != WireType::None)
        show(QStringLiteral("result"), reply.result);
    return out + tables;
}

// Builds {"method", "params", "result"}, with "result" only when the method declares one. A later
// parameter with the same name replaces the earlier one in "params".
QByteArray formatReplyJson(const protocol::MethodInfo &m, const protocol::Reply &reply)
{
    QJsonObject params;
    for (int i = m.hasCode() ? 2 : m.hasVersion() ? 1 : 0; i < m.paramCount(); ++i)
        if (m.params[size_t(i)].direction == protocol::Direction::InOut)
            params.insert(QString(m.params[size_t(i)].name), valueToJson(reply.params[size_t(i)]));
    QJsonObject root{{QStringLiteral("method"), QString(m.name)}, {QStringLiteral("params"), params}};
    if (m.result != WireType::None)
        root.insert(QStringLiteral("result"), valueToJson(reply.result));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}
