#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class TKeyComboBox;

// "ComboBox" in edit mode: a drop-down list (64 rows) with the field's item source, bound to the
// field. A list of a referenced module's rows writes the chosen key into the field's
// KeyFieldName and the shown name into the field; any other list writes its key item into the
// field. Read-only: grey, no drop-down.
class TComboBoxFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TComboBoxFieldControl(const TModuleFieldClass &field, QWidget *panel);

    TKeyComboBox *comboBox() const { return m_combo; }

    void display() override;
    void applyReadOnly(bool readOnly) override;
    // Writes the selected entry (as a choice does); false when nothing could be written.
    bool writeSelection();

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;

private:
    // The dataset column holding the key of a referenced row; -1 when the list stores its key in
    // the field itself.
    int keyColumn() const;

    TKeyComboBox *m_combo = nullptr;
    bool m_referenced = false;
};

}
