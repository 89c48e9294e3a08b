/*
 * Routes key presses to each window's shared key handler. An application-wide event filter catches
 * a press once per delivery and finds the window that handles it. It lets a control keep keys it
 * has claimed through dynamic properties, then calls DispatchHotKey. dispatch first tries Esc,
 * Ctrl+Tab and Ctrl with the Super key. Any other key becomes "(" + key text + ")" and goes to the
 * first matching visible component. What Ctrl+Tab and Ctrl+Super do lives in two function slots
 * shared by the whole program; the setters replace them.
 */
#include "client/windows/base/KeyDispatcher.h"

#include "client/windows/base/ButtonEdit.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/HotKeys.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/base/WindowList.h"
#include "client/windows/grid/TDBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <exception>

namespace tessaro {

namespace {

// A function-local static gives the setter and dispatch one shared slot. While it is empty, the
// built-in chooser is used.
std::function<void(QWidget *)> &chooserStorage()
{
    static std::function<void(QWidget *)> chooser;
    return chooser;
}

std::function<void(QWidget *)> &mapOpenerStorage()
{
    static std::function<void(QWidget *)> opener;
    return opener;
}

// A TfrmBase answers from its own modal flag. A dialog counts as modal through either its modal
// flag or its modality. Any other widget uses the modality of its top-level window.
bool isModalState(QWidget *form)
{
    if (auto *base = qobject_cast<TfrmBase *>(form))
        return base->isShownModal();
    if (auto *dialog = qobject_cast<QDialog *>(form))
        return dialog->isModal() || dialog->windowModality() != Qt::NonModal;
    return form->window()->windowModality() != Qt::NonModal;
}

// Other windows have no components list, so all their descendant widgets are searched, in
// findChildren order.
QList<QWidget *> componentsOf(QWidget *form)
{
    if (auto *base = qobject_cast<TfrmBase *>(form))
        return base->components();
    return form->findChildren<QWidget *>();
}

// Step 4: the first visible component matching the hot key acts.
bool dispatchToComponents(QWidget *form, const QString &hotKey)
{
    const QList<QWidget *> components = componentsOf(form);
    for (QWidget *w : components) {
        // Hidden components are skipped, and so are null entries of the list.
        if (!w || !w->isVisible())
            continue;
        if (auto *grid = qobject_cast<TDBGrid *>(w)) {
            // A read-only grid, or one without the hot key, does not stop the search; later
            // components are still tried.
            if (!grid->isReadOnly() && grid->columnOfHotKey(hotKey) >= 0) {
                grid->FocusGridColumnByHotKey(hotKey);
                grid->clickCurrentEditButton();
                return true;
            }
            continue;
        }
        if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            // A matching radio button consumes the key even when it is disabled; it is checked
            // only when it is enabled.
            if (EndsWithHotKey(radio->text(), hotKey)) {
                if (radio->isEnabled())
                    radio->setChecked(true);
                return true;
            }
            continue;
        }
        // Check boxes never take a hot key, even when their caption ends with one.
        if (qobject_cast<QCheckBox *>(w))
            continue;
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) {
            auto *button = static_cast<QAbstractButton *>(w);
            // A matching button that is disabled does not consume the key; the search goes on to
            // later components.
            if ((EndsWithHotKey(button->text(), hotKey) || EndsWithHotKey(button->toolTip(), hotKey))
                && button->isEnabled()) {
                button->click();
                return true;
            }
            continue;
        }
        if (auto *label = qobject_cast<TClickLabel *>(w)) {
            if ((EndsWithHotKey(label->text(), hotKey) || EndsWithHotKey(label->toolTip(), hotKey))
                && label->isEnabled()) {
                label->click();
                return true;
            }
            continue;
        }
        if (auto *buttonEdit = qobject_cast<TButtonEdit *>(w)) {
            // A matching button edit always consumes the key. It is focused and its button pressed
            // only when it is editable, enabled and focusable.
            if (EndsWithHotKey(buttonEdit->placeholderText(), hotKey)) {
                if (!buttonEdit->isReadOnly() && buttonEdit->isEnabled()
                    && buttonEdit->focusPolicy() != Qt::NoFocus) {
                    buttonEdit->setFocus(Qt::ShortcutFocusReason);
                    buttonEdit->clickButton();
                }
                return true;
            }
            continue;
        }
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (EndsWithHotKey(combo->placeholderText(), hotKey) && combo->isEnabled()) {
                combo->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
            continue;
        }
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (EndsWithHotKey(edit->placeholderText(), hotKey) && edit->isEnabled()) {
                edit->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
            continue;
        }
    }
    return false;
}

bool dispatch(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is removed so that a keypad digit produces the same text, for example
    // "(Ctrl+1)", as the digit on the main row.
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // Esc on the main window returns unhandled, so the key goes on to the focused control.
        if (form == mainWindow())
            return false;
        form->close();
        return true;
    }
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (ctrl && key == Qt::Key_Tab && !isModalState(form)) {
        if (chooserStorage())
            chooserStorage()(form);
        else
            ShowRecentModulesChooser(form);
        return true;
    }
    const bool superKey = key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Meta;
    if (ctrl && superKey && !isModalState(form)) {
        if (mapOpenerStorage()) {
            mapOpenerStorage()(form);
        } else {
            TfrmBase *map = nullptr;
            // The window handed back through map is not used here.
            OpenModuleFormFree(QStringLiteral("frmMapSystemNavigation"), map);
        }
        return true;
    }
    // For example, Ctrl+Shift+S becomes "(Ctrl+Shift+S)".
    const QString hotKey = QStringLiteral("(") + HotKeyText(key, modifiers) + u')';
    return dispatchToComponents(form, hotKey);
}

class HotKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Key releases and shortcut overrides end the current delivery. Other event types pass through
    // untouched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            m_seen = nullptr;
            return false;
        case QEvent::KeyPress:
            break;
        default:
            return false;
        }
        // A key press reaches the top-level QWindow first, then the focused widget, and when no
        // widget accepts it, the widget's parents, all as the same event. A press arriving at a
        // QWindow starts a new delivery; it is dispatched once, at the first widget it reaches.
        if (!watched->isWidgetType()) {
            m_seen = nullptr;
            return false;
        }
        if (event == m_seen)
            return false;
        m_seen = event;
        // While a pop-up is open the key is left to the pop-up. The press is still recorded as
        // seen, so it is not dispatched at its parents either.
        if (QApplication::activePopupWidget())
            return false;
        QWidget *form = KeyHandlerWindowOf(static_cast<QWidget *>(watched));
        if (!form || !form->isEnabled())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Controls that use Esc themselves (a search bar clears itself) keep it.
        if (key->key() == Qt::Key_Escape && watched->property(OwnEscapeProperty).toBool())
            return false;
        // Own keys are compared with the keypad flag removed, the same way dispatch builds its
        // text. "Enter" therefore covers the keypad Enter too.
        if (const QStringList own = watched->property(OwnKeysProperty).toStringList();
            !own.isEmpty() && own.contains(HotKeyText(key->key(), key->modifiers() & ~Qt::KeypadModifier)))
            return false;
        if (DispatchHotKey(form, *key)) {
            // Returning true stops delivery, so neither the control nor its parents see a key that
            // was handled.
            m_seen = nullptr;
            key->accept();
            return true;
        }
        return false;
    }

private:
    // Compared by address only, never dereferenced. It marks the press already dispatched during
    // the current delivery.
    const QEvent *m_seen = nullptr;
};

}

bool DispatchHotKey(QWidget *form, int key, Qt::KeyboardModifiers modifiers)
{
    if (!form)
        return false;
    // An exception leaves the key unhandled, so it goes on to the controls as if no hot key had
    // matched.
    try {
        return dispatch(form, key, modifiers);
    } catch (const std::exception &) {
        return false;
    } catch (...) {
        return false;
    }
}

bool DispatchHotKey(QWidget *form, const QKeyEvent &event)
{
    return DispatchHotKey(form, event.key(), event.modifiers());
}

QWidget *KeyHandlerWindowOf(QWidget *receiver)
{
    // The nearest TfrmBase wins, even when it is embedded inside another window's widgets. The
    // walk stops at the first top-level window.
    for (QWidget *w = receiver; w; w = w->parentWidget()) {
        if (qobject_cast<TfrmBase *>(w))
            return w;
        if (w->isWindow())
            return hasKeyPreview(w) ? w : nullptr;
    }
    return nullptr;
}

void installHotKeyFilter()
{
    // The filter is parented to the application, so it is deleted along with it. The QPointer then
    // reads null, which lets a later application install a new filter. Nothing happens before an
    // application exists.
    static QPointer<HotKeyFilter> filter;
    if (filter || !qApp)
        return;
    filter = new HotKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

void setRecentModulesChooser(std::function<void(QWidget *form)> chooser)
{
    // Passing an empty function restores the default behaviour, because dispatch tests the slot
    // before calling it.
    chooserStorage() = std::move(chooser);
}

void setSystemMapOpener(std::function<void(QWidget *form)> opener)
{
    mapOpenerStorage() = std::move(opener);
}

}
