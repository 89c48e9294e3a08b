/*
 * Keeps the installed module registries and forwards each lookup to the current one. Every lookup
 * returns null when no registry is installed. A registry replaced by a newer one is kept in `all`
 * and not destroyed until the process ends. The mutex guards only installing and reading the
 * current pointer; the lookups themselves run outside it.
 */
#include "client/app/Modules.h"

#include <mutex>
#include <vector>

namespace tessaro {

namespace {
struct Installed
{
    std::mutex mutex;
    std::vector<std::unique_ptr<ModuleRegistry>> all;   // the last one is current
    ModuleRegistry *current = nullptr;
};
Installed &installed()
{
    static Installed instance;
    return instance;
}
}

void InstallModuleRegistry(std::unique_ptr<ModuleRegistry> registry)
{
    Installed &i = installed();
    std::lock_guard lock(i.mutex);
    // `current` is set before the null check, so installing a null registry makes lookups return
    // null while the older registries stay stored.
    i.current = registry.get();
    if (registry)
        i.all.push_back(std::move(registry));
}

ModuleRegistry *CurrentModuleRegistry()
{
    Installed &i = installed();
    std::lock_guard lock(i.mutex);
    return i.current;
}

TModuleClass *GetModuleByNo(int moduleNo)
{
    const ModuleRegistry *r = CurrentModuleRegistry();
    return r ? r->GetModuleByNo(moduleNo) : nullptr;
}

TModuleClass *GetModuleByCode(QStringView moduleCode)
{
    const ModuleRegistry *r = CurrentModuleRegistry();
    return r ? r->GetModuleByCode(moduleCode) : nullptr;
}

TModuleFieldClass *GetModuleField(int moduleNo, int tableNo, QStringView fieldName)
{
    const ModuleRegistry *r = CurrentModuleRegistry();
    return r ? r->GetModuleField(moduleNo, tableNo, fieldName) : nullptr;
}

TModuleFieldClass *NextModuleField(int moduleNo, int tableNo, int &cursor)
{
    const ModuleRegistry *r = CurrentModuleRegistry();
    return r ? r->NextModuleField(moduleNo, tableNo, cursor) : nullptr;
}

TModuleSQLClass *GetModuleSQL(int moduleNo, int tableNo)
{
    const ModuleRegistry *r = CurrentModuleRegistry();
    return r ? r->GetModuleSQL(moduleNo, tableNo) : nullptr;
}

}
