/*
 * Follows a field's RefModuleNo from module to module. Each hop records the referenced module and
 * its table-1 field named by the key. The walk stops at a field that references nothing, a missing
 * target, an unknown module, or a module already visited.
 */
#include "core/metadata/ReferenceChain.h"

#include "core/metadata/ModuleRegistry.h"

#include <QSet>

namespace tessaro {

ReferenceChain referenceChainOf(const ModuleRegistry &registry, const TModuleFieldClass &field)
{
    ReferenceChain chain;
    const TModuleFieldClass *cur = &field;
    QSet<int> seen;
    while (cur && cur->RefModuleNo > 0 && !seen.contains(cur->RefModuleNo)) {
        seen.insert(cur->RefModuleNo);
        const TModuleClass *ref = registry.GetModuleByNo(cur->RefModuleNo);
        if (!ref) {
            chain.unknownModule = true;
            break;
        }
        ReferenceStep step;
        step.via = cur;
        step.module = ref;
        step.keyName = cur->keyNameInReferencedModule();
        step.target = registry.GetModuleField(ref->ModuleNo, 1, step.keyName);
        chain.steps << step;
        if (!step.target || step.target->RefModuleNo <= 0)
            break;
        cur = step.target;
    }
    return chain;
}

}
