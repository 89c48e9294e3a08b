/*
 * Shows a module's path, the module numbers stored as comma text in its ModulePath, as buttons
 * joined by arrow pictures. One process-wide popup, created by CreateModulePathPopup with a button
 * for each step of the longest path, is filled and placed at the pointer by ShowModulePath;
 * hovering or clicking a path button opens that module as a floating window under the button
 * through ShowFloatModuleForm. The popup hides once it loses activation, except while such an
 * opening runs. AddModulePathBar lays the same path out as fixed buttons in a panel. Until
 * CreateModulePathPopup has run, ShowModulePath shows nothing.
 */
#include "client/maps/ModulePath.h"

#include "client/maps/MapControls.h"
#include "client/maps/TfrmBaseMap.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/app/Modules.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace tessaro {

namespace {

QList<int> pathOf(const TModuleClass &module)
{
    QList<int> path;
    // Empty parts and parts that are no number are skipped, e.g. "3, x,12" gives 3 and 12.
    for (const QString &part : module.ModulePath.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int no = part.trimmed().toInt(&ok);
        if (ok)
            path.append(no);
    }
    return path;
}

int screenWidthAt(const QPoint &point)
{
    // The screen under the point, else the primary screen, else an assumed width of 1920.
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1920;
}

std::unique_ptr<TModulePathPopup> &popupSlot()
{
    // The popup is owned here; creating it again deletes the previous one.
    static std::unique_ptr<TModulePathPopup> popup;
    return popup;
}

void setPathButton(QPushButton *button, const TModuleClass &module)
{
    button->setText(TranslateText(module.ModuleName));
    button->setIcon(TfrmBaseImage::instance().icon(module.ImageIndex));
    // ShowFloatModuleForm reads this property to find the module.
    button->setProperty("HelpKeyword", module.ModuleCode);
}

}

QPoint FloatWindowPosition(const QRect &controlRect, const QSize &size, int screenWidth)
{
    // Centred under the control, then held inside the screen: control left 1800, width 100, window
    // 400, screen 1920 gives 1650, clamped to 1520. The top is just below the control, since
    // QRect::bottom is its last pixel row.
    int left = controlRect.left() + controlRect.width() / 2 - size.width() / 2;
    left = qMin(left, screenWidth - size.width());
    left = qMax(left, 0);
    return QPoint(left, controlRect.bottom() + 1);
}

TfrmBase *ShowFloatModuleForm(QWidget *control, bool startFade)
{
    if (!control)
        return nullptr;
    const QString code = control->property("HelpKeyword").toString();
    const TModuleClass *module = GetModuleByCode(code);
    // An unknown code or a module without access opens nothing.
    if (!module || !CheckModuleAccess(code))
        return nullptr;
    TfrmBase *form = nullptr;
    if (!OpenModuleFormFree(code, form) || !form)
        return nullptr;
    const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
    // The frame geometry counts the window frame; the screen is the one under the control's
    // centre.
    form->move(FloatWindowPosition(rect, form->frameGeometry().size(), screenWidthAt(rect.center())));
    // Map windows fade on their own only when asked; the flag is set before fading is started or
    // stopped.
    if (auto *map = qobject_cast<TfrmBaseMap *>(form)) {
        map->AutoTransparentEnabled = startFade;
        if (startFade)
            map->StartAutoTransparent();
        else
            map->StopAutoTransparent();
    }
    return form;
}

TModulePathPopup::TModulePathPopup(int maxPathLength, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ModulePathPopup"));
    InitFloatForm(this);
    // Set after InitFloatForm so that this value is the one in force.
    setAttribute(Qt::WA_TranslucentBackground, false);
    int left = 0;
    // Button k lies at x = 156k for k > 0 (a 36-pixel arrow, then a 120-pixel button); slot 0
    // holds a null arrow so m_arrows and m_buttons share indexes. Three steps give a width of 432.
    for (int k = 0; k < maxPathLength; ++k) {
        if (k > 0) {
            auto *arrow = new QLabel(this);
            arrow->setObjectName(QStringLiteral("image_") + QString::number(k));
            arrow->setPixmap(MapArrowPicture(92, 32));
            arrow->setGeometry(left, 1, 36, 36);
            m_arrows.append(arrow);
            left += 36;
        } else {
            m_arrows.append(nullptr);
        }
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Button_") + QString::number(k));
        button->setGeometry(left, 1, 120, 36);
        // Picture 8 stands until setPathButton sets the module's own.
        button->setIcon(TfrmBaseImage::instance().icon(8));
        button->installEventFilter(this);
        // m_opening keeps changeEvent from hiding the popup when the new window takes the
        // activation.
        connect(button, &QPushButton::clicked, this, [this, button] {
            m_opening = true;
            ShowFloatModuleForm(button, true);
            m_opening = false;
        });
        m_buttons.append(button);
        left += 120;
    }
    // At least one pixel wide even when no module has a path.
    resize(qMax(left, 1), 38);
}

void TModulePathPopup::ShowModulePath(const TModuleClass &module, const QPoint &pointer)
{
    const QList<int> path = pathOf(module);
    int right = 0;
    QPushButton *last = nullptr;
    for (int k = 0; k < m_buttons.size(); ++k) {
        // A step whose module is unknown stays shown with its earlier text and picture.
        const TModuleClass *entry = k < path.size() ? GetModuleByNo(path.at(k)) : nullptr;
        const bool shown = k < path.size();
        m_buttons[k]->setVisible(shown);
        if (QLabel *arrow = m_arrows.value(k))
            arrow->setVisible(shown);
        if (!shown)
            continue;
        if (entry)
            setPathButton(m_buttons[k], *entry);
        // The popup's width ends at the right edge of the last shown button.
        right = m_buttons[k]->geometry().right() + 1;
        last = m_buttons[k];
    }
    const int width = qMax(right, 1);
    resize(width, 38);
    int left = pointer.x() - width / 2;
    left = qMin(left, screenWidthAt(pointer) - width);
    left = qMax(left, 0);
    // Vertically centred on the pointer, 4 pixels higher.
    move(left, pointer.y() - height() / 2 - 4);
    show();
    raise();
    activateWindow();
    // Moves the mouse pointer onto the last shown path button.
    if (last)
        QCursor::setPos(last->mapToGlobal(last->rect().center()));
}

bool TModulePathPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        // Hovering opens at once; hidden buttons are ignored.
        if (auto *button = qobject_cast<QPushButton *>(watched); button && button->isVisible()) {
            m_opening = true;
            ShowFloatModuleForm(button, true);
            m_opening = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TModulePathPopup::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Hides on deactivation unless a floating window opened by the popup caused it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !m_opening)
        hide();
}

TModulePathPopup *ModulePathPopup()
{
    return popupSlot().get();
}

void CreateModulePathPopup()
{
    int longest = 0;
    if (ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleClass *m : registry->modules())
            longest = qMax(longest, int(pathOf(*m).size()));
    }
    popupSlot() = std::make_unique<TModulePathPopup>(longest);
}

void ShowModulePath(QWidget *sender)
{
    QWidget *w = sender;
    // Walks up to the enclosing TfrmBase; its module number chooses the path.
    while (w && !qobject_cast<TfrmBase *>(w))
        w = w->parentWidget();
    auto *form = qobject_cast<TfrmBase *>(w);
    const TModuleClass *module = form && form->MP ? GetModuleByNo(form->MP->ModuleNo) : nullptr;
    if (!module || !ModulePathPopup())
        return;
    ModulePathPopup()->ShowModulePath(*module, QCursor::pos());
}

// Returns the x just after the last button, so a caller can place more controls after the bar.
// Unknown modules are skipped without an arrow; buttons here are 112 wide and each arrow is
// centred in the bar's height.
int AddModulePathBar(const TModuleClass &module, QWidget *panel, int height, int top, int left)
{
    bool first = true;
    for (int moduleNo : pathOf(module)) {
        const TModuleClass *entry = GetModuleByNo(moduleNo);
        if (!entry)
            continue;
        if (!first) {
            auto *arrow = new QLabel(panel);
            arrow->setPixmap(MapArrowPicture(92, 32));
            arrow->setGeometry(left, top + (height - 32) / 2, 32, 32);
            arrow->show();
            left += 32;
        }
        first = false;
        auto *button = new QPushButton(panel);
        setPathButton(button, *entry);
        button->setGeometry(left, top, 112, height);
        button->show();
        // With the button as context the connection ends when the button is deleted.
        QObject::connect(button, &QPushButton::clicked, button, [button] { ShowFloatModuleForm(button, true); });
        left += 112;
    }
    return left;
}

}
