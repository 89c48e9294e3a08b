/*
 * Decides which pop-up a "PopUpBox" field runs and wires a button edit with typing blocked to it.
 * PopUpEditAction is evaluated once when the inputs are built and kept in m_action. runAction
 * packs the action with the form, control, field and data source into a PopUpRequest for RunPopUp,
 * and after a successful choice asks the data source to redisplay all inputs. The button is
 * enabled only when the control is editable and an action exists.
 */
#include "client/windows/controls/edit/TPopUpBoxFieldControl.h"

#include "client/windows/base/ButtonEdit.h"
#include "client/windows/base/TfrmBase.h"
#include "client/windows/controls/FieldControlStyle.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/widgets/NoTypingValidator.h"
#include "client/app/Modules.h"
#include "core/metadata/Vocabulary.h"

#include <QAction>

namespace tessaro {

std::optional<PopUpAction> PopUpEditAction(const TModuleFieldClass &field, const TfrmBase *form)
{
    // A document window is a form whose MP has module type Order; a null form or MP never counts
    // as one.
    const bool documentWindow = form && form->MP && form->MP->ModuleTypeCode == ModuleTypeCode::Order;
    if (field.RefModuleNo == 0 && documentWindow) {
        // The parent-order rule also needs the field's module to be found; a null module falls
        // through to the later rules.
        const TModuleClass *module = GetModuleByNo(field.ModuleNo);
        if (module && !module->ParentOrderNoField.isEmpty() && module->ParentOrderNoField == field.FieldName)
            return PopUpAction::SelectParentOrder;
    }
    // SumFromModule is checked before SelectData, so such a field inside a form never gets the
    // plain record choice.
    if (field.SumFromModuleNo > 0)
        return PopUpAction::SumFromModule;
    if (form)
        return PopUpAction::SelectData;
    // Without a form there is no action, and the button stays disabled.
    return std::nullopt;
}

TPopUpBoxFieldControl::TPopUpBoxFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TEditFieldControl(field, panel)
{
}

void TPopUpBoxFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    m_edit = new TButtonEdit(ctx.panel);
    m_edit->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    // Typing is off, but the edit is not read-only: the key handler focuses it and presses the
    // button through its hot key.
    m_edit->setValidator(new NoTypingValidator(m_edit));
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    registerInput(m_edit, ctx);
    // The action is fixed here; later changes to the field or form do not change it.
    m_action = PopUpEditAction(field(), ctx.form);
    connect(m_edit, &TButtonEdit::buttonClicked, this, &TPopUpBoxFieldControl::runAction);
}

bool TPopUpBoxFieldControl::runAction()
{
    // Also checked here because runAction can be called directly, not only through the enabled
    // button.
    if (!m_action || isReadOnly())
        return false;
    PopUpRequest request;
    request.action = *m_action;
    request.form = form();
    request.control = this;
    request.field = &field();
    request.source = dataSource();
    const bool chosen = RunPopUp(request);
    // A choice may fill several fields of the record, so every input is redisplayed, not just this
    // one.
    if (chosen && dataSource())
        dataSource()->displayAll();
    return chosen;
}

void TPopUpBoxFieldControl::display()
{
    if (!m_edit)
        return;
    m_displaying = true;
    m_edit->setText(cellText());
    m_displaying = false;
}

void TPopUpBoxFieldControl::applyReadOnly(bool readOnly)
{
    if (!m_edit)
        return;
    m_edit->buttonAction()->setEnabled(!readOnly && m_action.has_value());
    ApplyReadOnlyLook(m_edit, readOnly);
}

}
