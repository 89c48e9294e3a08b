/*
 * Keeps the module look-up pair in a function-local static and answers module queries through it.
 * Every query finds no module until setModuleLookup or InstallRegistryModuleLookup fills the pair.
 * InstallRegistryModuleLookup turns the registry's module records into ModuleInfo copies.
 */
#include "client/windows/base/ModuleLookup.h"

#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

namespace tessaro {

namespace {

ModuleLookup &lookupStorage()
{
    static ModuleLookup lookup;
    return lookup;
}

}

void setModuleLookup(ModuleLookup lookup)
{
    lookupStorage() = std::move(lookup);
}

void InstallRegistryModuleLookup()
{
    auto infoOf = [](const TModuleClass *m) -> std::optional<ModuleInfo> {
        // A null registry record becomes nullopt rather than a default ModuleInfo.
        if (!m)
            return std::nullopt;
        return ModuleInfo{m->ModuleNo, m->ModuleCode, m->ModuleName, m->ModuleTypeCode, m->ImageIndex, m->RightControlEnabled};
    };
    ModuleLookup lookup;
    lookup.byCode = [infoOf](const QString &code) { return infoOf(GetModuleByCode(code)); };
    lookup.byNo = [infoOf](int no) { return infoOf(GetModuleByNo(no)); };
    setModuleLookup(lookup);
}

std::optional<ModuleInfo> FindModuleByCode(const QString &moduleCode)
{
    const ModuleLookup &l = lookupStorage();
    // An empty code never reaches the installed look-up.
    if (!l.byCode || moduleCode.isEmpty())
        return std::nullopt;
    return l.byCode(moduleCode);
}

std::optional<ModuleInfo> FindModuleByNo(int moduleNo)
{
    const ModuleLookup &l = lookupStorage();
    if (!l.byNo)
        return std::nullopt;
    return l.byNo(moduleNo);
}

QString ModuleCodeOfFormName(const QString &formName)
{
    const qsizetype underscore = formName.lastIndexOf(u'_');
    // A name with no underscore, or with one at its start or end, is returned whole: "_2" and
    // "frmGoods_" come back unchanged.
    if (underscore <= 0 || underscore == formName.size() - 1)
        return formName;
    for (qsizetype i = underscore + 1; i < formName.size(); ++i) {
        // Only ASCII digits count, so a suffix of digits from another script leaves the name
        // whole.
        if (!formName.at(i).isDigit() || formName.at(i).unicode() > 127)
            return formName;
    }
    return formName.left(underscore);
}

}
