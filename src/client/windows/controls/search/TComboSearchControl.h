#pragma once

#include "client/windows/controls/TFieldControl.h"

class QToolButton;

namespace tessaro {

class TKeyComboBox;

// "ComboBox" and "CheckBox" in search mode: a drop-down list (32 rows) with the field's item
// source after an empty entry (no condition). A "ComboBox" starts at the entry whose key is the
// field's DefaultValue. A list of the rows of a module that is no system module has a refresh
// button (image 28, hint "刷新") that loads the items again.
class TComboSearchControl : public TSearchFieldControl
{
    Q_OBJECT
public:
    TComboSearchControl(const TModuleFieldClass &field, QWidget *panel, bool checkBoxField);

    TKeyComboBox *comboBox() const;
    QToolButton *refreshButton() const { return m_refresh; }

    QList<sql::SearchControl> searchControls() const override;
    bool isEmpty() const override;
    void clear() override;
    // Empties and loads the items again (from the server for referenced rows); the selected key
    // stays selected when it is still there.
    void reloadItems(bool refresh = true);

protected:
    void buildInputs(FieldBuildContext &ctx) override;

private:
    bool m_checkBoxField;
    QToolButton *m_refresh = nullptr;
};

}
