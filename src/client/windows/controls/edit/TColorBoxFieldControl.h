#pragma once

#include "client/windows/controls/TFieldControl.h"

#include <optional>

namespace tessaro {

class TButtonEdit;

// "ColorBox" in edit mode: a button edit bound to the field whose button opens the colour dialog.
// The colour is stored as an integer 0x00BBGGRR (BgrColor) in the field; the edit shows the number
// and is painted in the colour.
class TColorBoxFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TColorBoxFieldControl(const TModuleFieldClass &field, QWidget *panel);

    TButtonEdit *buttonEdit() const { return m_edit; }

    void display() override;
    void applyReadOnly(bool readOnly) override;
    // Opens the colour dialog and writes the chosen colour; false when cancelled or refused.
    bool chooseColour();

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;

private:
    TButtonEdit *m_edit = nullptr;
};

}
