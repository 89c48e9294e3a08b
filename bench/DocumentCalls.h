/*
 * Wraps the server calls a benchmark client makes on one document, each over an RpcTransport the
 * caller owns. `call` looks a method up by name, puts 653 and the session code in front of its
 * arguments and ends the process on any refusal, so the other functions only handle replies that
 * succeeded. `login` must come first, since every other function needs the session code it
 * returns. `open` fetches a document as two DataSets, `newDocument` fills an opened empty one and
 * `save` sends both versions back, and `audit` passes on the server's result code for the caller
 * to check.
 */
#pragma once

// Document calls of the benchmarks, as the document window makes them: log in, open, save a new
// or changed document, audit. Any refusal ends the benchmark with its message.

#include "DemoBenchServer.h"

#include "core/data/Currency.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"

#include <QDateTime>

#include <vector>

namespace tessaro::bench::docs {

using protocol::Value;

constexpr int PurchaseOrderModule = 13002;
constexpr int SaleOrderModule = 14002;

// `master` holds the header row and `detail` holds one row per line; `newDocument` appends exactly
// one master row.
struct Document
{
    DataSet master, detail;
};

inline protocol::CallOutcome call(protocol::RpcTransport &rpc, const char *name, std::vector<Value> args, qint64 code)
{
    const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(name));
    // The fixed leading pair (653, then the session code) comes before the method's own arguments,
    // so a method's nth argument travels as parameter n + 2.
    std::vector<Value> params{Value::fromInteger(653), Value::fromInt64(code)};
    for (auto &a : args)
        params.push_back(std::move(a));
    auto out = rpc.call(*m, params);
    if (!out.ok())
        bench::DemoBenchServer::fail(QString::fromLatin1(name) + QStringLiteral(": ") + out.message);
    return out;
}

inline qint64 login(protocol::RpcTransport &rpc, const QString &accountSet = QStringLiteral("demo"),
             const QString &password = QStringLiteral("123"))
{
    const protocol::MethodInfo *m = protocol::findMethod(u"ServerCheckDatabase");
    auto out = rpc.call(*m, {Value::fromInteger(653), Value::fromString(accountSet), Value::fromString(password),
                             Value::fromInt64(0), Value::fromInt64(0), Value::fromString(QString()), Value::fromBoolean(false),
                             Value::fromBoolean(false), Value::fromBoolean(false)});
    if (!out.ok())
        bench::DemoBenchServer::fail(QStringLiteral("login: ") + out.message);
    // The session code is read by parameter name from the reply, so its position in the method's
    // list does not matter here.
    const qint64 code = out.reply.params[size_t(m->indexOf(u"intUserDatabaseCode"))].toInt64();
    call(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QString())}, code);
    return code;
}

inline Document open(protocol::RpcTransport &rpc, qint64 code, int moduleNo, qint64 orderNo)
{
    // The referenced lists are in the client's library already: only their changes since now.
    QStringList epochs;
    // Sending the current time for all 100 lists makes the server return only the changes after
    // that moment.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
    for (int i = 0; i < 100; ++i)
        epochs << now;
    auto out = call(rpc, "InterfaceGetOrderModuleDataAndRefData",
                    {Value::fromInteger(moduleNo), Value::fromBoolean(false), Value::fromInt64(orderNo), Value::fromString(epochs.join(u',')),
                     Value::fromString(QString()), Value::fromString(QString()), Value::fromString(QString()), Value::fromString(QString())},
                    code);
    DataSet outer;
    // The reply is a packet of packets: the outer set's byte values at (0, 0) and (1, 0) are
    // decoded into the master and the detail.
    unpackDataSet(out.reply.result.toPacket(), outer);
    Document d;
    decodePacket(outer.bytesView(0, 0), d.master);
    decodePacket(outer.bytesView(1, 0), d.detail);
    return d;
}

inline void set(DataSet &d, const char *field, const QVariant &v, int row = 0)
{
    const int c = d.fieldIndex(QString::fromLatin1(field));
    // A field missing from the set gives a negative index and the value is dropped without error,
    // so the same calls work for both order modules.
    if (c >= 0)
        d.setValue(row, c, v);
}

inline void totals(Document &d)
{
    auto sum = [&](const char *field) {
        Currency s;
        const int c = d.detail.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < d.detail.rowCount(); ++r)
            s = *s.checkedAdd(Currency::parse(d.detail.keyText(r, c)).value_or(Currency()));
        return s;
    };
    set(d.master, "SumQuantity", sum("Quantity").toString());
    set(d.master, "SumAmount", sum("Amount").toString());
    set(d.master, "TotalAmount", sum("Amount").toString());
}

inline qint64 save(protocol::RpcTransport &rpc, qint64 code, int moduleNo, const Document &loaded, const Document &edited)
{
    auto packet = [](const DataSet &d) { return Value::fromPacket(PackData(encodePacket(d))); };
    auto out = call(rpc, "InterfaceApplyUpdateOrder",
                    {Value::fromInteger(moduleNo), packet(loaded.master), packet(edited.master), packet(loaded.detail), packet(edited.detail),
                     Value::fromInt64(0)},
                    code);
    if (out.reply.result.toInteger() != 0)
        bench::DemoBenchServer::fail(QStringLiteral("save refused: %1").arg(out.reply.result.toInteger()));
    // The eighth parameter, sent as the trailing 0, comes back holding the saved document's
    // number, which the callers go on to audit.
    return out.reply.params[7].toInt64();
}

inline qint64 newDocument(protocol::RpcTransport &rpc, qint64 code, int moduleNo, int lines, int goodsCount)
{
    // `empty` is kept unchanged as the loaded side of the save, so the server sees every line of
    // `d` as new.
    Document empty = open(rpc, code, moduleNo, 0);
    Document d = empty;
    d.master.appendRow();
    set(d.master, "SupplierNo", 1);
    set(d.master, "CustomerNo", 1);
    set(d.master, "WarehouseNo", 1);
    set(d.master, "OrderDate", QDateTime::currentDateTime());
    for (int i = 0; i < lines; ++i) {
        const int row = d.detail.appendRow();
        set(d.detail, "SerialNo", i + 1, row);
        set(d.detail, "GoodsNo", 1 + i % goodsCount, row);
        set(d.detail, "ColorNo", 1 + i / goodsCount, row);
        set(d.detail, "SizeNo", 1, row);
        set(d.detail, "Quantity", 2, row);
        set(d.detail, "Price", QStringLiteral("10"), row);
        set(d.detail, "Amount", QStringLiteral("20"), row);
    }
    totals(d);
    return save(rpc, code, moduleNo, empty, d);
}

inline int audit(protocol::RpcTransport &rpc, qint64 code, int moduleNo, qint64 orderNo, bool isAudit)
{
    auto out = call(rpc, "InterfaceAuditOrder",
                    {Value::fromInteger(moduleNo), Value::fromInt64(orderNo), Value::fromInteger(1), Value::fromBoolean(isAudit),
                     Value::fromInteger(0), Value::fromString(QString()), Value::fromString(QString()), Value()},
                    code);
    return out.reply.result.toInteger();
}

}
