/*
 * Dialog that creates an account set on the server. The constructor lays out six captioned inputs
 * and the two buttons and wires OK to pressOK. pressOK checks the inputs in a fixed order,
 * stopping at the first problem with a message and the focus on that input. Only when all checks
 * pass does it send one create request, with the edition switches taken from the login state. IsOK
 * is set only when the server's reply is empty.
 */
#include "client/login/TfrmCreateUserDatabase.h"

#include "client/login/LoginDialogBase.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/accounts/UserDatabaseName.h"
#include "client/app/LoginState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// A plain function with a fixed signature, so its address can be passed to
// ValidateUserDatabaseName for translating each piece of its message.
QString translatePiece(const QString &text)
{
    return TranslateText(text);
}

}

TfrmCreateUserDatabase::TfrmCreateUserDatabase(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreateUserDatabase"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The same "创建【账套】" text serves as the window title and as the OK button caption.
    const QString title = TranslateText("创建") + QStringLiteral("【") + TranslateText("账套") + QStringLiteral("】");
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    // Each input gets its translated caption above it, an object name and the caption as tool tip;
    // masked inputs hide what is typed.
    auto edit = [&](const char *caption, const char *name, bool masked) {
        layout->addWidget(new QLabel(TranslateText(caption), this));
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setToolTip(TranslateText(caption));
        if (masked)
            e->setEchoMode(QLineEdit::Password);
        layout->addWidget(e);
        return e;
    };
    edtDatabaseName = edit("账套", "edtDatabaseName", false);
    edtPassword = edit("密码", "edtPassword", true);
    edtConfirmPassword = edit("确认密码", "edtConfirmPassword", true);
    edtUserName = edit("公司名称", "edtUserName", false);
    edtContactInformation = edit("联系方式", "edtContactInformation", false);
    edtChannelOfHearingAbout = edit("了解的渠道", "edtChannelOfHearingAbout", false);
    edtChannelOfHearingAbout->setPlaceholderText(TranslateText("您通过什么渠道了解到我们？"));
    QFont hintFont = edtChannelOfHearingAbout->font();
    // Smaller type, so the long placeholder hint fits the input.
    hintFont.setPointSize(10);
    edtChannelOfHearingAbout->setFont(hintFont);

    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(title, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TranslateText("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmCreateUserDatabase::pressOK);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    InitDialogForm(this);
}

void TfrmCreateUserDatabase::pressOK()
{
    // The normalized name is checked and then written back into the input, so the user sees the
    // exact name that is validated and sent.
    const QString name = NormalizeUserDatabaseName(edtDatabaseName->text());
    if (name.isEmpty()) {
        ShowHintMessage(bracketed(QStringLiteral("账套"), QStringLiteral("不能为空。")));
        edtDatabaseName->setFocus();
        return;
    }
    edtDatabaseName->setText(name);
    // A non-empty result lists the rule problems and is shown as a timed notice.
    if (const QString problems = ValidateUserDatabaseName(name, &translatePiece); !problems.isEmpty()) {
        ShowTimedInfo(problems);
        edtDatabaseName->setFocus();
        return;
    }
    // Passwords are not trimmed: blanks count, and the two must match exactly.
    if (edtPassword->text().isEmpty()) {
        ShowHintMessage(bracketed(QStringLiteral("密码"), QStringLiteral("不能为空。")));
        edtPassword->setFocus();
        return;
    }
    if (edtConfirmPassword->text().isEmpty()) {
        ShowHintMessage(bracketed(QStringLiteral("确认密码"), QStringLiteral("不能为空。")));
        edtConfirmPassword->setFocus();
        return;
    }
    if (edtPassword->text() != edtConfirmPassword->text()) {
        ShowHintMessage(QStringLiteral("【") + TranslateText("确认密码") + QStringLiteral("】，【") + TranslateText("密码")
                        + QStringLiteral("】：") + TranslateText("不一致。"));
        edtConfirmPassword->setFocus();
        return;
    }
    // This input is required only once it is trimmed, while company and contact may stay empty.
    if (edtChannelOfHearingAbout->text().trimmed().isEmpty()) {
        ShowTimedInfo(QStringLiteral("【") + TranslateText("了解的渠道") + QStringLiteral("】:") + TranslateText("不能为空。"));
        edtChannelOfHearingAbout->setFocus();
        return;
    }
    const LoginState &login = loginState();
    const QString reply = remote::ServerCreateUserDatabase(
        name, edtPassword->text(), edtUserName->text().trimmed(), edtContactInformation->text().trimmed(),
        edtChannelOfHearingAbout->text().trimmed(), login.GoodsColorEnabled, login.GoodsSizeEnabled,
        login.ShelfLifeEnabled);
    // A non-empty reply is the server's refusal; it is translated and shown, and the dialog stays
    // open for another try.
    if (!reply.isEmpty()) {
        ShowHintMessage(TranslateText(reply));
        return;
    }
    ShowHintMessage(login.LineBreak + TranslateText("操作成功。"));
    // IsOK is set before accept so the caller can tell a creation from a cancel.
    IsOK = true;
    accept();
}

}
