#pragma once

#include <QDialog>
#include <QString>

namespace tessaro {

class TModuleFieldClass;
class TSearchFieldControl;

// "请输入": a small modal dialog that asks for the value of one field. It holds the field's
// search-mode control (width 256, at 32/16) with the caption at double size centred above it and
// the input twice as high, 16 pixels below the caption; OK (F1) and cancel (Esc); hot keys work as
// in every window.
class TfrmInputModuleFieldValue : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputModuleFieldValue(const TModuleFieldClass &field, QWidget *parent = nullptr);

    TSearchFieldControl *control() const { return m_control; }
    // The value as OK returns it: an edit's or a date input's text, the chosen key item (else
    // the text) of a drop-down list, "True"/"False" of a check box.
    QString value() const;

private:
    TSearchFieldControl *m_control = nullptr;
};

// Asks for a field's value; true (and `value`) on OK, false on cancel.
bool InputFieldValue(const TModuleFieldClass &field, QString &value, QWidget *parent = nullptr);

}
