// Who may write: the employee's rights on the module, administrators' rows, the logged-in
// employee only; employee passwords are stored as hashes.
#include "BaseDataFixture.h"

#include "core/data/DataSet.h"
#include "support/TestCalls.h"

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Operation numbers as they are matched against OperationNo in the operation rights table.
constexpr int OperationAdd = 1;
constexpr int OperationEdit = 2;

class RightsAndEmployeesTest : public BaseDataFixture
{
protected:
    // Adds an employee through the fixture's default session, able to log in and not stopped, and
    // returns the key the server assigned.
    QString addEmployee(const QString &name, const QString &password)
    {
        const Reply r = save(EmployeeModule, nullptr,
                             newRecord({{"EmployeeNo", "int", {}},
                                        {"EmployeeName", "nvarchar(3072)", name},
                                        {"CanLoginSystem", "bit", true},
                                        {"StopFlag", "bit", false},
                                        {"Password", "varchar(255)", password}}));
        EXPECT_EQ(r.result, 0) << r.message.toStdString();
        return r.key;
    }

    // The employee's row of a rights table for the module (and operation), as a change log
    // that enables it.
    DataSet enabling(int rightsModule, int employeeNo, int moduleNo, int operationNo = 0)
    {
        // Loads the whole rights table and copies the one row for this employee and module; an
        // operationNo of 0 skips the OperationNo test, which the module rights table is used with.
        const DataSet all = rows(rightsModule);
        DataSet one(all.fields());
        for (int r = 0; r < all.rowCount(); ++r)
            if (all.integerValue(r, all.fieldIndex(u"EmployeeNo")) == employeeNo
                && all.integerValue(r, all.fieldIndex(u"ModuleNo")) == moduleNo
                && (operationNo == 0 || all.integerValue(r, all.fieldIndex(u"OperationNo")) == operationNo))
                one.appendRowFrom(all, r);
        EXPECT_EQ(one.rowCount(), 1);
        // Change logging is switched on before EnabledFlag is set, so the DataSet carries that
        // change as an update of the existing row rather than as a new row.
        one.setLogChanges(true);
        set(one, "EnabledFlag", true);
        return one;
    }

    // The two server methods create the employee's rights rows, which enabling expects to find
    // exactly once; the updates then go through session, by default the fixture's own, which the
    // later test shows may grant where the clerk's own session may not.
    void grant(int employeeNo, int moduleNo, int operationNo, std::int64_t session = 0)
    {
        for (const char *method : {"ServerInsertEmployeeModuleRight", "ServerInsertEmployeeModuleOperationRight"})
            ASSERT_EQ(callMethod(*rpc, method, {Value::fromInteger(employeeNo)}, admin).reply.result.toInteger(), 0);
        const Reply module = applyUpdates(EmployeeModuleRightModule, 1, enabling(EmployeeModuleRightModule, employeeNo, moduleNo), session);
        ASSERT_EQ(module.result, 0) << module.message.toStdString();
        const Reply operation = applyUpdates(EmployeeOperationRightModule, 1,
                                             enabling(EmployeeOperationRightModule, employeeNo, moduleNo, operationNo), session);
        ASSERT_EQ(operation.result, 0) << operation.message.toStdString();
    }
};

TEST_F(RightsAndEmployeesTest, PasswordsAreStoredAsHashesAndTheMarkerKeepsThem)
{
    const QString clerk = addEmployee(QStringLiteral("营业员"), QStringLiteral("secret"));
    const QString hashSql = "SELECT Password FROM Employee WHERE EmployeeNo=" + clerk;
    const QString hash = scalar(hashSql);
    // The stored value is an Argon2id encoded hash, never the password text.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    // login returns a session above zero on success and 0 on a wrong password.
    EXPECT_GT(login(clerk.toInt(), QStringLiteral("secret")), 0);
    EXPECT_EQ(login(clerk.toInt(), QStringLiteral("wrong")), 0);

    // Clients see the marker instead of the hash; sending it back keeps the password.
    DataSet loaded = record(EmployeeModule, "EmployeeNo", clerk);
    set(loaded, "Password", QStringLiteral("********"));
    // The original and the edit both carry the marker in Password, so only the name differs and
    // the stored hash must stay byte for byte.
    DataSet renamed = loaded;
    set(renamed, "EmployeeName", QStringLiteral("收银员"));
    ASSERT_EQ(save(EmployeeModule, &loaded, renamed).result, 0);
    EXPECT_EQ(scalar(hashSql), hash);
    EXPECT_GT(login(clerk.toInt(), QStringLiteral("secret")), 0);

    // Any other text is a new password; an empty one removes it.
    DataSet current = record(EmployeeModule, "EmployeeNo", clerk);
    set(current, "Password", QStringLiteral("********"));
    DataSet changed = current;
    set(changed, "Password", QStringLiteral("new-secret"));
    // The marker replaced by other text is a new password: the old one stops working and the new
    // one logs in.
    ASSERT_EQ(save(EmployeeModule, &current, changed).result, 0);
    EXPECT_EQ(login(clerk.toInt(), QStringLiteral("secret")), 0);
    EXPECT_GT(login(clerk.toInt(), QStringLiteral("new-secret")), 0);
    current = record(EmployeeModule, "EmployeeNo", clerk);
    set(current, "Password", QStringLiteral("********"));
    DataSet cleared = current;
    set(cleared, "Password", QString());
    // An empty password removes it, after which logging in with an empty password succeeds.
    ASSERT_EQ(save(EmployeeModule, &current, cleared).result, 0);
    EXPECT_GT(login(clerk.toInt(), QString()), 0);

    // A new employee cannot keep a password it never had.
    const QString before = dump(QStringLiteral("Employee"));
    const Reply marker = save(EmployeeModule, nullptr,
                              newRecord({{"EmployeeNo", "int", {}},
                                         {"EmployeeName", "nvarchar(3072)", QStringLiteral("复制的员工")},
                                         {"Password", "varchar(255)", QStringLiteral("********")}}));
    // A new record has no hash to keep, so the marker is refused with HintPasswordNotSet and no
    // row is written.
    EXPECT_EQ(marker.result, HintPasswordNotSet);
    EXPECT_EQ(dump(QStringLiteral("Employee")), before);
}

TEST_F(RightsAndEmployeesTest, AnEmployeeWritesWhatTheRightsAllowAndNoMore)
{
    const int clerk = addEmployee(QStringLiteral("营业员"), QStringLiteral("pw")).toInt();
    const std::int64_t session = login(clerk, QStringLiteral("pw"));
    ASSERT_GT(session, 0);
    auto newCustomer = [](const char *code) {
        return newRecord({{"CustomerNo", "int", {}},
                          {"CustomerCode", "varchar(255)", QString::fromLatin1(code)},
                          {"CustomerName", "nvarchar(3072)", QStringLiteral("客户") + QString::fromLatin1(code)}});
    };
    // Without any rights the clerk's save is refused with HTTP 403, not with a hint.
    EXPECT_EQ(save(CustomerModule, nullptr, newCustomer("K1"), session, clerk).status, 403);

    // An employee cannot hand rights to itself.
    ASSERT_EQ(callMethod(*rpc, "ServerInsertEmployeeModuleRight", {Value::fromInteger(clerk)}, admin).reply.result.toInteger(), 0);
    // The rights rows exist now, but enabling them through the clerk's own session is still 403.
    EXPECT_EQ(applyUpdates(EmployeeModuleRightModule, 1, enabling(EmployeeModuleRightModule, clerk, CustomerModule), session).status, 403);

    grant(clerk, CustomerModule, OperationAdd);
    const Reply added = save(CustomerModule, nullptr, newCustomer("K1"), session, clerk);
    ASSERT_EQ(added.result, 0) << added.message.toStdString();
    // Adding is not editing or deleting.
    const DataSet loaded = record(CustomerModule, "CustomerNo", added.key);
    DataSet edited = loaded;
    set(edited, "Address", QStringLiteral("上海"));
    // Only the add operation was granted, so editing and deleting the customer the clerk added are
    // both 403.
    EXPECT_EQ(save(CustomerModule, &loaded, edited, session, clerk).status, 403);
    EXPECT_EQ(remove(CustomerModule, added.key, session, clerk).status, 403);
    // The employee is the session's: naming another is refused, whoever it is.
    EXPECT_EQ(save(CustomerModule, nullptr, newCustomer("K2"), session, 1).status, 403);
    EXPECT_EQ(scalar("SELECT count(*) FROM Customer"), QStringLiteral("1"));

    // With the right to edit employees, the administrator's row and the administrator flag stay
    // out of reach; the employee's own name does not.
    grant(clerk, EmployeeModule, OperationEdit);
    const QString employees = dump(QStringLiteral("Employee"));
    const DataSet adminRow = record(EmployeeModule, "EmployeeNo", QStringLiteral("1"));
    DataSet adminEdited = adminRow;
    set(adminEdited, "Address", QStringLiteral("被修改"));
    // The edit right does not reach the administrator's row, and setting SystemFlag on the clerk's
    // own row is refused with the same hint.
    EXPECT_EQ(save(EmployeeModule, &adminRow, adminEdited, session, clerk).result, HintSystemRecord);
    const DataSet own = record(EmployeeModule, "EmployeeNo", QString::number(clerk));
    DataSet promoted = own;
    set(promoted, "SystemFlag", true);
    EXPECT_EQ(save(EmployeeModule, &own, promoted, session, clerk).result, HintSystemRecord);
    EXPECT_EQ(dump(QStringLiteral("Employee")), employees);
    DataSet renamed = own;
    set(renamed, "EmployeeName", QStringLiteral("店长助理"));
    // A plain change to the clerk's own row is allowed under the granted edit right.
    EXPECT_EQ(save(EmployeeModule, &own, renamed, session, clerk).result, 0);

    // A goods' SKUs are written with the goods' rights.
    grant(clerk, GoodsModule, OperationAdd);
    // The goods type is added through the fixture's default session, since the clerk holds no
    // right on goods types.
    const QString type = addGoodsType(QStringLiteral("类别"));
    const Reply goods = save(GoodsModule, nullptr,
                             newRecord({{"GoodsNo", "int", {}},
                                        {"GoodsCode", "varchar(255)", QStringLiteral("G1")},
                                        {"GoodsName", "nvarchar(3072)", QStringLiteral("商品")},
                                        {"GoodsTypeNo", "int", type.toInt()}}),
                             session, clerk);
    ASSERT_EQ(goods.result, 0) << goods.message.toStdString();
    // The SKU module has no grant of its own; the save passes on the add right granted for goods.
    const Reply skus = save(GoodsSkuModule, nullptr,
                            newRecord({{"GoodsNo", "int", goods.key.toInt()}, {"ColorNo", "int", 1}, {"SizeNo", "int", 1},
                                       {"SKU", "varchar(255)", QStringLiteral("G1")}}),
                            session, clerk);
    EXPECT_EQ(skus.result, 0) << skus.message.toStdString();
}

}
