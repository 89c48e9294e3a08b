#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class TDateEditBox;

// "DateBox" in edit mode: a date input bound to the field, "YYYY-MM-DD HH:NN:SS" for "datetime"
// fields and "YYYY-MM-DD" otherwise, with the calendar button (none when read-only).
class TDateBoxFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TDateBoxFieldControl(const TModuleFieldClass &field, QWidget *panel);

    TDateEditBox *dateEdit() const { return m_edit; }

    void display() override;
    bool commit(QString *error = nullptr) override;
    void applyReadOnly(bool readOnly) override;

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;

private:
    TDateEditBox *m_edit = nullptr;
};

}
