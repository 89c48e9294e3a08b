#pragma once

namespace tessaro {

class TModuleClass;

// The three modes of a document window.
enum class OrderMode { Browse = 0, New = 1, Edit = 2 };

// What decides which buttons a document window shows.
struct OrderButtonInputs
{
    // Module flags.
    bool canAdd = false, canEdit = false, canDelete = false, canAudit = false, canImport = false;
    bool canAddDetail = false, canDeleteDetail = false, canEditDetailUseKeyField = true, hasDetail = false;
    bool hasApprovalTable = false;
    int invoiceModuleNo = 0;
    // The employee's operation rights.
    bool rightAdd = false, rightEdit = false, rightDelete = false, rightAudit = false, rightUnaudit = false;
    bool rightImport = false, rightExport = false, rightPrint = false;
    // The document.
    OrderMode mode = OrderMode::Browse;
    bool hasNumber = false;
    bool audited = false;
    bool approvalPending = false;
};

struct ButtonState
{
    bool visible = false;
    bool enabled = false;
};

struct OrderButtonStates
{
    ButtonState add, edit, del, save, cancel, audit, unaudit, auditProcedure, invoice, import;
    ButtonState exportButton, print, addRow, deleteRow;
    bool navigationVisible = true;    // the controls shown only outside editing
    bool detailReadOnly = true;
    bool auditPanelVisible = false;
    bool basePanelVisible = true;
};

// The buttons of a mode. In browse the rights enable add, edit, delete, audit and unaudit; while
// editing their enabled state is `previous`'s. Audit is hidden while the last approval step is
// pending, whoever asks.
OrderButtonStates ComputeOrderButtons(const OrderButtonInputs &in, const OrderButtonStates &previous = {});

}
