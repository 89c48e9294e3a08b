/*
 * Prepares the client before its main window shows: wires the server-message sink, creates the
 * local folders, writes any missing seed cache files and reads the application type, which must
 * succeed for the start to go on. The developer flag, window classes, key filter and window probe
 * come only after that, so a failed start sets up none of them.
 */
#include "client/app/StartUp.h"
#include "client/workbook/WorkbookExchange.h"

#include "client/admin/TfrmEmployeeModuleOperationRight.h"
#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/app/ApplicationType.h"
#include "client/app/SeedCacheFiles.h"
#include "client/basedata/BaseDataEditor.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/reports/TfrmBaseReport.h"
#include "client/maps/TfrmBaseMap.h"
#include "client/remote/ServerConnection.h"
#include "client/selection/SelectionHooks.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/WindowProbe.h"
#include "client/windows/messages/WidgetRemoteMessages.h"
#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTextStream>

namespace tessaro {

QString DeveloperConfigFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tessaro/Developer.ini");
}

bool ReadDeveloperMode()
{
    return ReadIniBool(DeveloperConfigFile(), QStringLiteral("Debug"), QStringLiteral("IsInDevelopment"));
}

void RegisterWindowClasses()
{
    RegisterMapWindowClass();
    RegisterRightsEditorClass();
    RegisterBaseDataEditClasses();
    InstallSelectionHooks();
    RegisterBaseDataListClass();
    RegisterDocumentWindowClass();
    RegisterReportWindowClass();
    workbook::InstallWorkbookExchange();
    InstallBaseDataEditor();
}

bool PrepareStartUp(bool quiet, QString *error)
{
    // Static because the connection is given a pointer to it that must stay valid after this call
    // returns.
    static WidgetRemoteMessages messages;
    remote::clientDataConnection().setMessages(&messages);
    QApplication::setApplicationDisplayName(QString());

    const LocalFolders &folders = LocalFolders::instance();
    folders.createStartFolders();
    const QString sourceFolder = FindSystemDataSourceFolder();
    // A seed failure alone does not stop the start. Only a failing InitApplicationType does, and
    // the seed error is then reported with it.
    const QString seedError = InstallSeedCacheFiles(folders.systemDataFolder(), sourceFolder);
    if (!InitApplicationType()) {
        if (error)
            *error = seedError;
        QString message = QStringLiteral("System Error: Can not Init Application Type.");
        // The list of searched folders is added only when no folder with schema.sd was found;
        // other causes get the bare message.
        if (sourceFolder.isEmpty()) {
            // Say where the system data was looked for and how to point the program at it.
            message += QStringLiteral("\n\nThe system data (a folder \"systemdata\" holding \"schema.sd\") was not found in:\n  ")
                + SystemDataSearchFolders().join(QStringLiteral("\n  "))
                + QStringLiteral("\n\nSet the environment variable TESSARO_SYSTEMDATA_DIR to that folder, or install it "
                                 "under /usr/share/tessaro/systemdata.");
        }
        if (quiet)
            QTextStream(stderr) << message << (seedError.isEmpty() ? QString() : QStringLiteral(" (") + seedError + u')') << '\n';
        else
            QMessageBox::critical(nullptr, QString(), message);
        return false;
    }
    loginState().DeveloperMode = ReadDeveloperMode();
    RegisterWindowClasses();
    installHotKeyFilter();
    InstallWindowProbe();
    return true;
}

}
