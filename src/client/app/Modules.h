#pragma once

#include "core/metadata/ModuleRegistry.h"

#include <QStringView>

#include <memory>

namespace tessaro {

// The process-wide module metadata of the client: installed once after login (and again after
// a login to another account set), read everywhere through the accessors below. A registry that
// is replaced stays alive until the process ends, so records taken from it stay valid.
// The server keeps its own ModuleRegistry object instead.
void InstallModuleRegistry(std::unique_ptr<ModuleRegistry> registry);
// The installed registry; none before the first install.
ModuleRegistry *CurrentModuleRegistry();

TModuleClass *GetModuleByNo(int moduleNo);
TModuleClass *GetModuleByCode(QStringView moduleCode);
TModuleFieldClass *GetModuleField(int moduleNo, int tableNo, QStringView fieldName);
TModuleFieldClass *NextModuleField(int moduleNo, int tableNo, int &cursor);
TModuleSQLClass *GetModuleSQL(int moduleNo, int tableNo);

}
