#pragma once

class QWidget;

namespace tessaro {

// Read-only inputs of edit panels are grey: their background takes the window colour (the
// colour of buttons and panels); editable ones keep the base colour of inputs.
void ApplyReadOnlyLook(QWidget *input, bool readOnly);

// Whether an input shows the read-only look.
bool HasReadOnlyLook(const QWidget *input);

}
