#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// The client's local folder tree and the fixed files in it. Everything lives under the data root
// "TessaroSystem/" inside a base folder: the application folder when it is writable, else the
// user's application data location. Paths of folders end with "/".
//
//   TessaroSystem/                      data root
//     SystemData/                       system-data cache, SystemDataConfig.ini
//     SoftwareData/                     Config.ini, UserParameters.ini,
//                                       frmModuleField.UserDefinedParameter
//       RecentLog/                      RecentLog_ModuleValue.ini, RecentLog_ModuleFieldValue.ini
//         RecentSelectedTime/           last selections per module
//     DataBackup/                       local backups (data recycle bin)
//     PrintingTemplate/                 print templates
//     ExportingTemplate/                export templates
class LocalFolders
{
public:
    // baseFolder is the folder that holds (or will hold) "TessaroSystem/".
    explicit LocalFolders(const QString &baseFolder);

    // The application folder when it exists and is writable, else the user's application data
    // location.
    static QString defaultBaseFolder();
    // The choice above for given folders; the fallback is used when appFolder is not writable.
    static QString chooseBaseFolder(const QString &appFolder, const QString &fallbackFolder);

    // The process-wide tree, created from defaultBaseFolder() on first use.
    static LocalFolders &instance();
    // Points the process-wide tree at another base folder (tests, a command-line override).
    static void setInstanceBaseFolder(const QString &baseFolder);

    QString baseFolder() const { return m_base; }
    QString dataRoot() const;
    QString systemDataFolder() const;
    QString softwareDataFolder() const;
    QString backupFolder() const;
    QString printingTemplateFolder() const;
    QString exportingTemplateFolder() const;
    QString recentLogFolder() const;
    QString recentSelectedTimeFolder() const;

    QString configIni() const;                      // SoftwareData/Config.ini
    QString userParametersIni() const;              // SoftwareData/UserParameters.ini
    QString userDefinedParameterFile() const;       // SoftwareData/frmModuleField.UserDefinedParameter
    QString systemDataConfigIni() const;            // SystemData/SystemDataConfig.ini
    QString recentLogModuleValueIni() const;        // RecentLog/RecentLog_ModuleValue.ini
    QString recentLogModuleFieldValueIni() const;   // RecentLog/RecentLog_ModuleFieldValue.ini

    // At start: data root, system data, software data and backup, then the printing and exporting
    // template folders, in that order; folders that exist are left alone. `created`, when given,
    // receives the folders that were made, in order. False when a folder could not be made (the
    // rest are still tried; later file operations there fail where they happen).
    bool createStartFolders(QStringList *created = nullptr) const;
    // At login: the recent-log folder and its "RecentSelectedTime/" folder.
    bool createRecentLogFolders(QStringList *created = nullptr) const;

private:
    bool createFolders(const QStringList &folders, QStringList *created) const;

    QString m_base;
};

}
