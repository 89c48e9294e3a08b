/*
 * Builds and runs the floating quick date-range chooser. build() turns two trees of Node values
 * (named ranges looked up in DateRangeRegistry, and a chain of past-day counts) into nested
 * TQuickDatePanel widgets. Each child sits to the right of its parent's caption, and every panel
 * at every depth is recorded in m_panels. openFor stores the target begin and end edits, places
 * the window under an anchor inside the screen's available area and shows it. A left click on a
 * panel reaches applyPanel, which hides the window, turns the panel's code or day count into a
 * span for DateRangeReference() and hands it to ApplyDateSpan with the stored edits.
 */
#include "client/windows/dates/TfrmQuickSelectDate.h"

#include "client/windows/messages/HideOnDeactivate.h"

#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/dates/DateEditRange.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/util/DateRangeRegistry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace tessaro {

namespace {

// Panel colours by creation position.
constexpr QRgb Palette[] = {
    0xff1f6fb4, 0xffd9822b, 0xff2e9c4a, 0xffc23b3b, 0xff7e57c2, 0xff8d6e3f, 0xffd2559c,
    0xff607d8b, 0xffa6a21e, 0xff1aa2b8, 0xff3f51b5, 0xffe67e22, 0xff27ae60, 0xff9c27b0,
    0xff795548, 0xff00897b, 0xffc0392b, 0xff5d6d7e,
};

// One panel to build: a caption with either a registry range code or a positive day count, plus
// the panels nested inside it; a non-empty children list makes the panel a container.
struct Node
{
    QString caption;
    QString code;  // named range
    int days = 0;  // past days
    QList<Node> children;
};

// The lookup's return value is not checked; when the range has an empty caption, the code itself
// becomes the caption. days stays 0, which applyPanel reads as a named range.
Node namedNode(const QString &code, QList<Node> children = {})
{
    TDatetimeRangeType range;
    DateRangeRegistry::instance().rangeByCode(code, range);
    Node node;
    node.caption = range.Caption.isEmpty() ? code : range.Caption;
    node.code = code;
    node.children = std::move(children);
    return node;
}

// The count sits in corner brackets between two translated words. days is positive, which is what
// makes applyPanel treat the panel as a past-days range.
Node pastNode(int days, QList<Node> children = {})
{
    Node node;
    node.caption = TranslateText("过去") + QStringLiteral("【") + QString::number(days) + QStringLiteral("】")
        + TranslateText("天");
    node.days = days;
    node.children = std::move(children);
    return node;
}

}

// ---- panel

TQuickDatePanel::TQuickDatePanel(const QString &caption, bool containsOthers, QWidget *parent)
    : QFrame(parent)
    , m_caption(caption)
    , m_container(containsOthers)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(caption);
}

void TQuickDatePanel::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

// The half-pixel inset keeps the antialiased border inside the widget instead of half clipped at
// the edge. The border is the fill colour lightened to 140%.
void TQuickDatePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_colour.lighter(140));
    p.setBrush(m_colour);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // The blanks must match the ones build() measured for captionWidth: six for past-days
    // containers, four for named ones. If they differ, the text runs into the first child or
    // leaves a gap.
    if (m_container) {
        // Caption left-aligned after blanks, in the panel's own caption area.
        const QString blanks = m_tag > 0 ? QStringLiteral("      ") : QStringLiteral("    ");
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, blanks + m_caption);
    } else {
        p.drawText(rect(), Qt::AlignCenter, m_caption);
    }
}

// Accepting the left press stops it from propagating to the parent panel and the window, so a
// click on a nested panel selects only that panel and does not close the window as a background
// click. Other buttons go to QFrame.
void TQuickDatePanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked(this);
        return;
    }
    QFrame::mousePressEvent(event);
}

// ---- window

TfrmQuickSelectDate &TfrmQuickSelectDate::instance()
{
    // QPointer turns null once the window is deleted, so the next call builds a fresh window
    // instead of returning a dangling reference.
    static QPointer<TfrmQuickSelectDate> window;
    if (!window)
        window = new TfrmQuickSelectDate;
    return *window;
}

TfrmQuickSelectDate::TfrmQuickSelectDate()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    m_hideOnDeactivate = new HideOnDeactivate(this);
    setObjectName(QStringLiteral("frmQuickSelectDate"));
    setWindowTitle(TranslateText("时间段"));
    // 224 of 255 leaves the window about 88% opaque.
    setWindowOpacity(224.0 / 255.0);
    build();
}

void TfrmQuickSelectDate::build()
{
    // Registers the standard ranges only when the registry is empty, so namedNode finds captions;
    // existing registrations are left as they are.
    if (DateRangeRegistry::instance().ranges().isEmpty())
        DateRangeRegistry::instance().registerStandardRanges();

    const Node named[] = {
        namedNode(QStringLiteral("ThisYear"),
                  {namedNode(QStringLiteral("ThisQuarter"),
                             {namedNode(QStringLiteral("ThisMonth"),
                                        {namedNode(QStringLiteral("ThisWeek"),
                                                   {namedNode(QStringLiteral("Today")),
                                                    namedNode(QStringLiteral("Yesterday"))}),
                                         namedNode(QStringLiteral("LastWeek"))}),
                              namedNode(QStringLiteral("LastMonth"))}),
                   namedNode(QStringLiteral("LastQuarter"))}),
        namedNode(QStringLiteral("LastYear")),
    };
    // Built inside out: each count in the list wraps the node built so far. The result is 365 days
    // holding 90, holding 30, and so on down to 1 day.
    Node past = pastNode(1);
    for (int days : {2, 3, 7, 15, 30, 90, 365})
        past = pastNode(days, {past});

    QFont bold = font();
    bold.setBold(true);
    // Measures with the same bold variant of the font the panels paint with, so the reserved
    // caption width fits the drawn text.
    const QFontMetrics fm(bold);
    int colourIndex = 0;

    // Builds a panel and its children; returns it sized to fit them.
    std::function<TQuickDatePanel *(const Node &, QWidget *)> make = [&](const Node &node, QWidget *parent) {
        auto *panel = new TQuickDatePanel(node.caption, !node.children.isEmpty(), parent);
        panel->setRangeCode(node.code);
        panel->setTag(node.days);
        // colourIndex advances in pre-order across both trees: ThisYear 0, ThisQuarter 1, …
        // LastYear 9, then 365 days 10 down to 1 day 17. The 18 panels therefore use each of the
        // 18 palette entries once, and the modulo wraps only past that.
        panel->setColour(QColor::fromRgba(Palette[colourIndex++ % std::size(Palette)]));
        connect(panel, &TQuickDatePanel::clicked, this, &TfrmQuickSelectDate::applyPanel);
        // m_panels holds every panel at every depth, in creation order; panelOfRange and
        // panelOfPastDays search it.
        m_panels.append(panel);
        const QString blanks = node.children.isEmpty() ? QString()
            : node.days > 0                          ? QStringLiteral("      ")
                                                     : QStringLiteral("    ");
        // Caption area: at least PanelWidth, otherwise the text plus 8 px; a 100-px caption gives
        // 108. For a leaf this is the whole panel width.
        const int captionWidth = std::max(PanelWidth, fm.horizontalAdvance(blanks + node.caption) + 8);
        if (node.children.isEmpty()) {
            panel->resize(captionWidth, PanelHeight);
            return panel;
        }
        QList<TQuickDatePanel *> row;
        // Children run in one row starting right after the caption area, Spacing below the top and
        // Spacing apart.
        int x = captionWidth;
        int height = 0;
        for (const Node &child : node.children) {
            TQuickDatePanel *c = make(child, panel);
            c->move(x, Spacing);
            x += c->width() + Spacing;
            height = std::max(height, c->height());
            row.append(c);
        }
        // Siblings are stretched to the tallest one, so nested rows line up.
        for (TQuickDatePanel *c : row)
            c->resize(c->width(), height);
        // x already ends with one Spacing after the last child. Example: caption area 80 and two
        // 80-px leaves give x = 80 + 92 + 92 = 264, height 32 + 24 = 56.
        panel->resize(x, height + 2 * Spacing);
        return panel;
    };

    // Top row: the named trees left to right, then stretched to one common height.
    int x = Spacing;
    int rowHeight = 0;
    QList<TQuickDatePanel *> outer;
    for (const Node &node : named) {
        TQuickDatePanel *panel = make(node, this);
        panel->move(x, Spacing);
        x += panel->width() + Spacing;
        rowHeight = std::max(rowHeight, panel->height());
        outer.append(panel);
    }
    for (TQuickDatePanel *panel : outer)
        panel->resize(panel->width(), rowHeight);

    auto *close = new TClickLabel(QStringLiteral("X"), this);
    close->setAlignment(Qt::AlignCenter);
    QFont closeFont = bold;
    closeFont.setPixelSize(18);
    close->setFont(closeFont);
    QPalette pal = close->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    close->setPalette(pal);
    close->setCursor(Qt::PointingHandCursor);
    // The close label sits right after the last top-row panel. Clicking it only hides the window,
    // so the edits keep their values.
    close->setGeometry(x, Spacing, 28, 28);
    connect(close, &TClickLabel::clicked, this, &QWidget::hide);
    m_close = close;
    // Width of the first row, including the 28-px close label and a right margin.
    const int width = x + 28 + Spacing;

    // The past-days tree forms a second row, Spacing below the tallest top-row panel.
    TQuickDatePanel *pastPanel = make(past, this);
    pastPanel->move(Spacing, Spacing + rowHeight + Spacing);
    // The window is as wide as the wider row. geometry().bottom() is inclusive, so +1 gives the
    // row's lower edge, then Spacing as the bottom margin.
    resize(std::max(width, pastPanel->width() + 2 * Spacing), pastPanel->geometry().bottom() + 1 + Spacing);
}

// Linear search in creation order; the first panel with the code wins.
TQuickDatePanel *TfrmQuickSelectDate::panelOfRange(const QString &code) const
{
    for (TQuickDatePanel *panel : m_panels) {
        if (panel->rangeCode() == code)
            return panel;
    }
    return nullptr;
}

// Matches on the tag, which is the day count for past-days panels.
TQuickDatePanel *TfrmQuickSelectDate::panelOfPastDays(int days) const
{
    for (TQuickDatePanel *panel : m_panels) {
        if (panel->tag() == days)
            return panel;
    }
    return nullptr;
}

void TfrmQuickSelectDate::openFor(QWidget *beginEdit, QWidget *endEdit, QWidget *anchor)
{
    // Stored as QPointer, so an edit destroyed while the window is open reads as null later.
    m_beginEdit = beginEdit;
    m_endEdit = endEdit;
    // Opens at the anchor's bottom-left corner. With neither anchor nor end edit, it opens at the
    // mouse cursor on the primary screen.
    QWidget *at = anchor ? anchor : endEdit;
    QPoint position = at ? at->mapToGlobal(QPoint(0, at->height())) : QCursor::pos();
    if (QScreen *screen = at ? at->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the window inside the available width. The inner max keeps the upper bound at or
        // above the left edge, so std::clamp always gets lo <= hi and an over-wide window starts
        // at the left edge.
        position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        // If the window would run past the bottom, it flips to end at the anchor's top; at the
        // cursor position there is nothing to flip around.
        if (position.y() + height() > area.bottom() + 1 && at)
            position.setY(at->mapToGlobal(QPoint(0, 0)).y() - height());
        // Applied after the flip, so a flipped window never starts above the available area.
        position.setY(std::max(area.top(), position.y()));
    }
    move(position);
    // The helper is rearmed on every open, before the window is shown and activated.
    m_hideOnDeactivate->rearm();
    show();
    raise();
    activateWindow();
}

void TfrmQuickSelectDate::openForEndEdit(QWidget *endEdit)
{
    // The end edit is both the target and the anchor, so the window opens under it.
    openFor(BeginEditOf(endEdit), endEdit, endEdit);
}

void TfrmQuickSelectDate::applyPanel(TQuickDatePanel *panel)
{
    // Hides first, so the window closes even for a null panel or a range that fails.
    hide();
    if (!panel)
        return;
    // One reference time for the span.
    const QDateTime reference = DateRangeReference();
    std::optional<DateTimeSpan> span;
    // A positive tag means past days. Otherwise the code is looked up, and an unknown code leaves
    // span empty.
    if (panel->tag() > 0) {
        span = pastDaysSpan(panel->tag(), reference);
    } else {
        TDatetimeRangeType range;
        if (DateRangeRegistry::instance().rangeByCode(panel->rangeCode(), range))
            span = rangeSpan(range, reference);
    }
    // One error message covers both a missing span and edits that refuse it.
    if (!span || !ApplyDateSpan(m_beginEdit, m_endEdit, *span))
        ShowErrorMessage(QStringLiteral("[Proc Datetime Range] Error"));
}

void TfrmQuickSelectDate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Painted black under the panels, shown through the window opacity.
    p.fillRect(rect(), Qt::black);
}

void TfrmQuickSelectDate::mousePressEvent(QMouseEvent *event)
{
    // A click on the background closes the window.
    event->accept();
    hide();
}

}
