// The login windows against a real server with the demo account set: the whole sequence driven
// through the windows, remembered auto-login, and the refusals of each window.
#include "LoginTestSupport.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/DataSetUtilities.h"
#include "client/cache/LanguageDictionary.h"
#include "client/login/TfrmCreateUserDatabase.h"
#include "client/login/TfrmEmployeeLogin.h"
#include "client/login/TfrmSelectServer.h"
#include "client/login/TfrmSelectUserDatabase.h"
#include "client/windows/base/ClickLabel.h"
#include "client/remote/ServerMethodWrappers.h"
#include "core/data/Packet.h"
#include "client/app/Modules.h"
#include "support/FaultProxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace tessaro::test {
namespace {

// The tests below use members of the fixture: messages, port, config, whenShown, child and
// memoryKeyring.
class LoginTest : public ClientFixture
{
protected:
    // Saves the employee's "StopFlag" as the edit window does (the logged-in employee must be an
    // administrator); the save's result code.
    static int setStopFlag(int employeeNo, bool stopped)
    {
        const TModuleClass *module = GetModuleByCode(u"frmEmployee");
        cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(module->ModuleNo, true);
        // When the cache has no table or no matching row, the function returns -1 without saving,
        // so callers comparing against 0 see a failure.
        const int row = table ? table->findRecord(QString::number(employeeNo)) : -1;
        if (row < 0)
            return -1;
        // A one-row copy with the table's structure is the "before" image. The edited copy differs
        // from it only in StopFlag.
        DataSet original;
        cache::copyStructure(table->dataSet(), original);
        original.appendRowFrom(table->dataSet(), row);
        DataSet edited = original;
        const int column = edited.fieldIndex(u"StopFlag");
        // StopFlag is written in whatever kind the column has: a bool, or else 1 or 0.
        if (edited.kind(column) == FieldKind::Bool)
            edited.setBool(0, column, stopped);
        else
            edited.setValue(0, column, stopped ? 1 : 0);
        QString key = QString::number(employeeNo);
        QString secondKey;
        // The server's result code is returned; the tests expect 0 for a save that went through.
        return remote::SaveBaseData(module->ModuleNo, encodePacket(original), encodePacket(edited), key, secondKey);
    }

    // Fills the server window and presses OK.
    void answerServerWindow(const QString &address, const QString &port, bool autoLogin = false)
    {
        // The handler runs when a window with this object name is shown. It fills the fields and
        // presses OK, so the modal sequence goes on without a user.
        whenShown(QStringLiteral("frmSelectServer"), [=](QWidget *w) {
            child<QLineEdit>(w, "edtServerAddress")->setText(address);
            child<QLineEdit>(w, "edtPortNo")->setText(port);
            if (autoLogin)
                child<QCheckBox>(w, "CheckBoxAutoLogin")->setChecked(true);
            child<QPushButton>(w, "btnOK")->click();
        });
    }
};

TEST_F(LoginTest, ThreeWindowsLogInAndAllThreeRememberedLogInAgainByThemselves)
{
    // Auto-login is ticked in all three windows, so the second half of the test can start without
    // any handler.
    answerServerWindow(QStringLiteral("127.0.0.1"), QString::number(port), true);
    whenShown(QStringLiteral("frmSelectUserDatabase"), [](QWidget *w) {
        // Blanks and capitals: sent and stored trimmed and in lower case.
        child<QLineEdit>(w, "edtDatabaseName")->setText(QStringLiteral("  DeMo "));
        child<QLineEdit>(w, "edtPassword")->setText(QStringLiteral("123"));
        child<QCheckBox>(w, "CheckBoxAutoLogin")->setChecked(true);
        child<QPushButton>(w, "btnOK")->click();
    });
    whenShown(QStringLiteral("frmEmployeeLogin"), [](QWidget *w) {
        auto *login = static_cast<TfrmEmployeeLogin *>(w);
        // selectEmployee returns false for an employee who is not listed, as the employee-window
        // test shows.
        ASSERT_TRUE(login->selectEmployee(1));
        // The administrator without a password logs in with the password hidden.
        EXPECT_FALSE(login->edtPassword->isVisibleTo(login));
        login->CheckBoxAutoLogin->setChecked(true);
        login->btnOK->click();
    });
    TfrmMain *window = newMainWindow();
    // StartStep drives the whole login sequence; on failure the collected messages are printed.
    ASSERT_TRUE(window->StartStep()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(loginState().UserDatabaseName, QStringLiteral("demo"));
    EXPECT_GT(loginState().UserDatabaseCode, 0);
    EXPECT_EQ(child<QLabel>(window, "lblUserDatabase")->text(), QStringLiteral("demo"));
    EXPECT_EQ(child<QLabel>(window, "lblEmployee")->text(), QStringLiteral("系统管理员"));
    EXPECT_EQ(child<QLabel>(window, "lblServer")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("杭州锦绣服饰有限公司 ")));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" v653")));
    EXPECT_EQ(config(QStringLiteral("Database"), QStringLiteral("DatabaseName")), QStringLiteral("demo"));
    EXPECT_EQ(config(QStringLiteral("Server"), QStringLiteral("PortNo")), QString::number(port));
    // Passwords stay out of Config.ini; the keyring keeps the account set's.
    EXPECT_TRUE(config(QStringLiteral("Database"), QStringLiteral("Password")).isEmpty());
    // Only one keyring entry exists, for the account set, because the administrator logged in
    // without a password.
    EXPECT_EQ(memoryKeyring->entries.size(), 1);

    // The base-data map opens from the menu; its department item opens a tab and closes the map.
    TfrmBase *map = window->OpenMenuMap(QStringLiteral("frmMapBaseData"));
    ASSERT_NE(map, nullptr);
    QWidget *department = nullptr;
    for (QWidget *w : map->findChildren<QWidget *>()) {
        if (w->objectName().startsWith(QLatin1String("dynamic_Label_frmDepartment_")))
            department = w;
    }
    ASSERT_NE(department, nullptr);
    // Clicking the department label opens exactly one tab and hides the map.
    clickWidget(department);
    EXPECT_EQ(window->tabNames(), QStringList{QStringLiteral("frmDepartment")});
    EXPECT_FALSE(map->isVisible());
    // Opening it again activates the same tab.
    TfrmBase *again = nullptr;
    // Loading with key "3" finds the open tab and reuses it, so the page count stays at 1 and the
    // tab's key becomes 3.
    ASSERT_TRUE(window->LoadTabForm(QStringLiteral("frmDepartment"), QStringLiteral("3"), again));
    EXPECT_EQ(window->RzPageControlNavigator->count(), 1);
    EXPECT_EQ(again->KeyFieldValue(), QStringLiteral("3"));

    window->close();
    // Closing and deleting the window writes the recent-module list checked next; it holds only
    // the department module.
    delete window;
    const int departmentNo = GetModuleByCode(u"frmDepartment")->ModuleNo;
    EXPECT_EQ(ReadIniText(LocalFolders::instance().recentLogModuleValueIni(), QStringLiteral("RecentModule"),
                          QStringLiteral("LastVisibleModuleNoList")),
              QString::number(departmentNo));

    // The next start: every window counts down and presses OK by itself.
    for (const char *section : {"Server", "Database", "Employee"})
        WriteIniText(LocalFolders::instance().configIni(), QString::fromLatin1(section),
                     QStringLiteral("AutoLoginAfterSeconds"), QStringLiteral("1"));
    // The login state is reset so that the restart gets everything from the config file and the
    // keyring.
    loginState() = LoginState{};
    ASSERT_TRUE(PrepareStartUp(true));
    messages.clear();
    TfrmMain *restarted = newMainWindow();
    ASSERT_TRUE(restarted->StartStep()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(loginState().EmployeeNo, 1);
    // The recent-module list reopens the department tab after the unattended login.
    EXPECT_EQ(restarted->tabNames(), QStringList{QStringLiteral("frmDepartment")});
}

TEST_F(LoginTest, ServerWindowRefusesAnEmptyAddressABadPortAndAnUnreachableServer)
{
    TfrmSelectServer form;
    form.show();
    struct Case
    {
        QString address;
        QString port;
        QString message;
    };
    // A port of 0, a negative port or a non-numeric port all give the empty-port message, so
    // anything other than a positive number counts as empty.
    const QList<Case> cases{
        {QString(), QStringLiteral("6050"), QStringLiteral("【服务器地址】不能为空。")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("0"), QStringLiteral("【端口号】不能为空。")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("-3"), QStringLiteral("【端口号】不能为空。")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("abc"), QStringLiteral("【端口号】不能为空。")},
    };
    for (const Case &c : cases) {
        messages.clear();
        form.edtServerAddress->setText(c.address);
        form.edtPortNo->setText(c.port);
        form.pressOK();
        EXPECT_EQ(messages, QStringList{c.message}) << c.port.toStdString();
        EXPECT_FALSE(form.IsOK);
    }
    // Nothing listens on the port: the connection error, then the window's own message.
    messages.clear();
    ServerProcess unused;
    form.edtServerAddress->setText(QStringLiteral("127.0.0.1"));
    // Nothing listens on port 1, so the window gets as far as trying to connect.
    form.edtPortNo->setText(QStringLiteral("1"));
    form.pressOK();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.last(), QStringLiteral("【连接到服务器】:\r\n失败。"));
    EXPECT_FALSE(form.IsOK);
    // The window stays open after the refusal, so the user can correct the address and try again.
    EXPECT_TRUE(form.isVisible());
}

TEST_F(LoginTest, LanguageSwitchRebuildsTheServerWindowWithoutAServerCall)
{
    // The proxy records any request sent through it; its empty list at the end shows the language
    // switch made none.
    FaultProxy proxy(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(proxy.start());
    // The first window: switch to English; the second: cancel.
    QStringList titles;
    whenShown(QStringLiteral("frmSelectServer"), [this, &titles](QWidget *w) {
        titles.append(w->windowTitle());
        auto *combo = child<QComboBox>(w, "cmbLanguage");
        ASSERT_GE(combo->count(), 2);
        combo->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for user interaction, so
        // the test emits it itself.
        emit combo->activated(1);
        // The switch closed this window at once: the next one shown is the rebuilt window.
        EXPECT_FALSE(w->isVisible());
        // This second handler is registered from inside the first one, so it answers only the
        // rebuilt window.
        whenShown(QStringLiteral("frmSelectServer"), [&titles](QWidget *next) {
            titles.append(next->windowTitle());
            child<QPushButton>(next, "btnCancel")->click();
        });
    });
    loginPresets() = LoginPresets{};
    cache::buildLanguageDictionaryFromCache(LocalFolders::instance().systemDataFolder());
    // The dictionary and translation are loaded before SelectServer, so the rebuilt window can
    // show its English title.
    cache::installTranslation();
    // Cancelling the rebuilt window makes SelectServer return false.
    EXPECT_FALSE(SelectServer());
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.at(0), QStringLiteral("选择【服务器】"));
    EXPECT_EQ(titles.at(1), QStringLiteral("Choose【Server】"));
    EXPECT_EQ(config(QStringLiteral("Language"), QStringLiteral("LanguageFlag")), QStringLiteral("1"));
    EXPECT_EQ(loginState().LanguageFlag, 1);
    EXPECT_TRUE(proxy.requests().isEmpty());
    // Cancelling ends the program after the notice.
    EXPECT_EQ(messages.last(), QStringLiteral("Login failed; the program will end."));
    EXPECT_EQ(exitCode, 1);
}

TEST_F(LoginTest, AutoLoginCountDownShowsAtLeastOneAndTickingWritesThree)
{
    WriteIniText(LocalFolders::instance().configIni(), QStringLiteral("Server"), QStringLiteral("AutoLoginAfterSeconds"),
                 QStringLiteral("0"));
    TfrmSelectServer form;
    // A stored countdown of 0 is shown as 1, the smallest value the window displays.
    EXPECT_EQ(form.edtCountDown->text(), QStringLiteral("1"));
    form.edtCountDown->setText(QStringLiteral("0"));
    form.CheckBoxAutoLogin->setChecked(true);
    // Ticking auto-login with a countdown of 0 raises it to 3, writes 3 to the config file and
    // starts the timer.
    EXPECT_EQ(form.edtCountDown->text(), QStringLiteral("3"));
    EXPECT_EQ(config(QStringLiteral("Server"), QStringLiteral("AutoLoginAfterSeconds")), QStringLiteral("3"));
    EXPECT_TRUE(form.Timer1->isActive());
    form.CheckBoxAutoLogin->setChecked(false);
    // Unticking auto-login stops the timer.
    EXPECT_FALSE(form.Timer1->isActive());
}

TEST_F(LoginTest, AccountSetWindowSendsTheNameTrimmedAndShowsTheServersRefusal)
{
    // The connection and the login state are pointed at the test server directly, without going
    // through the server window.
    remote::clientDataConnection().setServer(QStringLiteral("127.0.0.1"), port);
    loginState().ServerHostName = QStringLiteral("127.0.0.1");
    loginState().ServerPortNo = port;
    TfrmSelectUserDatabase form;
    form.show();
    // A name of blanks only counts as empty and gives the first message.
    form.edtDatabaseName->setText(QStringLiteral("   "));
    form.pressOK();
    EXPECT_EQ(messages.value(0), QStringLiteral("【账套】不能为空。"));
    form.edtDatabaseName->setText(QStringLiteral(" DEMO"));
    form.edtPassword->clear();
    form.pressOK();
    EXPECT_EQ(messages.value(1), QStringLiteral("【密码】不能为空。"));
    form.edtPassword->setText(QStringLiteral("wrong"));
    form.pressOK();
    ASSERT_EQ(messages.size(), 3);
    // The refusal names the account set trimmed and in lower case: " DEMO" becomes demo.
    EXPECT_TRUE(messages.at(2).startsWith(QStringLiteral("【demo】"))) << messages.at(2).toStdString();
    EXPECT_FALSE(form.IsOK);
    // A refused login leaves no account-set name in the login state.
    EXPECT_TRUE(loginState().UserDatabaseName.isEmpty());
    form.edtPassword->setText(QStringLiteral("123"));
    form.pressOK();
    EXPECT_TRUE(form.IsOK);
    EXPECT_EQ(loginState().UserDatabaseName, QStringLiteral("demo"));
}

// Typed as a user does on a first start: the window opens with the focus in the name, Tab goes
// to the password, Enter logs in.
TEST_F(LoginTest, AccountSetWindowIsFilledByKeyboardFromTheFirstInput)
{
    remote::clientDataConnection().setServer(QStringLiteral("127.0.0.1"), port);
    loginState().ServerHostName = QStringLiteral("127.0.0.1");
    loginState().ServerPortNo = port;
    TfrmSelectUserDatabase form;
    form.show();
    // The window must be active for key events to reach its focus widget.
    ASSERT_TRUE(activateWindow(&form));
    EXPECT_EQ(form.focusWidget(), form.edtDatabaseName);
    typeThroughWindow(&form, QStringLiteral("demo"));
    keyThroughWindow(&form, Qt::Key_Tab);
    typeThroughWindow(&form, QStringLiteral("123"));
    EXPECT_EQ(form.edtDatabaseName->text(), QStringLiteral("demo"));
    EXPECT_EQ(form.edtPassword->text(), QStringLiteral("123"));
    // Return presses OK from the password field.
    keyThroughWindow(&form, Qt::Key_Return);
    EXPECT_TRUE(form.IsOK) << messages.join(u'\n').toStdString();
    EXPECT_EQ(loginState().UserDatabaseName, QStringLiteral("demo"));
}

TEST_F(LoginTest, NewAccountSetNamesFollowTheRules)
{
    TfrmCreateUserDatabase form;
    form.show();
    // Password, confirmation and channel are valid, so each case below fails only on the name.
    form.edtPassword->setText(QStringLiteral("pw"));
    form.edtConfirmPassword->setText(QStringLiteral("pw"));
    form.edtChannelOfHearingAbout->setText(QStringLiteral("朋友"));
    const QString head = QStringLiteral("【账套编号】:\r\n");
    // Each bad name covers one rule: a name starting with a digit, nine characters against a limit
    // of 8, or a character that is neither a letter nor a digit.
    const QList<QPair<QString, QString>> cases{
        {QString(), QStringLiteral("【账套】不能为空。")},
        {QStringLiteral("1abc"), head + QStringLiteral("要以字母开头。")},
        {QStringLiteral("abcdefghi"), head + QStringLiteral("长度不能大于 8")},
        {QStringLiteral("ab-c"), head + QStringLiteral("只允许字母和数字。")},
    };
    for (const auto &[name, message] : cases) {
        messages.clear();
        form.edtDatabaseName->setText(name);
        form.pressOK();
        EXPECT_EQ(messages, QStringList{message}) << name.toStdString();
        EXPECT_FALSE(form.IsOK);
    }
    messages.clear();
    form.edtDatabaseName->setText(QStringLiteral("Shop2"));
    // The valid name alone does not set IsOK, because OK has not been pressed.
    EXPECT_FALSE(form.IsOK);
    // A mismatched confirmation lets the name pass, so the message is about the passwords. The
    // name was lower-cased to shop2 on the way.
    form.edtConfirmPassword->setText(QStringLiteral("other"));
    form.pressOK();
    EXPECT_EQ(messages, QStringList{QStringLiteral("【确认密码】，【密码】：不一致。")});
    EXPECT_EQ(form.edtDatabaseName->text(), QStringLiteral("shop2"));
}

TEST_F(LoginTest, EmployeeWindowLeavesTheCheckToTheServer)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    messages.clear();
    // EmployeeNo is cleared so that only the form's own login can set it to 4.
    loginState().EmployeeNo = 0;
    // A password remembered earlier; logging in with "记住【密码】" unticked forgets it.
    const QString entry = passwordEntry(GetModuleByCode(u"frmEmployee")->TableName, QStringLiteral("Password"));
    memoryKeyring->writePassword(entry, QStringLiteral("old"));
    TfrmEmployeeLogin form;
    form.show();
    struct Case
    {
        int employee;
        QString password;
        QString message;
    };
    // 2 has a password ("123"); 4 logs in with it; 8 may not log in and is not listed.
    EXPECT_FALSE(form.selectEmployee(8));
    const QList<Case> refused{
        {4, QStringLiteral("x"), QStringLiteral("【密码】不正确。")},
        {4, QString(), QStringLiteral("【密码】不正确。")},
    };
    for (const Case &c : refused) {
        messages.clear();
        ASSERT_TRUE(form.selectEmployee(c.employee));
        form.edtPassword->setText(c.password);
        form.pressOK();
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_FALSE(form.IsOK);
    }
    ASSERT_TRUE(form.selectEmployee(4));
    // The blanks around 123 are trimmed, so the login succeeds.
    form.edtPassword->setText(QStringLiteral(" 123 "));
    form.ckbRememberPassword->setChecked(false);
    form.pressOK();
    EXPECT_TRUE(form.IsOK);
    EXPECT_EQ(loginState().EmployeeNo, 4);
    EXPECT_EQ(loginState().EmployeeName, QStringLiteral("王磊"));
    EXPECT_FALSE(loginState().EmployeeSystemFlag);
    // Logging in with remember unticked removes the stored password, and the config file keeps
    // only the employee number.
    EXPECT_TRUE(memoryKeyring->readPassword(entry).isEmpty());
    EXPECT_EQ(config(form.ConfigGroupName, QStringLiteral("EmployeeNo")), QStringLiteral("4"));
    EXPECT_TRUE(config(form.ConfigGroupName, QStringLiteral("Password")).isEmpty());
}

TEST_F(LoginTest, AStoppedEmployeeIsRefusedAfterACorrectPassword)
{
    ASSERT_TRUE(unattendedLogin(QStringLiteral("1")));
    // The administrator stops employee 5 (赵海燕, password "123").
    ASSERT_EQ(setStopFlag(5, true), 0) << messages.join(u'\n').toStdString();
    // The demo server is shared by the tests of this program: the employee is put back however
    // this test ends.
    struct PutBack
    {
        // The destructor runs however the test ends, including after a failed ASSERT. It logs in
        // as employee 1 again so the un-stop is saved as the administrator.
        ~PutBack()
        {
            remote::InterfaceEmployeeLogin(1, QString());
            EXPECT_EQ(setStopFlag(5, false), 0);
        }
    } putBack;
    messages.clear();
    {
        TfrmEmployeeLogin form;
        form.show();
        ASSERT_TRUE(form.selectEmployee(5));
        form.edtPassword->setText(QStringLiteral("123"));
        form.pressOK();
        EXPECT_EQ(messages, QStringList{QStringLiteral("该账号已经被停用。")});
        EXPECT_FALSE(form.IsOK);
        // The refused login leaves the login state on another employee, not 5.
        EXPECT_NE(loginState().EmployeeNo, 5);
    }
}

TEST_F(LoginTest, AVersionMismatchEndsTheProgramWithItsMessage)
{
    FaultProxy proxy(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(proxy.start());
    // Only the result of GetVersionNo is rewritten; other calls pass through the proxy.
    proxy.setMode(FaultProxy::Mode::RewriteResult, -1, QStringLiteral("GetVersionNo"));
    proxy.setResult(protocol::Value::fromInteger(654));
    // The client is pointed at the proxy, so the version check reads 654 against its own 653.
    remote::clientDataConnection().setServer(QStringLiteral("127.0.0.1"), proxy.port());
    EXPECT_FALSE(CheckVersionAtLogin());
    EXPECT_EQ(messages, QStringList{QStringLiteral("服务器【版本号】：654\r\n软件程序【版本号】：653\r\n\r\n"
                                                   "请使用与服务器版本号一致的软件程序。")});
    // The mismatch message is followed by exit code 1.
    EXPECT_EQ(exitCode, 1);
}

}
}
