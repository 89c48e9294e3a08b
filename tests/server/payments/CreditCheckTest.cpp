// The customer credit check a real server repeats when sale orders are saved and audited.
#include "PaymentFixture.h"

#include <QDate>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Each case sets customer 1's owed amount, limits and unpaid date directly in the database, then
// tries a sale.
class CreditCheckTest : public PaymentFixture
{
protected:
    void SetUp() override
    {
        // The purchase of 500 gives the sales below stock to draw from.
        PaymentFixture::SetUp();
        // Stock to sell from.
        ASSERT_EQ(audit(PurchaseOrderModule, saved(PurchaseOrderModule, fresh(PurchaseOrderModule, {500}))), 0);
    }

    // The assignments are pasted into the SQL unquoted, so callers quote dates themselves.
    void setCustomer(const QString &assignments) { exec(QStringLiteral("UPDATE Customer SET %1 WHERE CustomerNo=1").arg(assignments)); }

    // A sale of `amount` (whole tens) to customer 1.
    Reply sell(int amount) { return save(SaleOrderModule, fresh(SaleOrderModule, {amount / 10})); }

    int saleCount() { return scalar(QStringLiteral("SELECT count(*) FROM SaleOrder")).toInt(); }

    // Read as text, so the checks compare against strings such as "500".
    QString outstanding() { return scalar(QStringLiteral("SELECT UnFinishAmount FROM Customer WHERE CustomerNo=1")); }
};

TEST_F(CreditCheckTest, SaveFollowsTheCustomersLimits)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto daysAgo = [](int days) { return QDate::currentDate().addDays(-days).toString(QStringLiteral("yyyy-MM-dd")); };
    struct Case
    {
        const char *what;
        int outstanding, creditAmount, creditDays;
        QString unpaidSince;
        int total;
        // The save's result code: 0 means the order was stored, otherwise it is the credit hint
        // that refused it.
        int expected;
    } cases[] = {
        {"nothing owed passes whatever the total and age", 0, 1000, 30, daysAgo(400), 5000, 0},
        {"under the limit", 500, 1000, 0, today, 400, 0},
        {"at the limit", 500, 1000, 0, today, 500, 0},
        {"over the limit", 500, 1000, 0, today, 600, HintCreditAmountExceeded},
        {"no amount limit", 500, 0, 0, today, 4000, 0},
        {"a negative limit is none", 500, -1, 0, today, 4000, 0},
        {"unpaid for the days allowed", 500, 0, 30, daysAgo(30), 100, 0},
        {"unpaid one day longer", 500, 0, 30, daysAgo(31), 100, HintCreditDaysExceeded},
        {"within the limit but unpaid too long", 500, 1000, 30, daysAgo(31), 100, HintCreditDaysExceeded},
        {"the amount is checked first", 500, 1000, 30, daysAgo(31), 600, HintCreditAmountExceeded},
        {"no unpaid date, no age limit", 500, 0, 30, QString(), 100, 0},
    };
    // The cases share one customer and database. Each case rewrites all four credit columns, but
    // sales stored by earlier cases remain.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty unpaidSince writes SQL NULL; any other date is quoted.
        setCustomer(QStringLiteral("UnFinishAmount=%1, CreditAmount=%2, CreditDays=%3, UnPaidOrderDate=%4")
                        .arg(c.outstanding)
                        .arg(c.creditAmount)
                        .arg(c.creditDays)
                        .arg(c.unpaidSince.isEmpty() ? QStringLiteral("NULL") : u'\'' + c.unpaidSince + u'\''));
        const int before = saleCount();
        const Reply r = sell(c.total);
        // A refused sale still answers HTTP 200; the refusal is carried in result.
        ASSERT_EQ(r.status, 200) << r.message.toStdString();
        EXPECT_EQ(r.result, c.expected);
        EXPECT_EQ(saleCount(), before + (c.expected == 0 ? 1 : 0)) << "a refused save stores nothing";
    }
}

// Limit 1000: what is owed follows audited sales, returns and payments, and the check follows it
// on save and on audit alike.
TEST_F(CreditCheckTest, OutstandingFollowsSalesReturnsAndPayments)
{
    // The first audited sale of 500 leaves 500 owed. A sale of 600 would make 1100, over 1000. A
    // sale of 400 makes 900, so it is saved, but it stays unaudited and adds nothing to what is
    // owed.
    setCustomer(QStringLiteral("CreditAmount=1000, CreditDays=0"));
    const Reply first = sell(500);
    ASSERT_EQ(first.result, 0);
    ASSERT_EQ(audit(SaleOrderModule, first.orderNo), 0);
    EXPECT_EQ(outstanding(), QStringLiteral("500"));

    EXPECT_EQ(sell(600).result, HintCreditAmountExceeded);
    const Reply within = sell(400);
    ASSERT_EQ(within.result, 0);

    // A payment of 300 leaves 200 owed: 600 more fits now.
    ASSERT_EQ(audit(CustomerPayOrderModule, saved(CustomerPayOrderModule, payment(300))), 0);
    // 500 minus the 300 paid leaves 200, and 200 + 600 = 800 fits.
    EXPECT_EQ(outstanding(), QStringLiteral("200"));
    const Reply later = sell(600);
    ASSERT_EQ(later.result, 0);

    // A return of 100 lowers what is owed as well.
    ASSERT_EQ(audit(SaleReturnOrderModule, saved(SaleReturnOrderModule, saleReturn(10))), 0);
    // The return of 10 at 10 is 100, leaving 200 - 100 = 100.
    EXPECT_EQ(outstanding(), QStringLiteral("100"));

    // Audits: 400 + 100 fits; then 600 + 500 does not, and the order stays unaudited.
    EXPECT_EQ(audit(SaleOrderModule, within.orderNo), 0);
    // After the 400 is audited, 500 is owed, and 500 + 600 = 1100 exceeds 1000.
    EXPECT_EQ(audit(SaleOrderModule, later.orderNo), HintCreditAmountExceeded);
    EXPECT_EQ(scalar(QStringLiteral("SELECT coalesce(AuditFlag, 0) FROM SaleOrder WHERE OrderNo=%1").arg(later.orderNo)),
              QStringLiteral("0"));
    // Only the audit of 400 raised what is owed: 100 + 400 = 500.
    EXPECT_EQ(outstanding(), QStringLiteral("500"));
}

TEST_F(CreditCheckTest, AgeIsCheckedOnAuditToo)
{
    // Saved before any limit is set, so only the audit meets the limits.
    const Reply sale = sell(100);
    ASSERT_EQ(sale.result, 0);
    setCustomer(QStringLiteral("UnFinishAmount=50, CreditAmount=0, CreditDays=10, UnPaidOrderDate='%1'")
                    .arg(QDate::currentDate().addDays(-11).toString(QStringLiteral("yyyy-MM-dd"))));
    // Unpaid for 11 days against a limit of 10.
    EXPECT_EQ(audit(SaleOrderModule, sale.orderNo), HintCreditDaysExceeded);
    setCustomer(QStringLiteral("CreditDays=11"));
    // Only CreditDays changes; a limit of 11 allows 11 days, as in the at-limit case above.
    EXPECT_EQ(audit(SaleOrderModule, sale.orderNo), 0);
}

}
