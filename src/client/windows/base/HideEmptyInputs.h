#pragma once

#include <QPoint>

class QCheckBox;
class QWidget;

namespace tessaro {

class TfrmBase;

// "Hide empty input boxes" of search panels. The inputs that take part are the panel's controls
// bound to a field record: the control generator marks them with the dynamic property
// BoundFieldProperty. Each one's caption is the panel child named "Label_" + its name, its second
// control (the upper end of a range) the child named its name + "_2".
inline constexpr const char *BoundFieldProperty = "tessaroBoundField";

// Creates the check box "隐藏空的输入框" on the panel at the given place, checked as the module's
// setting "HideEmptyInputControl" says; clicking it writes "1" or "0" back. The window keeps it in
// ckbHideEmptyInput and the panel's mouse enter and leave start to show and hide the inputs.
QCheckBox *CreateHideEmptyInputControl(TfrmBase *form, QWidget *panel, int left, int top, int width, int height);

// Mouse entered the panel: every bound input is shown with its caption and second control.
// Returns whether anything changed (then the panel was re-arranged).
bool SearchPanelOnMouseEnter(TfrmBase *form, QWidget *panel);
// Mouse left the panel: when the window has no such check box or it is checked, and the pointer
// really is outside the panel, empty inputs (empty text, no valid date, unchecked box) are
// hidden with their captions and second controls, the others shown. Returns whether anything
// changed.
bool SearchPanelOnMouseLeave(TfrmBase *form, QWidget *panel);
// The same decision for a given pointer position (global coordinates).
bool SearchPanelOnMouseLeave(TfrmBase *form, QWidget *panel, const QPoint &globalPointer);

// Whether a bound input holds no value.
bool isEmptyInput(const QWidget *input);

}
