// SyncRefModuleNoList: the user-defined modules whose records a module's fields show, so that
// their changes travel with the module's data.
#include "core/metadata/MetadataBuildSteps.h"

#include "core/metadata/ModuleTypeTests.h"

#include <QSet>

namespace tessaro {

// Walks each field's chain of references in first-found order: to the module the field names, then
// through that module's table-1 field with the key name, on while each step names another module.
// A field pointing straight at a system module is skipped, and a system module met later is not
// listed but still followed.
QList<int> SyncRefModulesOfTable(const ModuleRegistry &registry, const TModuleClass &module, int tableNo)
{
    QList<int> result;
    for (const TModuleFieldClass *f : registry.moduleFields(module.ModuleNo, tableNo)) {
        if (isSystemModuleNo(f->RefModuleNo))
            continue;
        // A fresh visited set for each field, so a reference cycle ends that field's walk instead
        // of looping.
        QSet<int> seen;
        int refNo = f->RefModuleNo;
        QString key = f->keyNameInReferencedModule();
        while (refNo > 0 && !seen.contains(refNo)) {
            seen.insert(refNo);
            if (!isSystemModuleNo(refNo) && refNo != module.ModuleNo && !result.contains(refNo))
                result.append(refNo);
            const TModuleFieldClass *next = registry.GetModuleField(refNo, 1, key);
            // The walk also stops when the key field is missing or refers back to its own module.
            if (!next || next->RefModuleNo <= 0 || next->RefModuleNo == refNo)
                break;
            refNo = next->RefModuleNo;
            key = next->keyNameInReferencedModule();
        }
    }
    return result;
}

void BuildSyncRefModuleLists(ModuleRegistry &registry)
{
    for (TModuleClass *m : registry.modules()) {
        QList<int> list = SyncRefModulesOfTable(registry, *m, 1);
        // Table 2 is read only when the module has SQL for it; its modules are added after table
        // 1's and without duplicates.
        if (registry.GetModuleSQL(m->ModuleNo, 2)) {
            for (int no : SyncRefModulesOfTable(registry, *m, 2)) {
                if (!list.contains(no))
                    list.append(no);
            }
        }
        m->SyncRefModuleNoList = list;
    }
}

}
