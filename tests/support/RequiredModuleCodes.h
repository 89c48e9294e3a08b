#pragma once

namespace tessaro::test {

// Every module code the program opens, looks up or compares with. The shipped folder must define
// each of them.
inline constexpr const char *RequiredModuleCodes[] = {
    "frmAccount", "frmAllocateInOrder", "frmAllocateOutOrder", "frmApplicationType",
    "frmCheckAllInventoryOrder", "frmCheckAllInventoryOrderEmployee", "frmCheckInventoryOrder", "frmColor",
    "frmCompany", "frmControlType", "frmCustomer", "frmCustomerColorMapping", "frmCustomerContact",
    "frmCustomerGoodsMapping", "frmCustomerPayOrder", "frmCustomerPointsExchangeDepositOrder",
    "frmCustomerPointsExchangeGiftOrder", "frmCustomerPurchaseOrder", "frmCustomerPurchasePlanOrder",
    "frmCustomerPurchaseReturnOrder", "frmCustomerSizeMapping", "frmEditableModule", "frmEducationBackground",
    "frmEmployee", "frmEmployeeModuleOperationRight", "frmEmployeeModuleRight", "frmEmployeeSalaryOrder",
    "frmEmployeeSchedule", "frmFieldDataType", "frmFieldUseType", "frmFixedExpenseOrder", "frmFixedIncomeOrder",
    "frmGoods", "frmGoodsComponent", "frmGoodsEdit", "frmGoodsManufactureOrder",
    "frmGoodsManufactureOrderMaterial", "frmGoodsManufactureOrderProcess", "frmGoodsManufactureOrderQCQualified",
    "frmGoodsManufactureOrderQCUnQualified", "frmGoodsManufactureOrderTakeMaterial", "frmGoodsManufactureProcess",
    "frmGoodsOutsourcingManufactureOrder", "frmGoodsPromotionSetting", "frmGoodsPromotionSettingEdit",
    "frmGoodsSKU", "frmGoodsUniqueCode", "frmInitializeAccountAmountOrder", "frmInterfaceHint", "frmInventory",
    "frmInventoryProductionDate", "frmInventoryStorageLocation", "frmInvoiceCheckResultType",
    "frmManufactureProcess", "frmMapSupplyChainManagement", "frmMapSystemNavigation", "frmMaterial",
    "frmMaterialInventory", "frmMaterialSourceType", "frmMaterialWarehouse", "frmModule", "frmModuleField",
    "frmModuleMapDetail", "frmModuleSQL", "frmMrpOperation", "frmMrpOperationHelp", "frmMrpOperationResult",
    "frmOcrBusinessCard", "frmOcrImageText", "frmOcrInvoice", "frmOperation", "frmOperatorType", "frmOrderModule",
    "frmOrderModuleFieldTemplate", "frmOtherOffWarehouseOrder", "frmOtherToWarehouseOrder",
    "frmOutsourcingMaterial", "frmOutsourcingMaterialComponent", "frmOutsourcingMaterialManufactureOrder",
    "frmOutsourcingMaterialManufactureProcess", "frmPayToSupplierOrder", "frmProductType",
    "frmPurchaseMaterialOrder", "frmPurchaseMaterialPlanOrder", "frmPurchaseMaterialReturnOrder",
    "frmPurchaseOrder", "frmPurchaseOrderInvoice", "frmPurchasePlanOrder", "frmPurchaseReturnOrder",
    "frmPurchasedMaterial", "frmReportAllOrder", "frmReportCustomerPurchaseQuantityDifference",
    "frmReportGoodsManufactureOrderDay", "frmReportHistoricalInventory",
    "frmReportInventoryChangeAndAllocationSuggestion", "frmReportInventoryChangeAndPurchaseSuggestion",
    "frmReportInvoiceOrder", "frmReportModuleFieldTemplate", "frmReportPaymentOrder",
    "frmReportPurchaseMaterialOrderPaymentUnfinished", "frmReportPurchaseMaterialQuantityDifference",
    "frmReportPurchaseOrderPaymentUnfinished", "frmReportPurchaseQuantityDifference",
    "frmReportSaleOrderPaymentUnfinished", "frmReportStatementOfFinancialPosition", "frmReportWarehouse",
    "frmReportWarehouseProfit", "frmRetailOrder", "frmRetailOrderPayment", "frmRetailReturnOrder", "frmSaleOrder",
    "frmSalePlanOrder", "frmSelfMadeMaterial", "frmSelfMadeMaterialComponent",
    "frmSelfMadeMaterialManufactureOrder", "frmSelfMadeMaterialManufactureProcess", "frmSize", "frmSizeGroup",
    "frmSizeType", "frmSupplier", "frmSupplierColorMapping", "frmSupplierGoodsMapping",
    "frmSupplierMaterialMapping", "frmSupplierSaleMaterialOrder", "frmSupplierSaleMaterialPlanOrder",
    "frmSupplierSaleOrder", "frmSupplierSalePlanOrder", "frmSupplierSizeMapping", "frmSystemLanguage",
    "frmSystemParameter", "frmTaxBureauType", "frmTaxIndustry", "frmTaxRegion", "frmTaxRegionBureau", "frmTest",
    "frmTimeUnit", "frmTransferAccountOrder", "frmUserLanguage", "frmUserModule", "frmUserModuleField",
    "frmWarehouse", "frmWarehouseStorageLocationInOutStrategy",
    // Modules the program needs beyond those it names.
    "frmDepartment", "frmArrowType", "frmModuleType", "frmModuleUseType",
};

}
