#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class TDateEditBox;

// "DateBox" in search mode: a date input ("YYYY-MM-DD HH:NN:SS" for "datetime" fields, else
// "YYYY-MM-DD") with the calendar button. With the operator "Between": after the first input
// (W wide) a "~" label 120 wide 136 pixels further, and the second input (W + 8 wide, text hint
// "<=") 4 pixels right of the label, with a further button that opens the quick date-range
// chooser for the pair.
class TDateSearchControl : public TSearchFieldControl
{
    Q_OBJECT
public:
    TDateSearchControl(const TModuleFieldClass &field, QWidget *panel);

    TDateEditBox *dateEdit() const;
    TDateEditBox *secondDateEdit() const;

    QList<sql::SearchControl> searchControls() const override;
    bool isEmpty() const override;
    void clear() override;

    // Opens the quick date-range chooser for the pair (the range's extra button).
    void openQuickRangeChooser();

protected:
    void buildInputs(FieldBuildContext &ctx) override;
};

}
