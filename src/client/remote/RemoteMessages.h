#pragma once

#include <QString>

namespace tessaro::remote {

// Where the server-call wrappers send what the user must see. The message dialogs implement it
// for the running program; tests capture the messages. All texts arrive translated.
class RemoteMessages
{
public:
    virtual ~RemoteMessages();

    // An error: connection failures, refusals, hint texts of failed saves, version mismatch.
    virtual void showError(const QString &text) = 0;
    // A hint or information for the user.
    virtual void showHint(const QString &text) = 0;
    // The server runs another interface version: the program must end (through its normal
    // shut-down). Called once, after the error was shown.
    virtual void requestTermination() = 0;
};

// Used until the program installs its own: errors and hints go to the warning log, a
// termination request ends the event loop with exit code 1.
class LogRemoteMessages : public RemoteMessages
{
public:
    void showError(const QString &text) override;
    void showHint(const QString &text) override;
    void requestTermination() override;
};

}
