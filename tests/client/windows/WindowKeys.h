#pragma once

// Keys and clicks as the window system delivers them: to the top-level QWindow, which hands them
// to its focused widget (or the widget under the pointer) after the application's filters saw
// them. Windows blocked by a modal window get nothing, as on a real desktop.

#include <QApplication>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

namespace tessaro::test {

// The top-level window of `widget`, as the window system knows it (created when missing).
inline QWindow *windowOf(QWidget *widget)
{
    QWidget *top = widget->window();
    top->winId();
    return top->windowHandle();
}

// A key pressed and released as the window system delivers it: to the top-level window, which
// passes it to its focused widget (a window blocked by a modal one gets nothing).
inline void keyThroughWindow(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(windowOf(widget), Qt::Key(key), modifiers);
}

// Text typed character by character through the top-level window, each character its own press
// and release with an event-loop turn between them (Latin characters only).
inline void typeThroughWindow(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QTest::keyClick(windowOf(widget), c.toLatin1());
        QApplication::processEvents();
    }
}

// A left click at `pos` of `target` through its top-level window.
inline void clickThroughWindow(QWidget *target, const QPoint &pos)
{
    QWidget *top = target->window();
    QTest::mouseClick(windowOf(target), Qt::LeftButton, Qt::NoModifier, target->mapTo(top, pos));
}

// The key of a hot-key caption ("保存 (Enter)", "(Ctrl+F2)", "(Alt+1)"): the key, its modifiers;
// key 0 when the caption ends with none.
struct HotKey
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
inline HotKey hotKeyOfCaption(const QString &caption)
{
    QString c = caption;
    c.remove(u' ');
    HotKey hk;
    if (!c.endsWith(u')') || c.lastIndexOf(u'(') < 0)
        return hk;
    hk.text = c.mid(c.lastIndexOf(u'(') + 1).chopped(1);
    const QStringList parts = hk.text.split(u'+');
    for (const QString &part : parts.mid(0, parts.size() - 1)) {
        if (part == QLatin1String("Ctrl"))
            hk.modifiers |= Qt::ControlModifier;
        else if (part == QLatin1String("Alt"))
            hk.modifiers |= Qt::AltModifier;
        else if (part == QLatin1String("Shift"))
            hk.modifiers |= Qt::ShiftModifier;
        else
            return HotKey{};
    }
    const QString name = parts.last();
    if (name == QLatin1String("Enter"))
        hk.key = Qt::Key_Return;
    else if (name == QLatin1String("Esc"))
        hk.key = Qt::Key_Escape;
    else if (name == QLatin1String("Del"))
        hk.key = Qt::Key_Delete;
    else if (name.size() == 1 && name[0].isDigit())
        hk.key = Qt::Key_0 + name[0].digitValue();
    else if (name.size() == 1 && name[0] >= u'A' && name[0] <= u'Z')
        hk.key = Qt::Key_A + (name[0].unicode() - u'A');
    else if (name.size() >= 2 && name[0] == u'F' && name.mid(1).toInt() >= 1 && name.mid(1).toInt() <= 12)
        hk.key = Qt::Key_F1 + name.mid(1).toInt() - 1;
    return hk;
}

// Activates the window and gives it a turn of the event loop (focus goes to active windows only).
inline bool activateWindow(QWidget *window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    for (int i = 0; i < 100 && !window->isActiveWindow(); ++i)
        QTest::qWait(10);
    return window->isActiveWindow();
}

}
