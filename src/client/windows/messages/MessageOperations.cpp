/*
 * Implements the modal message operations over one process-wide TfrmMessageDialog.
 * ShowMessageDialog builds a request and picks the shared dialog, or a temporary one when the
 * shared dialog is already visible. It notifies any installed observer once the dialog is showing,
 * and counts open dialogs around the blocking run call. The other operations are wrappers that fix
 * the dialog type, caption and countdown, and map the returned string to a bool or int.
 */
#include "client/windows/messages/MessageOperations.h"

#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/TfrmMessageDialog.h"
#include "client/app/LoginState.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace tessaro {

namespace {

QPointer<TfrmMessageDialog> &sharedDialog()
{
    // The guarded pointer becomes null once the dialog is deleted, and a new one is then created
    // on the next call.
    static QPointer<TfrmMessageDialog> dialog;
    return dialog;
}

int &openCount()
{
    static int count = 0;
    return count;
}

std::function<void(TfrmMessageDialog *)> &observerStorage()
{
    static std::function<void(TfrmMessageDialog *)> observer;
    return observer;
}

QString lineBreak()
{
    // The login's line break, or CR LF when that is empty.
    const QString &br = loginState().LineBreak;
    return br.isEmpty() ? QStringLiteral("\r\n") : br;
}

}

QString ShowMessageDialog(int dialogType, const QString &caption, const QString &message, int okImageIndex,
                          const QString &okCaption, int countdownSeconds, const QString &detail,
                          const QColor &messageColour)
{
    // Without an application object nothing can be shown, and an empty result is returned.
    if (!qApp)
        return QString();
    TfrmMessageDialog::Request request;
    request.dialogType = dialogType;
    request.caption = caption;
    request.message = TranslateText(message);
    request.okImageIndex = okImageIndex;
    request.okCaption = okCaption;
    request.countdownSeconds = countdownSeconds;
    request.detail = detail;
    request.messageColour = messageColour;

    // The shared dialog, or a dialog of its own when the shared one is showing.
    std::unique_ptr<TfrmMessageDialog> own;
    TfrmMessageDialog *dialog = sharedDialog();
    if (!dialog) {
        dialog = new TfrmMessageDialog;
        sharedDialog() = dialog;
        // The shared dialog has no parent; it is released when the application is about to quit.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    }
    if (dialog->isVisible()) {
        // A nested call gets its own dialog, deleted by the unique_ptr when this call returns, so
        // the outer dialog's state and answer are untouched.
        own = std::make_unique<TfrmMessageDialog>();
        dialog = own.get();
    }
    if (observerStorage()) {
        QPointer<TfrmMessageDialog> target(dialog);
        // The observer is copied, so replacing it later does not affect this dialog. The
        // zero-delay timer fires only from an event loop, which during the blocking run call is
        // the one that waits for the answer. The guard skips the call when the dialog is already
        // gone or hidden.
        auto observer = observerStorage();
        QTimer::singleShot(0, dialog, [target, observer] {
            if (target && target->isVisible())
                observer(target);
        });
    }
    // The count is raised before run blocks, so nested dialogs started during it see the outer one
    // counted too.
    ++openCount();
    const QString result = dialog->run(request);
    --openCount();
    return result;
}

void ShowHintMessage(const QString &message, const QString &detail)
{
    ShowMessageDialog(TfrmMessageDialog::Information, TranslateText("提示"), message, -1, QString(), 0, detail);
}

void ShowErrorMessage(const QString &message, const QString &detail)
{
    ShowMessageDialog(TfrmMessageDialog::Error, TranslateText("错误"), message, -1, QString(), 0, detail);
}

void ShowSystemError(const QString &message)
{
    ShowMessageDialog(TfrmMessageDialog::Error, TranslateText("错误"),
                      message + lineBreak() + lineBreak()
                          + TranslateText("系统出现错误。请联系系统管理员或者软件提供商。"));
}

bool AskQuestion(const QString &message, const QString &okCaption, int okImageIndex)
{
    return ShowMessageDialog(TfrmMessageDialog::Question, TranslateText("询问"), message, okImageIndex, okCaption)
        == QLatin1String("6");
}

bool AskWarningQuestion(const QString &message, const QString &okCaption, int okImageIndex)
{
    return ShowMessageDialog(TfrmMessageDialog::Question, TranslateText("询问"), message, okImageIndex, okCaption, 0,
                             QString(), QColor(Qt::red))
        == QLatin1String("6");
}

int AskYesNoCancel(const QString &message, const QString &okCaption, int okImageIndex)
{
    const QString result =
        ShowMessageDialog(TfrmMessageDialog::YesNoCancel, TranslateText("询问"), message, okImageIndex, okCaption);
    bool ok = false;
    const int value = result.toInt(&ok);
    // A result that is not a number, such as an empty string, is reported as 0.
    return ok ? value : 0;
}

void ShowTimedMessage(const QString &message, const QString &detail, int seconds)
{
    ShowMessageDialog(TfrmMessageDialog::Information, TranslateText("确定"), message, -1, QString(), seconds, detail);
}

void ShowTimedInfo(const QString &message, const QString &detail)
{
    ShowTimedMessage(message, detail, loginState().DeveloperMode ? 1 : 3);
}

void ShowTimedInfoShort(const QString &message, const QString &detail)
{
    ShowTimedMessage(message, detail, 1);
}

int OpenMessageDialogCount()
{
    return openCount();
}

void setMessageDialogObserver(std::function<void(TfrmMessageDialog *dialog)> observer)
{
    observerStorage() = std::move(observer);
}

}
