#pragma once

#include "client/windows/controls/TFieldControl.h"

class QCheckBox;

namespace tessaro {

// "CheckBox" in edit mode: a check box bound to the field (placed 4 pixels lower than other
// inputs). A click writes at once: true/false for Boolean fields, 1/0 for number and text fields.
// An empty field shows unchecked.
class TCheckBoxFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TCheckBoxFieldControl(const TModuleFieldClass &field, QWidget *panel);

    QCheckBox *checkBox() const { return m_box; }

    void display() override;
    void applyReadOnly(bool readOnly) override;

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;

private:
    QCheckBox *m_box = nullptr;
};

}
