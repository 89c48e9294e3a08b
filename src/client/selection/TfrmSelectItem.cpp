/*
 * Runs the single item-chooser dialog of the process. selectItemLayout works out every button
 * rectangle from only the item count and the work-area height. prepare turns each ItemList line
 * into a button placed by that layout, creating buttons when there are too few and hiding the
 * extra ones. execute shows the dialog modally, and buttonClicked records the index before closing
 * it. SelectItem fills in the title and items and clears the callbacks before each run, so the
 * settings of one caller never carry over to the next.
 */
#include "client/selection/TfrmSelectItem.h"

#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/TranslateText.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace tessaro {

SelectItemLayout selectItemLayout(int itemCount, int workAreaHeight)
{
    SelectItemLayout l;
    // With no items the layout stays all zero and has no buttons, so prepare sizes the window to
    // an empty client area.
    if (itemCount <= 0)
        return l;
    // Fewer items give larger buttons. For 3 items, 160 / 3 = 53 gives width 212, margin (53 / 37)
    // * 8 = 8 and font size 14. For 1 item the height is clamped to 80, giving margin 16 and font
    // 21. For 5 items, 32 is raised to 36, so the margin becomes 0.
    l.height = std::clamp(160 / itemCount, 36, 80);
    l.width = 4 * l.height;
    l.margin = (l.height / 37) * 8;
    l.fontSize = l.height / 4 + 1;
    const int limit = workAreaHeight - 96;
    int x = 16;
    int y = 16;
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < itemCount; ++i) {
        // The i > 0 test keeps the first button in the first column even when the work area is
        // shorter than one button.
        if (i > 0 && y + l.height > limit) {
            x += l.width + l.margin;
            y = 16;
        }
        l.buttons.append(QRect(x, y, l.width, l.height));
        right = std::max(right, x + l.width);
        bottom = std::max(bottom, y + l.height);
        y += l.height + l.margin;
    }
    l.client = QSize(right + 16, bottom + 16);
    return l;
}

TfrmSelectItem::TfrmSelectItem()
    : QDialog(nullptr)
{
    setObjectName(QStringLiteral("frmSelectItem"));
}

TfrmSelectItem &TfrmSelectItem::instance()
{
    // QPointer turns null if the dialog is ever destroyed, so a fresh one is built instead of a
    // dangling one being returned.
    static QPointer<TfrmSelectItem> shared;
    if (!shared)
        shared = new TfrmSelectItem;
    return *shared;
}

QList<QToolButton *> TfrmSelectItem::visibleButtons() const
{
    return ButtonArray.mid(0, m_count);
}

bool TfrmSelectItem::execute(bool withBorder)
{
    prepare(withBorder);
    exec();
    return IsSelected;
}

void TfrmSelectItem::prepare(bool withBorder)
{
    IsSelected = false;
    SelectedIndex = -1;
    m_count = int(ItemList.size());
    setWindowFlags(withBorder ? Qt::Dialog : (Qt::Dialog | Qt::FramelessWindowHint));
    setWindowTitle(FormTitle);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const SelectItemLayout l = selectItemLayout(m_count, area.height());
    // Buttons are only ever added, never removed. Each captures its own index when created, so
    // button i always reports i on later reuse.
    while (ButtonArray.size() < m_count) {
        auto *b = new QToolButton(this);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(32, 32));
        const int index = int(ButtonArray.size());
        connect(b, &QToolButton::clicked, this, [this, index] { buttonClicked(index); });
        ButtonArray.append(b);
    }
    for (int i = 0; i < ButtonArray.size(); ++i) {
        QToolButton *b = ButtonArray[i];
        if (i >= m_count) {
            b->hide();
            continue;
        }
        const QString &line = ItemList[i];
        const qsizetype eq = line.indexOf(u'=');
        bool numeric = false;
        // For "12=Open" the icon comes from image 12 and the caption is "Open". A line without '='
        // is used whole as the caption, with no icon. A prefix that is not a number still cuts the
        // caption but gives no icon.
        const int image = eq < 0 ? -1 : line.left(eq).trimmed().toInt(&numeric);
        b->setText(eq < 0 ? line : line.mid(eq + 1));
        QIcon icon;
        TfrmBaseImage &images = TfrmBaseImage::instance();
        if (numeric && image >= 0) {
            icon.addPixmap(images.image32(image), QIcon::Normal);
            if (images.isValidIndex(image + 1))
                icon.addPixmap(images.image32(image + 1), QIcon::Active);
            if (images.isValidIndex(image + 2))
                icon.addPixmap(images.image32(image + 2), QIcon::Disabled);
        }
        b->setIcon(icon);
        QFont f = b->font();
        f.setPointSize(l.fontSize);
        b->setFont(f);
        b->setGeometry(l.buttons[i]);
        b->show();
    }
    resize(l.client);
    move(area.x() + (area.width() - l.client.width()) / 2, area.y() + (area.height() - l.client.height()) / 2);
    // With a single item the focus goes to button 0, since there is no second button.
    if (m_count > 0)
        ButtonArray[m_count > 1 ? 1 : 0]->setFocus(Qt::OtherFocusReason);
}

void TfrmSelectItem::buttonClicked(int index)
{
    IsSelected = true;
    SelectedIndex = index;
    // A callback runs only when the list reaches this index and the function is set. SelectItem
    // clears the list, so its runs have none.
    if (index < ButtonOnClickEventArray.size() && ButtonOnClickEventArray[index])
        ButtonOnClickEventArray[index](index);
    accept();
}

bool TfrmSelectItem::focusNextPrevChild(bool next)
{
    if (m_count == 0)
        return false;
    const int current = int(ButtonArray.indexOf(qobject_cast<QToolButton *>(focusWidget())));
    // Adding m_count - 1 modulo m_count steps back one: with 3 buttons, Shift+Tab from 0 goes to
    // 2. If no button has focus, the focus goes to the first one.
    const int to = current < 0 ? 0 : (current + (next ? 1 : m_count - 1)) % m_count;
    ButtonArray[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TfrmSelectItem::keyPressEvent(QKeyEvent *event)
{
    // Enter is consumed even when no button has focus, so QDialog's default-button handling never
    // runs here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_count > 0) {
        if (auto *b = qobject_cast<QToolButton *>(focusWidget()))
            b->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSelectItem::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control && m_count > 0) {
        if (auto *b = qobject_cast<QToolButton *>(focusWidget()); b && ButtonArray.indexOf(b) < m_count) {
            b->click();
            event->accept();
            return;
        }
    }
    QDialog::keyReleaseEvent(event);
}

bool SelectItem(const QString &title, const QStringList &items, bool withBorder, int &selectedIndex)
{
    TfrmSelectItem &chooser = TfrmSelectItem::instance();
    chooser.FormTitle = TranslateText(title);
    chooser.ItemList = items;
    chooser.ButtonOnClickEventArray.clear();
    const bool chosen = chooser.execute(withBorder);
    // When nothing is chosen, selectedIndex keeps the caller's value.
    if (chosen)
        selectedIndex = chooser.SelectedIndex;
    return chosen;
}

}
