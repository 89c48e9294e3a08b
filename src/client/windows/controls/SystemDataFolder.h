#pragma once

#include "core/metadata/ModuleRegistryBuild.h"

#include <QString>

#include <memory>

namespace tessaro {

// The module metadata straight from an authored system-data folder (docs/systemdata.md), without
// a server: for pictures of generated windows on a machine that runs no server, and for tests.
// The folder is read and converted to the tables the server's system-data list hands the client
// (src/core/systemdata), and the registry is built with the same query hooks as after a login.
// None with `error` set (file:line: message) when the folder cannot be read.
std::unique_ptr<ModuleRegistry> BuildRegistryFromSystemDataFolder(const QString &folder, QString *error = nullptr);

// Where the authored system data of this installation lies: the folder "systemdata" beside the
// program or in one of the four folders above it (a build tree inside the source tree), else
// "/usr/share/tessaro/systemdata". Empty when none holds a "schema.sd".
QString FindSystemDataFolder();

}
