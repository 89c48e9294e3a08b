#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class TRadioGroup;

// "RadioButton" in search mode: a radio group with the field's item source. The search is on the
// selected item's key item (its text when the item has none), so a "是" of a bit field searches 1.
class TRadioSearchControl : public TSearchFieldControl
{
    Q_OBJECT
public:
    TRadioSearchControl(const TModuleFieldClass &field, QWidget *panel);

    TRadioGroup *radioGroup() const;

    QList<sql::SearchControl> searchControls() const override;
    bool isEmpty() const override;
    void clear() override;

protected:
    void buildInputs(FieldBuildContext &ctx) override;
};

}
