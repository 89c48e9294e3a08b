// A request sent again with the same request id is answered with the first answer: a document
// is stored once, a print counted once, an edit not refused by its own first attempt.
#include "DocumentFixture.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "support/TestCalls.h"

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

class RepeatedRequestTest : public DocumentFixture
{
protected:
    protocol::CallOutcome callWithId(const char *name, std::vector<Value> args, const QByteArray &id)
    {
        const protocol::MethodInfo *m = protocol::findMethod(QString::fromLatin1(name));
        std::vector<Value> params{Value::fromInteger(653), Value::fromInt64(admin)};
        for (auto &a : args)
            params.push_back(std::move(a));
        return rpc->call(*m, params, id);
    }
    protocol::CallOutcome saveWithId(const Document &doc, const QByteArray &id)
    {
        auto packet = [](const DataSet &d) { return Value::fromPacket(PackData(encodePacket(d))); };
        return callWithId("InterfaceApplyUpdateOrder",
                          {Value::fromInteger(PurchaseOrderModule), packet(doc.masterLoaded), packet(doc.master),
                           packet(doc.detailLoaded), packet(doc.detail), Value::fromInt64(0)},
                          id);
    }
    static qint64 newNumber(const protocol::CallOutcome &out)
    {
        return replyParam("InterfaceApplyUpdateOrder", out, "intNewOrderNo").toInt64();
    }
};

TEST_F(RepeatedRequestTest, ARepeatGetsTheFirstAnswer)
{
    const Document doc = fresh(PurchaseOrderModule, {2});
    const auto first = saveWithId(doc, "save-1");
    const auto again = saveWithId(doc, "save-1");
    ASSERT_TRUE(first.ok() && again.ok()) << first.message.toStdString() << again.message.toStdString();
    EXPECT_EQ(first.reply.result.toInteger(), 0);
    EXPECT_EQ(again.reply.result.toInteger(), 0);
    EXPECT_EQ(newNumber(again), newNumber(first));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM PurchaseOrder")), QStringLiteral("1"));
    // Without an id (or with a new one) the same document is a second document.
    EXPECT_EQ(newNumber(saveWithId(doc, "save-2")), newNumber(first) + 1);

    // An edit repeated is not refused as edited by others.
    Document edit = open(PurchaseOrderModule, newNumber(first));
    set(edit.master, QStringLiteral("Remark"), QStringLiteral("改一次"));
    EXPECT_EQ(saveWithId(edit, "edit-1").reply.result.toInteger(), 0);
    EXPECT_EQ(saveWithId(edit, "edit-1").reply.result.toInteger(), 0);

    // A print counted once per call, not per attempt.
    const std::vector<Value> print{Value::fromInteger(PurchaseOrderModule), Value::fromInt64(newNumber(first))};
    EXPECT_TRUE(callWithId("ServerIncPrintedCount", print, "print-1").ok());
    EXPECT_TRUE(callWithId("ServerIncPrintedCount", print, "print-1").ok());
    EXPECT_EQ(scalar(QStringLiteral("SELECT PrintedCount FROM PurchaseOrder WHERE OrderNo=%1").arg(newNumber(first))),
              QStringLiteral("1"));

    // An id is not reused for another request, and must look like an id.
    const auto reused = callWithId("ServerIncPrintedCount", {Value::fromInteger(PurchaseOrderModule), Value::fromInt64(99)}, "print-1");
    EXPECT_EQ(reused.httpStatus, 400);
    EXPECT_EQ(callWithId("ServerIncPrintedCount", print, "bad id!").httpStatus, 400);
}

}
