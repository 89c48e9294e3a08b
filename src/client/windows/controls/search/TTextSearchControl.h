#pragma once

#include "client/windows/controls/TFieldControl.h"

class QLineEdit;

namespace tessaro {

// "Text", "IntText" (digits only) and "PasswordText" (shows "*") in search mode: a plain edit
// holding the field's DefaultValue, or with the operator "Between" two edits ((W - 24) / 2 wide,
// text hints ">=" and "<=") around a "~" label 24 wide. A contains-search ("**ABC**") of a "Text"
// field has the operator menu (=, starts with, contains, not equal). Double-click on an
// "nvarchar(3072)" field opens the long-text editor with the input's text.
class TTextSearchControl : public TSearchFieldControl
{
    Q_OBJECT
public:
    enum class Kind { Text, Int, Password };
    TTextSearchControl(const TModuleFieldClass &field, QWidget *panel, Kind kind);

    QLineEdit *edit() const;
    QLineEdit *secondEdit() const;

    QList<sql::SearchControl> searchControls() const override;
    bool isEmpty() const override;
    void clear() override;

protected:
    void buildInputs(FieldBuildContext &ctx) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *makeEdit(QWidget *panel);

    Kind m_kind;
};

}
