#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class TButtonEdit;

// "ColorBox" in search mode: a button edit without an action; its text is searched.
class TColorSearchControl : public TSearchFieldControl
{
    Q_OBJECT
public:
    TColorSearchControl(const TModuleFieldClass &field, QWidget *panel);

    TButtonEdit *buttonEdit() const;

    QList<sql::SearchControl> searchControls() const override;
    bool isEmpty() const override;
    void clear() override;

protected:
    void buildInputs(FieldBuildContext &ctx) override;
};

}
