// Which buttons a document window shows in each mode, from the module flags, the rights, the
// audit state, the saved state and the approval gate.
#include "client/documents/OrderModes.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

OrderButtonInputs everythingAllowed()
{
    OrderButtonInputs in;
    // The baseline that every case starts from sets every module flag, every right and a saved
    // number, so each row's change switches off only what it tests. Fields left alone keep their
    // defaults, which the first row treats as a saved, unaudited document in browse mode.
    in.canAdd = in.canEdit = in.canDelete = in.canAudit = in.canImport = true;
    in.canAddDetail = in.canDeleteDetail = in.hasDetail = true;
    in.rightAdd = in.rightEdit = in.rightDelete = in.rightAudit = in.rightUnaudit = true;
    in.rightImport = in.rightExport = in.rightPrint = true;
    in.hasNumber = true;
    // Any nonzero value here lets the invoice button show on an audited document. The "no invoice
    // module" row sets it to 0 and expects the button hidden.
    in.invoiceModuleNo = 14004;
    return in;
}

// One table case has three parts: a label for SCOPED_TRACE, a change applied to a fresh baseline,
// and the expected visibility of seven buttons.
struct Row
{
    const char *name;
    // A plain function pointer is enough because every lambda in the table is captureless and
    // converts to it.
    void (*change)(OrderButtonInputs &);
    // expected visibility: add, edit, delete, audit, unaudit, invoice, save
    bool add, edit, del, audit, unaudit, invoice, save;
};

TEST(OrderModesTest, VisibleButtonsFollowFlagsStateAndMode)
{
    // To read a row: "browse, audited" expects add, unaudit and invoice shown, and edit, delete,
    // audit and save hidden. Setting invoiceModuleNo to 0 on top of that hides only the invoice
    // button.
    const Row rows[] = {
        {"browse, saved, not audited", [](OrderButtonInputs &) {}, true, true, true, true, false, false, false},
        {"browse, audited", [](OrderButtonInputs &i) { i.audited = true; }, true, false, false, false, true, true, false},
        {"browse, audited, no invoice module", [](OrderButtonInputs &i) { i.audited = true; i.invoiceModuleNo = 0; },
         true, false, false, false, true, false, false},
        {"browse, empty document", [](OrderButtonInputs &i) { i.hasNumber = false; }, true, false, false, false, false, false, false},
        {"browse, last approval step pending", [](OrderButtonInputs &i) { i.approvalPending = true; },
         true, true, true, false, false, false, false},
        {"new", [](OrderButtonInputs &i) { i.mode = OrderMode::New; i.hasNumber = false; }, true, false, false, false, false, false, true},
        {"edit", [](OrderButtonInputs &i) { i.mode = OrderMode::Edit; }, true, false, false, false, false, false, true},
        {"module that may not add, edit or delete",
         [](OrderButtonInputs &i) { i.canAdd = i.canEdit = i.canDelete = false; }, false, false, false, true, false, false, false},
        {"module that may not audit", [](OrderButtonInputs &i) { i.canAudit = false; }, true, true, true, false, false, false, false},
        {"module that may only edit, editing",
         [](OrderButtonInputs &i) { i.canAdd = false; i.mode = OrderMode::Edit; }, false, false, false, false, false, false, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts from its own baseline, so a change made for one row never carries into
        // the next.
        OrderButtonInputs in = everythingAllowed();
        r.change(in);
        const OrderButtonStates s = ComputeOrderButtons(in);
        EXPECT_EQ(s.add.visible, r.add);
        EXPECT_EQ(s.edit.visible, r.edit);
        EXPECT_EQ(s.del.visible, r.del);
        EXPECT_EQ(s.audit.visible, r.audit);
        EXPECT_EQ(s.unaudit.visible, r.unaudit);
        EXPECT_EQ(s.invoice.visible, r.invoice);
        EXPECT_EQ(s.save.visible, r.save);
        // Cancel follows save, and navigation and the detail's read-only flag are the opposite of
        // save, so the save column also stands for "the document is being edited".
        EXPECT_EQ(s.cancel.visible, r.save);
        EXPECT_EQ(s.navigationVisible, !r.save);
        EXPECT_EQ(s.detailReadOnly, !r.save);
    }
}

TEST(OrderModesTest, RightsEnableInBrowseAndEditingKeepsThePreviousState)
{
    OrderButtonInputs in = everythingAllowed();
    in.rightDelete = false;
    in.rightAudit = false;
    // With one argument the state is computed from scratch. Module flags decide visibility and
    // rights decide enabling, so delete is shown but disabled.
    const OrderButtonStates browse = ComputeOrderButtons(in);
    EXPECT_TRUE(browse.edit.enabled);
    EXPECT_FALSE(browse.del.enabled);
    EXPECT_FALSE(browse.audit.enabled);
    EXPECT_TRUE(browse.del.visible) << "the module allows it: shown, but not usable";

    // Rights change while editing (they are read again): the buttons keep what browse gave them.
    in.mode = OrderMode::Edit;
    in.rightDelete = true;
    // The second argument is the previous state. In edit mode the enabled flags come from it
    // rather than from the rights, so delete stays disabled even though rightDelete is now true.
    const OrderButtonStates editing = ComputeOrderButtons(in, browse);
    EXPECT_FALSE(editing.del.enabled);
    EXPECT_TRUE(editing.edit.enabled);

    // The rows' buttons need an editable key and the module's detail flags.
    EXPECT_TRUE(editing.addRow.visible);
    in.canEditDetailUseKeyField = false;
    // The add-row button hides once the key is not editable, although canAddDetail is still true.
    EXPECT_FALSE(ComputeOrderButtons(in, browse).addRow.visible);
    in.canDeleteDetail = false;
    EXPECT_FALSE(ComputeOrderButtons(in, browse).deleteRow.visible);
    // Import: shown while editing where the module imports, enabled by the right.
    in.rightImport = false;
    // Import is visible because canImport is still set and the mode is edit; rightImport only
    // turns off enabling.
    const OrderButtonStates noImport = ComputeOrderButtons(in, browse);
    EXPECT_TRUE(noImport.import.visible);
    EXPECT_FALSE(noImport.import.enabled);
}

TEST(OrderModesTest, AuditStaysHiddenWhileApprovalIsPendingWhatEverTheRights)
{
    OrderButtonInputs in = everythingAllowed();  // an administrator has every right
    in.hasApprovalTable = true;
    in.approvalPending = true;
    // The pending approval hides audit even with every right set, while the audit-procedure button
    // still shows.
    const OrderButtonStates s = ComputeOrderButtons(in);
    EXPECT_FALSE(s.audit.visible);
    EXPECT_TRUE(s.auditProcedure.visible);
    in.approvalPending = false;
    // Clearing the pending flag alone brings the audit button back.
    EXPECT_TRUE(ComputeOrderButtons(in).audit.visible);
}

}
