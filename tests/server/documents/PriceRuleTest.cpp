// The price a new detail line starts with: parent document, this partner's last audited price, the
// item's own price for the direction, else 0.
#include "DocumentFixture.h"

#include "support/TestCalls.h"

namespace tessaro::test {

using protocol::Value;

namespace {

constexpr int SaleOrderModule = 14002;

}

class PriceRuleTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Goods 1 gets distinct purchase, wholesale and retail prices (8.5, 13.6 and 29), so each
        // case shows which rule produced its price. A second supplier is added for the cases with
        // another partner.
        exec(QStringLiteral("UPDATE Goods SET PurchasePrice = 8.5, WholesalePrice = 13.6, RetailPrice = 29 WHERE GoodsNo = 1;"
                            "INSERT INTO Supplier(SupplierNo, SupplierCode, SupplierName) VALUES (2, 'S2', '乙供应商');"));
    }

    // A saved document of goods 1 (colour 1, size 1) at a price; audited when asked.
    qint64 document(int moduleNo, const QString &price, bool audited)
    {
        Document doc = fresh(moduleNo, {3});
        // Each field whose name ends in "Price" gets the price. Each "Amount" field without "Tax"
        // in its name gets the price times three; for "10.75" that is 32.25.
        for (int c = 0; c < doc.detail.fieldCount(); ++c) {
            const QString name = doc.detail.field(c).name;
            if (name.endsWith(QLatin1String("Price")))
                set(doc.detail, name, price);
            else if (name.endsWith(QLatin1String("Amount")) && !name.contains(QLatin1String("Tax")))
                set(doc.detail, name, (*Currency::parse(price)->checkedMulInt(3)).toString());
        }
        recomputeTotals(doc);
        const Reply r = save(moduleNo, doc);
        EXPECT_EQ(r.result, 0) << r.message.toStdString();
        // Audits with the same arguments the other document tests use. Only an audited document
        // may set the partner's last price.
        if (audited) {
            const Reply a = call("InterfaceAuditOrder", {Value::fromInteger(moduleNo), Value::fromInt64(r.orderNo), Value::fromInteger(1),
                                                         Value::fromBoolean(true), Value::fromInteger(0), Value::fromString(QString()),
                                                         Value::fromString(QString()), Value()});
            EXPECT_EQ(a.result, 0) << a.message.toStdString();
        }
        return r.orderNo;
    }

    // The outcome of one price request: the HTTP status, the price as text, and the server's
    // message.
    struct Price
    {
        int status = 0;
        QString price; // the result as text; empty when refused
        QString message;
    };
    // The key is sent as text, with values separated by commas. In the cases its first value is
    // the goods number, so "2,1,1" names goods 2. A session of 0 means admin.
    Price price(int moduleNo, qint64 parentOrderNo, int partnerNo, const QString &key, std::int64_t session = 0)
    {
        auto out = callMethod(*rpc, "InterfaceOrderDetailSetPrice",
                              {Value::fromInteger(moduleNo), Value::fromInt64(parentOrderNo), Value::fromInteger(partnerNo),
                               Value::fromString(key)},
                              session ? session : admin);
        // The price text is filled in only when the call succeeded, so a refused request leaves it
        // empty.
        return {out.httpStatus, out.ok() ? out.reply.result.toCurrency().toString() : QString(), out.message};
    }
};

TEST_F(PriceRuleTest, TheFirstRuleThatFindsAPriceWins)
{
    // The plan is saved but not audited, and it still serves as a parent for the first case.
    const qint64 plan = document(PurchasePlanOrderModule, QStringLiteral("9.25"), false);
    const qint64 purchase = document(PurchaseOrderModule, QStringLiteral("10.75"), true);
    // A later purchase that is not audited yet does not set the last price.
    document(PurchaseOrderModule, QStringLiteral("99"), false);
    // The retail document names itself as parent in the retail case, and its 31 is what that case
    // expects.
    const qint64 retail = document(RetailOrderModule, QStringLiteral("31"), false);

    struct Case
    {
        const char *what;
        int module;
        qint64 parent;
        int partner;
        const char *key;
        const char *price;
    };
    // Each case is independent of the others. For example, "1,2,1" asks for colour 2, which
    // neither the plan's line nor the last purchase has, so the goods' purchase price of 8.5 is
    // used.
    const Case cases[] = {
        {"the parent plan's line", PurchaseOrderModule, plan, 1, "1,1,1", "9.25"},
        {"the partner's last audited purchase", PurchaseOrderModule, 0, 1, "1,1,1", "10.75"},
        {"neither parent line nor last price: the purchase price", PurchaseOrderModule, plan, 1, "1,2,1", "8.5"},
        {"another supplier: the goods' purchase price", PurchaseOrderModule, 0, 2, "1,1,1", "8.5"},
        {"no partner: the purchase price", PurchaseOrderModule, 0, 0, "1,1,1", "8.5"},
        {"goods without prices", PurchaseOrderModule, 0, 2, "2,1,1", "0"},
        {"a sale: the wholesale price", SaleOrderModule, 0, 1, "1,1,1", "13.6"},
        {"a kind without a parent names its own document", RetailOrderModule, retail, 1, "1,1,1", "31"},
        {"retail: the retail price", RetailOrderModule, 0, 0, "1,1,1", "29"},
        {"a return: the purchase it returns", PurchaseReturnOrderModule, purchase, 2, "1,1,1", "10.75"},
        {"a number that is no key value", PurchaseOrderModule, 0, 0, "x,1,1", "0"},
    };
    // An ASSERT on the status stops at the first refused case. The price is compared only for
    // cases that were answered.
    for (const Case &k : cases) {
        const Price r = price(k.module, k.parent, k.partner, QString::fromLatin1(k.key));
        ASSERT_EQ(r.status, 200) << k.what << ": " << r.message.toStdString();
        EXPECT_EQ(r.price, QString::fromLatin1(k.price)) << k.what;
    }

    // A key of the wrong shape is refused, not guessed at.
    EXPECT_EQ(price(PurchaseOrderModule, 0, 1, QStringLiteral("1,1")).status, 400);
}

TEST_F(PriceRuleTest, PricesTheEmployeeMayNotSeeAreNotGiven)
{
    document(PurchaseOrderModule, QStringLiteral("10.75"), true);
    // Employee 9 may log in and has rights only to purchase and retail documents, so the sale
    // module gives the refusal case below.
    exec(insertOrIgnore(QStringLiteral("Employee"), QStringLiteral("EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, StopFlag"),
                        QStringLiteral("9, '0009', '店员', 1, 0")));
    for (int module : {PurchaseOrderModule, RetailOrderModule})
        exec(QStringLiteral("INSERT INTO EmployeeModuleRight(EmployeeNo, ModuleNo, EnabledFlag) VALUES (9, %1, 1)").arg(module));
    // The clerk logs in without a password argument, unlike the admin logins used elsewhere.
    const std::int64_t clerk = login(9);
    ASSERT_GT(clerk, 0);
    // Purchase prices are finance fields: neither the last one nor the goods' is told.
    EXPECT_EQ(price(PurchaseOrderModule, 0, 1, QStringLiteral("1,1,1"), clerk).price, QStringLiteral("0"));
    EXPECT_EQ(price(PurchaseOrderModule, 0, 1, QStringLiteral("1,1,1"), admin).price, QStringLiteral("10.75"));
    // The retail price is not one.
    EXPECT_EQ(price(RetailOrderModule, 0, 0, QStringLiteral("1,1,1"), clerk).price, QStringLiteral("29"));
    // A module the employee may not open: refused.
    EXPECT_EQ(price(SaleOrderModule, 0, 1, QStringLiteral("1,1,1"), clerk).status, 403);
}

}
