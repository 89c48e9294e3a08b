/*
 * Passes errors and hints from the server calls to the message dialog operations. A termination
 * request waits for a zero-delay timer, so the caller returns first. It then closes the main
 * window if one still exists, or exits the event loop with code 1.
 */
#include "client/windows/messages/WidgetRemoteMessages.h"

#include "client/windows/base/WindowList.h"
#include "client/windows/messages/MessageOperations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tessaro {

void WidgetRemoteMessages::showError(const QString &text)
{
    ShowErrorMessage(text);
}

void WidgetRemoteMessages::showHint(const QString &text)
{
    ShowHintMessage(text);
}

void WidgetRemoteMessages::requestTermination()
{
    // Leave the call that asked first; then shut down the normal way.
    QPointer<QWidget> main(mainWindow());
    QTimer::singleShot(0, qApp, [main] {
        if (main)
            main->close();
        else
            QCoreApplication::exit(1);
    });
}

}
