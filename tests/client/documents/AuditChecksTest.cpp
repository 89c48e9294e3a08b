// The checks that stop an audit before the call, on a sale held in memory: quantities over the
// parent's, scanning not finished or not matching, goods past their expiry date.
#include "DocumentTestSupport.h"

#include "client/documents/audit/AuditChecks.h"
#include "client/selection/LibraryLookup.h"
#include "core/data/FieldDef.h"

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Fixture holding an unsaved sale in memory with two detail rows: goods 0 quantity 3 and goods 1
// quantity 2. The rows are then filled in from the library.
class AuditChecksTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        addTradeBasics();
        doc = std::make_unique<OrderDocument>(moduleOf("frmSaleOrder"));
        // open returns an empty string when it succeeds, and any other text is the error.
        ASSERT_EQ(doc->open(0), QString());
        doc->startNew(QDateTime::currentDateTime(), 1);
        doc->appendDetailRow(line(0, 3));
        doc->appendDetailRow(line(1, 2));
        completeFromLibrary(doc->detail, doc->moduleNo(), 2);
    }

    // Sets a detail cell by field name. A refused value fails the test with the field name; the
    // ASSERT returns only from this helper.
    void setDetail(int row, const char *field, const QVariant &value)
    {
        ASSERT_TRUE(doc->detail.setValue(row, doc->detailColumn(QString::fromLatin1(field)), value)) << field;
    }

    std::unique_ptr<OrderDocument> doc;
};

// Each difference row pairs the document quantity (Quantity1) with the parent quantity
// (Quantity2). An empty set with the same fields gives no finding. Lines follow the difference
// order, so G2 (2 > 1) comes before G1 (3 > 1). The finding selects detail row 1, which holds G2.
TEST_F(AuditChecksTest, RowsOverTheParentGiveOneLineEachAndSelectTheFirst)
{
    DataSet difference({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32), FieldDef::make(QStringLiteral("ColorNo"), FieldKind::Int32),
                        FieldDef::make(QStringLiteral("SizeNo"), FieldKind::Int32), FieldDef::make(QStringLiteral("Quantity1"), FieldKind::Currency),
                        FieldDef::make(QStringLiteral("Quantity2"), FieldKind::Currency)});
    for (int g : {1, 0}) {
        const int r = difference.appendRow();
        difference.setInt32(r, 0, goods[g].toInt());
        difference.setInt32(r, 1, basics.red.toInt());
        difference.setInt32(r, 2, basics.sizes[0].toInt());
        difference.setCurrency(r, 3, *Currency::fromUnits(g == 0 ? 3 : 2));
        difference.setCurrency(r, 4, *Currency::fromUnits(1));
    }
    EXPECT_FALSE(AuditChecks::parentQuantity(*doc, DataSet(difference.fields()), QStringLiteral("销售计划单")));
    const auto f = AuditChecks::parentQuantity(*doc, difference, QStringLiteral("销售计划单"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message, QStringLiteral("商品编号【G2】，颜色名称【红色】，尺码名称【S码】：【数量】( 2 ) > 销售计划单【数量】( 1 )\r\n"
                                         "商品编号【G1】，颜色名称【红色】，尺码名称【S码】：【数量】( 3 ) > 销售计划单【数量】( 1 )"));
    EXPECT_EQ(f->row, 1) << "the detail row of the first line";
}

// The check needs the module's scan fields. Without the need-scan flag there is nothing to check.
// With it set but scanning not finished, the message names the unfinished flag.
TEST_F(AuditChecksTest, ScanningMustBeFinishedAndMatchEveryRow)
{
    const TModuleClass &m = doc->module();
    ASSERT_TRUE(m.ScanDetailEnabled && !m.NeedScanFlagField.isEmpty() && !m.ScanFlagField.isEmpty());
    EXPECT_FALSE(AuditChecks::scan(*doc)) << "no scan asked for";
    doc->setMasterValue(m.NeedScanFlagField, true);
    auto f = AuditChecks::scan(*doc);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->message.endsWith(QStringLiteral("：已勾选。\r\n但是 字段 【扫描完成】：未完成"))) << f->message.toStdString();
    doc->setMasterValue(m.ScanFlagField, true);
    // Scan quantities 3 and 1 against detail quantities 3 and 2, so row 1 is reported. Making it 2
    // clears the finding.
    setDetail(0, m.ScanQuantityField.toLatin1().constData(), QStringLiteral("3"));
    setDetail(1, m.ScanQuantityField.toLatin1().constData(), QStringLiteral("1"));
    f = AuditChecks::scan(*doc);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->row, 1);
    EXPECT_TRUE(f->message.endsWith(QStringLiteral("【数量】(2)  <>  【扫描数量】(1)"))) << f->message.toStdString();
    setDetail(1, m.ScanQuantityField.toLatin1().constData(), QStringLiteral("2"));
    EXPECT_FALSE(AuditChecks::scan(*doc));
}

// A row counts only when it is both flagged and has shelf-life days. Row 0 has the flag only, and
// row 1 at first has only the days. Once both are set, the finding points at row 1 and ends with
// its expiration date.
TEST_F(AuditChecksTest, ExpiredRowsAreListedWithTheirDate)
{
    ASSERT_TRUE(doc->module().WarnGoodsShelfLifeExpirationBeforeAudit);
    // Row 1 expired; row 0 has the flag but no shelf life, so it does not count.
    setDetail(0, "ExpirationFlag", true);
    setDetail(0, "ProductionDate", QDateTime(QDate(2026, 1, 1), QTime()));
    setDetail(0, "ExpirationDate", QDateTime(QDate(2026, 2, 1), QTime()));
    EXPECT_FALSE(AuditChecks::expiry(*doc));
    setDetail(1, "ShelfLifeDays", 30);
    setDetail(1, "ProductionDate", QDateTime(QDate(2026, 1, 1), QTime()));
    setDetail(1, "ExpirationDate", QDateTime(QDate(2026, 1, 31), QTime()));
    EXPECT_FALSE(AuditChecks::expiry(*doc)) << "not flagged";
    setDetail(1, "ExpirationFlag", true);
    const auto f = AuditChecks::expiry(*doc);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->row, 1);
    EXPECT_TRUE(f->message.startsWith(QStringLiteral("1 SKU 【保质期（天）】已到期。"))) << f->message.toStdString();
    EXPECT_TRUE(f->message.endsWith(QStringLiteral("：到期日期: 2026-01-31"))) << f->message.toStdString();
}

}
