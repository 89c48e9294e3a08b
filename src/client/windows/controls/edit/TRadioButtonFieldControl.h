#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class TRadioGroup;

// "RadioButton" in edit mode: a radio group with the field's item source, bound to the field's
// KeyFieldName (the field itself when it has none). A choice writes its key item at once.
class TRadioButtonFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TRadioButtonFieldControl(const TModuleFieldClass &field, QWidget *panel);

    TRadioGroup *radioGroup() const { return m_group; }

    void display() override;
    void applyReadOnly(bool readOnly) override;

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;

private:
    int boundColumn() const;

    TRadioGroup *m_group = nullptr;
};

}
