#pragma once

#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/TFieldControl.h"

#include <optional>

namespace tessaro {

class TButtonEdit;

// "PopUpBox" in edit mode: a button edit bound to the field; typing is off, the button stays
// (enabled unless read-only). The button's action, the first that applies:
//  1. no RefModuleNo, the module's ParentOrderNoField, a document window: choose an unfinished
//     parent document (the caption becomes a link that opens the parent document);
//  2. SumFromModuleNo above 0: edit the related list of the saved record;
//  3. a module window: choose a record of the referenced module;
//  4. otherwise none.
// The choosing itself is the selection pop-ups' (FieldControlHooks.h, PopUpHandler); after a
// choice every input of the record shows its value again.
class TPopUpBoxFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TPopUpBoxFieldControl(const TModuleFieldClass &field, QWidget *panel);

    TButtonEdit *buttonEdit() const { return m_edit; }
    // The button's action; none for rule 4.
    std::optional<PopUpAction> action() const { return m_action; }

    void display() override;
    void applyReadOnly(bool readOnly) override;
    // Presses the button (as a click does): runs the pop-up of the action.
    bool runAction();

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;

private:
    TButtonEdit *m_edit = nullptr;
    std::optional<PopUpAction> m_action;
};

// The action of a "PopUpBox" field in edit mode within a window (rules 1 to 4 above).
std::optional<PopUpAction> PopUpEditAction(const TModuleFieldClass &field, const TfrmBase *form);

}
