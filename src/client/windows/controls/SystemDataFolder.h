#pragma once

#include "core/metadata/ModuleRegistryBuild.h"

#include <QString>

#include <memory>

namespace tessaro::server::systemdata {
struct SystemDataSet;
}

namespace tessaro {

// The module metadata straight from an authored system-data folder (docs/systemdata.md), without
// a server: for pictures of generated windows on a machine that runs no server, and for tests.
// The tables are shaped as the server's system-data list hands them to the client ("frmModule"
// joined with its editable-module, order-module, use-type, type and record-number type rows,
// "frmModuleSQL", "frmModuleField" with the use-type code, the two field templates by FieldName,
// every other table T as "frm" + T), and the registry is built with the same query hooks as
// after a login.
SystemTables SystemTablesFromSystemData(const server::systemdata::SystemDataSet &files);

// Reads the folder and builds the registry; none with `error` set (file:line: message) when the
// folder cannot be read.
std::unique_ptr<ModuleRegistry> BuildRegistryFromSystemDataFolder(const QString &folder, QString *error = nullptr);

// Where the authored system data of this installation lies: the folder "systemdata" beside the
// program or in one of the four folders above it (a build tree inside the source tree), else
// "/usr/share/tessaro/systemdata". Empty when none holds a "schema.sd".
QString FindSystemDataFolder();

}
