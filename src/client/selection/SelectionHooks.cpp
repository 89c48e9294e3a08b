/*
 * Routes pop-up button requests from field controls to the TBaseSelectClass dialogs.
 * InstallSelectionHooks registers runPopUp as the handler, and runPopUp dispatches on the
 * request's action and returns whether a choice was made.
 */
#include "client/selection/SelectionHooks.h"

#include "client/selection/TBaseSelectClass.h"
#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/search/TPopUpSearchControl.h"

namespace tessaro {

namespace {

bool runPopUp(const PopUpRequest &request)
{
    // A request without a field opens nothing, whatever its action.
    if (!request.field)
        return false;
    switch (request.action) {
    case PopUpAction::SearchSelect: {
        auto *control = qobject_cast<TPopUpSearchControl *>(request.control);
        const ReferenceChoice choice = TBaseSelectClass::ButtonEditSelectData(*request.field);
        // A cancelled dialog returns false and leaves the control's shown selection as it was.
        if (!choice.chosen)
            return false;
        // The cast gives null for controls that are not a TPopUpSearchControl. The choice still
        // counts as made but is shown nowhere.
        if (control)
            control->setSelection(choice.keyText, choice.displayText);
        return true;
    }
    case PopUpAction::SelectData: {
        // These actions write into the source's current row, so without a dataset and a row no
        // dialog opens.
        if (!request.source || !request.source->dataSet() || !request.source->hasRow())
            return false;
        return TBaseSelectClass::DBButtonEditSelectData(*request.field, *request.source->dataSet(), request.source->row())
            .chosen;
    }
    case PopUpAction::SumFromModule:
        if (!request.source || !request.source->dataSet() || !request.source->hasRow())
            return false;
        return TBaseSelectClass::DBButtonEdit_Edit_SumFromModule(*request.field, *request.source->dataSet(),
                                                                 request.source->row());
    case PopUpAction::SelectParentOrder:
    case PopUpAction::OpenParentOrder:
        return false;
    }
    return false;
}

}

void InstallSelectionHooks()
{
    setPopUpHandler(runPopUp);
}

}
