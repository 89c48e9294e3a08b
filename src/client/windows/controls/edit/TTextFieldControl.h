#pragma once

#include "client/windows/controls/TFieldControl.h"

class QLineEdit;

namespace tessaro {

// "Text" (and "PasswordText", which shows "*" for every character) in edit mode: an edit bound to
// the field. Numbers are typed as numbers (whole numbers for integer fields, up to four places
// for money and quantities, rounded to the field's places when written). A new record shows the
// field's DefaultValue while the field is empty, and writes it with the record. Double-click on
// an "nvarchar(3072)" field opens the long-text editor.
class TTextFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TTextFieldControl(const TModuleFieldClass &field, QWidget *panel, bool password = false);

    QLineEdit *edit() const { return m_edit; }

    void display() override;
    bool commit(QString *error = nullptr) override;
    void applyReadOnly(bool readOnly) override;

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;
    // The validator of typed text; the default follows the dataset field's kind.
    virtual void installValidator();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QLineEdit *m_edit = nullptr;

private:
    bool m_password;
    bool m_showsDefault = false;
};

}
