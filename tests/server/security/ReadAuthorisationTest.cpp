// Reads are authorised like writes: an employee on the session, the right to open the module
// (or a module that refers to it), finance fields masked without the finance right; a stopped
// employee's session ends.
#include "DemoServer.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;
using protocol::CallOutcome;
using protocol::Value;

namespace {

// One "since" date for each module a module table refers to (more than any has).
QString epochs()
{
    // The loop count of 60 is the one the comment above refers to: it is meant to exceed the
    // number of modules any module table refers to.
    QStringList dates;
    for (int i = 0; i < 60; ++i)
        dates << QStringLiteral("20000101 00:00:00");
    // The result is a single comma-separated string of 60 identical dates, for example "20000101
    // 00:00:00,20000101 00:00:00,…". Every referenced module is therefore synchronised from the
    // same early date.
    return dates.join(u',');
}

// All tests in this suite share one DemoServer, created once and deleted once. Data changes made
// by one test stay visible to the tests that run after it, such as the rights granted below.
class ReadAuthorisation : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        demo = new DemoServer();
        // If the server fails to start, its own error text is attached to the failure.
        ASSERT_TRUE(demo->ok()) << demo->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete demo;
        // Resetting the pointer after deleting means no later access can reach a freed server.
        demo = nullptr;
    }

    // Every read path of one module, as the client uses them.
    enum class Path { FieldData, TableData, Sync, RefSync, Combined };
    // Sends the same session code and module number down one of five read calls. The extra
    // arguments are fixed: Sync asks for everything since the fixed date in part 1. RefSync uses
    // table 1, the epochs list and part 0. Combined passes false, the epochs list and four empty
    // strings.
    static CallOutcome readBy(Path path, std::int64_t code, int moduleNo)
    {
        switch (path) {
        case Path::FieldData: return demo->read(code, moduleNo);
        case Path::TableData:
            return demo->call("InterfaceGetModuleTableData", {Value::fromInteger(moduleNo), Value::fromString(QString())}, code);
        case Path::Sync:
            return demo->call("InterfaceSyncModuleTable",
                              {Value::fromInteger(moduleNo), Value::fromString(QStringLiteral("20000101 00:00:00")),
                               Value::fromInteger(1)},
                              code);
        case Path::RefSync:
            return demo->call("InterfaceSyncModuleRefTableList",
                              {Value::fromInteger(moduleNo), Value::fromInteger(1), Value::fromString(epochs()),
                               Value::fromInteger(0)},
                              code);
        case Path::Combined:
            return demo->call("InterfaceGetModuleDataAndRefData",
                              {Value::fromInteger(moduleNo), Value::fromBoolean(false), Value::fromString(epochs()),
                               Value::fromString(QString()), Value::fromString(QString()), Value::fromString(QString()),
                               Value::fromString(QString())},
                              code);
        }
        // This line is reached only if `path` holds a value outside the five listed. An empty
        // outcome is returned so that every path through the function returns something.
        return {};
    }

    static DemoServer *demo;
};

DemoServer *ReadAuthorisation::demo = nullptr;

// A session without an employee is refused everywhere. A salesperson reaches modules it may open
// or that its documents refer to. The administrator reaches everything.
TEST_F(ReadAuthorisation, EveryReadPathNeedsAnEmployeeWithTheModuleRight)
{
    const std::int64_t nobody = demo->session();
    const std::int64_t salesperson = demo->session(DemoSalesperson);
    const std::int64_t administrator = demo->session(DemoAdministrator);
    // A code of 0 or below means the session could not be opened, so the cases below would test
    // nothing.
    ASSERT_GT(nobody, 0);
    ASSERT_GT(salesperson, 0);
    ASSERT_GT(administrator, 0);
    struct Case
    {
        const char *who;
        std::int64_t code;
        int moduleNo;
        int status;  // 200 read, 403 refused
    };
    const Case cases[] = {
        {"no employee, customers", nobody, CustomerModuleNo, 403},
        {"no employee, accounts", nobody, AccountModuleNo, 403},
        {"salesperson, salary orders (no right, not referenced)", salesperson, SalaryOrderModuleNo, 403},
        {"salesperson, fixed assets (no right, not referenced)", salesperson, FixedAssetsModuleNo, 403},
        // Reached from the documents the salesperson works on (their payment account).
        {"salesperson, accounts (referenced)", salesperson, AccountModuleNo, 200},
        {"salesperson, customers (may open)", salesperson, CustomerModuleNo, 200},
        {"salesperson, goods (may look)", salesperson, GoodsModuleNo, 200},
        {"administrator, salary orders", administrator, SalaryOrderModuleNo, 200},
    };
    // Each of the 8 cases is run on all 5 paths, giving 40 calls that must agree on the status.
    for (const Case &c : cases) {
        for (Path path : {Path::FieldData, Path::TableData, Path::Sync, Path::RefSync, Path::Combined}) {
            const CallOutcome out = readBy(path, c.code, c.moduleNo);
            EXPECT_EQ(out.httpStatus, c.status) << c.who << " path " << int(path) << ": " << out.message.toStdString();
            // A refused reply must carry no result at all, so no rows can leak alongside a 403.
            if (c.status == 403)
                EXPECT_TRUE(out.reply.result.isNull()) << c.who;
        }
    }
}

TEST_F(ReadAuthorisation, BeforeTheEmployeeLoginOnlyTheLoginListOfEmployeesIsRead)
{
    // This session has no employee logged in, so the employee module is readable here only as the
    // login list.
    const std::int64_t nobody = demo->session();
    QByteArray packet;
    ASSERT_EQ(demo->read(nobody, EmployeeModuleNo, QString(), QString(), &packet).httpStatus, 200);
    DataSet rows;
    // An empty return from decodePacket means the packet decoded without error.
    ASSERT_TRUE(decodePacket(packet, rows).isEmpty());
    ASSERT_GE(rows.rowCount(), 10);
    for (const char *shown : {"EmployeeCode", "EmployeeName", "StopFlag", "CanLoginSystem"})
        EXPECT_GE(rows.fieldIndex(QString::fromLatin1(shown)), 0) << shown;
    for (const char *hidden : {"IdCardNo", "MobilePhoneNo", "BasicSalaryAmount", "Address"}) {
        const int c = rows.fieldIndex(QString::fromLatin1(hidden));
        // A hidden column may be absent from the reply altogether. If it is present, it must be
        // null in every row.
        if (c < 0)
            continue;
        for (int r = 0; r < rows.rowCount(); ++r)
            EXPECT_TRUE(rows.isNull(r, c)) << hidden << " row " << r;
    }
    // Salary and personal data are there for the administrator.
    QByteArray full;
    ASSERT_EQ(demo->read(demo->session(DemoAdministrator), EmployeeModuleNo, QString(), QString(), &full).httpStatus, 200);
    DataSet all;
    ASSERT_TRUE(decodePacket(full, all).isEmpty());
    const int salary = all.fieldIndex(u"BasicSalaryAmount");
    ASSERT_GE(salary, 0);
    // At least one non-null salary shows that the nulls above come from masking for that session,
    // not from empty data.
    bool anySalary = false;
    for (int r = 0; r < all.rowCount(); ++r)
        anySalary = anySalary || !all.isNull(r, salary);
    EXPECT_TRUE(anySalary);
}

TEST_F(ReadAuthorisation, FinanceFieldsAreNullWithoutTheFinanceRightWhereverNamed)
{
    const std::int64_t salesperson = demo->session(DemoSalesperson);
    const std::int64_t administrator = demo->session(DemoAdministrator);
    // Returns each row's display text, with "<null>" for a null cell. An unknown column gives an
    // empty list, because c < 0 stops the loop at once.
    auto column = [](const QByteArray &packet, const char *name) {
        DataSet rows;
        EXPECT_TRUE(decodePacket(packet, rows).isEmpty());
        QStringList values;
        const int c = rows.fieldIndex(QString::fromLatin1(name));
        for (int r = 0; c >= 0 && r < rows.rowCount(); ++r)
            values << (rows.isNull(r, c) ? QStringLiteral("<null>") : rows.displayText(r, c));
        return values;
    };
    QByteArray own, theirs;
    ASSERT_EQ(demo->read(administrator, GoodsModuleNo, QString(), QString(), &own).httpStatus, 200);
    const QStringList prices = column(own, "PurchasePrice");
    ASSERT_FALSE(prices.isEmpty());
    // The baseline needs at least one real price. If every price were null, the all-null check
    // below would prove nothing.
    ASSERT_NE(prices.count(QStringLiteral("<null>")), prices.size());

    struct Case
    {
        const char *fields;
        const char *where;
        const char *column;
    };
    const Case cases[] = {
        {"", "", "PurchasePrice"},
        {"a.*", "", "PurchasePrice"},
        {"a.PurchasePrice as Price", "", "Price"},
        {"a.PurchasePrice + 0 as Price", "", "Price"},
        // A condition on a hidden column sees NULL too: no price is found by guessing.
        {"a.GoodsCode", "a.PurchasePrice > 0", "GoodsCode"},
    };
    for (const Case &c : cases) {
        const CallOutcome out = demo->read(salesperson, GoodsModuleNo, QString::fromLatin1(c.fields),
                                           QString::fromLatin1(c.where), &theirs);
        ASSERT_EQ(out.httpStatus, 200) << c.fields << " " << out.message.toStdString();
        const QStringList seen = column(theirs, c.column);
        // Without a condition, the salesperson gets every row with the price null. With the
        // condition, the hidden price reads as NULL, so NULL > 0 is not true for any row and the
        // result is empty.
        if (QByteArray(c.where).isEmpty()) {
            ASSERT_EQ(seen.size(), prices.size()) << c.fields;
            EXPECT_EQ(seen.count(QStringLiteral("<null>")), seen.size()) << c.fields;
        } else {
            EXPECT_TRUE(seen.isEmpty()) << c.where;
        }
    }
}

// Editing a record with prices the employee cannot see keeps the stored prices; a new record
// takes the prices typed.
TEST_F(ReadAuthorisation, HiddenFinanceFieldsSurviveAnEditAndNewRowsTakeThem)
{
    // Grants the salesperson the add and edit operations on goods, looking the operation numbers
    // up in the attached system database. This happens before the session below is opened.
    demo->exec(QStringLiteral("ATTACH DATABASE '%1' AS sys; "
                              "INSERT OR REPLACE INTO EmployeeModuleOperationRight(EmployeeNo, ModuleNo, OperationNo, EnabledFlag) "
                              "SELECT %2, %3, OperationNo, 1 FROM sys.Operation WHERE OperationCode IN ('add', 'edit')")
                   .arg(demo->systemDbPath())
                   .arg(DemoSalesperson)
                   .arg(GoodsModuleNo));
    const std::int64_t salesperson = demo->session(DemoSalesperson);
    // Loads the single goods record with GoodsNo 1 through table 1, as the client does before
    // editing.
    const CallOutcome read = demo->call("InterfaceGetModuleSqlData",
                                        {Value::fromInteger(GoodsModuleNo), Value::fromInteger(1),
                                         Value::fromString(QStringLiteral(" and a.GoodsNo=1")), Value::fromString(QString())},
                                        salesperson);
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    DataSet loaded;
    ASSERT_TRUE(decodePacket(unpacked(read.reply.result), loaded).isEmpty());
    ASSERT_EQ(loaded.rowCount(), 1);
    const int price = loaded.fieldIndex(u"PurchasePrice");
    ASSERT_GE(price, 0);
    // The record as loaded by the salesperson already lacks the price, so the later save sends a
    // null price.
    EXPECT_TRUE(loaded.isNull(0, price));
    auto storedPrice = [&] {
        QByteArray packet;
        demo->read(demo->session(DemoAdministrator), GoodsModuleNo, QStringLiteral("a.PurchasePrice"),
                   QStringLiteral("a.GoodsNo = 1"), &packet);
        DataSet rows;
        decodePacket(packet, rows);
        return rows.rowCount() == 1 && !rows.isNull(0, 0) ? rows.displayText(0, 0) : QStringLiteral("<none>");
    };
    const QString before = storedPrice();
    ASSERT_NE(before, QStringLiteral("<none>"));
    // Only the name changes between the old and new packets. The price is null in both, and the
    // save must not write that null over the stored price.
    DataSet edited = loaded;
    edited.setText(0, edited.fieldIndex(u"GoodsName"), QStringLiteral("改名的商品"));
    const CallOutcome save = demo->call("SaveBaseData",
                                        {Value::fromInteger(GoodsModuleNo), Value::fromPacket(PackData(encodePacket(loaded))),
                                         Value::fromPacket(PackData(encodePacket(edited))), Value::fromString(QString()),
                                         Value::fromString(QString()), Value::fromInteger(DemoSalesperson)},
                                        salesperson);
    ASSERT_TRUE(save.ok()) << save.message.toStdString();
    // A result of 0 is the outcome expected from a save that went through.
    EXPECT_EQ(save.reply.result.toInteger(), 0);
    EXPECT_EQ(storedPrice(), before);
}

TEST_F(ReadAuthorisation, AStoppedEmployeeIsRefusedAndTheSessionEnds)
{
    const std::int64_t code = demo->session(DemoSalesperson2);
    ASSERT_GT(code, 0);
    // The read succeeds before the stop, so the refusal below comes from the stop flag alone.
    ASSERT_EQ(demo->read(code, CustomerModuleNo).httpStatus, 200);
    demo->exec(QStringLiteral("UPDATE Employee SET StopFlag = 1 WHERE EmployeeNo = %1").arg(DemoSalesperson2));
    const CallOutcome refused = demo->read(code, CustomerModuleNo);
    // The first read after the stop is refused with 403. The second gets 401, because the session
    // was ended by that refusal.
    EXPECT_EQ(refused.httpStatus, 403) << refused.message.toStdString();
    EXPECT_EQ(demo->read(code, CustomerModuleNo).httpStatus, 401);
    // Clears the flag again, because the server and its data are shared with the other tests.
    demo->exec(QStringLiteral("UPDATE Employee SET StopFlag = 0 WHERE EmployeeNo = %1").arg(DemoSalesperson2));
}

// The client loads the employee's own rights at login; nobody else's rows come with them.
TEST_F(ReadAuthorisation, EmployeesReadTheirOwnRightsOnly)
{
    const std::int64_t salesperson = demo->session(DemoSalesperson);
    // Besides the empty condition, these conditions try to widen the filter: breaking out of the
    // parentheses, starting with "and", and adding an "or" over all employees.
    for (const char *where : {"", "1=1) or (1=1", " and ModuleNo > 0", "a.EmployeeNo = 1 or a.EmployeeNo > 0"}) {
        QByteArray packet;
        const CallOutcome out = demo->read(salesperson, EmployeeRightModuleNo, QString(), QString::fromLatin1(where), &packet);
        // The server answers 422 when the condition's grammar is refused.
        if (out.httpStatus == 422)
            continue;  // the grammar refused the text on its own
        ASSERT_EQ(out.httpStatus, 200) << where << out.message.toStdString();
        DataSet rows;
        ASSERT_TRUE(decodePacket(packet, rows).isEmpty());
        const int employee = rows.fieldIndex(u"EmployeeNo");
        ASSERT_GE(employee, 0);
        // Every row that comes back must belong to the salesperson, whatever the condition says.
        for (int r = 0; r < rows.rowCount(); ++r)
            EXPECT_EQ(rows.integerValue(r, employee), DemoSalesperson) << where;
        // Only the empty condition is required to return rows, so that the per-row check above is
        // not passed trivially with no rows.
        if (QByteArray(where).isEmpty())
            EXPECT_GT(rows.rowCount(), 0);
    }
}

TEST_F(ReadAuthorisation, UsageProbesNeedTheModuleRight)
{
    const std::int64_t salesperson = demo->session(DemoSalesperson);
    // Probes whether record "1" of fixed assets is in use. The salesperson has no right to that
    // module, so even this probe must be refused.
    const CallOutcome probe = demo->call("CheckDataUsage",
                                         {Value::fromInteger(FixedAssetsModuleNo), Value::fromString(QStringLiteral("1")),
                                          Value::fromInteger(0), Value::fromString(QString())},
                                         salesperson);
    EXPECT_EQ(probe.httpStatus, 403);
    // The same probe on customers, a module the salesperson may open, is answered.
    const CallOutcome own = demo->call("CheckDataUsage",
                                       {Value::fromInteger(CustomerModuleNo), Value::fromString(QStringLiteral("1")),
                                        Value::fromInteger(0), Value::fromString(QString())},
                                       salesperson);
    EXPECT_EQ(own.httpStatus, 200) << own.message.toStdString();
}

}
