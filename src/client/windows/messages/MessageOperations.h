#pragma once

#include <QColor>
#include <QString>

#include <functional>

namespace tessaro {

class TfrmMessageDialog;

// The message operations every part of the client calls. Each shows the message dialog modally
// and returns once the user answered (or the countdown ended). Callers compose the message from
// separately translated pieces; the dialog's caption and button words are translated here.
//
// One dialog is kept for the process and reused. A message asked for while that dialog is
// showing (from a timer, a connection error inside another dialog ...) gets a dialog of its own,
// so the first message and its answer stay as they were.

// The core operation: dialog type (0 information, 2 question, 3 three-way question, 9 error),
// window caption, message, OK image (-1 = 16), OK caption (empty = "OK"), countdown seconds
// (0 = none), detail text and message colour. Returns the dialog's ReturnResult.
QString ShowMessageDialog(int dialogType, const QString &caption, const QString &message, int okImageIndex = -1,
                          const QString &okCaption = QString(), int countdownSeconds = 0,
                          const QString &detail = QString(), const QColor &messageColour = QColor());

void ShowHintMessage(const QString &message, const QString &detail = QString());
void ShowErrorMessage(const QString &message, const QString &detail = QString());
// The message, two line breaks and "系统出现错误。请联系系统管理员或者软件提供商。".
void ShowSystemError(const QString &message);
// True when answered with OK.
bool AskQuestion(const QString &message, const QString &okCaption = QString(), int okImageIndex = -1);
// As AskQuestion, the message in red.
bool AskWarningQuestion(const QString &message, const QString &okCaption = QString(), int okImageIndex = -1);
// 1 for OK, 0 for "否 (N)", -1 when closed otherwise.
int AskYesNoCancel(const QString &message, const QString &okCaption = QString(), int okImageIndex = -1);
// Information that confirms itself after `seconds`.
void ShowTimedMessage(const QString &message, const QString &detail, int seconds);
// 3 seconds (1 in developer mode).
void ShowTimedInfo(const QString &message, const QString &detail = QString());
// 1 second.
void ShowTimedInfoShort(const QString &message, const QString &detail = QString());

// Number of message dialogs showing at this moment (nested messages count each).
int OpenMessageDialogCount();

// Called with each message dialog right after it is shown (tests and unattended runs answer
// or capture dialogs through it). Null removes the observer.
void setMessageDialogObserver(std::function<void(TfrmMessageDialog *dialog)> observer);

}
