// Writes the binary seed inputs of the fuzz targets: call bodies of every shape the catalogue
// has, and packets of every form (with nested packets and the packed form). Usage:
//   fuzz_seeds <fuzz/corpus folder>
// The text seeds (conditions, ini files, system data) are written by hand in the corpus.

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/WireCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace tessaro;
using namespace tessaro::protocol;

namespace {

// Set from the command line in main before any seed is written.
QDir g_root;

// Each seed file is one mode byte followed by the body. fuzz_wire_codec reads that byte to pick a
// method, and fuzz_packet reads its low bit to choose the packed form. The target subfolder is
// created on demand, and a file that cannot be opened ends the program with status 1.
void write(const QString &target, const QString &name, char mode, const QByteArray &body)
{
    g_root.mkpath(target);
    QFile f(g_root.filePath(target + QLatin1Char('/') + name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
    f.putChar(mode);
    f.write(body);
}

// Values depend on the parameter index, so neighbouring parameters differ. For a packet, an index
// divisible by 3 gives a null Value and any other index gives a fixed short byte string. Types
// without a case get zeroOf.
Value sample(WireType type, int i)
{
    switch (type) {
    case WireType::Integer: return Value::fromInteger(653 + i);
    case WireType::Int64: return Value::fromInt64(0x123456789LL * (i + 1));
    case WireType::Boolean: return Value::fromBoolean(i % 2);
    case WireType::String: return Value::fromString(i % 2 ? QStringLiteral("a.GoodsNo=1") : QStringLiteral("商品"));
    case WireType::DateTime: return Value::fromDateTime(46000.5);
    case WireType::Currency: return Value::fromCurrency(Currency::fromRaw(-12345));
    case WireType::Packet: return i % 3 ? Value::fromPacket(PackData("TSPK\x01\x00\x00\x00", 9)) : Value();
    default: return Value::zeroOf(type);
    }
}

// Three rows: row 1 has a null name, row 0 has a null Photo, and row 2 is the only one with
// StopFlag set. Two fields are built from SQL type texts.
DataSet goods()
{
    DataSet data({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32, FieldKey),
                  FieldDef::make(QStringLiteral("Serial"), FieldKind::Int64),
                  *FieldDef::fromSqlType(QStringLiteral("GoodsName"), QStringLiteral("nvarchar(50)")),
                  *FieldDef::fromSqlType(QStringLiteral("Price"), QStringLiteral("numeric(18,2)")),
                  FieldDef::make(QStringLiteral("Rate"), FieldKind::Float64),
                  FieldDef::make(QStringLiteral("OrderDate"), FieldKind::DateTime),
                  FieldDef::make(QStringLiteral("StopFlag"), FieldKind::Bool),
                  FieldDef::make(QStringLiteral("Photo"), FieldKind::Blob)});
    for (int i = 0; i < 3; ++i) {
        const int r = data.appendRow();
        data.setInt32(r, 0, i + 1);
        data.setInt64(r, 1, -i);
        data.setText(r, 2, i == 1 ? QString() : QStringLiteral("衬衫%1").arg(i));
        data.setCurrency(r, 3, Currency::fromRaw(1234500 * i));
        data.setFloat64(r, 4, 0.5 * i);
        data.setDateTime(r, 5, QDateTime(QDate(2026, 12, 13), QTime(10, i, 0)));
        data.setBool(r, 6, i == 2);
        // Rows 1 and 2 get Photo blobs of 1 and 2 bytes.
        if (i != 0)
            data.setBlob(r, 7, QByteArray(i, '\x7f'));
    }
    return data;
}

}

int main(int argc, char **argv)
{
    // Anything other than exactly one folder argument exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    g_root = QDir(QString::fromLocal8Bit(argv[1]));

    // Call bodies: a request and a reply of a spread of methods (the first byte picks the method).
    const auto &methods = allMethods();
    // Takes every seventh method: 0, 7, 14 and so on. While m stays below 256, the mode byte
    // char(m) is read back by fuzz_wire_codec as data[0] % methods.size() and picks this same
    // method.
    for (std::size_t m = 0; m < methods.size(); m += 7) {
        const MethodInfo &method = methods[m];
        std::vector<Value> params;
        for (int i = 0; i < method.paramCount(); ++i)
            params.push_back(sample(method.params[std::size_t(i)].type, i));
        const char mode = char(m);
        const QString name = QString::fromLatin1(method.name);
        write(QStringLiteral("wire_codec"), name + QStringLiteral("-request"), mode, encodeRequest(method, params));
        // Methods without a result get a null Value.
        const Value result = method.result == WireType::None ? Value() : sample(method.result, 1);
        write(QStringLiteral("wire_codec"), name + QStringLiteral("-reply"), mode, encodeReply(method, params, result));
    }
    // fuzz_wire_codec tries decodeError on every body whatever its first byte, so mode 0 is enough
    // here.
    write(QStringLiteral("wire_codec"), QStringLiteral("refusal"), 0, encodeError(QStringLiteral("会话已过期")));

    // Packets: data form, change log, nested, empty, and the packed forms of each.
    DataSet data = goods();
    const QByteArray plain = encodePacket(data);
    // A copy with logging on that records an edit of row 0, the removal of row 1 and a new row
    // with GoodsNo 9.
    DataSet log = data;
    log.setLogChanges(true);
    log.setInt32(0, 0, 7);
    log.removeRow(1);
    log.setInt32(log.appendRow(), 0, 9);
    const QByteArray changes = encodeChangeLog(log);
    // The blob field is flagged FieldNested and holds the plain and change-log packets; the third
    // row stays null. fuzz_packet follows nested blobs into checkPacket.
    DataSet outer({FieldDef::make(QStringLiteral("DataBlobFieldName"), FieldKind::Blob, FieldNested),
                   FieldDef::make(QStringLiteral("Name"), FieldKind::Text)});
    outer.setBlob(outer.appendRow(), 0, plain);
    outer.setBlob(outer.appendRow(), 0, changes);
    outer.appendRow();
    const QByteArray nested = encodePacket(outer);
    const QByteArray empty = encodePacket(DataSet());
    const QList<std::pair<QString, QByteArray>> packets = {
        {QStringLiteral("data"), plain}, {QStringLiteral("changelog"), changes},
        {QStringLiteral("nested"), nested}, {QStringLiteral("empty"), empty}};
    // Each packet is written twice: mode 0 as a raw body for checkPacket, and mode 1 after
    // PackData, which fuzz_packet unpacks because the low bit is set.
    for (const auto &[name, packet] : packets) {
        write(QStringLiteral("packet"), name, 0, packet);
        write(QStringLiteral("packet"), name + QStringLiteral("-packed"), 1, PackData(packet));
    }
    return 0;
}
