/*
 * Derives the window class name of a module code from the form registry and the module look-up,
 * and tells whether that class can be created.
 */
#include "client/windows/base/ModuleWindowClass.h"

#include "client/windows/base/FormRegistry.h"
#include "client/windows/base/ModuleLookup.h"

#include <optional>

namespace tessaro {

namespace {

// Any type not listed here, including an empty one, gives an empty class name.
QString classOfType(const QString &type)
{
    if (type == QLatin1String("BaseData"))
        return QStringLiteral("TfrmBaseData");
    if (type == QLatin1String("BaseDataEdit"))
        return QStringLiteral("TfrmBaseDataEdit");
    if (type == QLatin1String("Order"))
        return QStringLiteral("TfrmBaseOrder");
    if (type == QLatin1String("Report"))
        return QStringLiteral("TfrmBaseReport");
    if (type == QLatin1String("Map"))
        return QStringLiteral("TfrmBaseMap");
    if (type == QLatin1String("Other"))
        return QStringLiteral("TfrmBaseOther");
    return QString();
}

}

QString ModuleWindowClassName(const QString &moduleCode)
{
    if (moduleCode.isEmpty())
        return QString();
    // A registered class named after the code overrides the module type, e.g. "frmGoods" is looked
    // for as "TfrmGoods".
    const QString special = QStringLiteral("T") + moduleCode;
    if (IsFormClassRegistered(special))
        return special;
    const QString editSuffix = QStringLiteral("Edit");
    // For "frmGoodsEdit" the base code is "frmGoods". The edit class is used only when that base
    // module has the type BaseData; otherwise the module's own type decides.
    if (moduleCode.endsWith(editSuffix)) {
        const std::optional<ModuleInfo> base = FindModuleByCode(moduleCode.left(moduleCode.size() - editSuffix.size()));
        if (base && base->ModuleTypeCode == QLatin1String("BaseData"))
            return classOfType(QStringLiteral("BaseDataEdit"));
    }
    const std::optional<ModuleInfo> module = FindModuleByCode(moduleCode);
    return module ? classOfType(module->ModuleTypeCode) : QString();
}

bool IsModuleWindowAvailable(const QString &moduleCode)
{
    const QString className = ModuleWindowClassName(moduleCode);
    // A type class such as TfrmBaseOther has a name but may not be registered, so a non-empty name
    // alone is not enough.
    return !className.isEmpty() && IsFormClassRegistered(className);
}

}
