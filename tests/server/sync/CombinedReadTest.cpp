// Combined reads: rows and reference changes in one reply of nested packets.
#include "core/data/PackData.h"
#include "core/protocol/RpcTransport.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;
using test::callMethod;

namespace {

struct Reply
{
    // The HTTP status of the call, copied from the outcome.
    int status = 0;
    QString message;
    QList<std::optional<DataSet>> parts; // none for a null nested packet
    // Per part: the module and the table index it names, (-1, -1) for a data packet.
    QList<std::pair<int, int>> owners;
    bool stamped = true;  // every row carries the server's read time
};

Reply decode(const protocol::CallOutcome &out)
{
    // Status and message are always copied; on a failed call parts and owners stay empty.
    Reply r{out.httpStatus, out.message, {}};
    if (!out.ok())
        return r;
    DataSet outer;
    EXPECT_EQ(unpackDataSet(out.reply.result.toPacket(), outer), QString());
    // The column holding each nested packet; it must come first among the outer columns.
    const int col = outer.fieldIndex(u"DataBlobFieldName");
    EXPECT_EQ(col, 0) << "clients that know only this column read it first";
    const int moduleCol = outer.fieldIndex(u"ModuleNo");
    const int indexCol = outer.fieldIndex(u"SyncTableIndex");
    const int timeCol = outer.fieldIndex(u"ServerTime");
    EXPECT_TRUE(moduleCol >= 0 && indexCol >= 0 && timeCol >= 0);
    for (int row = 0; row < outer.rowCount(); ++row) {
        // Yields -1 for a missing column or a null cell, so a data packet's owner becomes (-1,
        // -1).
        auto number = [&](int c) { return c < 0 || outer.isNull(row, c) ? -1 : int(outer.integerValue(row, c)); };
        r.owners << std::pair<int, int>(number(moduleCol), number(indexCol));
        // Stays true only while every row has a ServerTime column value that is not null.
        r.stamped = r.stamped && timeCol >= 0 && !outer.isNull(row, timeCol);
        if (outer.isNull(row, col)) {
            r.parts << std::nullopt;
            continue;
        }
        DataSet nested;
        // Each non-null cell is decoded as a packet of its own, in the reply's row order.
        EXPECT_EQ(decodePacket(outer.bytesView(row, col), nested), QString());
        r.parts << std::optional<DataSet>(std::move(nested));
    }
    return r;
}

TEST(CombinedReadTest, ModuleRowsDocumentsAndReferenceChanges)
{
    test::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_EQ(test::createAccountSet(rpc, QStringLiteral("comb"), QStringLiteral("pw")), QString());
    const std::int64_t code = test::openSession(rpc, QStringLiteral("comb"), QStringLiteral("pw"));
    ASSERT_EQ(callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, code)
                  .reply.result.toInteger(),
              0);
    {
        // Writes straight into the account set's SQLite file. The block closes the database before
        // any call reads it. The detail line of order 6 lets the order read show that only
        // document 5's lines come back.
        server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/accountsets/comb.db"));
        db.exec("INSERT INTO GoodsType(GoodsTypeNo, GoodsTypeCode, GoodsTypeName) VALUES (1,'01','衬衫');"
                "INSERT INTO Goods(GoodsNo, GoodsCode, GoodsName, GoodsTypeNo) VALUES (1,'G1','男士衬衫',1),(2,'G2','女士衬衫',1);"
                "INSERT INTO PurchaseOrder(OrderNo, SupplierNo) VALUES (5, NULL);"
                "INSERT INTO PurchaseOrderDetail(OrderNo, SerialNo, GoodsNo, Quantity) VALUES (5,1,1,10),(5,2,2,20),(6,1,1,1);");
    }
    // Sixty epoch dates. The 400 case below shows a single date is refused, so the list must cover
    // every module the server reports on.
    QStringList epochs;
    for (int i = 0; i < 60; ++i)
        epochs << QStringLiteral("19700101 00:00:00");
    // The arguments are the module, whether the client has its own rows, the dates, the condition
    // and three empty strings.
    auto combined = [&](bool syncSelf, const QString &where, const QString &dates) {
        return decode(callMethod(rpc, "InterfaceGetModuleDataAndRefData",
                                 {Value::fromInteger(11006 /* frmGoods */), Value::fromBoolean(syncSelf), Value::fromString(dates),
                                  Value::fromString(where), Value::fromString(QString()), Value::fromString(QString()),
                                  Value::fromString(QString())},
                                 code));
    };

    Reply r = combined(false, QStringLiteral("GoodsCode like 'G%'"), epochs.join(u','));
    ASSERT_EQ(r.status, 200) << r.message.toStdString();
    ASSERT_GE(r.parts.size(), 3);
    // One data packet plus pairs gives an odd count.
    EXPECT_EQ(r.parts.size() % 2, 1) << "the module's rows, then pairs";
    ASSERT_TRUE(r.parts[0]);
    EXPECT_EQ(r.parts[0]->rowCount(), 2);
    ASSERT_TRUE(r.parts[1] && r.parts[2]);
    EXPECT_EQ(r.parts[1]->rowCount(), 0) << "no goods deleted";
    EXPECT_EQ(r.parts[2]->rowCount(), 2) << "both goods changed since the epoch";
    // Each pair names the module it belongs to, in the order of the module list, deletions first.
    EXPECT_TRUE(r.stamped);
    EXPECT_EQ(r.owners[0], std::make_pair(-1, -1));
    // Part 1 is the module's deletions (table index 0) and part 2 its changes (index 1).
    EXPECT_EQ(r.owners[1], std::make_pair(11006, 0));
    EXPECT_EQ(r.owners[2], std::make_pair(11006, 1));
    QList<int> referenced;
    // From part 3 on, each pair names one module, index 0 then index 1.
    for (int i = 3; i + 1 < r.owners.size(); i += 2) {
        EXPECT_EQ(r.owners[i].first, r.owners[i + 1].first);
        EXPECT_EQ(r.owners[i].second, 0);
        EXPECT_EQ(r.owners[i + 1].second, 1);
        referenced << r.owners[i].first;
    }
    EXPECT_TRUE(referenced.contains(11001 /* frmGoodsType */)) << referenced.size();

    // With the module's own rows taken from the client's copy, only the pairs come.
    Reply self = combined(true, QString(), epochs.join(u','));
    ASSERT_EQ(self.status, 200);
    // Taking the module's own rows from the client drops part 0 and keeps every pair.
    EXPECT_EQ(self.parts.size(), r.parts.size() - 1);

    // The edit dates must cover the list; conditions go through the grammar.
    EXPECT_EQ(combined(false, QString(), QStringLiteral("19700101 00:00:00")).status, 400);
    // A condition outside the grammar is refused with 422, before any SQL runs.
    EXPECT_EQ(combined(false, QStringLiteral("1=1; drop table Goods"), epochs.join(u',')).status, 422);

    // Asks for purchase order 5, passed as a 64-bit document number, with the same dates.
    auto order = decode(callMethod(rpc, "InterfaceGetOrderModuleDataAndRefData",
                                   {Value::fromInteger(13002 /* frmPurchaseOrder */), Value::fromBoolean(false), Value::fromInt64(5),
                                    Value::fromString(epochs.join(u',')), Value::fromString(QString()), Value::fromString(QString()),
                                    Value::fromString(QString()), Value::fromString(QString())},
                                   code));
    ASSERT_EQ(order.status, 200) << order.message.toStdString();
    ASSERT_GE(order.parts.size(), 3);
    ASSERT_TRUE(order.parts[0] && order.parts[1]);
    EXPECT_EQ(order.parts[0]->rowCount(), 1);
    // Order 5 has two detail lines; the line of order 6 is not returned.
    EXPECT_EQ(order.parts[1]->rowCount(), 2) << "only the lines of document 5";
    ASSERT_TRUE(order.parts[2]) << "purchase orders keep approval steps";
    EXPECT_EQ(order.parts[2]->rowCount(), 0) << "document 5 has none";
    // After the header, lines and approval steps, the rest are pairs.
    EXPECT_EQ((order.parts.size() - 3) % 2, 0);
    // A condition cannot reach past the parentheses around it to read other documents.
    auto escape = callMethod(rpc, "InterfaceGetOrderModuleDataAndRefData",
                             {Value::fromInteger(13002), Value::fromBoolean(false), Value::fromInt64(5),
                              Value::fromString(epochs.join(u',')), Value::fromString(QStringLiteral("1=1) or (1=1")),
                              Value::fromString(QString()), Value::fromString(QString()), Value::fromString(QString())},
                             code);
    // Unbalanced parentheses that try to close the condition's own are refused with 422.
    EXPECT_EQ(escape.httpStatus, 422);
    rpc.close();
    // stop returns the server's exit code, expected to be 0.
    EXPECT_EQ(server.stop(), 0);
}

}
