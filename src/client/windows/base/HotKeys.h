#pragma once

#include <QString>
#include <QStringView>
#include <Qt>

class QKeyEvent;

namespace tessaro {

// Hot keys are part of captions: a caption (or an input's text hint) ends with "(" + key + ")",
// and the shared key handler acts on the control whose text ends with the pressed key.

// The key text of a key press: "Ctrl", "Shift", "Alt" (those held down, in this order) and the
// key's name, joined with "+". Names: "Enter", "Space", "End", "←", "↑", "→", "↓", "Del", digits
// (keypad digits too) and letters as themselves, "F1" to "F12". A key without a name contributes
// nothing, so Ctrl alone gives "Ctrl".
QString HotKeyText(int key, Qt::KeyboardModifiers modifiers);
QString HotKeyText(const QKeyEvent &event);

// Whether `text`, with every blank removed, ends with `hotKey` (exact and case-sensitive).
// An empty hot key never matches.
bool EndsWithHotKey(QStringView text, QStringView hotKey);

// Labels handed out when buttons and inputs are created; each window keeps one counter per
// series, starting at 0 (the functions increment it before use).
//   buttons: "(F1)" ... "(F12)", then "(Shift+F2)", "(Shift+F3)" ...
//   master inputs: "(Ctrl+1)" ... "(Ctrl+9)", "(Ctrl+0)", then "(Ctrl+F2)", "(Ctrl+F3)" ...
//   detail inputs: the same with "Alt".
QString NextFunctionKeyLabel(int &counter);
QString NextCtrlKeyLabel(int &counter);
QString NextAltKeyLabel(int &counter);

// The label of an input bound to a field of table `tableNo`: the Ctrl series for table 1
// (master), the Alt series otherwise (detail).
QString NextFieldKeyLabel(int tableNo, int &ctrlCounter, int &altCounter);

}
