/*
 * Classifies a module by its type code, its number, its use-type code or a fixed list of module
 * codes; each test reads only the record passed in and keeps no state.
 */
#include "core/metadata/ModuleTypeTests.h"

#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {
// Exact, case-sensitive comparison of ModuleCode with each listed code; an empty list gives false.
bool codeIn(const TModuleClass &module, std::initializer_list<const char *> codes)
{
    for (const char *c : codes) {
        if (module.ModuleCode == QLatin1String(c))
            return true;
    }
    return false;
}
}

bool isBaseDataModule(const TModuleClass &module) { return module.ModuleTypeCode == ModuleTypeCode::BaseData; }
bool isOrderModule(const TModuleClass &module) { return module.ModuleTypeCode == ModuleTypeCode::Order; }
bool isReportModule(const TModuleClass &module) { return module.ModuleTypeCode == ModuleTypeCode::Report; }
bool isMapModule(const TModuleClass &module) { return module.ModuleTypeCode == ModuleTypeCode::Map; }
// Only the upper bound is checked, so numbers of 0 and below also count as system modules.
bool isSystemModuleNo(int moduleNo) { return moduleNo <= MaxSystemModuleNo; }
bool isSystemModule(const TModuleClass &module) { return isSystemModuleNo(module.ModuleNo); }

bool isMaterialModule(const TModuleClass &module)
{
    return codeIn(module, {"frmMaterial", "frmPurchasedMaterial", "frmSelfMadeMaterial", "frmOutsourcingMaterial"});
}

bool isMaterialUseType(QStringView code)
{
    // Five use types count as material, including SemiMadeMaterial, while isMaterialModule tests
    // four module codes.
    return code == ModuleUseTypeCode::Material || code == ModuleUseTypeCode::PurchasedMaterial
           || code == ModuleUseTypeCode::SelfMadeMaterial || code == ModuleUseTypeCode::OutsourcingMaterial
           || code == ModuleUseTypeCode::SemiMadeMaterial;
}

bool isMaterialUse(const TModuleClass &module) { return isMaterialUseType(module.ModuleUseTypeCode); }
bool isColorModule(const TModuleClass &module) { return codeIn(module, {"frmColor"}); }
bool isSizeModule(const TModuleClass &module) { return codeIn(module, {"frmSize", "frmSizeType", "frmSizeGroup"}); }
bool isRetailModule(const TModuleClass &module) { return codeIn(module, {"frmRetailOrder", "frmRetailReturnOrder"}); }

bool isOtherWarehouseOrder(const TModuleClass &module)
{
    return codeIn(module, {"frmOtherToWarehouseOrder", "frmOtherOffWarehouseOrder"});
}

bool isTopMap(const TModuleClass &module)
{
    // With a map module, ModuleNo 3000 qualifies and 3001 does not; 0 also passes the modulo test.
    return isMapModule(module) && module.ModuleNo % 1000 == 0 && module.ModuleCode != QLatin1String("frmMapSystemNavigation");
}

}
