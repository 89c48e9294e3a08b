/*
 * Runs the audit and unaudit of a document window. Each entry point resets the shared last
 * outcome, then refuses while the window edits, when the module has no audit flag field, or when
 * the document has no number. Audit then runs the local checks (row rules, parent quantities,
 * scan, expiry) in that order and stops at the first finding with a hint and a selected detail
 * row. Both call InterfaceAuditOrder and turn a nonzero code into an error text; on success they
 * decode the moved values, reload the window and refresh the map badges. The outcome and the
 * payment hook are function-local statics shared by every call.
 */
#include "client/documents/audit/DocumentAudit.h"

#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/basedata/DataUsageText.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/OrderSave.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/documents/audit/AuditChecks.h"
#include "client/documents/audit/LinkedDocuments.h"
#include "client/maps/TfrmBaseMap.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"

#include <QPointer>
#include <QPushButton>

namespace tessaro::DocumentAudit {

namespace {

// The operator of the difference read: the server always answers the rows above the parent's
// (">"), which the operator vocabulary has no number for, so none is named.
constexpr int OperatorGreater = 0;

// Joined messages need a real break, so an empty login line break falls back to CR LF.
QString br()
{
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

// A single hook for the whole process: setPaymentDialogHook replaces it, and audit tests it for
// emptiness before calling it.
PaymentDialogHook &paymentHook()
{
    static PaymentDialogHook hook;
    return hook;
}

// Each entry point assigns a fresh LastOutcome before anything else, so lastOutcome never mixes
// two runs.
LastOutcome &outcome()
{
    static LastOutcome o;
    return o;
}

// Callers build and show a refusal text only when this is true; after a failed call the outcome
// message stays empty.
bool callSucceeded()
{
    return remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok;
}

// The row is recorded in the outcome even when it is -1, but the grid moves only for a real row
// and only when the detail grid exists.
void selectRow(TfrmBaseOrder *form, int row)
{
    outcome().selectedRow = row;
    if (row >= 0 && form->dbgOrderDetail)
        form->dbgOrderDetail->locateSourceRow(row);
}

// Shows a check's finding as a hint and selects its row.
bool stopWith(TfrmBaseOrder *form, const std::optional<AuditFinding> &finding)
{
    // A nullopt lets the caller go on to the next check. Because audit chains these calls with ||,
    // the first finding wins and the later checks never run.
    if (!finding)
        return false;
    outcome().message = finding->message;
    selectRow(form, finding->row);
    ShowHintMessage(finding->message);
    return true;
}

// Runs only when the module names a parent-number field, forbids exceeding the parent, has a
// parent module, and the document has detail rows. A master text that yields 0 or less skips the
// check, and so does an empty packet or a decode error, so these never block the audit.
std::optional<AuditFinding> parentCheck(TfrmBaseOrder *form)
{
    OrderDocument &doc = *form->document();
    const TModuleClass &m = doc.module();
    if (m.ParentOrderNoField.isEmpty() || m.AllowQuantityMoreThanParentQuantity || m.ParentModuleNo <= 0 || !doc.hasDetail())
        return std::nullopt;
    const qint64 parentNo = OrderDocument::orderNoOfText(doc.masterValue(m.ParentOrderNoField).toString());
    if (parentNo <= 0)
        return std::nullopt;
    const QByteArray packet = remote::GetDifferenceQuantityBetweenTwoOrderDetail(m.ModuleNo, m.ParentModuleNo, doc.orderNo(), parentNo,
                                                                                 OperatorGreater);
    DataSet rows;
    if (packet.isEmpty() || !decodePacket(packet, rows).isEmpty())
        return std::nullopt;
    // An unknown parent module gives an empty module name in the message instead of skipping the
    // check.
    const TModuleClass *parent = GetModuleByNo(m.ParentModuleNo);
    return AuditChecks::parentQuantity(doc, rows, parent ? parent->ModuleName : QString());
}

void refreshBadges(const TModuleClass &m)
{
    if (m.RequireAudit)
        RefreshMapBadgesOfModule(m.ModuleNo);
}

// An unknown module number gives false; otherwise the module needs an inventory quantity field and
// a type code other than "Order".
bool isInventoryModule(int moduleNo)
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m && !m->InventoryQuantityField.isEmpty() && m->ModuleTypeCode != QLatin1String("Order");
}

}

void setPaymentDialogHook(PaymentDialogHook hook)
{
    paymentHook() = std::move(hook);
}

// Only keys listed for a module's panel can be on; any other key returns false without reading the
// ini. A listed key is on when its ini value is empty or exactly "1", so "0" or "true" turns it
// off.
bool documentOption(const QString &moduleCode, const QString &key)
{
    static const QHash<QString, QStringList> panels{
        {QStringLiteral("frmRetailOrder"), {QStringLiteral("AutoAuditAfterSaved"), QStringLiteral("AutoCreateNewAfterAudited"),
                                            QStringLiteral("AutoSelectLastDataAfterCreatedNew"), QStringLiteral("AutoPrintAfterAudited")}},
        {QStringLiteral("frmRetailOrderPayment"), {QStringLiteral("AutoAuditAfterSaved")}}};
    if (!panels.value(moduleCode).contains(key))
        return false;
    const QString text = ReadIniText(LocalFolders::instance().userParametersIni(), moduleCode, key);
    return text.isEmpty() || text == QLatin1String("1");
}

const LastOutcome &lastOutcome()
{
    return outcome();
}

bool audit(TfrmBaseOrder *form)
{
    outcome() = LastOutcome{};
    // ShowHint_IfInEditing answers true while the window edits, and the audit then does nothing
    // more.
    if (form->ShowHint_IfInEditing())
        return false;
    // The window is reloaded first, so the checks and the server call work on what is stored, not
    // on what the window last showed.
    form->btnRefreshClick();
    OrderDocument &doc = *form->document();
    const TModuleClass &m = doc.module();
    // Here false comes back with an empty outcome and no message shown.
    if (m.AuditFlagField.isEmpty() || !doc.hasNumber())
        return false;

    // The checks, each stopping the audit with its message.
    if (const auto rows = OrderSaveChecks::rows(doc)) {
        outcome().message = rows->message;
        selectRow(form, rows->row);
        ShowHintMessage(rows->message);
        return false;
    }
    if (stopWith(form, parentCheck(form)) || stopWith(form, AuditChecks::scan(doc)) || stopWith(form, AuditChecks::expiry(doc)))
        return false;

    int useModule = 0;
    QString key, field;
    QByteArray changed;
    // Passing true asks for an audit. The call fills in the module and key a refusal names, and a
    // packet of the values the audit moved.
    const int code = remote::InterfaceAuditOrder(m.ModuleNo, doc.orderNo(), loginState().EmployeeNo, true, useModule, key, field, changed);
    if (code != 0) {
        // A failed call builds no text, so the outcome message stays empty.
        if (!callSucceeded())
            return false;
        const QString text = DataUsageMessage(code, useModule, key);
        // A stock shortage in an inventory module gets a detailed text. The module's cached table
        // is synced and the window reloaded before shortage compares each row with the current
        // stock.
        if (code == remote::HintCodeOf(QStringLiteral("FieldIsNotEnough")) && isInventoryModule(useModule)) {
            // The stock as the server holds it now, then the rows that ask for more.
            cache::baseDataLibrary().syncTable(useModule);
            form->btnRefreshClick();
            const AuditFinding f = AuditChecks::shortage(*form->document(), TranslateText(remote::HintTextOf(code)), key);
            outcome().message = f.message;
            selectRow(form, f.row);
            ShowErrorMessage(f.message);
        } else {
            outcome().message = text;
            ShowErrorMessage(text);
            form->btnRefreshClick();
        }
        return false;
    }

    // The guard turns null if the window is destroyed during the steps that follow; later steps
    // check it before using the form.
    QPointer<TfrmBaseOrder> guard(form);
    // Pay-on-trade modules show no information here; the payment step below takes its place.
    if (!m.PayOnTrade) {
        DataSet moved;
        if (!changed.isEmpty())
            decodePacket(changed, moved);
        outcome().sideEffects = AuditChecks::sideEffectLines(moved);
        // Two moved values, for example, give two lines joined by the login line break.
        QString info = outcome().sideEffects.join(br());
        // A payment hint is added only when a payment module exists and differs from the primary
        // sub module; a blank line separates it from the moved values.
        if (m.PaymentModuleNo > 0 && m.PaymentModuleNo != m.PrimarySubModuleNo)
            if (const TModuleClass *payment = GetModuleByNo(m.PaymentModuleNo))
                info += (info.isEmpty() ? QString() : br() + br()) + TranslateText("您可以操作(支付单据)") + QStringLiteral("【")
                        + TranslateText(payment->ModuleName) + QStringLiteral("】");
        if (info.isEmpty())
            info = QStringLiteral("【") + TranslateText("审核") + QStringLiteral("】：") + br() + TranslateText("成功。");
        outcome().message = info;
        ShowTimedInfo(info);
        if (!guard)
            return true;
        const QList<QPushButton *> children = LinkedDocuments::childButtons(form);
        // The first child button gets a heading above it, and each child button gets its own
        // tooltip floated beside it.
        if (!children.isEmpty()) {
            ShowFloatMessageAtControl(children.first(), TranslateText("您可以操作【下级单据】："), 0, -32);
            for (QPushButton *b : children)
                ShowFloatMessageAtControl(b, b->toolTip(), 16, -16);
        }
    }

    form->btnRefreshClick();
    // If the hook answers false and the window still exists, the audit is undone through unaudit,
    // yet audit still returns true. Without a hook nothing opens and the document stays audited.
    // This branch returns before printing, badges, and the close or new step.
    if (m.PayOnTrade && m.PaymentModuleNo > 0) {
        if (paymentHook() && !paymentHook()(form) && guard) {
            ShowHintMessage(TranslateText("未支付。"));
            unaudit(form);
        }
        return true;
    }
    // The order is print, then badges, then close or new; closing takes precedence over creating a
    // new document.
    if (documentOption(m.ModuleCode, QStringLiteral("AutoPrintAfterAudited")) && guard)
        form->btnPrintClick();
    refreshBadges(m);
    if (guard && documentOption(m.ModuleCode, QStringLiteral("AutoCloseAfterAudited")))
        form->close();
    else if (guard && documentOption(m.ModuleCode, QStringLiteral("AutoCreateNewAfterAudited")))
        form->btnAddClick();
    return true;
}

bool unaudit(TfrmBaseOrder *form)
{
    outcome() = LastOutcome{};
    if (form->ShowHint_IfInEditing())
        return false;
    OrderDocument &doc = *form->document();
    const TModuleClass &m = doc.module();
    if (m.AuditFlagField.isEmpty() || !doc.hasNumber())
        return false;
    // The unaudit is refused locally, without a server call, when another document kind already
    // names this document in its master.
    if (const TModuleClass *user = AuditChecks::usingModule(doc)) {
        const QString text = TranslateText(remote::HintTextOfName(QStringLiteral("OrderHint_UsedByAnotherOrder"))) + br() + br()
                             + TranslateText("模块") + QStringLiteral("【") + TranslateText(user->ModuleName) + QStringLiteral("】");
        outcome().message = text;
        ShowErrorMessage(text);
        return false;
    }
    int useModule = 0;
    QString key, field;
    QByteArray changed;
    // Passing false asks the server to undo the audit.
    const int code = remote::InterfaceAuditOrder(m.ModuleNo, doc.orderNo(), loginState().EmployeeNo, false, useModule, key, field, changed);
    if (code != 0) {
        // Unlike audit, every refusal here reloads the window, and a failed call leaves the
        // outcome message empty.
        if (callSucceeded()) {
            outcome().message = DataUsageMessage(code, useModule, key);
            ShowErrorMessage(outcome().message);
        }
        form->btnRefreshClick();
        return false;
    }
    DataSet moved;
    if (!changed.isEmpty())
        decodePacket(changed, moved);
    // The moved values are recorded for callers but not shown; only the short success text
    // appears.
    outcome().sideEffects = AuditChecks::sideEffectLines(moved);
    form->btnRefreshClick();
    refreshBadges(m);
    outcome().message = QStringLiteral("【") + TranslateText("反审核") + QStringLiteral("】：") + br() + TranslateText("成功。");
    ShowTimedInfoShort(outcome().message);
    return true;
}

}
