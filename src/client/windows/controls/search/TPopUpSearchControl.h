#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class TButtonEdit;

// "PopUpBox" in search mode: a button edit whose button opens the selection pop-up of the field's
// referenced module. The chosen record's key is kept as the edit's tag (property "Tag"): with the
// operator "=" the search is on the key field by that key, with any other operator on the text.
// Typing into the edit forgets the tag, so a typed text never searches by a stale key.
class TPopUpSearchControl : public TSearchFieldControl
{
    Q_OBJECT
public:
    TPopUpSearchControl(const TModuleFieldClass &field, QWidget *panel);

    TButtonEdit *buttonEdit() const;
    QString tag() const { return m_tag; }
    // A choice of the pop-up: the key and the text shown; searches again.
    void setSelection(const QString &key, const QString &text);

    QList<sql::SearchControl> searchControls() const override;
    bool isEmpty() const override;
    void clear() override;

    // Presses the button as a click does.
    bool runPopUp();

protected:
    void buildInputs(FieldBuildContext &ctx) override;

private:
    void setTag(const QString &key);

    QString m_tag;
};

}
