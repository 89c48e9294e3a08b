/*
 * Shows short red floating messages in frameless, always-on-top tool windows kept in a pool. A
 * hidden window is reused before a new one is made. showMessage sizes the window to the narrowest
 * width that keeps the line count of the widest allowed width, then places it centred or at a
 * given point. A single-shot timer then hides it after a time that grows with the text length.
 * Clicking the message or deactivating it after it was active also hides it.
 */
#include "client/windows/messages/TfrmFloatMessage.h"

#include "client/windows/messages/HideOnDeactivate.h"
#include "client/windows/messages/MessageDialogLayout.h"

#include <algorithm>

#include "client/windows/base/WindowList.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

namespace tessaro {

namespace {

QList<QPointer<TfrmFloatMessage>> &pool()
{
    static QList<QPointer<TfrmFloatMessage>> windows;
    return windows;
}

TfrmFloatMessage *takeFromPool()
{
    QList<QPointer<TfrmFloatMessage>> &windows = pool();
    // Entries whose windows were deleted are dropped first. New windows are appended and kept, so
    // the pool only grows with messages shown at once.
    windows.removeAll(QPointer<TfrmFloatMessage>());
    for (const QPointer<TfrmFloatMessage> &w : windows) {
        if (!w->isVisible())
            return w;
    }
    auto *window = new TfrmFloatMessage;
    windows.append(window);
    return window;
}

QString normalised(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

}

int floatMessageSeconds(const QString &text)
{
    // Example: 132 characters give (132 - 32) / 10 + 8 = 18 seconds. An empty text gives -32 / 10,
    // truncated to -3, plus 8, which is 5 seconds, the least possible.
    return (int(text.size()) - 32) / 10 + 8;
}

int narrowestWidth(const QString &text, const QFont &font, int maxWidth)
{
    // This is a binary search for the smallest width whose line count is no larger than at
    // maxWidth. It relies on the count never rising as the width grows. At worst it returns
    // maxWidth itself.
    const int target = wrappedLineCount(text, font, maxWidth);
    int low = 1;
    int high = std::max(1, maxWidth);
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (wrappedLineCount(text, font, middle) <= target)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

TfrmFloatMessage::TfrmFloatMessage(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_hideTimer(new QTimer(this))
{
    m_hideOnDeactivate = new HideOnDeactivate(this);
    setObjectName(QStringLiteral("frmFloatMessage"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The window appears without taking focus, so HideOnDeactivate hides it on deactivation only
    // if it was activated after being shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void TfrmFloatMessage::showMessage(const QString &text, int pointSize, bool centred, const QPoint &globalPos,
                                   bool blackBackground)
{
    m_text = normalised(text);
    m_centredText = centred;
    m_black = blackBackground;
    m_font = font();
    m_font.setPointSize(pointSize);
    m_font.setBold(true);

    QRect area;
    QWidget *main = mainWindow();
    // Messages are sized and centred against the visible main window, else the primary screen's
    // available area, else a fixed 800 x 600 area.
    if (main && main->isVisible())
        area = main->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    else
        area = QRect(0, 0, 800, 600);
    const int maxWidth = std::max(80, area.width() - 40);
    const int width = narrowestWidth(m_text, m_font, maxWidth);
    m_lines = wrappedLineCount(m_text, m_font, width);
    // Two font pixel heights per line, capped 40 pixels below the area height. Example: 3 lines at
    // 15 pixels give 90.
    const int height = std::min(area.height() - 40 > 0 ? area.height() - 40 : 10000,
                                m_lines * QFontInfo(m_font).pixelSize() * 2);
    // The 8 extra pixels match the 4-pixel side margins used in paintEvent. The height is never
    // less than one doubled line.
    resize(width + 8, std::max(height, QFontInfo(m_font).pixelSize() * 2));
    if (centred)
        move(area.center() - QPoint(this->width() / 2, this->height() / 2));
    else
        move(globalPos);
    m_seconds = floatMessageSeconds(m_text);
    // Rearming before show drops activation seen during an earlier use of this pooled window.
    m_hideOnDeactivate->rearm();
    show();
    raise();
    update();
    m_hideTimer->start(std::max(0, m_seconds) * 1000);
}

void TfrmFloatMessage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_black)
        p.fillRect(rect(), Qt::black);
    p.setFont(m_font);
    p.setPen(QColor(Qt::red));
    QTextOption option(m_centredText ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    p.drawText(QRectF(rect().adjusted(4, 0, -4, 0)), m_text, option);
}

void TfrmFloatMessage::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // A click dismisses the message at once and stops the pending timer.
    m_hideTimer->stop();
    hide();
}

void ShowFloatMessageAside(const QString &text, const QWidget *avoid)
{
    TfrmFloatMessage *message = takeFromPool();
    // The message is first shown centred by showMessage and then moved, so it keeps its computed
    // size.
    message->showMessage(text, 11, true, QPoint(), false);
    QRect area;
    QWidget *main = mainWindow();
    if (main && main->isVisible())
        area = main->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Without a main window or a screen, the centred position from showMessage stays.
    if (!area.isValid())
        return;
    const QSize size = message->size();
    const QRect corner(QPoint(area.right() - size.width() - 20, area.bottom() - size.height() - 40), size);
    QRect chosen = corner;
    if (avoid && avoid->isVisible()) {
        // Above, below, right of or left of the window to keep free, whichever fits the area.
        const QRect keep = avoid->frameGeometry().adjusted(-8, -8, 8, 8);
        // x and y centre the message on the free rectangle, clamped into the area. std::max keeps
        // the clamp bounds ordered when the message is wider or taller than the area.
        const int x = std::clamp(keep.center().x() - size.width() / 2, area.left(), std::max(area.left(), area.right() - size.width()));
        const int y = std::clamp(keep.center().y() - size.height() / 2, area.top(), std::max(area.top(), area.bottom() - size.height()));
        const QRect candidates[] = {QRect(QPoint(x, keep.top() - size.height()), size), QRect(QPoint(x, keep.bottom() + 1), size),
                                    QRect(QPoint(keep.right() + 1, y), size), QRect(QPoint(keep.left() - size.width(), y), size),
                                    corner};
        for (const QRect &c : candidates) {
            // The first candidate that fits inside the area without touching the padded window
            // wins. If none does, the corner is used even when it overlaps.
            if (area.contains(c) && !c.intersects(keep)) {
                chosen = c;
                break;
            }
        }
    }
    message->move(chosen.topLeft());
}

void ShowFloatMessage(const QString &text)
{
    takeFromPool()->showMessage(text, 32, true, QPoint(), false);
}

void ShowFloatMessageAtGridCell(QWidget *grid, const QString &text, int x, int y)
{
    // Coordinates are relative to the grid when one is given, else already global.
    const QPoint at = grid ? grid->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    takeFromPool()->showMessage(text, 18, false, at, false);
}

void ShowFloatMessageAtControl(QWidget *control, const QString &text, int x, int y)
{
    const QPoint at = control ? control->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    takeFromPool()->showMessage(text, 8, false, at, true);
}

QList<TfrmFloatMessage *> floatMessagePool()
{
    // Only windows that still exist are returned.
    QList<TfrmFloatMessage *> result;
    for (const QPointer<TfrmFloatMessage> &w : pool()) {
        if (w)
            result.append(w);
    }
    return result;
}

}
