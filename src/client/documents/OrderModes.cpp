/*
 * Derives each document-window button's visibility and enabled state from module flags, the
 * employee's rights, the window mode and the document's state. Outside browse mode, add, edit,
 * delete, audit and unaudit keep their enabled state from previous, so editing keeps what browse
 * allowed.
 */
#include "client/documents/OrderModes.h"

namespace tessaro {

OrderButtonStates ComputeOrderButtons(const OrderButtonInputs &in, const OrderButtonStates &previous)
{
    OrderButtonStates s;
    const bool editing = in.mode != OrderMode::Browse;
    if (editing) {
        s.add.enabled = previous.add.enabled;
        s.edit.enabled = previous.edit.enabled;
        s.del.enabled = previous.del.enabled;
        s.audit.enabled = previous.audit.enabled;
        s.unaudit.enabled = previous.unaudit.enabled;
    } else {
        s.add.enabled = in.rightAdd;
        s.edit.enabled = in.rightEdit;
        s.del.enabled = in.rightDelete;
        s.audit.enabled = in.rightAudit;
        s.unaudit.enabled = in.rightUnaudit;
    }
    s.add.visible = in.canAdd;
    // Edit and delete need browse mode and a numbered, unaudited document.
    s.edit.visible = in.canEdit && !editing && in.hasNumber && !in.audited;
    s.del.visible = in.canDelete && !editing && in.hasNumber && !in.audited;
    s.import.enabled = in.rightImport;
    s.import.visible = in.canImport && editing;
    // Save and cancel share one state: both are shown and enabled only while editing, in a module
    // that allows adding or editing.
    s.save.visible = s.save.enabled = (in.canAdd || in.canEdit) && editing;
    s.cancel = s.save;
    s.navigationVisible = !editing;
    s.addRow.visible = in.canEditDetailUseKeyField && in.canAddDetail && editing;
    s.addRow.enabled = true;
    s.deleteRow.visible = in.canDeleteDetail && editing;
    s.deleteRow.enabled = true;
    s.audit.visible = in.canAudit && !editing && in.hasNumber && !in.audited && !in.approvalPending;
    s.unaudit.visible = in.canAudit && !editing && in.hasNumber && in.audited;
    s.invoice.visible = !editing && in.hasNumber && in.audited && in.invoiceModuleNo > 0;
    s.invoice.enabled = true;
    s.auditProcedure.visible = in.hasApprovalTable && !editing && in.hasNumber;
    // The approval procedure button is enabled exactly when edit is.
    s.auditProcedure.enabled = s.edit.enabled;
    s.exportButton.visible = !editing;
    s.exportButton.enabled = in.rightExport;
    s.print.visible = !editing;
    s.print.enabled = in.rightPrint;
    s.detailReadOnly = !editing;
    s.auditPanelVisible = in.audited;
    // The base panel is hidden only for a new document.
    s.basePanelVisible = in.mode != OrderMode::New;
    return s;
}

}
