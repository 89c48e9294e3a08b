#pragma once

#include <functional>

namespace tessaro {

// The shut-down of the program, in order, each step guarded so that a failure does not stop the
// rest: (1) `saveTabs` and the recent-modules list; (2) the user column widths saved, the module
// metadata, the system data and the base-data library freed; (3) the server connection closed.
// Nothing of (1) and (2) is written when the login did not finish (`loggedIn` false), so a
// failed start never overwrites the files of the last run. The main window runs it once, when it
// is destroyed.
void ShutDownApplication(bool loggedIn, const std::function<void()> &saveTabs);
// Whether the shut-down ran in this process.
bool ApplicationIsShutDown();

}
