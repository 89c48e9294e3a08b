#pragma once

#include <QString>

class QWidget;

namespace tessaro {

// Translates the texts of a whole window in one pass: the window title, the text and tool tip of
// every label and button (check boxes and radio buttons included), group box titles, tab texts,
// placeholder texts and every menu item and action.
void TranslateWindowTexts(QWidget *window);

// Gives every button and action that carries the dynamic property "ImageIndex" (an index of the
// image repository, 0 or more) its icon.
void ApplyImageIndexes(QWidget *window);

// Key preview: the shared key handler (DispatchHotKey) sees the key presses of the window before
// its controls do. Module windows always have it; plain dialogs get it from InitDialogForm.
void setKeyPreview(QWidget *window, bool on);
bool hasKeyPreview(const QWidget *window);

// For plain dialog windows of the program: translates the texts, turns key preview on (so Esc
// closes it and hot keys work), centres the window on the main window and gives buttons their
// images.
void InitDialogForm(QWidget *window);

// The first visible, enabled, writable and empty line input (or combo box with nothing chosen) of
// the window in creation order
// (inputs marked with the dynamic property "tessaroNoFirstFocus" left out); null when every input
// is filled. FocusFirstEmptyInput gives it the focus and returns whether there was one. Dialogs
// made with InitDialogForm open with the focus there unless their own code puts it elsewhere.
QWidget *FirstEmptyInput(QWidget *window);
bool FocusFirstEmptyInput(QWidget *window);
inline constexpr const char *NoFirstFocusProperty = "tessaroNoFirstFocus";

// For floating pop-up windows: no border, transparent background, key preview on, width 800.
void InitFloatForm(QWidget *window);

// Class-level handlers any window can attach.
struct TGeneralFormObject
{
    // Closes the window that holds the clicked control.
    static void ClickToCloseForm(QWidget *sender);
    // Opens the module whose number is the sender's "Tag" property, handing over its
    // "HelpKeyword" property as key value.
    static void ClickToOpenModuleFormByTag(QWidget *sender);
    // Makes a window hide itself when it loses activation.
    static void HideOnDeactivate(QWidget *window);
};

}
