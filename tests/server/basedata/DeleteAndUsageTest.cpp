// Deleting base data: records in use stay and name their user, rows that belong to a record go
// with it, administrators' rows are never deleted, components never contain themselves.
#include "BaseDataFixture.h"

#include "server/storage/Database.h"

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Adds nothing to the fixture; each test drives the server through the fixture's save, remove and
// usage calls and reads the database back with scalar and dump.
class DeleteAndUsageTest : public BaseDataFixture
{
};

TEST_F(DeleteAndUsageTest, ARecordInUseIsKeptAndItsUserNamed)
{
    const QString supplier = addSupplier(QStringLiteral("S01"), QStringLiteral("供应商甲"));
    const QString root = addGoodsType(QStringLiteral("根类别"));
    const QString type = addGoodsType(QStringLiteral("子类别"), root);
    const QString goods = addGoods(QStringLiteral("G01"), type, supplier);
    const QString idle = addCustomer(QStringLiteral("C01"), QStringLiteral("未使用的客户"));

    // The supplier is referenced only by the goods record, so the refusal names GoodsModule and
    // the goods key as the user that blocks deletion.
    const Reply refused = remove(SupplierModule, supplier);
    EXPECT_EQ(refused.result, HintUsedCanNotDelete);
    EXPECT_EQ(refused.useModule, GoodsModule);
    EXPECT_EQ(refused.key, goods);
    // scalar returns the first column as text, so counts are compared as strings such as "1".
    EXPECT_EQ(scalar("SELECT count(*) FROM Supplier WHERE SupplierNo=" + supplier), QStringLiteral("1"));

    // usage answers the same question as remove without deleting: any nonzero result means in use,
    // and an unused record gives result 0, module 0 and an empty key.
    const Reply used = usage(SupplierModule, supplier);
    EXPECT_NE(used.result, 0);
    EXPECT_EQ(used.useModule, GoodsModule);
    EXPECT_EQ(used.key, goods);
    const Reply unused = usage(CustomerModule, idle);
    EXPECT_EQ(unused.result, 0);
    EXPECT_EQ(unused.useModule, 0);
    EXPECT_EQ(unused.key, QString());

    // A type is used by its goods and by its subtypes.
    EXPECT_EQ(remove(GoodsTypeModule, type).useModule, GoodsModule);
    // The root has no goods of its own, only the subtype, so the blocking user reported is
    // GoodsTypeModule with the subtype's key.
    const Reply parent = remove(GoodsTypeModule, root);
    EXPECT_EQ(parent.result, HintUsedCanNotDelete);
    EXPECT_EQ(parent.useModule, GoodsTypeModule);
    EXPECT_EQ(parent.key, type);

    // The same rule when the deletion comes as a saved list without the row.
    const DataSet loaded = record(SupplierModule, "SupplierNo", supplier);
    // The edit is an empty DataSet with the loaded fields, so the saved list drops the supplier's
    // row and is read as a deletion; the refusal then names the supplier in another rather than in
    // key.
    const Reply listed = save(SupplierModule, &loaded, DataSet(loaded.fields()));
    EXPECT_EQ(listed.result, HintUsedCanNotDelete);
    EXPECT_EQ(listed.another, supplier);
    EXPECT_EQ(scalar("SELECT count(*) FROM Supplier"), QStringLiteral("1"));

    // Once the goods are gone the supplier and the types may go.
    ASSERT_EQ(remove(GoodsModule, goods).result, 0);
    EXPECT_EQ(remove(SupplierModule, supplier).result, 0);
    EXPECT_EQ(remove(GoodsTypeModule, type).result, 0);
    EXPECT_EQ(remove(GoodsTypeModule, root).result, 0);
    // The two counts are joined as text, so "00" means both tables are empty.
    EXPECT_EQ(scalar("SELECT count(*) FROM Supplier") + scalar("SELECT count(*) FROM GoodsType"), QStringLiteral("00"));

    // A key that is gone already counts as deleted; a key of the wrong kind is refused.
    EXPECT_EQ(remove(SupplierModule, supplier).result, 0);
    // "S01" is the supplier's code rather than its numeric key, and "1,2" has the shape of a
    // composite key; both are refused with HTTP 400 instead of a hint.
    EXPECT_EQ(remove(SupplierModule, QStringLiteral("S01")).status, 400);
    EXPECT_EQ(remove(SupplierModule, QStringLiteral("1,2")).status, 400);
}

TEST_F(DeleteAndUsageTest, AUniqueCodeIsInUseWhenADocumentLineHoldsIt)
{
    const QString goods = addGoods(QStringLiteral("G01"), addGoodsType(QStringLiteral("类别")));
    // An empty GoodsUniqueCodeNo lets the server assign the key, which comes back in code.key.
    const Reply code = save(GoodsUniqueCodeModule, nullptr,
                            newRecord({{"GoodsUniqueCodeNo", "bigint", {}},
                                       {"UniqueCode", "varchar(255)", QStringLiteral("UC-0001")},
                                       {"GoodsNo", "int", goods.toInt()},
                                       {"ColorNo", "int", 1},
                                       {"SizeNo", "int", 1}}));
    ASSERT_EQ(code.result, 0) << code.message.toStdString();
    EXPECT_EQ(usage(GoodsUniqueCodeModule, code.key).result, 0);
    {
        // The purchase order line is written straight into the database, around the server; it
        // refers to the unique code by its text 'UC-0001', not by its key. The block ends the
        // Database's lifetime before the server is asked again.
        server::Database db = server::Database::open(dbPath());
        db.exec("INSERT INTO PurchaseOrderDetail (OrderNo, SerialNo, UniqueCode) VALUES (5, 1, 'UC-0001')");
    }
    const Reply used = usage(GoodsUniqueCodeModule, code.key);
    EXPECT_EQ(used.result, HintUsedCanNotDelete);
    EXPECT_EQ(used.useModule, PurchaseOrderModule);
    // The user reported is the purchase order, keyed by its OrderNo 5.
    EXPECT_EQ(used.key, QStringLiteral("5"));
    EXPECT_EQ(remove(GoodsUniqueCodeModule, code.key).result, HintUsedCanNotDelete);
    // The goods are used by their unique code.
    EXPECT_EQ(remove(GoodsModule, goods).useModule, GoodsUniqueCodeModule);
}

TEST_F(DeleteAndUsageTest, AdministratorsAreNeverDeleted)
{
    const QString before = dump(QStringLiteral("Employee"));
    // Employee 1 is refused with HintSystemRecord, and the dump taken before shows that no row of
    // the table changed.
    const Reply r = remove(EmployeeModule, QStringLiteral("1"));
    EXPECT_EQ(r.result, HintSystemRecord);
    EXPECT_EQ(dump(QStringLiteral("Employee")), before);
}

TEST_F(DeleteAndUsageTest, ComponentsNeverContainTheirItem)
{
    // Adds a self-made material with source type 2 and returns the key the server gave it; EXPECT
    // rather than ASSERT is used because a lambda returning a QString cannot use ASSERT.
    auto material = [&](const char *code) {
        const Reply r = save(SelfMadeMaterialModule, nullptr,
                             newRecord({{"MaterialNo", "int", {}},
                                        {"MaterialCode", "varchar(255)", QString::fromLatin1(code)},
                                        {"MaterialName", "nvarchar(3072)", QStringLiteral("半成品") + QString::fromLatin1(code)},
                                        {"MaterialSourceTypeNo", "int", 2}}));
        EXPECT_EQ(r.result, 0) << r.message.toStdString();
        return r.key;
    };
    // One component row says that item holds part, two of it; the reply is returned unchecked so
    // the cycle cases below can read their hint.
    auto component = [&](const QString &item, const QString &part) {
        return save(SelfMadeMaterialComponentModule, nullptr,
                    newRecord({{"SelfMadeMaterialNo", "int", item.toInt()},
                               {"MaterialNo", "int", part.toInt()},
                               {"Quantity", "numeric(18,3)", 2}}));
    };
    const QString a = material("M-A");
    const QString b = material("M-B");
    const QString c = material("M-C");
    ASSERT_EQ(component(a, b).result, 0);
    ASSERT_EQ(component(b, c).result, 0);
    const QString before = dump(QStringLiteral("SelfMadeMaterialComponent"));
    // A holds B and B holds C, so C holding A would close the loop A→B→C→A; the indirect cycle is
    // found as well as the direct one on the next line.
    EXPECT_EQ(component(c, a).result, HintInOwnComponent) << "A holds B holds C";
    EXPECT_EQ(component(a, a).result, HintInOwnComponent);
    EXPECT_EQ(dump(QStringLiteral("SelfMadeMaterialComponent")), before);

    // A part in use by another item stays; an item's own component rows go with it.
    const Reply used = remove(SelfMadeMaterialModule, c);
    EXPECT_EQ(used.result, HintUsedCanNotDelete);
    EXPECT_EQ(used.useModule, SelfMadeMaterialComponentModule);
    EXPECT_EQ(used.key, b + u',' + c);
    // A is an item but no other item's part, so it may go, and its own row A→B goes with it,
    // leaving only B→C.
    EXPECT_EQ(remove(SelfMadeMaterialModule, a).result, 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM SelfMadeMaterialComponent WHERE SelfMadeMaterialNo=" + a), QStringLiteral("0"));
    EXPECT_EQ(scalar("SELECT count(*) FROM SelfMadeMaterialComponent"), QStringLiteral("1"));
}

}
