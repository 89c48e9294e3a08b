/*
 * Builds the password change dialog from three masked edits and OK/Cancel buttons, and checks the
 * inputs when OK is pressed. Ask creates the dialog on the stack, sets AllowEmptyPassword and
 * fills in the old password before exec, then reads the edits back into a Result once the dialog
 * closes. pressOK sets IsOK and accepts only when every check passes, so a cancelled or closed
 * dialog gives ok false.
 */
#include "client/login/TfrmModifyPassword.h"

#include "client/login/LoginDialogBase.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Adds a caption label and a password-echo edit to the layout; the untranslated caption is kept in
// the "caption" property so required() can name the field in its message.
QLineEdit *maskedEdit(QDialog *dialog, QVBoxLayout *layout, const QString &caption, const QString &name)
{
    layout->addWidget(new QLabel(TranslateText(caption), dialog));
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setToolTip(TranslateText(caption));
    edit->setProperty("caption", caption);
    layout->addWidget(edit);
    return edit;
}

// Trims the edit; an empty one shows "【caption】不能为空。" and gets the focus.
bool required(QLineEdit *edit)
{
    // The trimmed text is written back into the edit, so Ask later reads it without surrounding
    // spaces, and a password of only spaces counts as empty.
    edit->setText(edit->text().trimmed());
    if (!edit->text().isEmpty())
        return true;
    ShowHintMessage(bracketed(edit->property("caption").toString(), QStringLiteral("不能为空。")));
    edit->setFocus();
    return false;
}

}

TfrmModifyPassword::TfrmModifyPassword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModifyPassword"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(TranslateText("修改密码"));
    auto *layout = new QVBoxLayout(this);
    edtPassword = maskedEdit(this, layout, QStringLiteral("旧密码"), QStringLiteral("edtPassword"));
    edtNewPassword = maskedEdit(this, layout, QStringLiteral("新密码"), QStringLiteral("edtNewPassword"));
    edtConfirmNewPassword = maskedEdit(this, layout, QStringLiteral("确认密码"), QStringLiteral("edtConfirmNewPassword"));
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(TranslateText("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TfrmModifyPassword::pressOK);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(300);
    InitDialogForm(this);
}

void TfrmModifyPassword::pressOK()
{
    // With AllowEmptyPassword the old password is neither checked nor trimmed; the new and
    // confirmation fields are always required, checked in that order, and the first empty one gets
    // the focus.
    if (!AllowEmptyPassword && !required(edtPassword))
        return;
    if (!required(edtNewPassword) || !required(edtConfirmNewPassword))
        return;
    // Both texts were trimmed above, so " abc" and "abc" count as equal.
    if (edtNewPassword->text() != edtConfirmNewPassword->text()) {
        ShowHintMessage(QStringLiteral("【") + TranslateText("确认密码") + QStringLiteral("】，【") + TranslateText("新密码")
                        + QStringLiteral("】：") + TranslateText("不一致。"));
        edtConfirmNewPassword->setFocus();
        return;
    }
    IsOK = true;
    accept();
}

TfrmModifyPassword::Result TfrmModifyPassword::Ask(bool allowEmptyPassword, const QString &currentPassword,
                                                   QWidget *parent)
{
    // The edits are children of this stack dialog, so they can still be read after exec returns,
    // up to the end of Ask.
    TfrmModifyPassword dialog(parent);
    dialog.AllowEmptyPassword = allowEmptyPassword;
    dialog.edtPassword->setText(currentPassword);
    dialog.exec();
    // The texts are returned even when the dialog was cancelled, so callers go by ok first.
    return {dialog.IsOK, dialog.edtPassword->text(), dialog.edtNewPassword->text()};
}

}
