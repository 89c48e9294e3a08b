#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace tessaro {

// Runs `procedure` once, `milliseconds` later, on the user-interface thread. The call is bound to
// `context`: when that object is gone before the time is up, nothing runs.
inline void RunAfterDelay(int milliseconds, QObject *context, std::function<void()> procedure)
{
    QTimer::singleShot(milliseconds, context, std::move(procedure));
}

}
