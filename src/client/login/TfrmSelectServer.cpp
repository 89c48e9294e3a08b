/*
 * Builds the server selection dialog on TLoginDialogBase, constructed with the name "Server": a
 * language list, address and port edits, OK/Cancel buttons, the auto-login row and a guide link.
 * The language flag goes into the login state before any text is translated, so the window's texts
 * come out in that language. showEvent fills address and port once from the stored settings or the
 * built-in defaults and then calls applyStoredAutoLogin. pressOK checks the inputs, points the
 * shared client data connection at the server, tests it, and stores the settings only after the
 * test succeeds; choosing a different language instead rejects with ReCreateForm set.
 */
#include "client/login/TfrmSelectServer.h"

#include "client/cache/LanguageDictionary.h"
#include "client/login/LoginPresets.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/app/IniAccess.h"
#include "client/app/LoginState.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaro {

// Returns a fixed address; both this dialog's guide link and the account-set dialog's help link
// open it.
QString LoginUserGuideAddress()
{
    return QStringLiteral("https://tessaro.example/guide/login.html");
}

TfrmSelectServer::TfrmSelectServer(QWidget *parent)
    : TLoginDialogBase(QStringLiteral("Server"), parent)
{
    setObjectName(QStringLiteral("frmSelectServer"));
    // The language of the stored flag; below 0 counts as 0.
    // A language given on the command line wins for this run.
    setLanguageFlag(loginState(), loginPresets().language
                                      ? *loginPresets().language
                                      : parseLanguageFlag(ReadIniText(configFile(), QStringLiteral("Language"),
                                                                      QStringLiteral("LanguageFlag"))));
    // The same title text is reused below as the OK button's caption.
    const QString title = TranslateText("选择") + QStringLiteral("【") + TranslateText("服务器") + QStringLiteral("】");
    setWindowTitle(title);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(TranslateText("语言"), this));
    cmbLanguage = new QComboBox(this);
    cmbLanguage->setObjectName(QStringLiteral("cmbLanguage"));
    const cache::LanguageDictionary &dictionary = cache::languageDictionary();
    // When the language dictionary is not built, the list holds a single Chinese entry, so index 0
    // is the only choice.
    const QStringList names = dictionary.isBuilt() ? dictionary.displayNames() : QStringList{QStringLiteral("中文")};
    cmbLanguage->addItems(names);
    // A stored flag beyond the list leaves no row selected: with two names and flag 3 the index
    // becomes -1.
    cmbLanguage->setCurrentIndex(loginState().LanguageFlag < names.size() ? loginState().LanguageFlag : -1);
    // activated is emitted only for a choice made by the user, so the setCurrentIndex call above
    // does not trigger languageChosen.
    connect(cmbLanguage, &QComboBox::activated, this, &TfrmSelectServer::languageChosen);
    layout->addWidget(cmbLanguage);

    edtServerAddress = addEdit(layout, QStringLiteral("服务器地址"), false);
    edtServerAddress->setObjectName(QStringLiteral("edtServerAddress"));
    edtPortNo = addEdit(layout, QStringLiteral("端口号"), false);
    edtPortNo->setObjectName(QStringLiteral("edtPortNo"));

    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(title, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TranslateText("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelectServer::pressOK);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    addAutoLoginRow(layout);
    lblUserGuide = addLink(layout, TranslateText("使用说明"));
    connect(lblUserGuide, &TClickLabel::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(LoginUserGuideAddress())); });
    setMinimumWidth(360);
    InitDialogForm(this);
}

void TfrmSelectServer::showEvent(QShowEvent *event)
{
    // m_filled makes this run on the first show only, so showing the window again keeps what the
    // user typed.
    if (!m_filled) {
        m_filled = true;
        IsOK = false;
        QString address = readSetting(QStringLiteral("ServerAddress"));
        if (address.isEmpty())
            address = QString::fromLatin1(remote::TfrmBaseClientDataConnection::BuiltInHostName);
        QString port = readSetting(QStringLiteral("PortNo"));
        if (port.isEmpty())
            port = QString::number(remote::TfrmBaseClientDataConnection::BuiltInPortNo);
        // Text already in an edit before the first show is kept, not replaced by the stored or
        // built-in value.
        if (edtServerAddress->text().isEmpty())
            edtServerAddress->setText(address);
        if (edtPortNo->text().isEmpty())
            edtPortNo->setText(port);
        applyStoredAutoLogin();
    }
    TLoginDialogBase::showEvent(event);
}

void TfrmSelectServer::languageChosen(int index)
{
    // Re-picking the current language, or an index below 0, leaves the window open and unchanged.
    if (index < 0 || index == loginState().LanguageFlag)
        return;
    Timer1->stop();
    ReCreateForm = true;
    // The flag is written to the config file and to the login state before reject, so the rebuilt
    // window picks up the new language in its constructor unless a language preset overrides it.
    WriteIniText(configFile(), QStringLiteral("Language"), QStringLiteral("LanguageFlag"), QString::number(index));
    setLanguageFlag(loginState(), index);
    reject();
}

void TfrmSelectServer::pressOK()
{
    Timer1->stop();
    LoginState &login = loginState();
    // The trimmed address goes into the shared login state before it is checked, so it stays there
    // even when a check below fails.
    login.ServerHostName = edtServerAddress->text().trimmed();
    if (login.ServerHostName.isEmpty()) {
        ShowHintMessage(bracketed(QStringLiteral("服务器地址"), QStringLiteral("不能为空。")));
        edtServerAddress->setFocus();
        return;
    }
    bool ok = false;
    // A port that is not a number, such as "abc" or an empty field, becomes 0, and 0 or a negative
    // number gets the same "不能为空。" message as an empty field.
    const int port = edtPortNo->text().trimmed().toInt(&ok);
    login.ServerPortNo = ok ? port : 0;
    if (login.ServerPortNo <= 0) {
        ShowHintMessage(bracketed(QStringLiteral("端口号"), QStringLiteral("不能为空。")));
        edtPortNo->setFocus();
        return;
    }
    // The shared connection is switched to the new server before the test and stays switched if
    // the test fails.
    remote::clientDataConnection().setServer(login.ServerHostName, login.ServerPortNo);
    if (!remote::TestConnectToServer()) {
        ShowErrorMessage(QStringLiteral("【") + TranslateText("连接到服务器") + QStringLiteral("】:") + login.LineBreak
                         + TranslateText("失败。"));
        return;
    }
    // Settings are written only after a successful test, so a failed attempt keeps the previously
    // stored address and port; AutoLogin is stored as "1" or "0".
    IsOK = true;
    writeSetting(QStringLiteral("ServerAddress"), login.ServerHostName);
    writeSetting(QStringLiteral("PortNo"), QString::number(login.ServerPortNo));
    writeSetting(QStringLiteral("AutoLogin"), CheckBoxAutoLogin->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    accept();
}

}
