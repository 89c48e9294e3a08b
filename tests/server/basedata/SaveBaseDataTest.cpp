// Saving base-data records through a real server: add, edit and delete, two clients on one
// record, and refused input that must leave the database as it was.
#include "BaseDataFixture.h"

#include "core/data/FieldDef.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "server/storage/Database.h"
#include "support/TestCalls.h"

#include <QDate>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Adds skuList, which reads SKUs straight from the database file rather than through the server.
class SaveBaseDataTest : public BaseDataFixture
{
protected:
    // The SKUs of the goods by colour, joined by commas.
    QString skuList(const QString &goods) const
    {
        server::Database db = server::Database::open(dbPath(), server::Database::Mode::ReadOnly);
        // Ordering by ColorNo makes the joined list stable, e.g. colours 1 and 3 give
        // "G-001-01,G-001-03".
        auto q = db.prepare(QStringLiteral("SELECT SKU FROM GoodsSKU WHERE GoodsNo=%1 ORDER BY ColorNo").arg(goods.toLongLong()));
        QStringList found;
        while (q.step())
            found << q.text(0);
        return found.join(u',');
    }
};

TEST_F(SaveBaseDataTest, AddEditAndDeleteACustomer)
{
    // The client's own dates, a display field and a temporary field are not written.
    DataSet fresh = newRecord({{"CustomerNo", "int", {}},
                               {"CustomerCode", "varchar(255)", QStringLiteral("C001")},
                               {"CustomerName", "nvarchar(3072)", QStringLiteral("甲公司")},
                               {"SalesPersonName", "nvarchar(3072)", QStringLiteral("张三")},
                               {"CheckedFlag", "bit", true},
                               {"CreateDate", "datetime", QStringLiteral("2000-01-01 00:00:00")},
                               {"EditDate", "datetime", QStringLiteral("2000-01-01 00:00:00")}});
    // A null original means a new record; the empty CustomerNo lets the server assign the key.
    const Reply added = save(CustomerModule, nullptr, fresh);
    ASSERT_EQ(added.status, 200) << added.message.toStdString();
    EXPECT_EQ(added.result, 0);
    EXPECT_EQ(added.another, QString());
    const QString key = added.key;
    ASSERT_FALSE(key.isEmpty());
    // The server sets CreateDate and EditDate itself, so both start with today's date although the
    // client sent 2000-01-01; the prefix test ignores the time part.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(scalar("SELECT CustomerName FROM Customer WHERE CustomerNo=" + key), QStringLiteral("甲公司"));
    EXPECT_TRUE(scalar("SELECT CreateDate FROM Customer WHERE CustomerNo=" + key).startsWith(today));
    EXPECT_TRUE(scalar("SELECT EditDate FROM Customer WHERE CustomerNo=" + key).startsWith(today));

    // A second new record gets the next key.
    const QString second = addCustomer(QStringLiteral("C002"), QStringLiteral("乙公司"));
    // Keys are given in sequence, so the second customer's key is the first plus one.
    EXPECT_EQ(second.toInt(), key.toInt() + 1);

    // Edit: the record as loaded and as edited.
    const DataSet loaded = record(CustomerModule, "CustomerNo", key);
    DataSet edited = loaded;
    set(edited, "CustomerName", QStringLiteral("甲公司（新）"));
    set(edited, "Address", QStringLiteral("北京路1号"));
    const Reply changed = save(CustomerModule, &loaded, edited);
    ASSERT_EQ(changed.result, 0) << changed.message.toStdString();
    EXPECT_EQ(changed.key, key);
    EXPECT_EQ(scalar("SELECT CustomerName || '/' || Address FROM Customer WHERE CustomerNo=" + key),
              QStringLiteral("甲公司（新）/北京路1号"));

    // Saving the same record unchanged writes nothing and keeps the key.
    const DataSet again = record(CustomerModule, "CustomerNo", key);
    const QString before = dump(QStringLiteral("Customer"));
    // The original and the edit are the same DataSet, so there is no difference to write and the
    // table dump must not change.
    EXPECT_EQ(save(CustomerModule, &again, again).result, 0);
    EXPECT_EQ(dump(QStringLiteral("Customer")), before);

    // Delete: the row goes, a tombstone tells the other clients.
    const Reply gone = remove(CustomerModule, key);
    EXPECT_EQ(gone.result, 0) << gone.message.toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM Customer WHERE CustomerNo=" + key), QStringLiteral("0"));
    EXPECT_EQ(scalar("SELECT count(*) FROM Customer__Deleted WHERE CustomerNo=" + key), QStringLiteral("1"));
    // A key removed is never given again.
    EXPECT_EQ(addCustomer(QStringLiteral("C003"), QStringLiteral("丙公司")).toInt(), second.toInt() + 1);
}

TEST_F(SaveBaseDataTest, AddEditAndDeleteAGoodsRecordWithItsSkus)
{
    const QString clothes = addGoodsType(QStringLiteral("服装"));
    const QString shirts = addGoodsType(QStringLiteral("衬衫"), clothes);
    // Type codes are given by the server under the parent's code.
    EXPECT_EQ(scalar("SELECT GoodsTypeCode FROM GoodsType WHERE GoodsTypeNo=" + clothes), QStringLiteral("01"));
    EXPECT_EQ(scalar("SELECT GoodsTypeCode FROM GoodsType WHERE GoodsTypeNo=" + shirts), QStringLiteral("0101"));
    EXPECT_EQ(scalar("SELECT GoodsTypeCode FROM GoodsType WHERE GoodsTypeNo=" + addGoodsType(QStringLiteral("裤子"), clothes)),
              QStringLiteral("0102"));

    const QString goods = addGoods(QStringLiteral("G-001"), shirts);
    // The price comes from the fixture's addGoods and is stored as the text "12.5".
    EXPECT_EQ(scalar("SELECT RetailPrice FROM Goods WHERE GoodsNo=" + goods), QStringLiteral("12.5"));

    // The SKUs of the goods are a list of rows with a three-part key.
    DataSet skus = newRecord({{"GoodsNo", "int", goods.toInt()}, {"ColorNo", "int", 1}, {"SizeNo", "int", 1},
                              {"SKU", "varchar(255)", QStringLiteral("G-001-01")}});
    skus.appendRow();
    set(skus, "GoodsNo", goods.toInt(), 1);
    set(skus, "ColorNo", 2, 1);
    set(skus, "SizeNo", 1, 1);
    set(skus, "SKU", QStringLiteral("G-001-02"), 1);
    const Reply savedSkus = save(GoodsSkuModule, nullptr, skus);
    ASSERT_EQ(savedSkus.result, 0) << savedSkus.message.toStdString();
    // For a list save the reply key is the first row's three-part key, goods, colour and size,
    // e.g. "7,1,1" for goods 7.
    EXPECT_EQ(savedSkus.key, goods + QStringLiteral(",1,1"));
    EXPECT_EQ(skuList(goods), QStringLiteral("G-001-01,G-001-02"));

    // The list saved again without its second row and with a new third: one removed, one added.
    const DataSet loadedSkus = rows(GoodsSkuModule);
    DataSet editedSkus = loadedSkus;
    editedSkus.removeRow(editedSkus.locate({editedSkus.fieldIndex(u"SKU")}, {QStringLiteral("G-001-02")}));
    // The new row copies row 0, keeping goods and size, and changes only colour and SKU, so its
    // key goods,3,1 is new and is inserted while the removed row is deleted.
    const int added = editedSkus.appendRowFrom(loadedSkus, 0);
    set(editedSkus, "ColorNo", 3, added);
    set(editedSkus, "SKU", QStringLiteral("G-001-03"), added);
    ASSERT_EQ(save(GoodsSkuModule, &loadedSkus, editedSkus).result, 0);
    EXPECT_EQ(skuList(goods), QStringLiteral("G-001-01,G-001-03"));

    // Edit the goods.
    const DataSet loaded = record(GoodsModule, "GoodsNo", goods);
    DataSet edited = loaded;
    set(edited, "RetailPrice", QStringLiteral("19.99"));
    set(edited, "GoodsName", QStringLiteral("白衬衫"));
    ASSERT_EQ(save(GoodsModule, &loaded, edited).result, 0);
    EXPECT_EQ(scalar("SELECT GoodsName || '/' || RetailPrice FROM Goods WHERE GoodsNo=" + goods), QStringLiteral("白衬衫/19.99"));

    // Deleting the goods takes its SKUs with it.
    ASSERT_EQ(remove(GoodsModule, goods).result, 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM Goods WHERE GoodsNo=" + goods), QStringLiteral("0"));
    EXPECT_EQ(scalar("SELECT count(*) FROM GoodsSKU WHERE GoodsNo=" + goods), QStringLiteral("0"));
}

TEST_F(SaveBaseDataTest, TheSecondOfTwoClientsEditingOneRecordIsTold)
{
    const QString key = addCustomer(QStringLiteral("C100"), QStringLiteral("共同客户"));
    // Both sessions belong to employee 1, so the conflict below comes from the stale original and
    // not from rights.
    const std::int64_t first = admin;
    const std::int64_t second = login(1, adminPassword());
    ASSERT_GT(second, 0);

    // Both copies are loaded before either save, so after the first save the second copy's Address
    // no longer matches the stored row.
    const DataSet loadedByFirst = record(CustomerModule, "CustomerNo", key);
    const DataSet loadedBySecond = record(CustomerModule, "CustomerNo", key);

    DataSet editedByFirst = loadedByFirst;
    set(editedByFirst, "Address", QStringLiteral("第一个客户端"));
    ASSERT_EQ(save(CustomerModule, &loadedByFirst, editedByFirst, first).result, 0);
    const QString afterFirst = dump(QStringLiteral("Customer"));

    // The second client sends its change as a change log; its original no longer matches.
    DataSet editedBySecond = loadedBySecond;
    // With change logging on, the second client's change is sent as a log against its original;
    // the stale Address in that original makes the save fail with HintEditByOthers.
    editedBySecond.setLogChanges(true);
    set(editedBySecond, "TelephoneNo", QStringLiteral("010-1234"));
    const Reply late = save(CustomerModule, &loadedBySecond, editedBySecond, second);
    EXPECT_EQ(late.result, HintEditByOthers);
    EXPECT_EQ(late.another, key);
    EXPECT_EQ(dump(QStringLiteral("Customer")), afterFirst) << "nothing of the second save is written";

    // After reloading, the second client saves.
    const DataSet reloaded = record(CustomerModule, "CustomerNo", key);
    DataSet edited = reloaded;
    set(edited, "TelephoneNo", QStringLiteral("010-1234"));
    ASSERT_EQ(save(CustomerModule, &reloaded, edited, second).result, 0);
    EXPECT_EQ(scalar("SELECT Address || '/' || TelephoneNo FROM Customer WHERE CustomerNo=" + key),
              QStringLiteral("第一个客户端/010-1234"));

    // A record removed meanwhile is reported as such.
    ASSERT_EQ(remove(CustomerModule, key).result, 0);
    DataSet stale = reloaded;
    set(stale, "Address", QStringLiteral("已删除"));
    // The row is gone, so saving against the reloaded copy gets HintDeletedByOthers and no row is
    // written back.
    EXPECT_EQ(save(CustomerModule, &reloaded, stale, second).result, HintDeletedByOthers);
    EXPECT_EQ(scalar("SELECT count(*) FROM Customer WHERE CustomerNo=" + key), QStringLiteral("0"));
}

// Input the server refuses; each case must leave every table it touches as it was.
TEST_F(SaveBaseDataTest, RefusedInputWritesNothing)
{
    const QString a = addCustomer(QStringLiteral("A01"), QStringLiteral("客户甲"));
    const QString b = addCustomer(QStringLiteral("B01"), QStringLiteral("客户乙"));
    const QString root = addGoodsType(QStringLiteral("根类别"));
    const QString child = addGoodsType(QStringLiteral("子类别"), root);

    // A clerk who may log in but holds no rights.
    const Reply clerk = save(EmployeeModule, nullptr,
                             newRecord({{"EmployeeNo", "int", {}},
                                        {"EmployeeName", "nvarchar(3072)", QStringLiteral("营业员")},
                                        {"CanLoginSystem", "bit", true},
                                        {"Password", "varchar(255)", QStringLiteral("clerk-pw")}}));
    ASSERT_EQ(clerk.result, 0) << clerk.message.toStdString();
    const std::int64_t clerkSession = login(clerk.key.toInt(), QStringLiteral("clerk-pw"));
    ASSERT_GT(clerkSession, 0);

    const DataSet customerA = record(CustomerModule, "CustomerNo", a);
    // Returns a copy of customer A with one field changed, to be saved against customerA as the
    // original.
    auto editedA = [&](const char *field, const QVariant &value) {
        DataSet d = customerA;
        set(d, field, value);
        return d;
    };
    // The original's name differs from the stored row, which the server reads as someone else
    // having changed it.
    DataSet staleA = customerA; // what a client loaded before someone else changed the name
    set(staleA, "CustomerName", QStringLiteral("旧名称"));
    // Key 9999 was never given, so its original matches no stored row and the reply is
    // HintDeletedByOthers with another "9999".
    DataSet missing = customerA; // a record this account set does not have
    set(missing, "CustomerNo", 9999);
    DataSet missingEdited = missing;
    set(missingEdited, "Address", QStringLiteral("x"));
    // A braced text key in place of the integer CustomerNo is refused with 400.
    DataSet foreignKey = newRecord({{"CustomerNo", "varchar(255)", QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
                                    {"CustomerCode", "varchar(255)", QStringLiteral("X01")},
                                    {"CustomerName", "nvarchar(3072)", QStringLiteral("别的账套")}});
    DataSet unknownField = editedA("CustomerName", QStringLiteral("新名称"));
    unknownField.addField(*FieldDef::fromSqlType(QStringLiteral("HackField"), QStringLiteral("int")));
    const DataSet textInNumber = newRecord({{"CustomerNo", "int", {}},
                                            {"CustomerCode", "varchar(255)", QStringLiteral("T01")},
                                            {"CustomerName", "nvarchar(3072)", QStringLiteral("客户丙")},
                                            {"CreditDays", "varchar(255)", QStringLiteral("三十")}});
    // CreditDays is set back to a valid number so that only the non-date text in BirthDate causes
    // the refusal.
    DataSet badDate = textInNumber;
    set(badDate, "CreditDays", QStringLiteral("30"));
    badDate.addField(*FieldDef::fromSqlType(QStringLiteral("BirthDate"), QStringLiteral("varchar(255)")));
    set(badDate, "BirthDate", QStringLiteral("明天"));
    const DataSet rootType = record(GoodsTypeModule, "GoodsTypeNo", root);
    // The child's parent is the root, so putting the root under the child would make a loop;
    // selfParent is the one-step case.
    DataSet cycle = rootType;
    set(cycle, "ParentNo", child.toInt());
    DataSet selfParent = rootType;
    set(selfParent, "ParentNo", root.toInt());

    // One refused save: the module, original, edit, session and employee sent, and the HTTP status
    // expected; result and another are compared only when the status is 200, so -1 there is never
    // checked.
    struct Case
    {
        const char *name;
        int module;
        const DataSet *loaded;
        DataSet edited;
        std::int64_t session;
        int employee;
        int status;     // expected HTTP status
        int result;     // expected hint (with 200)
        QString another;
    };
    const Case cases[] = {
        {"original does not match the stored row", CustomerModule, &staleA, editedA("Address", QStringLiteral("x")), 0, 1, 200,
         HintEditByOthers, a},
        {"a record the account set does not have", CustomerModule, &missing, missingEdited, 0, 1, 200,
         HintDeletedByOthers, QStringLiteral("9999")},
        {"a key of another account set's style", CustomerModule, nullptr, foreignKey, 0, 1, 400, -1, {}},
        {"a field that does not exist", CustomerModule, &customerA, unknownField, 0, 1, 400, -1, {}},
        {"a text in a number column", CustomerModule, nullptr, textInNumber, 0, 1, 400, -1, {}},
        {"a text in a date column", CustomerModule, nullptr, badDate, 0, 1, 400, -1, {}},
        {"a duplicate code", CustomerModule, &customerA, editedA("CustomerCode", QStringLiteral("B01")), 0, 1, 200,
         HintDuplicateCode, b},
        {"a duplicate unique name", CustomerModule, &customerA, editedA("CustomerName", QStringLiteral("客户乙")), 0, 1, 200,
         HintUseByAnotherRecord, b},
        {"a missing required value", CustomerModule, &customerA, editedA("CustomerName", QVariant()), 0, 1, 200,
         HintRequiredFieldEmpty, a},
        {"a type under its own subtype", GoodsTypeModule, &rootType, cycle, 0, 1, 200, HintParentTypeCycle, root},
        {"a type under itself", GoodsTypeModule, &rootType, selfParent, 0, 1, 200, HintParentTypeCycle, root},
        {"an employee without the right", CustomerModule, &customerA, editedA("Address", QStringLiteral("x")), clerkSession,
         clerk.key.toInt(), 403, -1, {}},
        {"another employee than the logged-in one", CustomerModule, &customerA, editedA("Address", QStringLiteral("x")), 0,
         clerk.key.toInt(), 403, -1, {}},
    };
    // Every case must write nothing, so one snapshot of the three tables serves for all of them.
    const QStringList tables{QStringLiteral("Customer"), QStringLiteral("GoodsType"), QStringLiteral("Employee")};
    QStringList before;
    for (const QString &t : tables)
        before << dump(t);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = save(c.module, c.loaded, c.edited, c.session, c.employee);
        EXPECT_EQ(r.status, c.status) << r.message.toStdString();
        if (c.status == 200) {
            EXPECT_EQ(r.result, c.result);
            EXPECT_EQ(r.another, c.another);
        } else {
            // A refusal by HTTP status must still carry a message for the client.
            EXPECT_FALSE(r.message.isEmpty());
        }
        for (int i = 0; i < tables.size(); ++i)
            EXPECT_EQ(dump(tables[i]), before[i]) << tables[i].toStdString();
    }
    // A null edit is refused rather than read as "remove the loaded record".
    auto nullEdit = callMethod(*rpc, "SaveBaseData",
                               {protocol::Value::fromInteger(CustomerModule),
                                protocol::Value::fromPacket(PackData(encodePacket(customerA))), protocol::Value(),
                                protocol::Value::fromString(a), protocol::Value::fromString(QString()), protocol::Value::fromInteger(1)},
                               admin);
    EXPECT_EQ(nullEdit.httpStatus, 400);
    EXPECT_EQ(dump(QStringLiteral("Customer")), before[0]);
}

}
