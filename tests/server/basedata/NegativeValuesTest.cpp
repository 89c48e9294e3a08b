// Prices, quantities and rates that cannot be negative are refused by the server whatever the
// client sent; balances that may run negative are kept.
#include "BaseDataFixture.h"

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The hint the server is expected to reply for a value outside its allowed range.
constexpr int HintInvalidValue = 111;

class NegativeValuesTest : public BaseDataFixture
{
};

} // namespace

TEST_F(NegativeValuesTest, ANegativePriceOrRateIsRefusedAndNothingIsWritten)
{
    const QString type = addGoodsType(QStringLiteral("服装"));
    const QString goods = addGoods(QStringLiteral("G-001"), type);
    // One edit of the goods: the column, its SQL type, the text sent and the expected result,
    // where 0 means saved.
    struct Case
    {
        const char *field;
        const char *sqlType;
        const char *value;
        int result;
    };
    // The smallest negatives at each column's scale (-0.01 at two decimals, -0.001 at three) are
    // refused, while zero is allowed.
    const Case cases[] = {
        {"RetailPrice", "numeric(18,2)", "-5", HintInvalidValue},
        {"RetailPrice", "numeric(18,2)", "-0.01", HintInvalidValue},
        {"WholesalePrice", "numeric(18,2)", "-1", HintInvalidValue},
        {"TaxRate", "numeric(18,2)", "-3", HintInvalidValue},
        {"QuantityInBox", "numeric(18,3)", "-0.001", HintInvalidValue},
        {"RetailPrice", "numeric(18,2)", "0", 0},
        {"RetailPrice", "numeric(18,2)", "7.25", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        // The record is reloaded for every case, because an earlier case that saved has changed
        // the stored row and a stale original would be refused as edited by others.
        const DataSet current = record(GoodsModule, "GoodsNo", goods);
        DataSet edited = current;
        set(edited, c.field, QString::fromLatin1(c.value));
        const QString before = dump(QStringLiteral("Goods"));
        const Reply r = save(GoodsModule, &current, edited);
        // A refused value is still HTTP 200; the refusal is carried by the hint in result.
        ASSERT_EQ(r.status, 200) << r.message.toStdString();
        EXPECT_EQ(r.result, c.result);
        // On refusal the whole table must be unchanged; on success the column reads back the sent
        // text, e.g. "7.25".
        if (c.result != 0)
            EXPECT_EQ(dump(QStringLiteral("Goods")), before);
        else
            EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM Goods WHERE GoodsNo=%2").arg(QLatin1String(c.field), goods)),
                      QString::fromLatin1(c.value));
    }
    // A new record with a negative price is refused as well.
    const Reply added = save(GoodsModule, nullptr,
                             newRecord({{"GoodsNo", "int", {}},
                                        {"GoodsCode", "varchar(255)", QStringLiteral("G-002")},
                                        {"GoodsName", "nvarchar(3072)", QStringLiteral("裤子")},
                                        {"GoodsTypeNo", "int", type.toInt()},
                                        {"RetailPrice", "numeric(18,2)", QStringLiteral("-5")}}));
    // Refusal also applies with no original, and the count by code shows that no row was added.
    EXPECT_EQ(added.result, HintInvalidValue);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Goods WHERE GoodsCode='G-002'")), QStringLiteral("0"));
}
