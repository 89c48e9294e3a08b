#pragma once

#include <QString>

namespace tessaro {

// The steps that run when the main window is created, before it shows: the folder tree, the
// seed cache files, the application type, the developer flag, the window classes, the message
// sink of the server calls and the shared key handler. False (after the plain system message
// "System Error: Can not Init Application Type.") when the application type cannot be read: the
// program then ends. `quiet` (unattended starts) writes that message to standard error instead.
bool PrepareStartUp(bool quiet = false, QString *error = nullptr);

// The developer configuration file (outside the program's folders):
// $XDG_CONFIG_HOME/tessaro/Developer.ini, section "Debug", key "IsInDevelopment".
QString DeveloperConfigFile();
bool ReadDeveloperMode();

// Registers the window classes the module window factory creates by name.
void RegisterWindowClasses();

}
