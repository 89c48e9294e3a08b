#pragma once

#include <QString>

namespace tessaro {
class ModuleRegistry;
class TModuleClass;
}

namespace tessaro::server {

// The statement whose rows a client keeps for a module table (its library rows), without a
// condition. The synchronisation methods add "EditDate >= ?" to it, so its master table must
// carry the alias "a".
QString moduleSelectSql(const ModuleRegistry &registry, const TModuleClass &module, int tableNo);

}
