#pragma once

class QWidget;

namespace tessaro {

// Read-only inputs of edit panels are grey: their background takes the window colour (the
// colour of buttons and panels); editable ones keep the base colour of inputs.
void ApplyReadOnlyLook(QWidget *input, bool readOnly);

// Whether an input shows the read-only look.
bool HasReadOnlyLook(const QWidget *input);

// Marks an input, caption label or check box (a required field the user must fill, the input of
// a hot key ...): the colour 6604900 (0x00BBGGRR: a light green) when `on`, else back to the
// window colour (labels and check boxes: the button face). Other widgets are left alone.
void HighlightControl(QWidget *control, bool on);

}
