/*
 * Builds module registries from small system-table fixtures and checks values that are derived
 * across modules. These are each module's map path, the business modules its references reach, the
 * approval field lists taken from the order templates, and the order in which the build calls the
 * query-side hooks. SystemFixture collects module, map-item, SQL and field rows, and build() turns
 * them into a registry whose accessors the tests read.
 */
#include "MetadataFixture.h"
#include "QtPrinters.h"

#include "core/metadata/MetadataBuildSteps.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Registers a navigation map module; map items then link maps to other maps and to modules.
void map(SystemFixture &s, int no, const char *code)
{
    s.module({{"ModuleNo", QString::number(no)}, {"ModuleCode", code}, {"ModuleTypeCode", "Map"}});
}

void plainModule(SystemFixture &s, int no, const char *code, const char *type, const Row &extra = {})
{
    Row row{{"ModuleNo", QString::number(no)}, {"ModuleCode", code}, {"ModuleTypeCode", type}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    s.module(row);
}

TEST(ModulePath, FollowsTheMapChainOutermostFirst)
{
    SystemFixture s;
    map(s, 9000, "frmMapSystemNavigation");
    map(s, 13000, "frmMapPurchase");
    map(s, 13900, "frmMapPurchaseDetail");
    map(s, 19000, "frmMapSupplyChainManagement");
    plainModule(s, 13002, "frmPurchaseOrder", "Order", {{"ReportModuleNo", "13502"}});
    plainModule(s, 13502, "frmReportPurchaseOrder", "Report");
    plainModule(s, 14001, "frmSalePlanOrder", "Order");
    plainModule(s, 14002, "frmSaleOrder", "Order");
    plainModule(s, 14003, "frmLoose", "Order");
    // Each item names a map, a position and a target, and the target may be another map or a
    // module.
    s.mapItem(9000, 1, 13000)
        .mapItem(9000, 2, 19000)
        .mapItem(13000, 1, 13900)
        .mapItem(13900, 1, 13002)
        .mapItem(19000, 1, 13002)    // the first row of a module wins
        .mapItem(19000, 2, 14001)    // the supply-chain map does not own the sale documents
        .mapItem(19000, 3, 14002)
        .mapItem(19000, 4, 14003)
        .mapItem(19000, 5, 77777)    // an unknown entry is skipped
        .mapItem(13000, 2, 0);
    const auto r = s.build();
    // The path lists the maps from the root down to the module's direct parent, without the module
    // itself: 9000, then 13000, then 13900.
    EXPECT_EQ(r->GetModuleByNo(13002)->ModulePath, QStringLiteral("9000,13000,13900"));
    // A report takes the path of the order that names it in ReportModuleNo.
    EXPECT_EQ(r->GetModuleByNo(13502)->ModulePath, QStringLiteral("9000,13000,13900"));   // the report follows
    // 14001 and 14002 end with no path although map 19000 lists them, while 14003 in the same map
    // gets 9000,19000.
    EXPECT_EQ(r->GetModuleByNo(14001)->ModulePath, QString());
    EXPECT_EQ(r->GetModuleByNo(14002)->ModulePath, QString());
    EXPECT_EQ(r->GetModuleByNo(14003)->ModulePath, QStringLiteral("9000,19000"));
    // Maps get paths too: 13900's path is the chain of maps above it.
    EXPECT_EQ(r->GetModuleByNo(13900)->ModulePath, QStringLiteral("9000,13000"));
}

TEST(ModulePath, ALoopOfSubMapsEnds)
{
    SystemFixture s;
    map(s, 10000, "frmMapA");
    map(s, 11000, "frmMapB");
    plainModule(s, 10001, "frmThing", "BaseData");
    // Maps 10000 and 11000 contain each other. The build must still finish, and 10001 gets its
    // path through both maps.
    s.mapItem(10000, 1, 11000).mapItem(11000, 1, 10000).mapItem(11000, 2, 10001);
    const auto r = s.build();
    EXPECT_EQ(r->GetModuleByNo(10001)->ModulePath, QStringLiteral("10000,11000"));
}

TEST(SyncRefModules, FollowsReferenceChainsToBusinessModulesOnce)
{
    SystemFixture s;
    // standard() supplies the shared modules used below, such as goods 11006, departments 10002
    // and employees 10003.
    s.standard();
    // Goods types refer to their parent goods type (a cycle) and to departments; goods refer to
    // goods types; a document refers to goods twice and to a system list.
    plainModule(s, 11001, "frmGoodsType", "BaseData", {{"TableName", "GoodsType"}});
    s.sql(11001, 1, QStringLiteral("GoodsType"));
    s.field(11001, 1, plainField("ParentNo", "Parent", "int"));
    s.field(11001, 1, refField("ParentName", "Parent", "ParentNo", 11001, "GoodsTypeName"));
    s.field(11001, 1, plainField("DepartmentNo", "Dept", "int"));
    s.field(11001, 1, refField("DepartmentName", "Dept", "DepartmentNo", 10002));
    s.field(11006, 1, plainField("GoodsTypeNo", "Type", "int"));
    s.field(11006, 1, refField("GoodsTypeName", "Type", "GoodsTypeNo", 11001));
    plainModule(s, 20, "frmUnit", "BaseData", {{"TableName", "Unit"}});
    s.sql(20, 1, QStringLiteral("Unit"));
    s.module({{"ModuleNo", "13002"}, {"ModuleCode", "frmOrder"}, {"ModuleTypeCode", "Order"}, {"TableName", "OrderA"},
              {"DetailTableName", "OrderADetail"}, {"ModuleUseTypeCode", "Employee"}});
    s.sql(13002, 1, QStringLiteral("OrderA"));
    // This field is keyed by goods but reads a goods-type field, so the chain goes on from goods
    // to the goods types.
    s.field(13002, 1, refField("TypeOfGoods", "x", "GoodsNo", 11006, "GoodsTypeName"));
    s.field(13002, 1, refField("UnitName", "Unit", "UnitNo", 20));
    s.field(13002, 2, refField("GoodsName", "Goods", "GoodsNo", 11006));
    const auto r = s.build();
    // In field order: the synthesised creator (employees), the goods reached through the goods
    // and on to the goods types, the department; the system list is left out. No SQL record for
    // table 2: only the master's references count.
    EXPECT_EQ(r->GetModuleByNo(13002)->SyncRefModuleNoList, (QList<int>{10003, 11006, 11001, 10002}));
    // The goods type refers to itself: the module itself is left out.
    EXPECT_EQ(r->GetModuleByNo(11001)->SyncRefModuleNoList, QList<int>{10002});
    // For detail table 2, only that table's own reference counts, which gives goods alone.
    EXPECT_EQ(SyncRefModulesOfTable(*r, *r->GetModuleByNo(13002), 2), QList<int>{11006});
}

TEST(ApprovalFieldLists, ComeFromTheOrderTemplates)
{
    SystemFixture s;
    s.standard();
    const auto r = s.build();
    QStringList lines, records;
    // Field names in template order for the approval step lines and for the approval records.
    for (const auto &f : r->approvalProcedureFields())
        lines << f->FieldName;
    for (const auto &f : r->approvalRecordFields())
        records << f->FieldName;
    EXPECT_EQ(lines, (QStringList{"OrderNo", "SerialNo", "AuditorNo", "AuditorName", "AuditorDepartmentName",
                                  "AuditProcedureTypeNo", "AuditProcedureTypeName", "BackgroundColor", "Remark",
                                  "AuditFlag", "AuditDate", "AuditRemark", "RejectEmployeeNo", "RejectEmployeeName",
                                  "RejectDate", "RejectRemark"}));
    EXPECT_EQ(records, (QStringList{"OrderNo", "SerialNo", "AuditorNo", "AuditorName", "AuditFlag", "RecordDate", "Remark"}));
    // Index 4 is AuditorDepartmentName: a lookup through AuditorNo into employees (10003) that
    // reads DepartmentName there.
    const TModuleFieldClass *department = r->approvalProcedureFields()[4].get();
    EXPECT_EQ(department->KeyFieldName, QStringLiteral("AuditorNo"));
    EXPECT_EQ(department->RefModuleNo, 10003);
    EXPECT_EQ(department->OriFieldName, QStringLiteral("DepartmentName"));
    // BackgroundColor is keyed by the procedure type, has no data type of its own and is hidden.
    const TModuleFieldClass *color = r->approvalProcedureFields()[7].get();
    EXPECT_EQ(color->KeyFieldName, QStringLiteral("AuditProcedureTypeNo"));
    EXPECT_TRUE(color->FieldDataTypeCode.isEmpty());
    EXPECT_FALSE(color->VisibleFlag);
    // Index 13 is RejectEmployeeName, which looks up through RejectEmployeeNo.
    const TModuleFieldClass *rejecter = r->approvalProcedureFields()[13].get();
    EXPECT_EQ(rejecter->FieldCaption, QString::fromUtf8("拒绝人"));
    EXPECT_EQ(rejecter->KeyFieldName, QStringLiteral("RejectEmployeeNo"));
    EXPECT_EQ(r->approvalRecordFields()[5]->FieldCaption, QString::fromUtf8("审核时间"));
}

// The build calls the query code's steps in their places: reports after the field lists and
// before the second derivation; statements after the SKU code rule.
class RecordingHooks : public MetadataBuildHooks
{
public:
    void composeReports(ModuleRegistry &r) override
    {
        order << QStringLiteral("reports");
        // This is non-zero only if the goods field list was assembled before reports.
        goodsFieldsAtReports = r.moduleFieldCount(11006, 1);
        // The hook adds an SQL record and a Quantity field to report 13502. setFieldUseType marks
        // the field as the quantity, so a later derivation can fill in the module's QuantityField.
        TModuleSQLClass *sql = r.AddModuleSQL(13502, 1);
        sql->TableName = QStringLiteral("PurchaseOrder a");
        int counter = 0;
        TModuleFieldClass *f = r.AddModuleField(13502, 1, QStringLiteral("Quantity"), counter);
        r.setFieldUseType(*f, QStringLiteral("Quantity"));
    }
    void composeStatements(ModuleRegistry &r) override
    {
        order << QStringLiteral("statements");
        // The SKU module's code field must already be set when statements run.
        skuCodeAtStatements = r.GetModuleByCode(u"frmGoodsSKU")->PrimaryCodeField;
        reportQuantityAtStatements = r.GetModuleByNo(13502)->QuantityField;
    }
    QStringList order;
    int goodsFieldsAtReports = 0;
    QString skuCodeAtStatements;
    QString reportQuantityAtStatements;
};

TEST(MetadataBuild, CallsTheQueryStepsInOrder)
{
    SystemFixture s;
    s.standard();
    plainModule(s, 13502, "frmReportPurchaseOrder", "Report");
    RecordingHooks hooks;
    const auto r = s.build(&hooks);
    EXPECT_EQ(hooks.order, (QStringList{"reports", "statements"}));
    EXPECT_GT(hooks.goodsFieldsAtReports, 0);
    EXPECT_EQ(hooks.skuCodeAtStatements, QStringLiteral("SKU"));
    // The report's Quantity field became its QuantityField between the two hooks.
    EXPECT_EQ(hooks.reportQuantityAtStatements, QStringLiteral("Quantity"));
    // The module row's TableName stays empty, while the SQL record written by the hook holds the
    // table text.
    EXPECT_EQ(r->GetModuleByNo(13502)->TableName, QString());   // the composer owns the report's table text
    EXPECT_EQ(r->TableNameOf(13502, 1), QStringLiteral("PurchaseOrder a"));
}

TEST(MetadataBuild, WithoutSystemTablesBuildsAnEmptyRegistry)
{
    // With no system tables at all, the build still returns a registry, empty, whose first problem
    // is the missing module table.
    const auto r = BuildModuleRegistry({});
    EXPECT_EQ(r->moduleCount(), 0);
    ASSERT_FALSE(r->problems().isEmpty());
    EXPECT_EQ(r->problems().first(), QStringLiteral("the system table frmModule is missing"));
}

}
