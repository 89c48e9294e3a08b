/*
 * Tests how the metadata build derives module settings from fields and from the module list.
 * DeriveModuleKeys and DeriveModule read fields added through ModuleRegistry::AddModuleField and
 * fill the key and role properties by use type, with a detail-table field taking a role over the
 * master's. BuildModuleList loads module rows and links each parent to its sub-modules.
 */
#include "MetadataFixture.h"
#include "QtPrinters.h"

#include "core/metadata/MetadataBuildSteps.h"
#include "core/metadata/ModuleDerivation.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// One key case: the fields marked PrimaryKey, in order, with the expected key list, first key,
// second key and multi flag.
struct KeyCase
{
    QStringList keys;
    QString list;
    QString first;
    QString second;
    bool multi;
};

class KeyDerivation : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyDerivation, ListsThePrimaryKeyFieldsInFieldOrder)
{
    const KeyCase &c = GetParam();
    ModuleRegistry r;
    auto owned = std::make_unique<TModuleClass>();
    owned->ModuleNo = 10;
    TModuleClass *m = r.AddModule(std::move(owned));
    // A stale value shows that derivation replaces the key list, even with an empty one when no
    // field is a key.
    m->PrimaryKeyField = QStringLiteral("Stale");
    // The same counter is passed by reference to every AddModuleField call on this table.
    int counter = 0;
    r.AddModuleField(10, 1, QStringLiteral("Before"), counter);
    for (const QString &k : c.keys) {
        r.AddModuleField(10, 1, k, counter)->FieldUseTypeCode = QStringLiteral("PrimaryKey");
        // A non-key field follows each key, and another precedes the first, so the test checks
        // that only PrimaryKey fields are listed and in field order.
        r.AddModuleField(10, 1, k + QLatin1String("Name"), counter);
    }
    DeriveModuleKeys(r, *m);
    EXPECT_EQ(m->PrimaryKeyField, c.list);
    EXPECT_EQ(m->FirstPrimaryKeyField, c.first);
    EXPECT_EQ(m->SecondPrimaryKeyField, c.second);
    EXPECT_EQ(m->PrimaryKeyFieldIsMulti, c.multi);
}

// With three keys the list holds all of them, but only the first two get their own property; multi
// is expected only from two keys up.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyDerivation,
    ::testing::Values(KeyCase{{}, "", "", "", false}, KeyCase{{"A"}, "A", "A", "", false},
                      KeyCase{{"A", "B"}, "A,B", "A", "B", true}, KeyCase{{"A", "B", "C"}, "A,B,C", "A", "B", true}));

TEST(ModuleDerivation, UseTypesFillTheRolesAndTheDetailWins)
{
    ModuleRegistry r;
    auto owned = std::make_unique<TModuleClass>();
    owned->ModuleNo = 10;
    owned->UpdateInventoryFlag = 1;
    TModuleClass *m = r.AddModule(std::move(owned));
    int c1 = 0, c2 = 0;
    // Table 1 fields share counter c1, and table 2 fields share c2.
    auto add = [&](int table, const char *name, const char *use, bool finance = false) {
        TModuleFieldClass *f = r.AddModuleField(10, table, QLatin1String(name), table == 1 ? c1 : c2);
        f->FieldUseTypeCode = QLatin1String(use);
        f->FinanceFieldFlag = finance;
    };
    add(1, "OrderNo", "PrimaryKey");
    add(1, "MasterQuantity", "Quantity");
    add(1, "MasterAmount", "Amount", true);
    // An unknown use type fills no role, so PriceField stays empty.
    add(1, "Price", "NoSuchRole");
    add(2, "LineQuantity", "Quantity");
    add(2, "LineAmount", "Amount", true);
    add(2, "Pay", "AccountPaymentAmount");
    add(2, "ToAccount", "ToAccountNo");
    // The build derives every module twice (after its fields, and after the reports): the
    // to-account amount default sees the detail's roles on the second pass.
    DeriveModule(r, *m);
    DeriveModule(r, *m);
    // Master and detail both have Quantity and Amount fields; the detail ones are expected.
    EXPECT_EQ(m->QuantityField, QStringLiteral("LineQuantity"));
    EXPECT_EQ(m->AmountField, QStringLiteral("LineAmount"));
    EXPECT_EQ(m->PriceField, QString());
    // Only fields with FinanceFieldFlag set are listed, split by the table they belong to.
    EXPECT_EQ(m->MasterFinanceFieldList, QStringLiteral("MasterAmount"));
    EXPECT_EQ(m->DetailFinanceFieldList, QStringLiteral("LineAmount"));
    EXPECT_EQ(m->DetailTableRefKeyField, QStringLiteral("OrderNo"));
    EXPECT_EQ(m->InventoryQuantityField, QStringLiteral("LineQuantity"));
    EXPECT_EQ(m->ToAccountPaymentAmountField, QStringLiteral("Pay"));

    // The master alone names its own field.
    DeriveModuleKeys(r, *m);
    EXPECT_EQ(m->QuantityField, QStringLiteral("MasterQuantity"));
}

// A module table with the nine columns the parent test sets; unset cells stay null.
DataSet moduleRows(const QList<Row> &rows)
{
    return makeTable({"ModuleNo:int", "ModuleCode", "ParentModuleNo:int", "UpdateInventoryFlag:int",
                      "UpdateAccountFlag:int", "UpdateCustomerDepositAmountFlag:int", "ModuleUseTypeCode",
                      "PrefFieldName", "IsPrimarySubModule:bit"},
                     rows);
}

TEST(ParentDerivation, FindsSubModulesOfEachKind)
{
    ModuleRegistry r;
    // Module 5 comes before its parent 10 yet is still expected among its sub-modules, which are
    // listed by number.
    BuildModuleList(r, moduleRows({
        {{"ModuleNo", "5"}, {"ModuleCode", "frmEarlyChild"}, {"ParentModuleNo", "10"}},
        {{"ModuleNo", "10"}, {"ModuleCode", "frmSale"}, {"UpdateInventoryFlag", "-1"}, {"ModuleUseTypeCode", "Goods"}},
        {{"ModuleNo", "11"}, {"ModuleCode", "frmSaleReturn"}, {"ParentModuleNo", "10"}, {"UpdateInventoryFlag", "1"},
         {"ModuleUseTypeCode", "Goods"}},
        {{"ModuleNo", "12"}, {"ModuleCode", "frmSaleFinish"}, {"ParentModuleNo", "10"}, {"UpdateInventoryFlag", "1"},
         {"ModuleUseTypeCode", "Goods"}, {"PrefFieldName", "Finish"}, {"IsPrimarySubModule", "1"}},
        {{"ModuleNo", "13"}, {"ModuleCode", "frmSalePayment"}, {"ParentModuleNo", "10"}, {"UpdateAccountFlag", "1"},
         {"ModuleUseTypeCode", "Account"}},
        {{"ModuleNo", "14"}, {"ModuleCode", "frmSaleInvoice"}, {"ParentModuleNo", "10"}, {"ModuleUseTypeCode", "Invoice"}},
        {{"ModuleNo", "15"}, {"ModuleCode", "frmMaterialReturn"}, {"ParentModuleNo", "10"}, {"UpdateInventoryFlag", "1"},
         {"ModuleUseTypeCode", "Material"}},
        {{"ModuleNo", "20"}, {"ModuleCode", "frmDeposit"}, {"UpdateAccountFlag", "1"}, {"UpdateCustomerDepositAmountFlag", "1"}},
        {{"ModuleNo", "21"}, {"ModuleCode", "frmPayToSupplierOrder"}, {"UpdateAccountFlag", "-1"}},
        {{"ModuleNo", "22"}, {"ModuleCode", "frmCustomerPointsExchangeGiftOrder"}},
    }));
    const TModuleClass *sale = r.GetModuleByNo(10);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->SubModuleNoList, QStringLiteral("5,11,12,13,14,15"));   // a child numbered below its parent too
    // Modules 11 and 12 both reverse the parent's inventory flag with the Goods use type. Only 12
    // has a PrefFieldName and IsPrimarySubModule, and 11 is the one expected as the return module.
    EXPECT_EQ(sale->ReturnModuleNo, 11);
    EXPECT_TRUE(r.GetModuleByNo(11)->IsReturnModule);
    EXPECT_FALSE(r.GetModuleByNo(12)->IsReturnModule);   // a completion sub-module
    EXPECT_FALSE(r.GetModuleByNo(15)->IsReturnModule);   // another use type
    EXPECT_EQ(sale->PrimarySubModuleNo, 12);
    // Module 13 updates accounts with the Account use type and is expected as the payment module;
    // both it and the parent are expected to have PayOnTrade.
    EXPECT_EQ(sale->PaymentModuleNo, 13);
    EXPECT_TRUE(sale->PayOnTrade);
    EXPECT_TRUE(r.GetModuleByNo(13)->PayOnTrade);
    EXPECT_EQ(sale->InvoiceModuleNo, 14);
    EXPECT_TRUE(r.GetModuleByNo(20)->PayOnTrade);        // account and deposit flags equal
    EXPECT_FALSE(r.GetModuleByNo(21)->PayOnTrade);
    // Module 21 has no parent and an account flag of -1, and it is expected as the supplier
    // payment module; no row is expected as the customer one.
    EXPECT_EQ(r.supplierPaymentModule(), r.GetModuleByNo(21));
    EXPECT_EQ(r.customerPaymentModule(), nullptr);
    EXPECT_TRUE(r.GetModuleByNo(22)->ModuleDetailUseGift);
}

}
