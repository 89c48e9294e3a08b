/*
 * Runs the login as a fixed chain of modal steps: choose the server, check the version, choose the
 * account set, load its data, log in the employee, then prepare the session. Each step returns
 * false after ending the program through LoginFailed or TerminateApplication, and StartLogin stops
 * at the first false. Command-line values from loginPresets() are put into each window before exec
 * and make it press OK on show. A process-wide terminating flag and an optional hook let tests
 * take the place of the real exit.
 */
#include "client/login/LoginSequence.h"

#include "client/cache/EditionFields.h"
#include "client/cache/UserCaptions.h"
#include "core/metadata/ModuleRegistry.h"

#include "client/admin/EmployeeRights.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/CacheStartup.h"
#include "client/cache/LanguageDictionary.h"
#include "client/cache/TfrmPublicProgressBar.h"
#include "client/login/LoginPresets.h"
#include "client/login/TfrmEditText.h"
#include "client/login/TfrmEmployeeLogin.h"
#include "client/login/TfrmSelectServer.h"
#include "client/login/TfrmSelectUserDatabase.h"
#include "client/maps/ModulePath.h"
#include "client/maps/RecordCountGetters.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"
#include "core/sql/ModuleQueryHooks.h"
#include "core/util/DateRangeRegistry.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "core/util/TextConversions.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>

namespace tessaro {

namespace {

// Function-local static flag shared by TerminateApplication, ApplicationIsTerminating and
// resetTermination.
bool &terminating()
{
    static bool flag = false;
    return flag;
}

std::function<void(int)> &terminateHook()
{
    // An empty hook means TerminateApplication calls QCoreApplication::exit.
    static std::function<void(int)> hook;
    return hook;
}

QString screenshotFile(const char *suffix)
{
    const QString prefix = loginPresets().screenshotPrefix;
    // With no prefix the file name is empty and the window takes no picture. With prefix "run1",
    // "-server.png" gives "run1-server.png".
    return prefix.isEmpty() ? QString() : prefix + QString::fromLatin1(suffix);
}

bool textFlag(const DataSet &rows, int row, const char *field)
{
    // A missing column or a null value reads as false. A Bool column is read directly, and any
    // other kind goes through TextToBool on its display text.
    const int c = rows.fieldIndex(QString::fromLatin1(field));
    if (c < 0 || rows.isNull(row, c))
        return false;
    if (rows.kind(c) == FieldKind::Bool)
        return rows.boolValue(row, c);
    return TextToBool(rows.displayText(row, c));
}

void loadAccountSetOptions()
{
    const QByteArray packet = remote::InterfaceGetUserDatabaseInfo();
    DataSet rows;
    // It returns and leaves the login state unchanged when the reply is null, the decode reports
    // an error, or there are no rows. Only row 0 is read.
    if (packet.isNull() || !decodePacket(packet, rows).isEmpty() || rows.rowCount() == 0)
        return;
    loginState().ManufacturingEnabled = textFlag(rows, 0, "ManufacturingEnabled");
    loginState().UniqueCodeEnabled = true;
}

}

void TerminateApplication(int exitCode)
{
    // The flag is set before the hook runs, so ApplicationIsTerminating is true even when a test
    // hook replaces the real exit.
    terminating() = true;
    if (terminateHook()) {
        terminateHook()(exitCode);
        return;
    }
    QCoreApplication::exit(exitCode);
}

bool ApplicationIsTerminating()
{
    // The connection's own termination request counts too, so a failed remote call also stops the
    // remaining steps.
    return terminating() || remote::clientDataConnection().terminationRequested();
}

void setTerminateHook(std::function<void(int)> hook)
{
    terminateHook() = std::move(hook);
}

void resetTermination()
{
    // The hook is left as it is; only the flag is cleared.
    terminating() = false;
}

void LoginFailed()
{
    ShowTimedInfo(TranslateText("登陆失败，系统将退出。"));
    TerminateApplication(1);
}

bool SelectServer()
{
    const LoginPresets &presets = loginPresets();
    for (;;) {
        // A new window is built on each pass. It is parented to the main window only while that
        // window is visible.
        TfrmSelectServer form(mainWindow() && mainWindow()->isVisible() ? mainWindow() : nullptr);
        if (presets.hasServer()) {
            // Only the values that were given are filled in; the others keep what the window
            // loaded.
            if (presets.serverAddress)
                form.edtServerAddress->setText(*presets.serverAddress);
            if (presets.portNo)
                form.edtPortNo->setText(QString::number(*presets.portNo));
            form.screenshotFile = screenshotFile("-server.png");
            form.setPressOkOnShow(true);
        }
        form.exec();
        // ReCreateForm asks for a fresh window and another pass. While terminating, the loop ends
        // with this form's result instead.
        if (form.ReCreateForm && !ApplicationIsTerminating())
            continue;
        if (!form.IsOK)
            LoginFailed();
        return form.IsOK;
    }
}

bool CheckVersionAtLogin()
{
    const int serverVersion = remote::GetVersionNo();
    // Only an exact match passes; any other server number ends the program.
    if (serverVersion == ClientVersionNo)
        return true;
    if (!remote::clientDataConnection().terminationRequested()) {
        // The wrapper has not said it yet: name both numbers.
        const QString br = loginState().LineBreak;
        const QString version = QStringLiteral("【") + TranslateText("版本号") + QStringLiteral("】：");
        ShowErrorMessage(TranslateText("服务器") + version + QString::number(serverVersion) + br + TranslateText("软件程序")
                         + version + QString::number(ClientVersionNo) + br + br
                         + TranslateText("请使用与服务器版本号一致的软件程序。"));
    }
    TerminateApplication(1);
    return false;
}

bool SelectUserDatabase()
{
    const LoginPresets &presets = loginPresets();
    // Unlike SelectServer, this window gets a single try.
    TfrmSelectUserDatabase form(mainWindow() && mainWindow()->isVisible() ? mainWindow() : nullptr);
    if (presets.hasAccountSet()) {
        if (presets.accountSet)
            form.edtDatabaseName->setText(*presets.accountSet);
        if (presets.accountSetPassword)
            form.edtPassword->setText(*presets.accountSetPassword);
        form.screenshotFile = screenshotFile("-account-set.png");
        form.setPressOkOnShow(true);
    }
    form.exec();
    if (!form.IsOK)
        LoginFailed();
    return form.IsOK;
}

bool LoadAccountSetData()
{
    LocalFolders::instance().createRecentLogFolders();
    cache::TfrmPublicProgressBar progress(mainWindow());
    sql::ModuleQueryHooks hooks;
    const cache::SystemDataLoadReport report = cache::loadSystemDataAndLibrary(&progress, &hooks);
    // The progress window is closed before any message, so an error does not appear behind it.
    progress.end();
    // A termination requested by the connection is checked first and ends the program without the
    // load error message.
    if (remote::clientDataConnection().terminationRequested()) {
        TerminateApplication(1);
        return false;
    }
    if (!report.error.isEmpty() || !CurrentModuleRegistry()) {
        ShowErrorMessage(TranslateText("加载") + QStringLiteral("【") + TranslateText("系统数据") + QStringLiteral("】")
                             + TranslateText("失败。"),
                         report.error);
        TerminateApplication(1);
        return false;
    }
    // The module lookup is installed only after a good load, before loadAccountSetOptions reads
    // from the server.
    InstallRegistryModuleLookup();
    loadAccountSetOptions();
    return true;
}

bool EmployeeLogin()
{
    const LoginPresets &presets = loginPresets();
    TfrmEmployeeLogin form(mainWindow() && mainWindow()->isVisible() ? mainWindow() : nullptr);
    if (presets.hasEmployee() && presets.employee) {
        bool isNumber = false;
        // A preset that reads as a number is tried as an employee number first, so "007" selects
        // employee 7 if listed, whatever codes the list holds.
        const int number = presets.employee->toInt(&isNumber);
        bool found = isNumber && form.selectEmployee(number);
        for (int i = 0; !found && i < form.cbbEmployee->count(); ++i) {
            // By code: the item text is "code | name".
            if (form.cbbEmployee->itemText(i).section(QStringLiteral(" | "), 0, 0) == *presets.employee) {
                form.cbbEmployee->setCurrentIndex(i);
                found = true;
            }
        }
        if (!found)
            form.cbbEmployee->setCurrentIndex(-1);
    }
    // A password or unattended preset alone also presses OK, with the employee the window
    // remembered.
    if (presets.hasEmployee()) {
        if (presets.employeePassword)
            form.edtPassword->setText(*presets.employeePassword);
        form.screenshotFile = screenshotFile("-employee.png");
        form.setPressOkOnShow(true);
    }
    form.exec();
    if (!form.IsOK)
        LoginFailed();
    return form.IsOK;
}

void LoadCompanyRecord()
{
    const TModuleClass *company = GetModuleByCode(u"frmCompany");
    const cache::BaseDataTable *table = company ? cache::baseDataLibrary().GetModuleTable(company->ModuleNo) : nullptr;
    if (!table || table->rowCount() == 0)
        return;
    const DataSet &rows = table->dataSet();
    auto text = [&](const QString &field) {
        const int c = rows.fieldIndex(field);
        // A missing column or a null value gives empty text rather than a failure.
        return c < 0 || rows.isNull(0, c) ? QString() : rows.displayText(0, c);
    };
    LoginState &login = loginState();
    login.CompanyName = text(company->PrimaryNameField);
    login.TaxpayerId = text(QStringLiteral("TaxpayerID"));
    const int logo = rows.fieldIndex(u"CompanyLogo");
    // Only a Blob column is used. If the bytes are not a picture, loadFromData fails and the icon
    // stays as it was.
    if (logo >= 0 && !rows.isNull(0, logo) && rows.kind(logo) == FieldKind::Blob) {
        QPixmap picture;
        if (picture.loadFromData(rows.blob(0, logo)))
            QApplication::setWindowIcon(QIcon(picture));
    }
}

void PrepareAfterEmployeeLogin()
{
    // Rights are loaded first. The registry changes come next and use the edition switches and
    // language flag already in the login state.
    LoadEmployeeModuleRights();
    if (ModuleRegistry *registry = CurrentModuleRegistry()) {
        const LoginState &login = loginState();
        cache::SwitchOffEditionFields(*registry, {login.GoodsColorEnabled, login.GoodsSizeEnabled, login.ShelfLifeEnabled});
        cache::ShowCurrentLanguageNameFields(*registry, login.LanguageFlag);
        cache::ApplyUserCaptions(*registry, cache::baseDataLibrary());
    }
    remote::clientDataConnection().BuildConnectionErrorText();
    LocalFolders::instance().createRecentLogFolders();
    LoadCompanyRecord();
    // The server clock is read once here and kept in the login state.
    loginState().ServerDateTime = remote::ServerGetServerDateTime();
    DateRangeRegistry::instance().registerStandardRanges();
    RegisterStandardRecordCountGetters();
    CreateModulePathPopup();
}

bool StartLogin()
{
    LoginState &login = loginState();
    // Set first because the messages of every later step join their lines with it.
    login.LineBreak = QStringLiteral("\r\n");
    // Builds the shared text window once, before any later window uses it.
    TfrmEditText::shared();
    // The phrase table of the cache, so the server window speaks the stored language.
    cache::buildLanguageDictionaryFromCache(LocalFolders::instance().systemDataFolder());
    cache::installTranslation();
    // A language preset takes the place of the stored one after the cached translation is
    // installed.
    if (loginPresets().language)
        setLanguageFlag(login, *loginPresets().language);

    if (!SelectServer())
        return false;
    login.ServerIsOnCloud = remote::ServerIsOnTessaroCloud();
    if (!CheckVersionAtLogin())
        return false;
    // Without a primary screen, ScreenWidth keeps its earlier value.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        login.ScreenWidth = screen->geometry().width();
    if (!SelectUserDatabase())
        return false;
    if (!LoadAccountSetData())
        return false;
    if (!EmployeeLogin())
        return false;
    PrepareAfterEmployeeLogin();
    // A termination asked for during the preparation still keeps the main window from opening.
    return !ApplicationIsTerminating();
}

}
