#pragma once

#include "client/windows/controls/edit/TTextFieldControl.h"

namespace tessaro {

// "IntText" in edit mode: an edit bound to the field that takes whole numbers only.
class TIntTextFieldControl : public TTextFieldControl
{
    Q_OBJECT
public:
    TIntTextFieldControl(const TModuleFieldClass &field, QWidget *panel);

protected:
    void installValidator() override;
};

}
