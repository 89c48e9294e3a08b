#pragma once

#include <QString>

class QWidget;

namespace tessaro {

// What the program shows, written for a driver outside it (the keyboard smoke run under a virtual
// X server, which sees no widgets). When the environment variable TESSARO_WINDOW_PROBE names a
// file, the program rewrites that file every 200 ms (write and rename, so a reader never sees half
// of it) with one tab-separated line per item of every visible top-level window:
//   window  <object name> <class> <active 0/1> <modal 0/1> <title> <x> <y> <w> <h>
//   focus   <object name of the focused widget> <class>
//   button  <object name> <class> <text> <x> <y> <w> <h>        (push and tool buttons)
//   link    <object name> <class> <text> <x> <y> <w> <h>        (click labels: map items, links)
//   input   <object name> <class> <text> <x> <y> <w> <h> <placeholder>   (line inputs)
//   row     <object name of the grid> <x> <y> <w> <h of its rows' area> <the current row's shown
//           cells joined by " | ">
//   message <text>                                               (the text of a message dialog)
// Places are global screen pixels; tabs and line breaks in texts become blanks. Nothing is
// written (and no timer runs) without the variable.
void InstallWindowProbe();

// The text the probe writes now (for tests).
QString WindowProbeText();

}
