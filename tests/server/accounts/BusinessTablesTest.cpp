// The business tables derived from the shipped system data.
#include "server/accounts/DataFolder.h"
#include "server/metadata/ServerMetadata.h"
#include "server/storage/Database.h"
#include "server/systemdata/SystemDataStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::server;

namespace {

// Builds the business table specs in-process, as the server would: a fresh data folder, the system
// data from the source tree, the server registry derived from it, and then businessTableSpecs.
// That last step collects its problems in a list instead of failing.
TEST(BusinessTablesTest, EveryUserModuleGetsItsTablesWithKeys)
{
    test::TempDir dir;
    DataFolder folder(dir.path());
    // prepare returns an empty string on success, or the error text.
    ASSERT_EQ(folder.prepare(), QString());
    SystemDataStore store(folder);
    ASSERT_EQ(store.load(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata")), QString());
    auto registry = buildServerRegistry(store);
    ASSERT_TRUE(registry);
    QStringList problems;
    const QList<TableSpec> specs = businessTableSpecs(*registry, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // Looks a table up by its exact name and returns a pointer into specs, which stays valid as
    // long as specs does.
    auto find = [&](const char *name) -> const TableSpec * {
        for (const TableSpec &t : specs)
            if (t.name == QLatin1String(name))
                return &t;
        return nullptr;
    };
    for (const char *name : {"Goods", "Customer", "Supplier", "Employee", "Warehouse", "PurchaseOrder", "PurchaseOrderDetail",
                             "SaleOrder", "SaleOrderDetail", "GoodsSKU", "Inventory"}) {
        const TableSpec *t = find(name);
        ASSERT_NE(t, nullptr) << name;
        // Each listed table must have an EditDate column. Tables whose name ends in "Detail", such
        // as PurchaseOrderDetail, are exempt.
        EXPECT_TRUE(t->column(QStringLiteral("EditDate")) || QLatin1String(name).endsWith(QLatin1String("Detail"))) << name;
    }
    const TableSpec *goods = find("Goods");
    EXPECT_EQ(goods->keyColumns, QStringList{QStringLiteral("GoodsNo")});
    for (const char *col : {"GoodsCode", "GoodsName", "GoodsTypeNo", "StopFlag", "CreateDate"})
        EXPECT_NE(goods->column(QString::fromLatin1(col)), nullptr) << col;
    EXPECT_EQ(goods->column(QStringLiteral("GoodsTypeName")), nullptr) << "a reference's display field is not stored";
    EXPECT_EQ(find("PurchaseOrder")->keyColumns, QStringList{QStringLiteral("OrderNo")});
    // A detail line stores the key of its SKU even though no listed field holds it.
    for (const char *col : {"GoodsNo", "ColorNo", "SizeNo", "Quantity", "Price"})
        EXPECT_NE(find("PurchaseOrderDetail")->column(QString::fromLatin1(col)), nullptr) << col;

    // The whole schema can be created in a database.
    Database db = Database::open(dir.file(QStringLiteral("set.db")), Database::Mode::ReadWriteCreate);
    // Counts as success only when syncTables returns as many entries as there are specs.
    EXPECT_EQ(syncTables(db, specs).size(), specs.size());
}

}
