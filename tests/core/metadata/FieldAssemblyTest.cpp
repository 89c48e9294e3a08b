/*
 * Checks how the registry assembles each module's field list from the module row, its own field
 * rows and the standard fields the build adds by module kind. Base-data lists get key, code and
 * name fields with language copies and record-keeping fields. Documents get master and detail
 * layouts according to their use type, and parent and return links add or rename fields. The tests
 * compare whole field-name lists in order and spot-check captions, flags and the field-name
 * properties derived on each module. SystemFixture::standard supplies the shared modules that the
 * documents refer to.
 */
#include "MetadataFixture.h"
#include "QtPrinters.h"

#include "core/metadata/ModuleTypeTests.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// The field names of one table of a module, in list order.
QStringList names(const ModuleRegistry &r, int moduleNo, int tableNo)
{
    QStringList result;
    for (const TModuleFieldClass *f : r.moduleFields(moduleNo, tableNo))
        result << f->FieldName;
    return result;
}

void document(SystemFixture &s, int no, const char *code, const char *name, const char *table, const Row &extra = {})
{
    Row row{{"ModuleNo", QString::number(no)}, {"ModuleCode", code}, {"ModuleName", QString::fromUtf8(name)},
            {"ModuleShortName", QString::fromUtf8(name).left(2)}, {"ModuleTypeCode", "Order"},
            {"TableName", table}, {"DetailTableName", QLatin1String(table) + QLatin1String("Detail")},
            {"ModuleRecordNoDataTypeCode", "bigint"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    s.module(row);
    s.sql(no, 1, QLatin1String(table));
    s.sql(no, 2, QLatin1String(table) + QLatin1String("Detail"));
}

void supplierFields(SystemFixture &s, int no)
{
    s.field(no, 1, plainField("SupplierNo", QString::fromUtf8("供应商序号"), "int", "SupplierNo"));
    s.field(no, 1, refField("SupplierName", QString::fromUtf8("供应商"), "SupplierNo", 12011));
}

TEST(BaseDataAssembly, BusinessListGetsTrioLanguageCopiesAndRecordFields)
{
    SystemFixture s;
    s.standard();
    s.module({{"ModuleNo", "30"}, {"ModuleCode", "frmUnit"}, {"ModuleName", QString::fromUtf8("单位")},
              {"ModuleTypeCode", "BaseData"}, {"TableName", "Unit"}});
    s.sql(30, 1, QStringLiteral("Unit"));
    s.field(30, 1, plainField("Ratio", "Ratio", "int"));
    s.module({{"ModuleNo", "18"}, {"ModuleCode", "frmSystemLanguage"}, {"ModuleTypeCode", "BaseData"},
              {"TableName", "SystemLanguage"}});
    s.sql(18, 1, QStringLiteral("SystemLanguage"));
    s.field(18, 1, plainField("Chinese", "Chinese", "nvarchar(3072)", "PrimaryKey"));
    const auto r = s.build();

    // The selection flag comes first, then the key, code and name fields, the name's two language
    // copies, UniqueCodeEnabled, then remark, stop flag, creation and edit dates, and the
    // selection time last.
    EXPECT_EQ(names(*r, 11006, 1),
              (QStringList{"CheckedFlag", "GoodsNo", "GoodsCode", "GoodsName", "GoodsName_English",
                           "GoodsName_TraditionalChinese", "UniqueCodeEnabled", "Remark", "StopFlag", "CreateDate",
                           "EditDate", "SelectDatetime"}));
    const TModuleClass *goods = r->GetModuleByCode(u"frmGoods");
    EXPECT_EQ(goods->PrimaryKeyField, QStringLiteral("GoodsNo"));
    EXPECT_EQ(goods->PrimaryCodeField, QStringLiteral("GoodsCode"));
    EXPECT_EQ(goods->PrimaryNameField, QStringLiteral("GoodsName"));
    EXPECT_EQ(goods->EditDateField, QStringLiteral("EditDate"));
    const TModuleFieldClass *code = r->GetModuleField(11006, 1, u"GoodsCode");
    // The generated code field is both unique and required.
    EXPECT_TRUE(code->IsUnique && code->RequiredFlag);
    EXPECT_EQ(code->FieldCaption, QString::fromUtf8("商品编号"));
    EXPECT_EQ(code->OperatorTypeCode, QStringLiteral("**ABC**"));
    const TModuleFieldClass *english = r->GetModuleField(11006, 1, u"GoodsName_English");
    // Language copies carry no use type and are hidden, optional and not searchable.
    EXPECT_TRUE(english->FieldUseTypeCode.isEmpty());
    EXPECT_FALSE(english->VisibleFlag || english->RequiredFlag || english->SearchFlag);
    EXPECT_EQ(r->GetModuleField(11006, 1, u"Remark")->ColumnWidth, 152);
    const TModuleFieldClass *stop = r->GetModuleField(11006, 1, u"StopFlag");
    EXPECT_EQ(stop->FieldCaption, QString::fromUtf8("停用"));
    EXPECT_FALSE(stop->VisibleFlag);
    // The same StopFlag name gets a different caption in each module. For employees (10003) it
    // stays visible and editable, while the goods one is hidden.
    const TModuleFieldClass *left = r->GetModuleField(10003, 1, u"StopFlag");
    EXPECT_EQ(left->FieldCaption, QString::fromUtf8("离职"));
    EXPECT_TRUE(left->VisibleFlag && left->EditFlag);

    // A system list: no record-keeping fields.
    EXPECT_EQ(names(*r, 30, 1), (QStringList{"CheckedFlag", "UnitNo", "UnitCode", "UnitName", "UnitName_English",
                                             "UnitName_TraditionalChinese", "Ratio", "SelectDatetime"}));
    // The phrase table: its own key, neither selection flag nor selection time.
    EXPECT_EQ(names(*r, 18, 1), QStringList{"Chinese"});
}

TEST(BaseDataAssembly, ServerKeyMeansNoTrio)
{
    SystemFixture s;
    s.standard();
    const auto r = s.build();
    // The SKU list is keyed on goods, colour and size, so these take the place of the usual key
    // field and no GoodsSKUNo is made.
    EXPECT_EQ(names(*r, 11008, 1).mid(0, 5), (QStringList{"CheckedFlag", "GoodsNo", "ColorNo", "SizeNo", "SKU"}));
    const TModuleClass *sku = r->GetModuleByCode(u"frmGoodsSKU");
    // PrimaryKeyField may name several fields, separated by commas.
    EXPECT_EQ(sku->PrimaryKeyField, QStringLiteral("GoodsNo,ColorNo,SizeNo"));
    EXPECT_EQ(sku->PrimaryCodeField, QStringLiteral("SKU"));   // the SKU text is also the code
    EXPECT_EQ(r->GetModuleField(11008, 1, u"GoodsSKUNo"), nullptr);
}

TEST(BaseDataAssembly, StockListIsKeyedByWarehouseAndSku)
{
    SystemFixture s;
    s.standard();
    const auto r = s.build();
    const TModuleClass *stock = r->GetModuleByCode(u"frmInventory");
    // Stock rows are keyed by warehouse plus the SKU key, and the stock list's detail lookup goes
    // to the SKU list 11008.
    EXPECT_EQ(stock->PrimaryKeyField, QStringLiteral("WarehouseNo,GoodsNo,ColorNo,SizeNo"));
    EXPECT_EQ(stock->WarehouseNoField, QStringLiteral("WarehouseNo"));
    EXPECT_EQ(stock->InventoryQuantityField, QStringLiteral("Quantity"));
    EXPECT_EQ(stock->DetailUseKeyModuleNo, 11008);
    const TModuleFieldClass *quantity = r->GetModuleField(16006, 1, u"Quantity");
    EXPECT_EQ(quantity->FieldCaption, QString::fromUtf8("库存数量"));
    EXPECT_EQ(quantity->OperatorTypeCode, QStringLiteral(">="));
    // The stock quantity is filtered with >= and shown bold and read-only.
    EXPECT_TRUE(quantity->BoldFlag && quantity->ReadOnlyFlag);
    EXPECT_EQ(r->GetModuleField(16006, 1, u"MinQuantityLimit")->FieldCaption, QString::fromUtf8("库存数量下限"));
    EXPECT_NE(r->GetModuleField(16006, 1, u"WillToQuantity"), nullptr);
    EXPECT_TRUE(r->GetModuleField(16006, 1, u"Amount")->FinanceFieldFlag);
}

TEST(BaseDataAssembly, MaterialKindReadsTheMaterialListWithASourceFilter)
{
    SystemFixture s;
    s.standard();
    s.module({{"ModuleNo", "11020"}, {"ModuleCode", "frmMaterial"}, {"ModuleName", QString::fromUtf8("物料")},
              {"ModuleTypeCode", "BaseData"}, {"TableName", "Material"}});
    s.sql(11020, 1, QStringLiteral("Material"));
    s.field(11020, 1, plainField("MaterialSourceTypeNo", "Source", "int"));
    s.module({{"ModuleNo", "11022"}, {"ModuleCode", "frmSelfMadeMaterial"}, {"ModuleName", QString::fromUtf8("自制物料")},
              {"ModuleTypeCode", "BaseData"}});
    // tables() returns the fixture's raw tables, so a table it does not provide can be added
    // before building directly.
    SystemTables tables = s.tables();
    // Two source types share the code: both numbers, in parentheses, so the filter joins safely.
    tables.insert(QStringLiteral("frmMaterialSourceType"),
                  makeTable({"MaterialSourceTypeNo:int", "MaterialSourceTypeCode"},
                            {{{"MaterialSourceTypeNo", "1"}, {"MaterialSourceTypeCode", "Purchase"}},
                             {{"MaterialSourceTypeNo", "2"}, {"MaterialSourceTypeCode", "SelfMade"}},
                             {{"MaterialSourceTypeNo", "4"}, {"MaterialSourceTypeCode", "SelfMade"}}}));
    const auto r = BuildModuleRegistry(tables);
    // frmSelfMadeMaterial has no table of its own, so the build ties it to the material list 11020
    // and reads that list's table and key.
    const TModuleClass *kind = r->GetModuleByNo(11022);
    EXPECT_EQ(kind->DataSourceModuleNo, 11020);
    EXPECT_EQ(kind->TableName, QStringLiteral("Material"));
    EXPECT_EQ(kind->PrimaryKeyField, QStringLiteral("MaterialNo"));
    // The source list records the kind as one of its sub-data modules.
    EXPECT_EQ(r->GetModuleByNo(11020)->SubDataModuleNoList, QList<int>{11022});
    ASSERT_NE(r->GetModuleSQL(11022, 1), nullptr);
    EXPECT_EQ(r->GetModuleSQL(11022, 1)->SQLCondition,
              QStringLiteral("(MaterialSourceTypeNo=2 or MaterialSourceTypeNo=4)"));
    // New rows default to the first matching source number, 2.
    EXPECT_EQ(r->GetModuleField(11022, 1, u"MaterialSourceTypeNo")->DefaultValue, QStringLiteral("2"));
    // The kind shares the source list's field list exactly.
    EXPECT_EQ(names(*r, 11022, 1), names(*r, 11020, 1));
    EXPECT_TRUE(r->problems().isEmpty()) << r->problems().join(QLatin1Char('\n')).toStdString();
}

TEST(DocumentAssembly, GoodsDocumentLayout)
{
    SystemFixture s;
    s.standard();
    document(s, 13002, "frmPurchaseOrder", "采购订单", "PurchaseOrder",
             {{"ModuleUseTypeCode", "Goods"}, {"DetailUseModuleNo", "11006"}, {"DetailUseKeyModuleNo", "11006"},
              {"UpdateInventoryFlag", "1"}, {"CanAudit", "1"}});
    supplierFields(s, 13002);
    s.field(13002, 2, plainField("LineNote", "Note", "nvarchar(3072)"));
    const auto r = s.build();
    const TModuleClass *m = r->GetModuleByNo(13002);
    // The detail holds the record numbers, the SKU and goods columns, quantity with current stock,
    // pricing and tax, the shelf-life columns and storage locations. After these come the module's
    // own LineNote and finally the closing state and remark.
    EXPECT_EQ(names(*r, 13002, 2),
              (QStringList{"OrderNo", "SerialNo", "SKU", "UniqueCode", "GoodsCode", "GoodsName", "UniqueCodeEnabled",
                           "ColorName", "SizeName", "Quantity", "CurrentInventoryQuantity", "Price", "DiscountRate",
                           "PricePercentage", "PriceIncludeTax", "TaxRate", "PreTaxAmount", "TaxAmount", "Amount",
                           "ShelfLifeEnabled", "ShelfLifeDays", "ProductionDate", "ExpirationDate", "ExpirationFlag",
                           "StorageLocationCodeQuantity", "LineNote", "DetailStateNo", "DetailRemark"}));
    const QStringList master = names(*r, 13002, 1);
    EXPECT_EQ(master.mid(0, 4), (QStringList{"OrderNo", "OrderDate", "UserOrderNo", "CreatorNo"}));
    // The last ten master fields are the nine sums and totals plus PrintedCount.
    EXPECT_EQ(master.mid(master.size() - 10),
              (QStringList{"SumQuantity", "SumPreTaxAmount", "SumTaxAmount", "SumAmount", "SumAmountDiscountRate",
                           "SumAmountPricePercentage", "OtherExpense", "TotalAmount", "Remark"})
                  << QStringLiteral("PrintedCount"));
    EXPECT_EQ(m->PrimaryKeyField, QStringLiteral("OrderNo"));
    EXPECT_EQ(m->OrderNoField, QStringLiteral("OrderNo"));
    EXPECT_EQ(m->WarehouseNoField, QStringLiteral("WarehouseNo"));
    EXPECT_EQ(m->SupplierNoField, QStringLiteral("SupplierNo"));
    // The module row gives goods (11006), but the detail key module resolves to the SKU list,
    // whose composite key becomes DetailUseKeyField.
    EXPECT_EQ(m->DetailUseKeyModuleNo, 11008);
    EXPECT_EQ(m->DetailUseKeyField, QStringLiteral("GoodsNo,ColorNo,SizeNo"));
    EXPECT_EQ(m->SumQuantityField, QStringLiteral("SumQuantity"));
    EXPECT_EQ(m->SumAmountField, QStringLiteral("SumAmount"));
    EXPECT_TRUE(m->IsTrade);
    EXPECT_TRUE(m->NeedDelivery);
    EXPECT_TRUE(m->HavingDetailField);
    // Only the detail's money columns are listed as finance fields, separated by commas.
    EXPECT_EQ(m->DetailFinanceFieldList, QStringLiteral("Price,PreTaxAmount,TaxAmount,Amount"));
    // The stock column comes from the stock list, assembled later in module order.
    const TModuleFieldClass *stock = r->GetModuleField(13002, 2, u"CurrentInventoryQuantity");
    EXPECT_EQ(stock->FieldCaption, QString::fromUtf8("库存数量"));
    EXPECT_TRUE(stock->IsTempField && stock->SumFlag);
    // The audit flag's caption starts with the two-character short name that document() takes from
    // the module name.
    EXPECT_EQ(r->GetModuleField(13002, 1, u"AuditFlag")->FieldCaption, QString::fromUtf8("采购审核"));
    const TModuleFieldClass *sum = r->GetModuleField(13002, 1, u"SumQuantity");
    EXPECT_EQ(sum->ColumnWidth, 56);
    // Sum columns are narrow, summed and read-only rather than editable.
    EXPECT_TRUE(sum->SumFlag && sum->ReadOnlyFlag && !sum->EditFlag);
}

TEST(DocumentAssembly, AccountDetailPutsTheServerRowsFirst)
{
    SystemFixture s;
    s.standard();
    document(s, 13005, "frmPayToSupplierOrder", "付款单", "PayToSupplierOrder",
             {{"ModuleUseTypeCode", "Account"}, {"DetailUseModuleNo", "18001"}, {"UpdateAccountFlag", "-1"}});
    supplierFields(s, 13005);
    s.field(13005, 2, plainField("LineNote", "Note", "nvarchar(3072)"));
    const auto r = s.build();
    // The module's own LineNote follows the record numbers, then come the account columns added
    // for an Account detail, then the closing fields.
    EXPECT_EQ(names(*r, 13005, 2), (QStringList{"OrderNo", "SerialNo", "LineNote", "AccountNo", "AccountName", "Amount",
                                               "PaymentHandlerNo", "PaymentHandlerName", "PaymentDate",
                                               "DetailStateNo", "DetailRemark"}));
    const TModuleClass *m = r->GetModuleByNo(13005);
    // The account names point at the added detail fields and at the master's SumAmount.
    EXPECT_EQ(m->AccountNoField, QStringLiteral("AccountNo"));
    EXPECT_EQ(m->AccountPaymentAmountField, QStringLiteral("Amount"));
    EXPECT_EQ(m->SumAccountPaymentAmountField, QStringLiteral("SumAmount"));
    // An account document is not a trade document, even with a supplier.
    EXPECT_FALSE(m->IsTrade);
    // The master also gains an accounting-subject field.
    EXPECT_NE(r->GetModuleField(13005, 1, u"AcountingSubjectNo"), nullptr);
}

TEST(DocumentAssembly, UnnamedUseTypeGetsOnlyTheClosingDetailFields)
{
    SystemFixture s;
    s.standard();
    document(s, 18105, "frmSalaryOrder", "工资单", "SalaryOrder", {{"ModuleUseTypeCode", "Employee"}});
    s.field(18105, 2, plainField("Wage", "Wage", "numeric(18,2)"));
    const auto r = s.build();
    // With the Employee use type, no standard block is added: only the record numbers, the
    // module's own Wage and the closing state and remark.
    EXPECT_EQ(names(*r, 18105, 2), (QStringList{"OrderNo", "SerialNo", "Wage", "DetailStateNo", "DetailRemark"}));
}

TEST(DocumentAssembly, UnfinishedParentLinksAndCompletionFields)
{
    SystemFixture s;
    s.standard();
    // 13501 is the report that the follow order names as its unfinished-parent report.
    s.module({{"ModuleNo", "13501"}, {"ModuleCode", "frmReportPlanUnfinished"}, {"ModuleTypeCode", "Report"}});
    document(s, 13001, "frmPlanOrder", "计划单", "PlanOrder", {{"ModuleUseTypeCode", "Employee"}});
    document(s, 13002, "frmFollowOrder", "跟进单", "FollowOrder",
             {{"ModuleUseTypeCode", "Employee"}, {"ParentModuleNo", "13001"}, {"PrefFieldName", "Follow"},
              {"UnfinishedParentReportModuleNo", "13501"}, {"MustSelectFromUnfinishedParent", "1"}});
    const auto r = s.build();
    const TModuleClass *plan = r->GetModuleByNo(13001);
    // The plan order needs completion because a child selects from its unfinished rows. Its detail
    // gains finish and unfinish quantities and a finish flag.
    EXPECT_TRUE(plan->QuantityNeedToBeFinished);
    EXPECT_EQ(names(*r, 13001, 2), (QStringList{"OrderNo", "SerialNo", "FinishQuantity", "UnFinishQuantity",
                                               "DetailQuantityFinishFlag", "DetailStateNo", "DetailRemark"}));
    for (const char *name : {"PlanFinishDate", "QuantityFinishFlag", "SumTimelyFinishQuantity",
                             "AvgTimelyFinishQuantityRate", "QuantityAbandonFinishFlag"})
        EXPECT_NE(r->GetModuleField(13001, 1, QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(plan->QuantityFinishFlagField, QStringLiteral("QuantityFinishFlag"));
    // The detail finish flag's name is registered, so IsFinishFlagName recognises it.
    EXPECT_TRUE(r->IsFinishFlagName(u"DetailQuantityFinishFlag"));

    const TModuleClass *follow = r->GetModuleByNo(13002);
    // The child gets a required link to the parent order, captioned with the parent's module name.
    const TModuleFieldClass *parent = r->GetModuleField(13002, 1, u"ParentOrderNo");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->FieldCaption, QString::fromUtf8("计划单"));
    EXPECT_TRUE(parent->RequiredFlag);
    EXPECT_EQ(follow->ParentOrderNoField, QStringLiteral("ParentOrderNo"));
    // The PrefFieldName Follow prefixes the creator key and the audit flag names, and
    // CreatorName's lookup uses the prefixed key.
    EXPECT_EQ(follow->CreatorNoField, QStringLiteral("FollowCreatorNo"));
    EXPECT_EQ(r->GetModuleField(13002, 1, u"CreatorName")->KeyFieldName, QStringLiteral("FollowCreatorNo"));
    EXPECT_TRUE(r->IsAuditFlagName(u"FollowAuditFlag"));
    // Being a child does not make the follow order itself need completion.
    EXPECT_FALSE(follow->QuantityNeedToBeFinished);
}

TEST(DocumentAssembly, ReturnOfATradeDocumentSharesThePartnerFields)
{
    SystemFixture s;
    s.standard();
    document(s, 13002, "frmPurchaseOrder", "采购订单", "PurchaseOrder",
             {{"ModuleUseTypeCode", "Goods"}, {"DetailUseModuleNo", "11006"}, {"DetailUseKeyModuleNo", "11006"},
              {"UpdateInventoryFlag", "1"}});
    supplierFields(s, 13002);
    document(s, 13003, "frmPurchaseReturnOrder", "采购退货", "PurchaseReturnOrder",
             {{"ModuleUseTypeCode", "Goods"}, {"DetailUseModuleNo", "11006"}, {"DetailUseKeyModuleNo", "11006"},
              {"UpdateInventoryFlag", "-1"}, {"ParentModuleNo", "13002"}, {"PrefFieldName", "Return"}});
    const auto r = s.build();
    const TModuleClass *ret = r->GetModuleByNo(13003);
    // The child is marked as a return and recorded on its parent as ReturnModuleNo.
    EXPECT_TRUE(ret->IsReturnModule);
    EXPECT_EQ(r->GetModuleByNo(13002)->ReturnModuleNo, 13003);
    // The supplier comes from the parent, read-only; the stock moves back out at the return's
    // own warehouse.
    EXPECT_EQ(ret->SupplierNoField, QStringLiteral("SupplierNo"));
    const TModuleFieldClass *supplier = r->GetModuleField(13003, 1, u"SupplierName");
    ASSERT_NE(supplier, nullptr);
    EXPECT_TRUE(supplier->ReadOnlyFlag);
    EXPECT_FALSE(supplier->RequiredFlag);
    // The Return prefix renames the warehouse field.
    EXPECT_EQ(ret->WarehouseNoField, QStringLiteral("ReturnWarehouseNo"));
    // A parent-linked detail shows the parent's quantity beside its own; a return needs no
    // quantity or price.
    const TModuleFieldClass *parentQuantity = r->GetModuleField(13003, 2, u"Quantity");
    ASSERT_NE(parentQuantity, nullptr);
    // The parent's quantity caption joins the parent module name and the quantity caption with a
    // vertical bar. It carries no use type, so it is not taken as this module's quantity.
    EXPECT_EQ(parentQuantity->FieldCaption, QString::fromUtf8("采购订单|数量"));
    EXPECT_TRUE(parentQuantity->FieldUseTypeCode.isEmpty());
    EXPECT_FALSE(r->GetModuleField(13003, 2, u"ReturnQuantity")->RequiredFlag);
    EXPECT_FALSE(r->GetModuleField(13003, 2, u"ReturnPrice")->RequiredFlag);
    // This module's own quantity is the prefixed ReturnQuantity.
    EXPECT_EQ(ret->QuantityField, QStringLiteral("ReturnQuantity"));
    EXPECT_EQ(r->GetModuleField(13003, 2, u"DiscountRate"), nullptr);   // parent-linked: no discount
    EXPECT_TRUE(r->GetModuleField(13003, 2, u"ReturnAmount")->FinanceFieldFlag);   // stock leaves at cost
}

}
