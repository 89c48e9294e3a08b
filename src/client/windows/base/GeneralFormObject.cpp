/*
 * Prepares program windows after they are built. The helpers translate texts in place, set icons
 * from "ImageIndex" properties, flag key preview, focus the first empty input, centre dialogs, and
 * supply small click and deactivate handlers. InitDialogForm chains them in this order:
 * translation, key preview, a one-shot focus filter, icons, then centring. Actions are marked once
 * translated, so they are translated only once; widget texts carry no such mark.
 */
#include "client/windows/base/GeneralFormObject.h"

#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/base/WindowList.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>

namespace tessaro {

namespace {

// The dynamic property on a window that flags key preview; hasKeyPreview reads it.
const char *const KeyPreviewProperty = "tessaroKeyPreview";

// Recurses into submenus. The "tessaroTranslated" mark stops a second translation when an action
// shows up in several action lists or the window is translated again.
void translateActions(const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        if (action->property("tessaroTranslated").toBool())
            continue;
        action->setProperty("tessaroTranslated", true);
        action->setText(TranslateText(action->text()));
        action->setToolTip(TranslateText(action->toolTip()));
        if (QMenu *menu = action->menu()) {
            menu->setTitle(TranslateText(menu->title()));
            translateActions(menu->actions());
        }
    }
}

class DeactivateHider : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returns false, so the deactivate event still reaches the widget after it is hidden.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowDeactivate) {
            if (auto *w = qobject_cast<QWidget *>(watched))
                w->hide();
        }
        return false;
    }
};

}

void TranslateWindowTexts(QWidget *window)
{
    if (!window)
        return;
    window->setWindowTitle(TranslateText(window->windowTitle()));
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // The window is prepended so that its own actions are translated too; its tool tip is skipped.
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (w != window)
            w->setToolTip(TranslateText(w->toolTip()));
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->textFormat() != Qt::RichText)
                label->setText(TranslateText(label->text()));
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            button->setText(TranslateText(button->text()));
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            group->setTitle(TranslateText(group->title()));
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, TranslateText(tabs->tabText(i)));
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->setPlaceholderText(TranslateText(edit->placeholderText()));
        } else if (auto *menu = qobject_cast<QMenu *>(w)) {
            menu->setTitle(TranslateText(menu->title()));
        }
        translateActions(w->actions());
    }
}

void ApplyImageIndexes(QWidget *window)
{
    if (!window)
        return;
    TfrmBaseImage &images = TfrmBaseImage::instance();
    // A missing or non-numeric property fails toInt, and negative indexes are skipped, so those
    // buttons keep their icons.
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        bool ok = false;
        const int index = button->property("ImageIndex").toInt(&ok);
        if (ok && index >= 0)
            button->setIcon(images.icon(index));
    }
    for (QAction *action : window->findChildren<QAction *>()) {
        bool ok = false;
        const int index = action->property("ImageIndex").toInt(&ok);
        if (ok && index >= 0)
            action->setIcon(images.icon(index));
    }
}

void setKeyPreview(QWidget *window, bool on)
{
    if (!window)
        return;
    // Turning preview off only clears the flag; nothing is uninstalled.
    window->setProperty(KeyPreviewProperty, on);
    if (on)
        installHotKeyFilter();
}

bool hasKeyPreview(const QWidget *window)
{
    return window && window->property(KeyPreviewProperty).toBool();
}

QWidget *FirstEmptyInput(QWidget *window)
{
    if (!window)
        return nullptr;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus
            || w->property(NoFirstFocusProperty).toBool())
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (combo->currentIndex() < 0 && combo->currentText().isEmpty())
                return combo;
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The line edit inside an editable combo box is skipped, because the combo itself is
            // judged above (nothing chosen and no text).
            if (!edit->isReadOnly() && edit->text().isEmpty() && !qobject_cast<QComboBox *>(edit->parentWidget()))
                return edit;
        }
    }
    return nullptr;
}

bool FocusFirstEmptyInput(QWidget *window)
{
    QWidget *input = FirstEmptyInput(window);
    if (input)
        input->setFocus(Qt::OtherFocusReason);
    // Returns true only when an input was found and focused.
    return input;
}

namespace {

// Puts the focus into the first empty input when a dialog first shows; the dialog's own show
// handler runs afterwards and may put it elsewhere.
class FirstFocusFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Acts on the first Show of its parent only, then removes itself. deleteLater is used
        // because the filter is still running. Returning false lets the dialog's own show handling
        // follow.
        if (event->type() == QEvent::Show && watched == parent()) {
            FocusFirstEmptyInput(static_cast<QWidget *>(watched));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}

void InitDialogForm(QWidget *window)
{
    if (!window)
        return;
    TranslateWindowTexts(window);
    setKeyPreview(window, true);
    // The filter is parented to the window, so it is freed with it even if the window never shows.
    window->installEventFilter(new FirstFocusFilter(window));
    ApplyImageIndexes(window);
    // Centres over the main window when it is visible, else over the primary screen's free area,
    // and skips the move when neither gives a rectangle. Example: a 600 x 400 dialog over an area
    // centred at (960, 540) moves to (660, 340). It uses the current size, so the size should be
    // final first.
    QRect area;
    if (QWidget *main = mainWindow(); main && main->isVisible())
        area = main->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

void InitFloatForm(QWidget *window)
{
    if (!window)
        return;
    // Changing window flags hides a window that is showing, so this belongs before it is shown.
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    setKeyPreview(window, true);
    // Only the width is forced; the height stays as it is.
    window->resize(800, window->height());
}

void TGeneralFormObject::ClickToCloseForm(QWidget *sender)
{
    if (!sender)
        return;
    QWidget *w = sender;
    // Walks up to the nearest TfrmBase or top-level window. close() sends a close event, which
    // that window may refuse.
    while (w && !qobject_cast<TfrmBase *>(w) && !w->isWindow())
        w = w->parentWidget();
    if (w)
        w->close();
}

void TGeneralFormObject::ClickToOpenModuleFormByTag(QWidget *sender)
{
    if (!sender)
        return;
    bool ok = false;
    const int moduleNo = sender->property("Tag").toInt(&ok);
    // A missing or non-numeric Tag opens nothing; the created form is not kept.
    if (!ok)
        return;
    TfrmBase *form = nullptr;
    OpenModuleForm(moduleNo, sender->property("HelpKeyword").toString(), form);
}

void TGeneralFormObject::HideOnDeactivate(QWidget *window)
{
    // A direct-child hider means one is already installed, so a second one is never added.
    if (!window || window->findChild<DeactivateHider *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new DeactivateHider(window));
}

}
