/*
 * Runs one shared pop-up window that offers either copies of buttons or clickable text items, laid
 * out on a square spiral of cells. popupButtons and popupTexts hide the window, reuse or create
 * controls from their mode's list, and set captions, geometry and click handlers. They then call
 * finishShow, which sizes the window to the visible controls, places it, rearms the deactivation
 * hider, shows it and starts or stops the three-second auto-close timer. The other mode's
 * controls, and any controls beyond the current item count, are hidden each time, so
 * visibleControls returns only the current items.
 */
#include "client/windows/messages/TfrmPopupButtonList.h"

#include "client/windows/messages/HideOnDeactivate.h"

#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/GeneralFormObject.h"

#include <QAbstractButton>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace tessaro {

QPoint popupSpiralCell(int k)
{
    // The two loops correct any rounding in the floating square root, so b is the exact integer
    // root. For example, k = 8 gives b 2 and c 4, hence cell (2,2); k = 6 gives c 2, hence (0,2).
    int b = int(std::sqrt(double(k)));
    while ((b + 1) * (b + 1) <= k)
        ++b;
    while (b * b > k)
        --b;
    const int c = k - b * b;
    return c < b ? QPoint(b, c) : QPoint(c - b, b);
}

QList<int> popupSlots(int itemCount, int existingControls)
{
    QList<int> cells;
    // existingControls counts the controls made by earlier pop-ups, not the ones shown now. So the
    // very first two-item pop-up still gets cells 0 and 1, side by side.
    if (itemCount == 2 && existingControls > 2)
        return {0, 2};
    for (int k = 0; k < itemCount; ++k)
        cells.append(k);
    return cells;
}

TfrmPopupButtonList &TfrmPopupButtonList::instance()
{
    // A QPointer, so if the window is ever deleted the next call creates a new one. The window has
    // no parent and is a top-level tool window.
    static QPointer<TfrmPopupButtonList> window;
    if (!window)
        window = new TfrmPopupButtonList;
    return *window;
}

TfrmPopupButtonList::TfrmPopupButtonList()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_autoClose(new QTimer(this))
{
    m_hideOnDeactivate = new HideOnDeactivate(this);
    setObjectName(QStringLiteral("frmPopupButtonList"));
    m_autoClose->setSingleShot(true);
    // A single shot of 3 s that only hides the window; finishShow starts it or stops it on every
    // showing.
    m_autoClose->setInterval(3000);
    connect(m_autoClose, &QTimer::timeout, this, &QWidget::hide);
    setKeyPreview(this, true);
}

QList<QWidget *> TfrmPopupButtonList::visibleControls() const
{
    QList<QWidget *> result;
    if (m_textMode) {
        for (QWidget *w : m_labels) {
            // isHidden tests the widget's own hide flag rather than on-screen visibility, so this
            // works in finishShow before the window itself is shown.
            if (!w->isHidden())
                result.append(w);
        }
    } else {
        for (QWidget *w : m_buttons) {
            if (!w->isHidden())
                result.append(w);
        }
    }
    return result;
}

void TfrmPopupButtonList::popupButtons(QWidget *sender, const QList<QAbstractButton *> &buttons, int buttonWidth,
                                       bool centreOnPointer, bool autoClose)
{
    // An empty list changes nothing; a pop-up already showing stays.
    if (buttons.isEmpty())
        return;
    hide();
    m_textMode = false;
    // Button mode is fully opaque, while text mode uses 192/255.
    setWindowOpacity(1.0);
    const QList<int> cells = popupSlots(int(buttons.size()), int(m_buttons.size()));
    const int width = std::max(16, buttonWidth);
    for (QWidget *w : m_labels)
        w->hide();
    for (QWidget *w : m_buttons)
        w->hide();
    for (int i = 0; i < buttons.size(); ++i) {
        QAbstractButton *source = buttons.at(i);
        if (i >= int(m_buttons.size()))
            m_buttons.append(new QPushButton(this));
        QPushButton *copy = m_buttons.at(i);
        // Drops the click lambda left from an earlier pop-up, so a reused copy never clicks an old
        // source.
        copy->disconnect();
        const QString caption = source->text();
        // Strips an existing key hint, e.g. "Save (Enter)" becomes "Save (A)". Letters repeat
        // after Z, so item 26 gets "A" again.
        const qsizetype cut = caption.indexOf(QStringLiteral(" ("));
        const QChar letter(u'A' + (i % 26));
        copy->setText((cut >= 0 ? caption.left(cut) : caption) + QStringLiteral(" (") + letter + u')');
        copy->setToolTip(source->toolTip());
        copy->setIcon(source->icon());
        copy->setAutoDefault(false);
        const QPoint cell = popupSpiralCell(cells.at(i));
        // For example, width 84 gives a column of 88, so cell (1,0) starts at x 90.
        const int column = std::max(ColumnWidth, width + 4);
        copy->setGeometry(cell.x() * column + 2, cell.y() * RowHeight + 2, width, RowHeight - 4);
        // If the source button has been destroyed by the time of the click, only the hide happens.
        QPointer<QAbstractButton> target(source);
        connect(copy, &QPushButton::clicked, this, [this, target] {
            // Hides first, so the pop-up is already gone when the source button's handler runs.
            hide();
            if (target)
                target->click();
        });
        copy->show();
    }
    finishShow(sender, centreOnPointer, autoClose, cells);
}

void TfrmPopupButtonList::popupTexts(QWidget *sender, const QStringList &nameValueLines, int itemWidth,
                                     bool centreOnPointer, std::function<void(TClickLabel *label)> clickHandler,
                                     bool autoClose)
{
    if (nameValueLines.isEmpty())
        return;
    hide();
    m_textMode = true;
    setWindowOpacity(192.0 / 255.0);
    const QList<int> cells = popupSlots(int(nameValueLines.size()), int(m_labels.size()));
    const int width = std::max(16, itemWidth);
    for (QWidget *w : m_labels)
        w->hide();
    for (QWidget *w : m_buttons)
        w->hide();
    for (int i = 0; i < nameValueLines.size(); ++i) {
        if (i >= int(m_labels.size()))
            m_labels.append(new TClickLabel(QString(), this));
        TClickLabel *label = m_labels.at(i);
        label->disconnect();
        const QString &line = nameValueLines.at(i);
        // Splits at the first '=', so a value may contain '='. A line without '=' gives an empty
        // value, and the whole line becomes the name.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq >= 0 ? line.left(eq) : line;
        const QString value = eq >= 0 ? line.mid(eq + 1) : QString();
        label->setText(QString::number(i + 1) + u' ' + value);
        label->setToolTip(value);
        label->setProperty("HelpKeyword", name);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(pal);
        label->setCursor(Qt::PointingHandCursor);
        const QPoint cell = popupSpiralCell(cells.at(i));
        const int column = std::max(ColumnWidth, width + 4);
        // Text items have a 10-pixel inset and are 24 pixels high, against 2 pixels and 32 for
        // buttons.
        label->setGeometry(cell.x() * column + 10, cell.y() * RowHeight + 10, width, RowHeight - 12);
        // The label pointer stays valid because labels are kept in m_labels and never deleted
        // here.
        connect(label, &TClickLabel::clicked, this, [this, label, clickHandler] {
            hide();
            if (clickHandler)
                clickHandler(label);
        });
        label->show();
    }
    finishShow(sender, centreOnPointer, autoClose, cells);
}

void TfrmPopupButtonList::finishShow(QWidget *sender, bool centreOnPointer, bool autoClose, const QList<int> &cells)
{
    QRect bounds;
    for (QWidget *w : visibleControls())
        bounds = bounds.united(w->geometry());
    // Adds 2 pixels beyond the rightmost and lowest control. For example, one button at (2,2)
    // sized 84x32 has right 85 and bottom 33, giving a window of 88x36.
    resize(bounds.right() + 1 + 2, bounds.bottom() + 1 + 2);
    place(sender, centreOnPointer, cells);
    m_hideOnDeactivate->rearm();
    show();
    raise();
    // The window must be active so that HideOnDeactivate can hide it when activation is lost.
    activateWindow();
    if (autoClose)
        m_autoClose->start();
    else
        m_autoClose->stop();
}

void TfrmPopupButtonList::place(QWidget *sender, bool centreOnPointer, const QList<int> &cells)
{
    QScreen *screen = sender ? sender->screen() : QGuiApplication::primaryScreen();
    // Falls back to a 1920x1080 rectangle when there is no screen.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const QRect work = screen ? screen->availableGeometry() : screenRect;
    QPoint at;
    if (centreOnPointer || !sender) {
        // Centre the first item (the fourth with four or more) on the pointer.
        const QList<QWidget *> visible = visibleControls();
        const int anchorIndex = visible.size() >= 4 ? 3 : 0;
        const QPoint anchor = visible.isEmpty() ? QPoint() : visible.at(anchorIndex)->geometry().center();
        at = QCursor::pos() - anchor;
        // Only x is clamped. The std::max keeps the upper bound from falling below the left edge
        // when the pop-up is wider than the screen.
        at.setX(std::clamp(at.x(), screenRect.left(), std::max(screenRect.left(), screenRect.right() + 1 - width())));
    } else {
        // Places the pop-up at the sender's top-right corner, overlapping it by 2 pixels.
        const QPoint topRight = sender->mapToGlobal(QPoint(sender->width() - 2, 0));
        at = topRight;
        if (at.x() + width() > screenRect.right() + 1)
            at.setX(std::max(screenRect.left(), screenRect.right() + 1 - width()));
        // If the pop-up would run past the work area's bottom, it goes above the sender instead.
        if (at.y() + height() > work.bottom() + 1)
            at.setY(sender->mapToGlobal(QPoint(0, 0)).y() - height());
    }
    Q_UNUSED(cells);
    move(at);
}

void TfrmPopupButtonList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The black background in text mode matches the white label text set in popupTexts.
    p.fillRect(rect(), m_textMode ? QColor(Qt::black) : QColor(Qt::white));
}

void PopupButtonList(QWidget *sender, const QList<QAbstractButton *> &buttons, int buttonWidth, bool centreOnPointer,
                     bool autoClose)
{
    TfrmPopupButtonList::instance().popupButtons(sender, buttons, buttonWidth, centreOnPointer, autoClose);
}

void PopupButtonList(QWidget *sender, const QStringList &nameValueLines, int itemWidth, bool centreOnPointer,
                     std::function<void(TClickLabel *label)> clickHandler, bool autoClose)
{
    TfrmPopupButtonList::instance().popupTexts(sender, nameValueLines, itemWidth, centreOnPointer,
                                               std::move(clickHandler), autoClose);
}

}
