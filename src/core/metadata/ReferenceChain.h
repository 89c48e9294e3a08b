#pragma once

#include <QList>
#include <QString>

namespace tessaro {

class ModuleRegistry;
class TModuleClass;
class TModuleFieldClass;

// The walk from a display field of a referenced record to the column that finally holds its
// value: the field names a module (RefModuleNo) and a field of it (its key name in the
// referenced module); when that field references further, the walk goes on. A module met twice
// ends the walk (a loop in the metadata). The statement composer (joins), the row completion of
// the client's library and the composer's reference targets all follow it.
struct ReferenceStep
{
    const TModuleFieldClass *via = nullptr;    // the referring field of this step
    const TModuleClass *module = nullptr;      // the module it references
    QString keyName;                           // the field's name in that module
    const TModuleFieldClass *target = nullptr; // that field in the module's table 1; null when missing
};

struct ReferenceChain
{
    QList<ReferenceStep> steps;
    // The walk stopped at a RefModuleNo that names no module (the steps before it are kept).
    bool unknownModule = false;
};

ReferenceChain referenceChainOf(const ModuleRegistry &registry, const TModuleFieldClass &field);

}
