/*
 * Gives the abstract message sink its out-of-line destructor, and makes the log sink write tagged
 * warnings and end the event loop with exit code 1.
 */
#include "client/remote/RemoteMessages.h"

#include <QCoreApplication>
#include <QDebug>

namespace tessaro::remote {

RemoteMessages::~RemoteMessages() = default;

void LogRemoteMessages::showError(const QString &text)
{
    qWarning().noquote() << "error:" << text;
}

void LogRemoteMessages::showHint(const QString &text)
{
    qWarning().noquote() << "hint:" << text;
}

void LogRemoteMessages::requestTermination()
{
    QCoreApplication::exit(1);
}

}
