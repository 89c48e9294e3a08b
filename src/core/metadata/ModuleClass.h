#pragma once

#include "core/metadata/RecordProperties.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro {

// Every property of a module record in declared order: I = Integer, B = Boolean, T = text,
// L = integer list. Text properties whose name ends in "Field" hold field names of the module
// (or comma lists of them), never values.
#define TESSARO_MODULE_PROPERTIES(I, B, T, L) \
    I(ModuleNo) T(ModuleCode) T(ModuleName) T(ModuleShortName) T(ModuleTypeCode) T(ModuleUseTypeCode) \
    B(VisibleFlag) B(RightControlEnabled) I(ImageIndex) T(Hint) T(TableName) T(DetailTableName) \
    T(DetailTableRefKeyField) I(DetailUseModuleNo) I(DetailUseKeyModuleNo) T(DetailUseKeyField) \
    T(ImageTableName) T(ModuleRecordNoDataTypeCode) T(OrderFlag) T(PrefFieldName) I(ModuleTypeNo) \
    B(CanAdd) B(CanEdit) B(CanDelete) B(CanAddDetail) B(CanEditDetail) B(CanDeleteDetail) \
    B(CanImport) B(CanAudit) B(RequireAudit) \
    T(PrimaryKeyField) B(PrimaryKeyFieldIsMulti) T(FirstPrimaryKeyField) T(SecondPrimaryKeyField) \
    T(PrimaryCodeField) T(PrimaryNameField) \
    T(OrderNoField) T(OrderDateField) T(DepartmentNoField) T(EmployeeNoField) T(CreatorNoField) \
    T(CreateDateField) T(EditorNoField) T(EditDateField) T(AuditFlagField) T(AuditDateField) \
    T(AuditorNoField) T(AuditorNameField) \
    I(PaymentModuleNo) I(InvoiceModuleNo) B(ModuleAmountEnabled) I(UpdateAccountFlag) \
    T(AccountNoField) T(AccountPaymentAmountField) T(SumAccountPaymentAmountField) \
    T(AccountPaymentHandlerNoField) T(AccountPaymentDateField) T(ToAccountNoField) \
    T(ToAccountPaymentAmountField) \
    B(UpdateCustomerConsumptionQuantityFlag) B(UpdateCustomerConsumptionAmountFlag) \
    T(CustomerConsumptionPointsField) I(UpdateCustomerConsumptionPointsFlag) \
    T(CustomerDepositAmountField) I(UpdateCustomerDepositAmountFlag) \
    T(QuantityField) T(InventoryQuantityField) T(SumQuantityField) B(QuantityNeedToBeFinished) \
    T(PlanFinishDateField) T(DetailPlanFinishDateField) T(FinishQuantityField) T(UnFinishQuantityField) \
    T(QuantityFinishFlagField) T(TimelyFinishQuantityField) T(SumTimelyFinishQuantityField) \
    T(TimelyFinishQuantityRateField) T(AvgTimelyFinishQuantityRateField) \
    T(QuantityAbandonFinishFlagField) T(DetailQuantityFinishFlagField) T(DetailFinishFlagField) \
    T(BoxQuantityField) T(QuantityInBoxField) T(PriceField) \
    B(AllowQuantityMoreThanParentQuantity) T(DiscountRateField) \
    T(SumAmountDiscountRateField) T(SumAmountPricePercentageField) \
    T(PriceIncludeTaxField) T(PreTaxAmountField) T(TaxRateField) T(TaxAmountField) T(AmountField) \
    T(ParentOrderFinishAmountField) T(SumAmountField) T(OrderOtherExpenseField) T(OrderTotalAmountField) \
    T(UnFinishAmountField) T(PaymentFinishFlagField) \
    T(MasterFinanceFieldList) T(DetailFinanceFieldList) \
    T(WarehouseNoField) T(SupplierNoField) T(CustomerNoField) T(ManufactureEmployeeNoField) \
    I(UpdateInventoryFlag) \
    B(FilterZeroQuantity) B(WarnGoodsShelfLifeExpirationBeforeAudit) B(FilterZeroQuantityAfterAudit) \
    T(InvoiceAmountField) T(SumInvoiceAmountField) T(ParentOrderNoField) T(SourceOrderNoField) \
    I(ParentModuleNo) B(IsReturnModule) I(ReturnModuleNo) T(SubModuleNoList) I(PrimarySubModuleNo) \
    B(IsPrimarySubModule) I(ReportModuleNo) I(DetailSourceModuleNo) B(OnlyOneRecordInDetail) \
    I(UnfinishedParentReportModuleNo) B(MustSelectFromUnfinishedParent) B(UseParentQuantityField) \
    B(IsForeign) \
    T(RemarkField) T(DetailRemarkField) T(PrintedCountField) T(GUIDField) T(UserIpField) \
    T(UserPortNoField) T(UserDatabaseNameField) T(MyCodeInForeignSystemField) \
    T(StorageLocationTableName) T(StorageLocationCodeQuantityField) \
    B(DetailBoxEnabled) B(ScanDetailEnabled) \
    T(NeedScanFlagField) T(ScanFlagField) T(ScannerNoField) T(ScanQuantityField) \
    B(HavingDetailField) T(TagNoField) T(TagFlagField) T(StateNoField) T(DetailStateNoField) \
    B(IsTrade) B(NeedDelivery) B(PayOnTrade) B(ModuleDetailUseGift) T(ModulePath) \
    B(UpdateCustomerUnPaidOrderDateFlag) B(UpdateSupplierUnFinishAmountFlag) \
    B(UpdateCustomerUnFinishAmountFlag) \
    T(AuditProcedureTable) T(AuditProcedureRecordTable) T(AuditProcedureSql) T(AuditProcedureRecordSql) \
    I(DataSourceModuleNo) L(SubDataModuleNoList) T(ManufactureProcessNoField) \
    B(IsManufactureOrder) B(IsManufactureProcessOrder) \
    T(ManufactureProductNoField) T(ManufactureCurrentProcessNoField) \
    T(LongitudeField) T(LatitudeField) T(DistanceField) \
    T(DetailLongitudeField) T(DetailLatitudeField) T(DetailDistanceField) \
    L(SyncRefModuleNoList)

// A module: a base-data list, a kind of document ("Order"), a report or a navigation map. Plain
// storage created with every property zero, empty or false; filled from the module rows of the
// system data and by the derivations of the metadata build.
class TModuleClass
{
public:
#define TESSARO_DECLARE_I(n) int n = 0;
#define TESSARO_DECLARE_B(n) bool n = false;
#define TESSARO_DECLARE_T(n) QString n;
#define TESSARO_DECLARE_L(n) QList<int> n;
    TESSARO_MODULE_PROPERTIES(TESSARO_DECLARE_I, TESSARO_DECLARE_B, TESSARO_DECLARE_T, TESSARO_DECLARE_L)
#undef TESSARO_DECLARE_I
#undef TESSARO_DECLARE_B
#undef TESSARO_DECLARE_T
#undef TESSARO_DECLARE_L

    // The properties by name (setting a property by its name, the use-type rule).
    static const PropertyTable<TModuleClass> &properties();

    // PrimaryKeyField as a list of names (blanks trimmed, empty parts left out). Parsed once when
    // the registry is built (freezeLists); a record changed afterwards is parsed again.
    QStringList primaryKeyFields() const;
    void freezeLists();

private:
    QString m_primaryKeySource;
    QStringList m_primaryKeys;
};

// A comma list of field names as names: blanks around names trimmed, empty parts left out.
QStringList splitFieldNames(QStringView list);

}
