#pragma once

#include <Qt>

#include <functional>

class QKeyEvent;
class QWidget;

namespace tessaro {

// The key handler every window of the program shares. Returns true when the key was handled:
//  1. Esc closes the window (never the main window).
//  2. Ctrl+Tab, outside modal windows, opens the recent-modules chooser.
//  3. Ctrl with the Windows (Super) key, outside modal windows, opens the navigation map.
//  4. Otherwise "(" + HotKeyText + ")" is matched against the window's components in creation
//     order; the first visible one that matches acts: a push button whose caption or tool tip
//     (blanks removed) ends with it is clicked when it is enabled; a click label runs its click
//     handler; an edit or a combo box whose placeholder ends with it gets the focus (a button edit also has its
//     button pressed unless it is read-only); a radio button is checked; a grid carrying the
//     hot key on a column focuses that column and runs its edit button.
// Errors inside are swallowed (not handled).
bool DispatchHotKey(QWidget *form, int key, Qt::KeyboardModifiers modifiers);
bool DispatchHotKey(QWidget *form, const QKeyEvent &event);

// The window whose key handler sees a key press at `receiver`: the nearest module window
// (TfrmBase) at or above it within its top-level window, else that top-level window when it has
// key preview; null otherwise.
QWidget *KeyHandlerWindowOf(QWidget *receiver);

// Installs (once) the application-wide filter that gives every module window and every window
// with key preview its key presses before the controls see them. Nothing is dispatched while a
// pop-up (a combo box list, a calendar) is open.
void installHotKeyFilter();

// A control with this dynamic property set to true handles Esc itself; the filter leaves it alone.
inline constexpr const char *OwnEscapeProperty = "tessaroOwnEscape";
// A control with this dynamic property (a list of key texts as HotKeyText gives them: "Enter",
// "F3", "Shift+F3", "↓") handles those keys itself; the filter leaves them to it, so a search
// field's F3 finds the next row instead of pressing the window's F3 button.
inline constexpr const char *OwnKeysProperty = "tessaroOwnKeys";

// What Ctrl+Tab and Ctrl+Windows do; replaceable (the main window and tests install their own).
// Defaults: the recent-modules chooser of ModuleForms.h and opening "frmMapSystemNavigation" as
// a free window.
void setRecentModulesChooser(std::function<void(QWidget *form)> chooser);
void setSystemMapOpener(std::function<void(QWidget *form)> opener);

}
