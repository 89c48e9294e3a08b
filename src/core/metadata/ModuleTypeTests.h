#pragma once

#include "core/metadata/ModuleClass.h"

#include <QStringView>

namespace tessaro {

// Highest number of a system module: system modules arrive with the system data, modules above
// it are defined by the user (business modules of the account set).
constexpr int MaxSystemModuleNo = 9999;

bool isBaseDataModule(const TModuleClass &module);   // ModuleTypeCode "BaseData"
bool isOrderModule(const TModuleClass &module);      // "Order"
bool isReportModule(const TModuleClass &module);     // "Report"
bool isMapModule(const TModuleClass &module);        // "Map"
bool isSystemModule(const TModuleClass &module);     // ModuleNo at most 9999
bool isSystemModuleNo(int moduleNo);
// "frmMaterial", "frmPurchasedMaterial", "frmSelfMadeMaterial", "frmOutsourcingMaterial".
bool isMaterialModule(const TModuleClass &module);
// ModuleUseTypeCode "Material", "PurchasedMaterial", "SelfMadeMaterial", "OutsourcingMaterial",
// "SemiMadeMaterial".
bool isMaterialUse(const TModuleClass &module);
bool isMaterialUseType(QStringView moduleUseTypeCode);
bool isColorModule(const TModuleClass &module);      // "frmColor"
bool isSizeModule(const TModuleClass &module);       // "frmSize", "frmSizeType", "frmSizeGroup"
bool isRetailModule(const TModuleClass &module);     // "frmRetailOrder", "frmRetailReturnOrder"
// "frmOtherToWarehouseOrder", "frmOtherOffWarehouseOrder".
bool isOtherWarehouseOrder(const TModuleClass &module);
// A map numbered a multiple of 1000 other than "frmMapSystemNavigation".
bool isTopMap(const TModuleClass &module);

}
