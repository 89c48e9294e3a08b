#pragma once

#include <QObject>

class QWidget;

namespace tessaro {

// Hides a pop-up window (a floating message, a button list, the quick date chooser) when it loses
// activation after having had it: an event filter on the window, owned by it. rearm() starts over
// when the window is shown again, so a window that never became active is not hidden.
class HideOnDeactivate : public QObject
{
public:
    explicit HideOnDeactivate(QWidget *window);
    void rearm() { m_wasActive = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_wasActive = false;
};

}
