// User-defined fields, the operation log, record identifiers, the SKU check and grid change logs
// of documents.
#include "BaseDataFixture.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "server/storage/Database.h"
#include "support/TestCalls.h"

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Adds two helpers to the fixture: adding a user field through the server, and running SQL
// straight on the account set's file.
class BaseDataExtrasTest : public BaseDataFixture
{
protected:
    // Calls ServerModuleTableAddField on table 1 of the module. A session of 0 falls back to the
    // administrator, so another employee is tested only by passing that employee's session.
    protocol::CallOutcome addField(int moduleNo, const QString &name, std::int64_t session = 0)
    {
        return callMethod(*rpc, "ServerModuleTableAddField",
                          {Value::fromInteger(moduleNo), Value::fromInteger(1), Value::fromString(name)}, session ? session : admin);
    }
    // Opens the account set's file read-write for one statement and closes it again on return.
    void exec(const char *sql)
    {
        server::Database db = server::Database::open(dbPath());
        db.exec(sql);
    }
};

TEST_F(BaseDataExtrasTest, AUserFieldIsSavedAndOutlivesAnUpgrade)
{
    auto ok = addField(CustomerModule, QStringLiteral("VipLevel"));
    ASSERT_TRUE(ok.ok()) << ok.message.toStdString();
    EXPECT_TRUE(ok.reply.result.toBoolean());
    EXPECT_TRUE(addField(CustomerModule, QStringLiteral("VipLevel")).reply.result.toBoolean()) << "adding it again is harmless";
    // Each name is refused with 400. The cases are a space, a quote followed by SQL, a leading
    // digit, the names CustomerName and SalesPersonName, and the empty name.
    for (const char *bad : {"Vip Level", "x\"; DROP TABLE Customer; --", "1st", "CustomerName", "SalesPersonName", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(addField(CustomerModule, QString::fromUtf8(bad)).httpStatus, 400);
    }
    EXPECT_EQ(addField(7, QStringLiteral("Extra")).httpStatus, 400) << "a system module keeps no table here";

    // The new field is sent like any other column of the edited record. CustomerNo has no value,
    // so the server assigns the key, which comes back in added.key.
    const Reply added = save(CustomerModule, nullptr,
                             newRecord({{"CustomerNo", "int", {}},
                                        {"CustomerCode", "varchar(255)", QStringLiteral("V1")},
                                        {"CustomerName", "nvarchar(3072)", QStringLiteral("贵宾客户")},
                                        {"VipLevel", "nvarchar(3072)", QStringLiteral("金卡")}}));
    ASSERT_EQ(added.result, 0) << added.message.toStdString();
    EXPECT_EQ(scalar("SELECT VipLevel FROM Customer WHERE CustomerNo=" + added.key), QStringLiteral("金卡"));

    // The server starts again on the same data: the account set is upgraded, the field stays.
    rpc->close();
    // Stops and restarts the server on the same data folder. The administrator then logs in again
    // on a new session.
    server.stop();
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    admin = login(1, adminPassword());
    ASSERT_GT(admin, 0);
    const DataSet loaded = record(CustomerModule, "CustomerNo", added.key);
    // loaded and edited start as copies, and only VipLevel differs, so the save carries just that
    // change.
    DataSet edited = loaded;
    set(edited, "VipLevel", QStringLiteral("银卡"));
    ASSERT_EQ(save(CustomerModule, &loaded, edited).result, 0);
    EXPECT_EQ(scalar("SELECT VipLevel FROM Customer WHERE CustomerNo=" + added.key), QStringLiteral("银卡"));

    // Only administrators add fields.
    const Reply clerk = save(EmployeeModule, nullptr,
                             newRecord({{"EmployeeNo", "int", {}},
                                        {"EmployeeName", "nvarchar(3072)", QStringLiteral("营业员")},
                                        {"CanLoginSystem", "bit", true}}));
    ASSERT_EQ(clerk.result, 0);
    // The new clerk's key is the employee number. The clerk logs in with no password, which works
    // because no password was set, but adding a field is then refused with 403.
    EXPECT_EQ(addField(CustomerModule, QStringLiteral("Other"), login(clerk.key.toInt())).httpStatus, 403);
}

TEST_F(BaseDataExtrasTest, OperationLogLinesBelongToTheLoggedInEmployee)
{
    // Writes one operation-log line for the given module and employee, always over the
    // administrator's session.
    auto log = [&](int employeeNo, const QString &text, int moduleNo = PurchaseOrderModule) {
        return callMethod(*rpc, "ServerSaveOperationLog",
                          {Value::fromInteger(moduleNo), Value::fromInteger(employeeNo), Value::fromString(text)}, admin);
    };
    EXPECT_EQ(log(1, QStringLiteral("新增【采购订单: 1】")).reply.result.toInteger(), 0);
    // The administrator's session cannot log a line in employee 2's name.
    EXPECT_EQ(log(2, QStringLiteral("冒名")).httpStatus, 403);
    // An unknown module number is refused with 400.
    EXPECT_EQ(log(1, QStringLiteral("x"), 424242).httpStatus, 400);
    // 4000 characters are accepted; the line stored holds 2000 of them, as checked below.
    EXPECT_EQ(log(1, QString(4000, u'长')).reply.result.toInteger(), 0);
    // Two rows: the calls refused with 403 and 400 stored nothing.
    EXPECT_EQ(scalar("SELECT count(*) FROM OperationLog"), QStringLiteral("2"));
    EXPECT_EQ(scalar("SELECT EmployeeNo || '/' || ModuleNo || '/' || OperationContent FROM OperationLog ORDER BY 1 LIMIT 1"),
              QStringLiteral("1/13002/新增【采购订单: 1】"));
    EXPECT_EQ(scalar("SELECT max(length(OperationContent)) FROM OperationLog"), QStringLiteral("2000"));
}

TEST_F(BaseDataExtrasTest, DocumentsTakeOnlyTheirSupplyChainIdentifiersOutsideTheirOwnSave)
{
    // Inserted directly, so the document exists without a GUID.
    exec("INSERT INTO PurchaseOrder (OrderNo, Remark) VALUES (7, '原备注')");
    auto guid = [&](const QString &key) {
        auto out = callMethod(*rpc, "InterfaceModuleRecordSaveGUID",
                              {Value::fromInteger(PurchaseOrderModule), Value::fromInteger(1), Value::fromString(key)}, admin);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        return out.reply.result.toString();
    };
    const QString id = guid(QStringLiteral("7"));
    // 36 characters is the length of a UUID written in text with hyphens.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(guid(QStringLiteral("7")), id) << "made once, then kept";
    EXPECT_EQ(scalar("SELECT GUID FROM PurchaseOrder WHERE OrderNo=7"), id);
    // A missing document still gives a successful call, with an empty string as the result.
    EXPECT_EQ(guid(QStringLiteral("8")), QString()) << "no such document";

    // The partner's number may be written back through a grid change log, other columns not,
    // and rows are neither added nor removed there.
    const DataSet loaded = record(PurchaseOrderModule, "OrderNo", QStringLiteral("7"));
    DataSet linked = loaded;
    // With change logging on, packetOf sends a change log instead of a full packet.
    linked.setLogChanges(true);
    set(linked, "ForeignOrderNo", 9001);
    set(linked, "GUID", QString());
    // Both changes are accepted: ForeignOrderNo becomes 9001 and GUID is emptied, which the
    // concatenation shows as "9001/".
    EXPECT_EQ(applyUpdates(PurchaseOrderModule, 1, linked).result, 0);
    EXPECT_EQ(scalar("SELECT ForeignOrderNo || '/' || coalesce(GUID, '') FROM PurchaseOrder WHERE OrderNo=7"), QStringLiteral("9001/"));
    // A snapshot of the table, so the refused logs below can be shown to have changed nothing.
    const QString before = dump(QStringLiteral("PurchaseOrder"));
    DataSet remark = record(PurchaseOrderModule, "OrderNo", QStringLiteral("7"));
    remark.setLogChanges(true);
    set(remark, "Remark", QStringLiteral("改备注"));
    // Changing Remark through a change log is refused with 400.
    EXPECT_EQ(applyUpdates(PurchaseOrderModule, 1, remark).status, 400);
    DataSet removal = record(PurchaseOrderModule, "OrderNo", QStringLiteral("7"));
    removal.setLogChanges(true);
    // Removing the row is a deletion in the change log, and it is refused with 400 too.
    removal.removeRow(0);
    EXPECT_EQ(applyUpdates(PurchaseOrderModule, 1, removal).status, 400);
    EXPECT_EQ(dump(QStringLiteral("PurchaseOrder")), before);
}

TEST_F(BaseDataExtrasTest, EditedSkusAreCheckedAgainstOtherGoods)
{
    const QString type = addGoodsType(QStringLiteral("类别"));
    const QString first = addGoods(QStringLiteral("G-1"), type);
    const QString second = addGoods(QStringLiteral("G-2"), type);
    // Gives the first goods the SKU "SKU-RED" for colour 1 and size 1, written directly into the
    // table.
    exec(qPrintable(QStringLiteral("INSERT INTO GoodsSKU (GoodsNo, ColorNo, SizeNo, SKU) VALUES (%1, 1, 1, 'SKU-RED')").arg(first)));
    // Builds one row for colour 2 and size 1 and calls CheckEditedGoodsSKU. It returns whether the
    // SKU is free and fills in the conflicting SKU and the code of the goods that owns it. A
    // different colour from the stored row means a conflict can come only from the SKU text.
    auto check = [&](const QString &goods, const QString &sku, QString *conflictSku, QString *goodsCode) {
        DataSet rows = newRecord({{"GoodsNo", "int", goods.isEmpty() ? QVariant() : QVariant(goods.toInt())},
                                  {"ColorNo", "int", 2},
                                  {"SizeNo", "int", 1},
                                  {"SKU", "varchar(255)", sku}});
        auto out = callMethod(*rpc, "CheckEditedGoodsSKU",
                              {Value::fromPacket(PackData(encodePacket(rows))), Value::fromString(QString()), Value::fromString(QString())},
                              admin);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        *conflictSku = replyParam("CheckEditedGoodsSKU", out, "strSKU").toString();
        *goodsCode = replyParam("CheckEditedGoodsSKU", out, "strGoodsCode").toString();
        return out.reply.result.toBoolean();
    };
    QString sku, code;
    // The comparison ignores case: "sku-red" clashes with "SKU-RED". The reply gives back the SKU
    // as it was sent, and G-1 as the owner's code.
    EXPECT_FALSE(check(second, QStringLiteral("sku-red"), &sku, &code));
    EXPECT_EQ(sku, QStringLiteral("sku-red"));
    EXPECT_EQ(code, QStringLiteral("G-1"));
    // A row with a null GoodsNo is treated as another goods, so the SKU already in use clashes.
    EXPECT_FALSE(check(QString(), QStringLiteral("SKU-RED"), &sku, &code)) << "a goods not saved yet";
    // The same SKU on its own goods is accepted, even with a different colour.
    EXPECT_TRUE(check(first, QStringLiteral("SKU-RED"), &sku, &code)) << "its own SKU";
    EXPECT_TRUE(check(second, QStringLiteral("SKU-BLUE"), &sku, &code));
    // With no conflict, both returned strings are empty.
    EXPECT_EQ(sku + code, QString());
}

}
