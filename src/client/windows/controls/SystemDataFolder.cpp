/*
 * Loads module metadata from a system-data folder on disk, and finds that folder relative to the
 * running program. A failed load passes the loader's problem text to `error` and returns no
 * registry.
 */
#include "client/windows/controls/SystemDataFolder.h"

#include "core/sql/ModuleQueryHooks.h"
#include "core/systemdata/SystemDataFiles.h"
#include "core/systemdata/SystemTablesFromFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tessaro {

std::unique_ptr<ModuleRegistry> BuildRegistryFromSystemDataFolder(const QString &folder, QString *error)
{
    systemdata::SystemDataSet files;
    systemdata::SystemDataError problem;
    if (!systemdata::SystemDataFiles::load(folder, &files, &problem)) {
        if (error)
            *error = problem.toString();
        return nullptr;
    }
    sql::ModuleQueryHooks hooks;
    return BuildModuleRegistry(systemdata::SystemTablesFromFiles(files), &hooks);
}

QString FindSystemDataFolder()
{
    QStringList candidates;
    QDir dir(QCoreApplication::applicationDirPath());
    // Checks the program's own folder and up to four parents; cdUp fails at the filesystem root
    // and ends the walk early.
    for (int up = 0; up <= 4; ++up) {
        candidates << dir.filePath(QStringLiteral("systemdata"));
        if (!dir.cdUp())
            break;
    }
    candidates << QStringLiteral("/usr/share/tessaro/systemdata");
    for (const QString &c : candidates) {
        // A folder counts only when it holds schema.sd. The first match in this order wins, so a
        // folder near the program takes precedence over the system path.
        if (QFileInfo::exists(c + QStringLiteral("/schema.sd")))
            return QDir::cleanPath(c);
    }
    return QString();
}

}
