/*
 * Builds the client's local paths from one base folder, which is made absolute and clean and ends
 * with "/", and creates the folders on request. The single process-wide tree lives in a static
 * slot: instance() creates it lazily from defaultBaseFolder(), and setInstanceBaseFolder replaces
 * it. Every folder and file path is a fixed name appended to dataRoot(), so changing the base
 * moves the whole tree.
 */
#include "client/app/LocalFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace tessaro {

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

std::unique_ptr<LocalFolders> &instanceSlot()
{
    static std::unique_ptr<LocalFolders> folders;
    return folders;
}

}

// A relative base resolves against the current directory: "data" becomes "<cwd>/data/", and
// "/srv/x/../y" becomes "/srv/y/".
LocalFolders::LocalFolders(const QString &baseFolder)
    : m_base(withSlash(QDir::cleanPath(QDir(baseFolder).absolutePath())))
{
}

QString LocalFolders::chooseBaseFolder(const QString &appFolder, const QString &fallbackFolder)
{
    const QFileInfo app(appFolder);
    const QFileInfo root(QDir(appFolder).filePath(QStringLiteral("TessaroSystem")));
    // Usable means the application folder is a writable directory and TessaroSystem either does
    // not exist yet or is itself a writable directory.
    const bool usable = app.isDir() && app.isWritable() && (!root.exists() || (root.isDir() && root.isWritable()));
    // An empty fallback keeps appFolder even when it is not usable.
    return usable || fallbackFolder.isEmpty() ? appFolder : fallbackFolder;
}

QString LocalFolders::defaultBaseFolder()
{
    return chooseBaseFolder(QCoreApplication::applicationDirPath(),
                            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

LocalFolders &LocalFolders::instance()
{
    auto &slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<LocalFolders>(defaultBaseFolder());
    return *slot;
}

// The previous tree is destroyed, so references returned earlier by instance() must not be used
// afterwards.
void LocalFolders::setInstanceBaseFolder(const QString &baseFolder)
{
    instanceSlot() = std::make_unique<LocalFolders>(baseFolder);
}

QString LocalFolders::dataRoot() const { return m_base + QStringLiteral("TessaroSystem/"); }
QString LocalFolders::systemDataFolder() const { return dataRoot() + QStringLiteral("SystemData/"); }
QString LocalFolders::softwareDataFolder() const { return dataRoot() + QStringLiteral("SoftwareData/"); }
QString LocalFolders::backupFolder() const { return dataRoot() + QStringLiteral("DataBackup/"); }
QString LocalFolders::printingTemplateFolder() const { return dataRoot() + QStringLiteral("PrintingTemplate/"); }
QString LocalFolders::exportingTemplateFolder() const { return dataRoot() + QStringLiteral("ExportingTemplate/"); }
QString LocalFolders::recentLogFolder() const { return softwareDataFolder() + QStringLiteral("RecentLog/"); }
QString LocalFolders::recentSelectedTimeFolder() const { return recentLogFolder() + QStringLiteral("RecentSelectedTime/"); }

QString LocalFolders::configIni() const { return softwareDataFolder() + QStringLiteral("Config.ini"); }
QString LocalFolders::userParametersIni() const { return softwareDataFolder() + QStringLiteral("UserParameters.ini"); }
QString LocalFolders::userDefinedParameterFile() const
{
    return softwareDataFolder() + QStringLiteral("frmModuleField.UserDefinedParameter");
}
QString LocalFolders::systemDataConfigIni() const { return systemDataFolder() + QStringLiteral("SystemDataConfig.ini"); }
QString LocalFolders::recentLogModuleValueIni() const
{
    return recentLogFolder() + QStringLiteral("RecentLog_ModuleValue.ini");
}
QString LocalFolders::recentLogModuleFieldValueIni() const
{
    return recentLogFolder() + QStringLiteral("RecentLog_ModuleFieldValue.ini");
}

// Existing folders are skipped. mkdir makes only the last level, so each folder's parent must
// exist already or come earlier in the list. A failure does not stop the loop: if dataRoot cannot
// be made, its subfolders fail too, and the result is false.
bool LocalFolders::createFolders(const QStringList &folders, QStringList *created) const
{
    bool ok = true;
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        if (info.isDir())
            continue;
        // One level at a time, so the order of creation is the order of the list.
        if (QDir().mkdir(folder)) {
            if (created)
                created->append(folder);
        } else {
            ok = false;
        }
    }
    return ok;
}

bool LocalFolders::createStartFolders(QStringList *created) const
{
    // The base may be several levels deep, so it alone is made with mkpath.
    if (!QDir().mkpath(m_base))
        return false;
    return createFolders({dataRoot(), systemDataFolder(), softwareDataFolder(), backupFolder(),
                          printingTemplateFolder(), exportingTemplateFolder()},
                         created);
}

bool LocalFolders::createRecentLogFolders(QStringList *created) const
{
    // dataRoot and softwareDataFolder come first so the recent-log folders have their parents even
    // when the start folders were never created.
    return createFolders({dataRoot(), softwareDataFolder(), recentLogFolder(), recentSelectedTimeFolder()}, created);
}

}
