/*
 * Builds the unfiltered select of a module table's rows, aliasing the table "a" for appended
 * conditions.
 */
#include "server/reads/ModuleSelect.h"

#include "core/metadata/ModuleRegistry.h"

namespace tessaro::server {

QString moduleSelectSql(const ModuleRegistry &registry, const TModuleClass &module, int tableNo)
{
    return QStringLiteral("select a.* from \"%1\" a").arg(registry.TableNameOf(module.ModuleNo, tableNo));
}

}
