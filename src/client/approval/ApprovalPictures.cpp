/*
 * Puts an order window into a state that shows approval steps. It opens the module's newest order
 * and gives it three steps when it has none. It then opens the step editor or the approval window
 * and keeps it in a guarded pointer for ApprovalPictureWindow. Giving steps may first create the
 * step kinds on the server, and it needs at least one employee besides the logged-in one.
 */
#include "client/approval/ApprovalPictures.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/approval/PendingApprovals.h"
#include "client/approval/TfrmOrderAuditProcedureAudit.h"
#include "client/approval/TfrmOrderAuditProcedureEdit.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/remote/ServerMethodWrappers.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"

#include <QPointer>

namespace tessaro {

namespace {

QPointer<QWidget> &pictureWindow()
{
    // QPointer turns null when the window is destroyed, so ApprovalPictureWindow never returns a
    // dangling pointer.
    static QPointer<QWidget> w;
    return w;
}

// The keys of a library table, in order.
QStringList libraryKeys(const char *moduleCode)
{
    QStringList keys;
    const TModuleClass *m = GetModuleByCode(QString::fromLatin1(moduleCode));
    if (!m)
        return keys;
    // Returns an empty list when the module or its library table is unknown.
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(m->ModuleNo, true);
    for (int r = 0; table && r < table->rowCount(); ++r)
        keys << table->keyTextOf(r);
    return keys;
}

// Step kinds for an account set that has none.
void makeKinds()
{
    const TModuleClass *m = GetModuleByCode(u"frmAuditProcedureType");
    if (!m)
        return;
    DataSet rows;
    // The filter " and 1=2" selects no rows, so the reply gives only the column layout; if it does
    // not decode, nothing is created.
    if (!decodePacket(remote::InterfaceGetModuleSqlData(m->ModuleNo, 1, QStringLiteral(" and 1=2"), QString()), rows).isEmpty())
        return;
    const struct
    {
        const char *code, *name;
        int colour;
    } kinds[] = {{"01", "审批", 13158655}, {"02", "复核", 16777088}, {"03", "批准", 8454016}};
    // Each kind is saved as its own one-row packet, then the library table is synced so
    // libraryKeys sees the new keys.
    for (const auto &k : kinds) {
        DataSet one(rows.fields());
        const int r = one.appendRow();
        one.setValue(r, one.fieldIndex(u"AuditProcedureTypeCode"), QString::fromLatin1(k.code));
        one.setValue(r, one.fieldIndex(u"AuditProcedureTypeName"), QString::fromUtf8(k.name));
        one.setValue(r, one.fieldIndex(u"BackgroundColor"), k.colour);
        QString key, another;
        remote::SaveBaseData(m->ModuleNo, QByteArray(), encodePacket(one), key, another);
    }
    cache::baseDataLibrary().syncTable(m->ModuleNo);
}

bool giveThreeSteps(TfrmBaseOrder *form)
{
    QStringList kinds = libraryKeys("frmAuditProcedureType");
    if (kinds.isEmpty()) {
        makeKinds();
        kinds = libraryKeys("frmAuditProcedureType");
    }
    const int me = loginState().EmployeeNo;
    QStringList others = libraryKeys("frmEmployee");
    others.removeAll(QString::number(me));
    if (kinds.isEmpty() || others.isEmpty())
        return false;
    StepEditModel model;
    const OrderDocument &doc = *form->document();
    model.load(doc.steps, doc.orderNo());
    // The first two steps go to the logged-in employee and the third to the first other employee.
    // Kinds are taken in order, reusing the first when fewer than three exist.
    const int auditors[] = {me, me, others.first().toInt()};
    const char *notes[] = {"核对客户信用。", "核对数量与价格。", "确认发货日期。"};
    for (int i = 0; i < 3; ++i) {
        const int row = model.append();
        model.setAuditor(row, auditors[i]);
        model.setKind(row, kinds.value(i, kinds.first()).toInt());
        model.setRemark(row, QString::fromUtf8(notes[i]));
    }
    model.renumber();
    const int moduleNo = form->module()->ModuleNo;
    // A non-zero save result ends here. Otherwise the order is approved once as the logged-in
    // employee and the window refreshed.
    if (remote::InterfaceSaveOrderAuditProcedure(moduleNo, model.originalPacket(), model.editedPacket()) != 0)
        return false;
    remote::InterfaceOrderAuditProcedure_Approve(moduleNo, doc.orderNo(), me, QStringLiteral("信用良好，同意。"));
    form->btnRefreshClick();
    return true;
}

}

bool ShowApprovalPicture(TfrmBaseOrder *form, const QString &how)
{
    if (!form || (how != QLatin1String("approval") && how != QLatin1String("steps")) || form->module()->AuditProcedureTable.isEmpty())
        return false;
    // The module's newest order number; zero or less means there is no order to show.
    const qint64 newest = remote::ServerGetNavigateOrderNo(form->module()->ModuleNo, 1, 4, 0, 0, QString());
    if (newest <= 0)
        return false;
    form->SwitchPageAndOpenOrderNo(QString::number(newest));
    // Steps are added only when the opened order has none, and if adding them fails nothing is
    // shown.
    if (form->document()->steps.rowCount() == 0 && !giveThreeSteps(form))
        return false;
    if (how == QLatin1String("steps")) {
        TfrmOrderAuditProcedureEdit *editor = TfrmOrderAuditProcedureEdit::instance();
        editor->prepare(form);
        editor->show();
        pictureWindow() = editor;
    } else {
        OpenApprovalOfDocument(form);
        pictureWindow() = TfrmOrderAuditProcedureAudit::instance();
    }
    return true;
}

QWidget *ApprovalPictureWindow()
{
    return pictureWindow();
}

}
