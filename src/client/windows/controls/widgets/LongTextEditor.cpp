/*
 * Edits a long text in a modal plain-text dialog, unless a hook installed with setLongTextEditor
 * handles the whole call. The hook lives in a function-local static shared by every caller until
 * it is replaced. Installing an empty function brings back the dialog.
 */
#include "client/windows/controls/widgets/LongTextEditor.h"

#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/TranslateText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

LongTextEditorHook &hookStorage()
{
    static LongTextEditorHook hook;
    return hook;
}

}

void setLongTextEditor(LongTextEditorHook hook)
{
    hookStorage() = std::move(hook);
}

bool EditLongText(QWidget *parent, QString &text, bool readOnly)
{
    // hookStorage returns the same static object on each call, so the test and the call reach the
    // same hook.
    if (hookStorage())
        return hookStorage()(parent, text, readOnly);
    // The dialog is parented to the caller's top-level window rather than to the edit itself.
    QDialog dialog(parent ? parent->window() : nullptr);
    dialog.setWindowTitle(TranslateText("编辑"));
    dialog.resize(640, 420);
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QPlainTextEdit(text, &dialog);
    edit->setReadOnly(readOnly);
    edit->setProperty(OwnEscapeProperty, false);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = buttons->addButton(TranslateText("确定") + QStringLiteral(" (F1)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(TranslateText("取消") + QStringLiteral(" (Esc)"), QDialogButtonBox::RejectRole);
    // In read-only mode the confirm button is disabled, leaving cancel as the only button that
    // closes the dialog.
    ok->setEnabled(!readOnly);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    InitDialogForm(&dialog);
    // A read-only dialog always returns false and leaves text untouched; text changes only when an
    // editable dialog is confirmed.
    if (dialog.exec() != QDialog::Accepted || readOnly)
        return false;
    text = edit->toPlainText();
    return true;
}

}
