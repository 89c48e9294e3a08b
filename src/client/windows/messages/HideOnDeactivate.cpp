/*
 * Hides the watched window once it loses activation while visible, but only after it has been
 * active since the last rearm. The filter never consumes events.
 */
#include "client/windows/messages/HideOnDeactivate.h"

#include <QEvent>
#include <QWidget>

namespace tessaro {

HideOnDeactivate::HideOnDeactivate(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool HideOnDeactivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::ActivationChange) {
        if (m_window->isActiveWindow())
            m_wasActive = true;
        else if (m_wasActive && m_window->isVisible())
            m_window->hide();
    }
    return false;
}

}
