#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace tessaro {

class TfrmBase;

// Every module window of the process, shown or hidden, in creation order. Windows enter the list
// when they are created and leave it when they are destroyed; closing only hides them, so a
// closed window is found again by its name.
QList<TfrmBase *> ModuleWindows();
// The window whose name (object name) is exactly `name`; null when none.
TfrmBase *FindFormByName(const QString &name);

// The name for a new window of a module code: the code when no window of it exists, otherwise
// the code + "_" + (highest number in use + 1), where a window named exactly the code counts 1
// and "code_N" counts N. Selection windows ("code_63") are left out of the count.
QString UniqueFormName(const QString &moduleCode);
// Number suffix of selection windows.
inline constexpr int SelectorFormNumber = 63;

// The program's main window (set by the main window when it is created). Esc never closes it;
// floating messages centre on it. Null until set.
void setMainWindow(QWidget *window);
QWidget *mainWindow();

namespace detail {
void registerModuleWindow(TfrmBase *form);
void unregisterModuleWindow(TfrmBase *form);
}

}
