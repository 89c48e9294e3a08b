#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessaro {

// What the window base needs to know of a module: a copy of the fields of its module record.
struct ModuleInfo
{
    int ModuleNo = 0;
    QString ModuleCode;       // "frmGoods"
    QString ModuleName;       // untranslated
    QString ModuleTypeCode;   // "BaseData", "Order", "Report", "Map", "Other"
    int ImageIndex = -1;
    bool RightControlEnabled = false;
};

// The window base finds module records through these look-ups. The module store installs them
// once it is built after login; until then (and in tests that install nothing) no module is
// known.
struct ModuleLookup
{
    std::function<std::optional<ModuleInfo>(const QString &moduleCode)> byCode;
    std::function<std::optional<ModuleInfo>(int moduleNo)> byNo;
};

void setModuleLookup(ModuleLookup lookup);
// Installs the look-ups over the installed module registry (CurrentModuleRegistry).
void InstallRegistryModuleLookup();
std::optional<ModuleInfo> FindModuleByCode(const QString &moduleCode);
std::optional<ModuleInfo> FindModuleByNo(int moduleNo);

// The module code of a window name: a trailing "_" followed by digits is cut ("frmGoods_2" ->
// "frmGoods"); other names are returned as they are.
QString ModuleCodeOfFormName(const QString &formName);

}
