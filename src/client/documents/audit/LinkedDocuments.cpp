/*
 * Builds the related-document buttons of a document window's top bar and opens the windows they
 * lead to. addButtons adds a parent button when the module has a parent module, one button per
 * visible child module, and a payment button when paymentModuleOf finds one. Each child button
 * carries a dynamic property with its module number, which childButtons later uses to find those
 * buttons for the audit hints. Each button's click calls gotoParent, gotoChild or gotoPayment with
 * the form, and all of these open their target through openModuleOnNumber.
 */
#include "client/documents/audit/LinkedDocuments.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/approval/TfrmShowDataGrid.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/LibraryLookup.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/OperationBar.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QPushButton>
#include <QVariant>

namespace tessaro::LinkedDocuments {

namespace {

// addButtons sets this property on each child button and childButtons reads it, so the two must
// stay in step.
const char *const ChildModuleProperty = "childModuleNo";

QString bracket(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

qint64 masterNumber(TfrmBaseOrder *form, const QString &field)
{
    return OrderDocument::orderNoOfText(form->document()->masterValue(field).toString());
}

// Report-visible master fields of a module, as the chooser shows them.
QList<const TModuleFieldClass *> reportFields(int moduleNo)
{
    QList<const TModuleFieldClass *> fields;
    int cursor = 0;
    while (const TModuleFieldClass *f = NextModuleField(moduleNo, 1, cursor))
        if (f->ReportVisibleFlag || f->FieldName == QLatin1String("OrderNo"))
            fields << f;
    return fields;
}

}

// The payment module is found by a fixed module code, and a supplier field takes precedence. A
// stock-moving module with both a supplier and a customer field gets the supplier payment; a code
// with no module gives 0.
int paymentModuleOf(int moduleNo)
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    if (!m || m->UpdateInventoryFlag == 0)
        return 0;
    const char *code = !m->SupplierNoField.isEmpty() ? "frmPayToSupplierOrder" : !m->CustomerNoField.isEmpty() ? "frmCustomerPayOrder" : nullptr;
    const TModuleClass *payment = code ? GetModuleByCode(QString::fromLatin1(code)) : nullptr;
    return payment ? payment->ModuleNo : 0;
}

void addButtons(TfrmBaseOrder *form, OperationBar *bar)
{
    const TModuleClass &m = *form->module();
    if (const TModuleClass *parent = m.ParentModuleNo > 0 ? GetModuleByNo(m.ParentModuleNo) : nullptr) {
        QPushButton *b = bar->addButton(QStringLiteral("btnGotoParentOrder"), TranslateText("上级单据"), -1, 88);
        b->setToolTip(TranslateText(parent->ModuleName));
        QObject::connect(b, &QPushButton::clicked, form, [form] { gotoParent(form); });
    }
    int n = 0;
    // Entries are trimmed, and unknown or invisible modules are skipped; n counts only added
    // buttons. For "12, 99,15" with 99 unknown, the hints are 1 and 2.
    for (const QString &text : m.SubModuleNoList.split(u',', Qt::SkipEmptyParts)) {
        const TModuleClass *child = GetModuleByNo(text.trimmed().toInt());
        if (!child || !child->VisibleFlag)
            continue;
        QPushButton *b = bar->addButton(QStringLiteral("btnGotoSubOrder_") + child->ModuleCode, TranslateText(child->ModuleName), -1, 88);
        b->setToolTip(TranslateText("下级单据") + QStringLiteral(" %1").arg(++n));
        b->setProperty(ChildModuleProperty, child->ModuleNo);
        const int childNo = child->ModuleNo;
        // The form is the connection's context, so the click stops reaching the lambda once the
        // form is destroyed; the lambda captures only the module number, not the child pointer.
        QObject::connect(b, &QPushButton::clicked, form, [form, childNo] { gotoChild(form, childNo); });
    }
    if (const TModuleClass *payment = GetModuleByNo(paymentModuleOf(m.ModuleNo))) {
        QPushButton *b = bar->addButton(QStringLiteral("btnGotoPaymentOrder"), TranslateText(payment->ModuleName), -1, 88);
        b->setToolTip(TranslateText("支付单据"));
        QObject::connect(b, &QPushButton::clicked, form, [form] { gotoPayment(form); });
    }
}

QList<QPushButton *> childButtons(TfrmBaseOrder *form)
{
    QList<QPushButton *> buttons;
    for (QPushButton *b : form->findChildren<QPushButton *>())
        if (b->property(ChildModuleProperty).isValid())
            buttons << b;
    // Buttons are found among all the form's descendants and sorted by x, so the order follows the
    // bar left to right rather than creation order.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    return buttons;
}

// A window that fails to open, or is not a document window, gives nullptr. A document window that
// is editing is returned without switching, so its edit is not replaced.
TfrmBaseOrder *openModuleOnNumber(int moduleNo, qint64 orderNo)
{
    TfrmBase *opened = nullptr;
    if (!OpenModuleForm(moduleNo, QString(), opened) || !opened)
        return nullptr;
    auto *order = qobject_cast<TfrmBaseOrder *>(opened);
    if (order && orderNo > 0 && !order->OrderIsInEditing())
        order->SwitchPageAndOpenOrderNo(QString::number(orderNo));
    return order;
}

void gotoParent(TfrmBaseOrder *form)
{
    const TModuleClass &m = *form->module();
    if (m.ParentModuleNo <= 0 || !form->document()->hasRecord())
        return;
    // The parent number is read from the master text of the parent-number field.
    const qint64 number = m.ParentOrderNoField.isEmpty() ? form->document()->orderNo() : masterNumber(form, m.ParentOrderNoField);
    openModuleOnNumber(m.ParentModuleNo, number);
}

void gotoChild(TfrmBaseOrder *form, int childModuleNo)
{
    const TModuleClass *child = GetModuleByNo(childModuleNo);
    const qint64 number = form->document()->orderNo();
    // Without the child module, a document number, or a parent-number field in the child, the
    // child window opens empty.
    if (!child || number <= 0 || child->ParentOrderNoField.isEmpty()) {
        openModuleOnNumber(childModuleNo, 0);
        return;
    }
    // Asks for the child documents whose parent-number field equals this number. A failed call or
    // decode error does nothing at all.
    const QByteArray packet = remote::InterfaceGetModuleSqlData(childModuleNo, 1,
                                                                QStringLiteral(" and a.%1=%2").arg(child->ParentOrderNoField).arg(number),
                                                                QString());
    DataSet rows;
    if (packet.isEmpty() || !decodePacket(packet, rows).isEmpty())
        return;
    const int numberColumn = rows.fieldIndex(child->OrderNoField.isEmpty() ? QStringLiteral("OrderNo") : child->OrderNoField);
    if (rows.rowCount() == 0 || numberColumn < 0) {
        openModuleOnNumber(childModuleNo, 0);
        return;
    }
    int row = 0;
    // Several children are completed from the library so the chooser shows names; cancelling
    // returns without opening anything.
    if (rows.rowCount() > 1) {
        completeFromLibrary(rows, childModuleNo, 1);
        TfrmShowDataGrid *chooser = TfrmShowDataGrid::instance();
        if (!chooser->showData(TranslateText("选择") + bracket(TranslateText(child->ModuleName)), rows, reportFields(childModuleNo), true))
            return;
        row = chooser->chosenRow();
    }
    openModuleOnNumber(childModuleNo, rows.integerValue(row, numberColumn));
}

void gotoPayment(TfrmBaseOrder *form)
{
    const TModuleClass &m = *form->module();
    const QString partner = !m.SupplierNoField.isEmpty() ? m.SupplierNoField : m.CustomerNoField;
    // Requires a shown record and a partner field, looking at the supplier field first.
    if (partner.isEmpty() || !form->document()->hasRecord())
        return;
    const qint64 key = masterNumber(form, partner);
    // A partner number of 0 counts as empty, and the hint names the field's caption, or the field
    // name when the field is not found.
    if (key == 0) {
        const TModuleFieldClass *f = form->document()->masterField(partner);
        ShowHintMessage(bracket(TranslateText(f ? f->FieldCaption : partner)) + QStringLiteral("：") + TranslateText("为空。"));
        return;
    }
    TfrmBaseOrder *payment = openModuleOnNumber(paymentModuleOf(m.ModuleNo), 0);
    // A payment window already editing is left alone. If adding a document does not enter editing,
    // nothing is filled in.
    if (!payment || payment->OrderIsInEditing())
        return;
    payment->btnAddClick();
    if (!payment->OrderIsInEditing())
        return;
    const TModuleClass &pm = *payment->module();
    const QString target = !pm.SupplierNoField.isEmpty() ? pm.SupplierNoField : pm.CustomerNoField;
    if (target.isEmpty())
        return;
    // The partner number goes into the payment's supplier or customer field, is completed from the
    // library, and is redisplayed.
    payment->document()->setMasterValue(target, key);
    completeFromLibrary(payment->document()->master, pm.ModuleNo, 1);
    payment->dsMain->displayAll();
}

}
