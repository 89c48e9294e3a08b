// The document's record logic against a real server: loading through the combined read, new
// documents, the one entry for rows, the sums and the total, the save payload and conflicts.
#include "DocumentTestSupport.h"

#include "client/documents/OrderSave.h"
#include "core/data/Packet.h"

using namespace tessaro;
using namespace tessaro::test;

namespace {

class OrderDocumentTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        addTradeBasics();
    }

    // A new purchase order with lines of the given quantities (price 10), not saved.
    OrderDocument fresh(const QList<int> &quantities)
    {
        OrderDocument doc(moduleOf("frmPurchaseOrder"));
        EXPECT_EQ(doc.open(0), QString());
        EXPECT_FALSE(doc.hasRecord());
        // A document opened with 0 has no record but still carries its columns.
        EXPECT_GT(doc.master.fieldCount(), 0) << "an empty document still carries its columns";
        doc.startNew(QDateTime::currentDateTime(), 1);
        doc.setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
        doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
        for (int i = 0; i < quantities.size(); ++i)
            doc.appendDetailRow(line(i % 2, quantities[i]));
        return doc;
    }

    qint64 saveNew(const QList<int> &quantities)
    {
        OrderDocument doc = fresh(quantities);
        const OrderSaveResult r = SaveOrder(doc, 1);
        EXPECT_TRUE(r.saved) << r.finding.message.toStdString();
        return r.orderNo;
    }
};

TEST_F(OrderDocumentTest, NewDocumentSavesAndReloadsAsTyped)
{
    OrderDocument doc = fresh({3, 4});
    EXPECT_TRUE(doc.isNew());
    EXPECT_EQ(cell(doc.detail, "SerialNo", 0), QStringLiteral("1"));
    EXPECT_EQ(cell(doc.detail, "SerialNo", 1), QStringLiteral("2"));
    // Quantities 3 + 4 = 7 and amounts 30 + 40 = 70; with no other expense the total equals the
    // amount sum.
    EXPECT_EQ(money(doc.master, "SumQuantity"), *Currency::fromUnits(7));
    EXPECT_EQ(money(doc.master, "TotalAmount"), *Currency::fromUnits(70));
    EXPECT_EQ(cell(doc.master, "CreatorNo"), QStringLiteral("1"));

    const OrderSaveResult saved = SaveOrder(doc, 1);
    ASSERT_TRUE(saved.saved) << saved.finding.message.toStdString();
    EXPECT_TRUE(saved.wasNew);
    EXPECT_GT(saved.orderNo, 0);

    OrderDocument back(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(back.open(saved.orderNo), QString());
    EXPECT_EQ(back.orderNo(), saved.orderNo);
    EXPECT_FALSE(back.isNew());
    EXPECT_EQ(cell(back.master, "SupplierNo"), supplier);
    EXPECT_EQ(cell(back.master, "SupplierName"), QStringLiteral("甲供应商")) << "display names come from the library";
    ASSERT_EQ(back.detail.rowCount(), 2);
    EXPECT_EQ(money(back.detail, "Quantity", 1), *Currency::fromUnits(4));
    EXPECT_EQ(cell(back.detail, "GoodsNo", 1), goods[1]);
    // orderSerialNo holds the highest loaded serial number, so the next appended row gets 3.
    EXPECT_EQ(back.orderSerialNo, 2);
    EXPECT_EQ(money(back.master, "TotalAmount"), *Currency::fromUnits(70));

    // The next row continues the serial numbers of the loaded ones.
    EXPECT_EQ(cell(back.detail, "SerialNo", back.appendDetailRow(line(0, 1))), QStringLiteral("3"));
}

TEST_F(OrderDocumentTest, RemovedRowsLeaveTheSumsAndTheTotalRight)
{
    const qint64 no = saveNew({3, 4, 5});
    OrderDocument doc(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(doc.open(no), QString());
    // Removing the middle row of 3, 4 and 5 leaves 3 + 5 = 8 and 80 in the sums and the total.
    doc.removeDetailRow(1);
    EXPECT_EQ(money(doc.master, "SumQuantity"), *Currency::fromUnits(8));
    EXPECT_EQ(money(doc.master, "SumAmount"), *Currency::fromUnits(80));
    EXPECT_EQ(money(doc.master, "TotalAmount"), *Currency::fromUnits(80));
    EXPECT_EQ(doc.detailCopy.rowCount(), 2);

    // Another expense moves the total, not the sums.
    ASSERT_TRUE(doc.setMasterValue(moduleOf("frmPurchaseOrder").OrderOtherExpenseField, QStringLiteral("3")));
    doc.recomputeTotals();
    EXPECT_EQ(money(doc.master, "TotalAmount"), *Currency::parse(u"83"));

    // The server recomputes both and refuses a total that differs: the save goes through.
    const OrderSaveResult saved = SaveOrder(doc, 1);
    ASSERT_TRUE(saved.saved) << saved.finding.message.toStdString();
    OrderDocument back(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(back.open(no), QString());
    EXPECT_EQ(back.detail.rowCount(), 2);
    EXPECT_EQ(money(back.master, "TotalAmount"), *Currency::parse(u"83"));

    // With no rows the sums fall to zero and the total is the other expense alone, 3.
    back.removeAllDetailRows();
    EXPECT_EQ(money(back.master, "SumQuantity"), Currency());
    EXPECT_EQ(money(back.master, "TotalAmount"), *Currency::fromUnits(3));
}

TEST_F(OrderDocumentTest, AStaleSaveIsRefusedAndKeepsTheEdits)
{
    const qint64 no = saveNew({3, 4});
    OrderDocument a(moduleOf("frmPurchaseOrder"));
    OrderDocument b(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(a.open(no), QString());
    ASSERT_EQ(b.open(no), QString());

    a.setMasterValue(QStringLiteral("Remark"), QStringLiteral("甲改了"));
    ASSERT_TRUE(SaveOrder(a, 1).saved);

    b.setMasterValue(QStringLiteral("Remark"), QStringLiteral("乙也改了"));
    const OrderSaveResult refused = SaveOrder(b, 1);
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(refused.finding.message, remote::HintTextOfName(QStringLiteral("SaveHint_EditByOthers")));
    // The refused document keeps its own remark.
    EXPECT_EQ(cell(b.master, "Remark"), QStringLiteral("乙也改了"));

    // A row removed by the other client conflicts too.
    OrderDocument c(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(c.open(no), QString());
    // a is reopened so that its next save starts from the stored version. c still holds the
    // version from before the row was removed, and its remark-only save is refused.
    ASSERT_EQ(a.open(no), QString());
    a.removeDetailRow(0);
    ASSERT_TRUE(SaveOrder(a, 1).saved);
    c.setMasterValue(QStringLiteral("Remark"), QStringLiteral("丙"));
    EXPECT_FALSE(SaveOrder(c, 1).saved);
}

TEST_F(OrderDocumentTest, PayloadCarriesTheLoadedAndTheCurrentPackets)
{
    const qint64 no = saveNew({2});
    OrderDocument doc(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(doc.open(no), QString());
    doc.setMasterValue(QStringLiteral("Remark"), QStringLiteral("备注"));
    // Only Remark differs from what was loaded.
    EXPECT_EQ(doc.changedMasterFields(), QStringList{QStringLiteral("Remark")});

    const OrderDocument::Payload p = doc.payload();
    DataSet loaded, now;
    // mainOriginal carries the master as loaded, with an empty remark; main carries it as it is
    // now, with the new remark and the same order number.
    ASSERT_EQ(decodePacket(p.mainOriginal, loaded), QString());
    ASSERT_EQ(decodePacket(p.main, now), QString());
    EXPECT_TRUE(cell(loaded, "Remark").isEmpty());
    EXPECT_EQ(cell(now, "Remark"), QStringLiteral("备注"));
    EXPECT_EQ(cell(now, "OrderNo"), QString::number(no));
}

}
