// Finding documents by number, removing them, and the counters of the document window.
#include "DocumentFixture.h"

#include "support/TestCalls.h"

#include <QDateTime>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

class DocumentNavigationTest : public DocumentFixture
{
protected:
    // Asks ServerGetNavigateOrderNo with the audit filter, direction, current number, creator and
    // an empty condition. The server's number comes back, or -1 when refused, and any status other
    // than 200 is a non-fatal failure.
    qint64 navigate(int moduleNo, int filter, int direction, qint64 current, int creator = 0, std::int64_t session = 0)
    {
        const Reply r = call("ServerGetNavigateOrderNo",
                             {Value::fromInteger(moduleNo), Value::fromInteger(filter), Value::fromInteger(direction),
                              Value::fromInt64(current), Value::fromInteger(creator), Value::fromString(QString())},
                             session);
        EXPECT_EQ(r.status, 200) << r.message.toStdString();
        return r.result;
    }
    // Saves a one-line fresh document and returns its new number, or 0 if the save was refused.
    qint64 saveNew(int moduleNo, std::int64_t session = 0)
    {
        const Reply r = save(moduleNo, fresh(moduleNo, {1}), session);
        EXPECT_EQ(r.result, 0) << r.message.toStdString();
        return r.orderNo;
    }
};

TEST_F(DocumentNavigationTest, FirstPreviousNextLastWithinTheAuditFilter)
{
    enum { All = 0, Unaudited = 1, Audited = 2 };
    enum { First = 1, Previous = 2, Next = 3, Last = 4 };
    // No documents: first and last give 0, previous and next stay.
    for (int direction : {First, Last})
        EXPECT_EQ(navigate(PurchaseOrderModule, Unaudited, direction, 0), 0);
    // With nothing saved, Next from 0 also gives 0.
    EXPECT_EQ(navigate(PurchaseOrderModule, All, Next, 0), 0);

    // Saved in order, so a < b < c. b is then marked audited straight in the table, leaving a and
    // c unaudited.
    const qint64 a = saveNew(PurchaseOrderModule), b = saveNew(PurchaseOrderModule), c = saveNew(PurchaseOrderModule);
    exec(QStringLiteral("UPDATE PurchaseOrder SET AuditFlag=1 WHERE OrderNo=%1").arg(b));
    struct Case
    {
        int filter, direction;
        qint64 current, expected;
    };
    // Traces: Unaudited Next from a skips the audited b and lands on c. Audited Next from b has no
    // later audited document, so it stays on b. All Previous from a and All Next from c stay put
    // at the ends.
    const QList<Case> cases{
        {All, First, 0, a},        {All, Last, 0, c},          {All, Next, a, b},          {All, Previous, c, b},
        {Unaudited, Next, a, c},   {Unaudited, Previous, c, a}, {Unaudited, First, 0, a},  {Audited, First, 0, b},
        {Audited, Last, 0, b},     {Audited, Next, b, b},       {All, Previous, a, a},     {All, Next, c, c},
    };
    for (const Case &k : cases)
        EXPECT_EQ(navigate(PurchaseOrderModule, k.filter, k.direction, k.current), k.expected)
            << "filter " << k.filter << " direction " << k.direction << " from " << k.current;

    // The highest number is c. Two documents, a and c, are unaudited.
    EXPECT_EQ(call("ServerGetMaxOrderNo", {Value::fromInteger(PurchaseOrderModule)}).result, c);
    EXPECT_EQ(call("GetUnAuditOrderCount", {Value::fromInteger(PurchaseOrderModule)}).result, 2);
    // Bad directions and conditions are refused, not guessed.
    EXPECT_EQ(call("ServerGetNavigateOrderNo", {Value::fromInteger(PurchaseOrderModule), Value::fromInteger(1), Value::fromInteger(9),
                                                Value::fromInt64(0), Value::fromInteger(0), Value::fromString(QString())})
                  .status,
              400);
    // This differs from a valid First request only in its non-empty condition string.
    EXPECT_EQ(call("ServerGetNavigateOrderNo", {Value::fromInteger(PurchaseOrderModule), Value::fromInteger(1), Value::fromInteger(1),
                                                Value::fromInt64(0), Value::fromInteger(0), Value::fromString(QStringLiteral("1=1"))})
                  .status,
              400);
}

TEST_F(DocumentNavigationTest, RemovingADocumentUsedByAnotherNamesTheOther)
{
    const qint64 plan = saveNew(PurchasePlanOrderModule);
    const qint64 other = saveNew(PurchasePlanOrderModule);
    // A purchase made against the plan points at it by its parent number.
    Document purchase = fresh(PurchaseOrderModule, {1});
    // Asserted because set silently skips a field the module lacks, which would leave the purchase
    // unlinked.
    ASSERT_TRUE(has(purchase.master, QStringLiteral("ParentOrderNo")));
    set(purchase.master, QStringLiteral("ParentOrderNo"), plan);
    const Reply child = save(PurchaseOrderModule, purchase);
    ASSERT_EQ(child.result, 0) << child.message.toStdString();

    // The plan still has a purchase pointing at it. The refusal names that purchase's module and
    // its number as the key, and the count below shows the plan row stays.
    const Reply used = remove(PurchasePlanOrderModule, plan);
    EXPECT_EQ(used.result, HintUsedByAnotherOrder);
    EXPECT_EQ(used.useModule, PurchaseOrderModule);
    EXPECT_EQ(used.key, QString::number(child.orderNo));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM PurchasePlanOrder WHERE OrderNo=%1").arg(plan)), QStringLiteral("1"));

    // An unused one goes with its lines; the first document is found again.
    ASSERT_EQ(remove(PurchasePlanOrderModule, other).result, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM PurchasePlanOrder WHERE OrderNo=%1").arg(other)), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM PurchasePlanOrderDetail WHERE OrderNo=%1").arg(other)), QStringLiteral("0"));
    // Filter 1 and direction 1 are Unaudited and First. With other gone, plan is the only plan
    // left.
    EXPECT_EQ(navigate(PurchasePlanOrderModule, 1, 1, 0), plan);
    // Removing it twice is no error.
    EXPECT_EQ(remove(PurchasePlanOrderModule, other).result, 0);
}

TEST_F(DocumentNavigationTest, RetailClerksReachOnlyTheirOwnDocuments)
{
    const qint64 mine = saveNew(RetailOrderModule);
    ASSERT_GT(mine, 0);
    // Employee 9 gets a right on the retail module only. login(9) uses the default empty password.
    exec(insertOrIgnore(QStringLiteral("Employee"), QStringLiteral("EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, StopFlag"),
                        QStringLiteral("9, '0009', '店员', 1, 0")));
    exec(QStringLiteral("INSERT INTO EmployeeModuleRight(EmployeeNo, ModuleNo, EnabledFlag) VALUES (9, %1, 1)").arg(RetailOrderModule));
    const std::int64_t clerk = login(9);
    ASSERT_GT(clerk, 0);
    // The clerk asks for everybody's documents and still gets only their own: none.
    EXPECT_EQ(navigate(RetailOrderModule, 0, 1, 0, 0, clerk), 0);
    // The same request on the admin session finds the document admin saved.
    EXPECT_EQ(navigate(RetailOrderModule, 0, 1, 0, 0, admin), mine);
}

}

// The list page searches a date range: on a company with many documents that must be a search of
// the date's index, not a read of the whole table.
TEST_F(DocumentNavigationTest, TheListPagesDateRangeIsSearchedThroughAnIndex)
{
    // The plan text checked below is SQLite's EXPLAIN QUERY PLAN output. On PostgreSQL the test
    // only checks that an index of that name exists.
    if (ServerProcess::usesPostgresql()) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'PurchaseOrder_OrderDate'")),
                  QStringLiteral("1"));
        return;
    }
    // Each plan row's cells come back joined by ':', and the search runs over all rows joined.
    const QStringList plan = rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM PurchaseOrder"
                                                 " WHERE OrderDate >= '2026-01-01' AND OrderDate < '2026-02-01'"));
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.join(u'\n').contains(QStringLiteral("USING INDEX PurchaseOrder_OrderDate"))) << plan.join(u'\n').toStdString();

}

TEST_F(DocumentNavigationTest, ADocumentsLinesAreFoundThroughAnIndex)
{
    if (ServerProcess::usesPostgresql()) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'PurchaseOrderDetail_OrderNo'")),
                  QStringLiteral("1"));
        return;
    }
    // Order 7 need not exist, because the plan depends only on the query.
    const QStringList plan = rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM PurchaseOrderDetail WHERE OrderNo = 7"));
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.join(u'\n').contains(QStringLiteral("USING INDEX PurchaseOrderDetail_OrderNo"))) << plan.join(u'\n').toStdString();
}
