/*
 * Builds the account-set dialog on TLoginDialogBase, constructed with the name "Database": name
 * and password edits, links for help, create, demo, password change and clear record, and the
 * auto-login row. The remembered name comes from the settings and the password from the keyring
 * while the window is built; showEvent calls applyStoredAutoLogin once. Creating an account set
 * and entering the demo both fill the edits and end in pressOK, while a password change only
 * refills the password edit. pressOK asks the server to open the account set, stores the returned
 * session values in the shared login state, and saves the name, a changed password and the
 * auto-login choice before accepting.
 */
#include "client/login/TfrmSelectUserDatabase.h"

#include "client/app/PasswordKeyring.h"
#include "client/login/TfrmCreateUserDatabase.h"
#include "client/login/TfrmModifyPassword.h"
#include "client/login/TfrmSelectServer.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/accounts/UserDatabaseName.h"
#include "client/app/IniAccess.h"
#include "client/app/LoginState.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaro {

TfrmSelectUserDatabase::TfrmSelectUserDatabase(QWidget *parent)
    : TLoginDialogBase(QStringLiteral("Database"), parent)
{
    setObjectName(QStringLiteral("frmSelectUserDatabase"));
    setWindowTitle(TranslateText("选择") + QStringLiteral("【") + TranslateText("账套") + QStringLiteral("】"));
    auto *layout = new QVBoxLayout(this);
    edtDatabaseName = addEdit(layout, QStringLiteral("账套"), false);
    edtDatabaseName->setObjectName(QStringLiteral("edtDatabaseName"));
    lblHelp = addLink(layout, TranslateText("帮助") + QStringLiteral(" (F1)"));
    connect(lblHelp, &TClickLabel::clicked, this, [] { QDesktopServices::openUrl(QUrl(LoginUserGuideAddress())); });
    // The server is asked while the window is built, so the create link exists only if the server
    // allowed it at that moment.
    if (remote::Interface_UserDatabase_IsAllowClientCreate()) {
        lblCreate = addLink(layout, TranslateText("创建") + QStringLiteral("【") + TranslateText("账套") + QStringLiteral("】 (F5)"));
        connect(lblCreate, &TClickLabel::clicked, this, &TfrmSelectUserDatabase::createUserDatabase);
    }
    if (loginState().ServerIsOnCloud) {
        lblDemo = addLink(layout, TranslateText("进入") + QStringLiteral("【") + TranslateText("演示") + QStringLiteral("】")
                                      + TranslateText("账套"));
        connect(lblDemo, &TClickLabel::clicked, this, &TfrmSelectUserDatabase::enterDemo);
    }
    edtPassword = addEdit(layout, QStringLiteral("密码"), true);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    lblModifyPassword = addLink(layout, TranslateText("修改密码") + QStringLiteral(" (F6)"));
    connect(lblModifyPassword, &TClickLabel::clicked, this, &TfrmSelectUserDatabase::modifyPassword);
    btnOK = new QPushButton(TranslateText("确定") + QStringLiteral(" (Enter)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectUserDatabase::pressOK);
    layout->addWidget(btnOK);
    lblClearRecord = addLink(layout, TranslateText("清除记录") + QStringLiteral(" (F8)"));
    connect(lblClearRecord, &TClickLabel::clicked, this, &TfrmSelectUserDatabase::clearRecord);
    addAutoLoginRow(layout);

    // The remembered name and (from the keyring) its password.
    edtDatabaseName->setText(readSetting(QStringLiteral("DatabaseName")));
    // m_storedPassword keeps the keyring value so that pressOK writes the keyring only when the
    // password differs from it.
    m_storedPassword = passwordKeyring().readPassword(passwordEntry(ConfigGroupName, QStringLiteral("Password")));
    edtPassword->setText(m_storedPassword);
    setMinimumWidth(360);
    InitDialogForm(this);
}

QString TfrmSelectUserDatabase::demoPassword()
{
    // Config.ini is read on each call, so a changed DemoPassword takes effect without rebuilding
    // the window.
    const QString stored = ReadIniText(configFile(), QStringLiteral("Database"), QStringLiteral("DemoPassword"));
    return stored.isEmpty() ? QStringLiteral("123") : stored;
}

void TfrmSelectUserDatabase::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        IsOK = false;
        applyStoredAutoLogin();
    }
    TLoginDialogBase::showEvent(event);
}

bool TfrmSelectUserDatabase::mayPressOnCountDown() const
{
    // True only when the trimmed name is non-empty; the password is not considered here.
    return !edtDatabaseName->text().trimmed().isEmpty();
}

void TfrmSelectUserDatabase::clearRecord()
{
    edtDatabaseName->clear();
    edtPassword->clear();
    writeSetting(QStringLiteral("DatabaseName"), QString());
    writeSetting(QStringLiteral("Password"), QString());
    // The keyring entry is emptied as well as the Config.ini values.
    passwordKeyring().writePassword(passwordEntry(ConfigGroupName, QStringLiteral("Password")), QString());
    // Clearing m_storedPassword makes the next successful OK write the keyring again: had it kept
    // "x", typing "x" again would match it and leave the emptied keyring entry empty.
    m_storedPassword.clear();
}

void TfrmSelectUserDatabase::enterDemo()
{
    edtDatabaseName->setText(loginState().DemoUserDatabaseName);
    edtPassword->setText(demoPassword());
    // Goes straight to login, so any refusal shows up through pressOK's messages.
    pressOK();
}

void TfrmSelectUserDatabase::createUserDatabase()
{
    Timer1->stop();
    TfrmCreateUserDatabase dialog(this);
    dialog.exec();
    // Only a confirmed creation copies the new name and password over and logs in; a cancelled one
    // leaves the edits untouched.
    if (!dialog.IsOK)
        return;
    edtDatabaseName->setText(dialog.edtDatabaseName->text());
    edtPassword->setText(dialog.edtPassword->text());
    pressOK();
}

void TfrmSelectUserDatabase::modifyPassword()
{
    Timer1->stop();
    // false makes the old password required in the change dialog, even when the password edit was
    // empty.
    const TfrmModifyPassword::Result answer = TfrmModifyPassword::Ask(false, edtPassword->text(), this);
    if (!answer.ok)
        return;
    // The name is normalized before being sent; on success only the edit changes, and the keyring
    // follows at the next successful OK because the edit then differs from m_storedPassword.
    if (remote::InterfaceUserDatabaseModifyPassword(NormalizeUserDatabaseName(edtDatabaseName->text()),
                                                    answer.oldPassword, answer.newPassword)) {
        edtPassword->setText(answer.newPassword);
        return;
    }
    const QString caption = lblModifyPassword->text();
    // The message takes the link caption up to its first space, so "修改密码 (F6)" becomes "修改密码";
    // without a space the whole caption is used.
    ShowHintMessage(caption.left(caption.indexOf(u' ') < 0 ? caption.size() : caption.indexOf(u' '))
                    + loginState().LineBreak + TranslateText("失败。"));
}

void TfrmSelectUserDatabase::pressOK()
{
    Timer1->stop();
    LoginState &login = loginState();
    // The normalized name goes into the login state before the checks and is cleared again if the
    // server refuses it.
    login.UserDatabaseName = NormalizeUserDatabaseName(edtDatabaseName->text());
    if (login.UserDatabaseName.isEmpty()) {
        ShowHintMessage(bracketed(QStringLiteral("账套"), QStringLiteral("不能为空。")));
        edtDatabaseName->setFocus();
        return;
    }
    if (edtPassword->text().isEmpty()) {
        ShowHintMessage(bracketed(QStringLiteral("密码"), QStringLiteral("不能为空。")));
        edtPassword->setFocus();
        return;
    }
    qint64 code = 0;
    qint64 publicKey = 0;
    QString userName;
    bool colours = login.GoodsColorEnabled;
    bool sizes = login.GoodsSizeEnabled;
    bool shelfLife = login.ShelfLifeEnabled;
    const QString reply = remote::ServerCheckDatabase(login.UserDatabaseName, edtPassword->text(), code, publicKey,
                                                      userName, colours, sizes, shelfLife);
    // An empty reply means the account set was opened; any other reply is translated and shown
    // after the bracketed name, and the window stays open.
    if (!reply.isEmpty()) {
        ShowHintMessage(QStringLiteral("【") + login.UserDatabaseName + QStringLiteral("】") + TranslateText(reply));
        login.UserDatabaseName.clear();
        return;
    }
    login.UserDatabaseCode = code;
    login.DataAccountPublicKey = publicKey;
    login.DataAccountUserName = userName;
    writeSetting(QStringLiteral("DatabaseName"), login.UserDatabaseName);
    // Passwords stay out of Config.ini; the keyring keeps them when there is one.
    writeSetting(QStringLiteral("Password"), QString());
    // The keyring is written only when the password differs from what was read from it at
    // construction or left by clearRecord.
    if (edtPassword->text() != m_storedPassword)
        passwordKeyring().writePassword(passwordEntry(ConfigGroupName, QStringLiteral("Password")), edtPassword->text());
    writeSetting(QStringLiteral("AutoLogin"), CheckBoxAutoLogin->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    IsOK = true;
    accept();
}

}
