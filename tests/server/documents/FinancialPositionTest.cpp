// The statement of financial position from audited documents: balances at the start and the end
// of a period, proved against the documents that made them.
#include "DocumentFixture.h"

#include "core/data/Currency.h"
#include "core/data/PackData.h"
#include "core/util/TDateTime.h"
#include "support/TestCalls.h"

#include <QDateTime>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

constexpr int SaleOrderModule = 14002;
constexpr int InitializeAccountAmountOrderModule = 18101;

class FinancialPositionTest : public DocumentFixture
{
protected:
    // Each test starts with every account balance at zero, so the only cash the statement can see
    // comes from the opening document the test saves and audits.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        exec(QStringLiteral("UPDATE Account SET BalanceAmount = 0;"));
    }

    // Saves the document through the fixture and then audits it as admin. The save and the audit
    // are both expected to answer 0. These are EXPECTs rather than ASSERTs, so the order number is
    // returned even when a step failed and the test goes on.
    qint64 audited(int moduleNo, Document doc)
    {
        const Reply r = save(moduleNo, doc);
        EXPECT_EQ(r.result, 0) << r.message.toStdString();
        const auto out = callMethod(*rpc, "InterfaceAuditOrder",
                                    {Value::fromInteger(moduleNo), Value::fromInt64(r.orderNo), Value::fromInteger(1),
                                     Value::fromBoolean(true), Value::fromInteger(0), Value::fromString(QString()),
                                     Value::fromString(QString()), Value()},
                                    admin);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        EXPECT_EQ(out.reply.result.toInteger(), 0);
        return r.orderNo;
    }

    // "code: beginning/ending" per line, in the order of the reply.
    QStringList position(const QDateTime &begin, const QDateTime &end, std::int64_t session = 0)
    {
        // A session of 0 means the call runs as admin. Begin and end are sent as TDateTime values,
        // in that order.
        const auto out = callMethod(*rpc, "InterfaceGetStatementOfFinancialPosition",
                                    {Value::fromDateTime(toTDateTime(begin)), Value::fromDateTime(toTDateTime(end))},
                                    session ? session : admin);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        DataSet rows;
        // Both a failed call and an unpacking error give an empty list, so the test's comparison
        // shows the failure as missing lines.
        if (!out.ok() || !unpackDataSet(out.reply.result.toPacket(), rows).isEmpty())
            return {};
        QStringList lines;
        // Column 1 decides the sign. Both "1" and "true" leave the line unmarked, and any other
        // value prefixes "-", which the balance check later reads as a liability. Columns 0, 2 and
        // 3 give the code, the beginning and the ending, as in "-PayableAmount: 0/300".
        for (int r = 0; r < rows.rowCount(); ++r)
            lines << QStringLiteral("%1%2: %3/%4")
                         .arg(rows.keyText(r, 1) == QLatin1String("1") || rows.keyText(r, 1) == QLatin1String("true")
                                  ? QString()
                                  : QStringLiteral("-"),
                              rows.keyText(r, 0), rows.keyText(r, 2), rows.keyText(r, 3));
        return lines;
    }

    // Builds a new initial-amount document by hand. The loaded master rows are dropped. One master
    // row is dated `date`, and one line puts `amount` on account 1. Totals are recomputed so the
    // master agrees with that line.
    Document opening(const QString &amount, const QDateTime &date)
    {
        Document doc = open(InitializeAccountAmountOrderModule, 0);
        doc.masterLoaded.clearRows();
        doc.master.appendRow();
        set(doc.master, QStringLiteral("OrderDate"), date);
        doc.detail.appendRow();
        set(doc.detail, QStringLiteral("SerialNo"), 1);
        set(doc.detail, QStringLiteral("AccountNo"), 1);
        set(doc.detail, QStringLiteral("Amount"), amount);
        recomputeTotals(doc);
        return doc;
    }
};

TEST_F(FinancialPositionTest, BalancesAtTheStartAndEndComeFromTheAuditedDocuments)
{
    // The period runs from midnight 30 days ago to midnight tomorrow. Documents saved during the
    // test are dated inside it, while the opening document, dated 10 days before the start, lies
    // before it.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime begin(now.date().addDays(-30), QTime(0, 0));
    const QDateTime end(now.date().addDays(1), QTime(0, 0));

    // Opening cash of 1,000 before the period; in it a purchase of 300 and a sale of 500, both
    // unpaid, and a fixed asset bought a year before the end.
    audited(InitializeAccountAmountOrderModule, opening(QStringLiteral("1000"), begin.addDays(-10)));
    audited(PurchaseOrderModule, fresh(PurchaseOrderModule, {30}));
    // The sale's price and amount are overwritten after it is built, and the totals are recomputed
    // so its master carries the 500 that becomes the receivable.
    Document sale = fresh(SaleOrderModule, {25});
    set(sale.detail, QStringLiteral("Price"), QStringLiteral("20"));
    set(sale.detail, QStringLiteral("Amount"), QStringLiteral("500"));
    recomputeTotals(sale);
    audited(SaleOrderModule, sale);
    // A document not audited counts nowhere.
    ASSERT_EQ(save(PurchaseOrderModule, fresh(PurchaseOrderModule, {7})).result, 0);
    // The asset is obtained 365 days before the end date. Because the start is 31 days earlier
    // than the end, it has been held 334 days by the start.
    const QDate obtained = end.date().addDays(-365);
    exec(QStringLiteral("INSERT INTO FixedAssets(FixedAssetsNo, FixedAssetsCode, FixedAssetsName, ObtainDate, OriginalAmount, "
                        "DepreciationRate) VALUES (1, '01', '机床', '%1 00:00:00', 1000, 20)")
             .arg(obtained.toString(Qt::ISODate)));
    // Lost by the end: 1000 x 365 x 20 / 36525 = 199.86; by the start, 31 days earlier: 1000 x 334 x 20 / 36525 = 182.89.
    const QStringList lines = position(begin, end);
    // The expected lines follow the order of the reply. The unaudited purchase saved just above
    // does not appear in the 300 payable.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("AccountAmount: 1000/1000"), QStringLiteral("ReceivableAmount: 0/500"),
                                  QStringLiteral("FixedAssetsOriginalAmount: 1000/1000"),
                                  QStringLiteral("FixedAssetsDepreciationAmount: -182.89/-199.86"),
                                  QStringLiteral("-PayableAmount: 0/300"), QStringLiteral("-PayableSalaryAmount: 0/0")}))
        << lines.join(u'\n').toStdString();

    // Without the asset the form balances as the acceptance sheet does: assets 1,500, liabilities
    // 300, so the undistributed profit that balances the sides is 1,200.
    exec(QStringLiteral("DELETE FROM FixedAssets"));
    // Sums only the ending column. Lines marked "-" go to liabilities and all others go to assets,
    // using checked arithmetic that is dereferenced on the assumption that it cannot overflow
    // here.
    Currency assets, liabilities;
    for (const QString &l : position(begin, end)) {
        // section(u'/', 1) keeps the text after the first slash, which is the ending balance. For
        // "ReceivableAmount: 0/500" that is "500".
        const Currency ending = *Currency::parse(l.section(u'/', 1));
        (l.startsWith(u'-') ? liabilities : assets) = *(l.startsWith(u'-') ? liabilities : assets).checkedAdd(ending);
    }
    EXPECT_EQ(assets, *Currency::parse(u"1500"));
    EXPECT_EQ(liabilities, *Currency::parse(u"300"));
    EXPECT_EQ(*assets.checkedSub(liabilities), *Currency::parse(u"1200"));

    // A period that ends before the documents sees only the opening cash.
    EXPECT_EQ(position(begin.addDays(-5), begin).value(0), QStringLiteral("AccountAmount: 1000/1000"));
    // This period starts 20 days before begin, which is before the opening document dated 10 days
    // before begin. Its beginning is therefore 0, while its end at begin already includes the
    // 1,000.
    EXPECT_EQ(position(begin.addDays(-20), begin).value(0), QStringLiteral("AccountAmount: 0/1000"));
}

// Two periods are refused with HTTP 400 before any statement is built: one whose end is a day
// before its start, and one whose start is NaN.
TEST_F(FinancialPositionTest, BadPeriodsAreRefused)
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto out = callMethod(*rpc, "InterfaceGetStatementOfFinancialPosition",
                                {Value::fromDateTime(toTDateTime(now)), Value::fromDateTime(toTDateTime(now.addDays(-1)))}, admin);
    EXPECT_EQ(out.httpStatus, 400);
    const auto nan = callMethod(*rpc, "InterfaceGetStatementOfFinancialPosition",
                                {Value::fromDateTime(std::numeric_limits<double>::quiet_NaN()), Value::fromDateTime(toTDateTime(now))},
                                admin);
    EXPECT_EQ(nan.httpStatus, 400);
}

}
