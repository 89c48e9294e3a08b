#pragma once

#include "client/remote/RemoteMessages.h"

namespace tessaro {

// The message sink of the server-call wrappers for the running program: errors and hints show
// in the message dialog; a termination request (the server runs another interface version)
// closes the main window through its normal shut-down, or ends the event loop when there is
// none.
class WidgetRemoteMessages : public remote::RemoteMessages
{
public:
    void showError(const QString &text) override;
    void showHint(const QString &text) override;
    void requestTermination() override;
};

}
