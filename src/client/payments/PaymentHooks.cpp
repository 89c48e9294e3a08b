/*
 * Adds the payment behaviour of order windows through TfrmBaseOrder's observer and save-check
 * hooks, once per process. When a window is built, it gets a payment panel (for partner payment
 * modules) that follows the detail grid. It also gets handler and date stamping on payment
 * amounts, and recomputation of salary rows. Opening or starting a new order refreshes the panel
 * against the partner's documents. Starting a new order or an edit can prompt for a first account
 * row and its amount. Saving runs the customer credit check and, for retail payments, a
 * pay-in-full check. The account chooser is process-wide state that tests or callers can replace.
 */
#include "client/payments/PaymentHooks.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/payments/CustomerCredit.h"
#include "client/payments/SalarySum.h"
#include "client/payments/TPaymentPanel.h"
#include "client/payments/TfrmInputNumber.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/LibraryLookup.h"
#include "client/selection/SelectBaseData.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/data/DataSetModel.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/Vocabulary.h"

#include <QBoxLayout>
#include <QPointer>
#include <QTimer>

namespace tessaro {

namespace {

// The function-local static holds an empty chooser until setPaymentAccountChooser() sets one;
// while empty, PaymentRowPrompt falls back to SelectBaseDataKey.
PaymentAccountChooser &accountChooser()
{
    static PaymentAccountChooser chooser;
    return chooser;
}

// Returns nullopt when the field is not configured, the column is absent or there is no master
// row; a present but empty value reads as zero. Callers use this to tell "not part of this module"
// apart from 0.
std::optional<Currency> masterNumber(TfrmBaseOrder *form, const QString &field)
{
    OrderDocument *doc = form->document();
    const int c = field.isEmpty() || !doc ? -1 : doc->masterColumn(field);
    if (c < 0 || doc->master.rowCount() == 0)
        return std::nullopt;
    return OrderDocument::number(doc->master, 0, c).value_or(Currency());
}

qint64 partnerKeyOf(TfrmBaseOrder *form)
{
    const auto partner = PartnerOfModule(*form->module());
    const QVariant v = partner ? form->document()->masterValue(partner->keyField) : QVariant();
    // Gives 0 when the module has no partner or the key value is invalid.
    return v.isValid() ? v.toLongLong() : 0;
}

// Only these two module codes get the payment panel; the prompt also applies to them even without
// PayOnTrade.
bool isPartnerPaymentModule(const TModuleClass &m)
{
    return m.ModuleCode == QLatin1String("frmPayToSupplierOrder") || m.ModuleCode == QLatin1String("frmCustomerPayOrder");
}

void refreshPanel(TfrmBaseOrder *form)
{
    if (TPaymentPanel *panel = PaymentPanelOf(form))
        panel->Refresh(partnerKeyOf(form), form->document()->orderNo(), ThisOrderPayment(form));
}

// A payment amount changed in a row: the handler and the date follow, then the difference.
void paymentAmountChanged(TfrmBaseOrder *form, int row)
{
    OrderDocument *doc = form->document();
    const TModuleClass &m = *form->module();
    const int amountColumn = doc->detailColumn(m.AccountPaymentAmountField);
    // Rows arrive through the grid's view-to-source mapping, so out-of-range indexes are dropped
    // here.
    if (amountColumn < 0 || row < 0 || row >= doc->detail.rowCount())
        return;
    const Currency amount = OrderDocument::number(doc->detail, row, amountColumn).value_or(Currency());
    const int handler = doc->detailColumn(m.AccountPaymentHandlerNoField);
    const TModuleFieldClass *handlerName = nullptr;
    if (ModuleRegistry *r = CurrentModuleRegistry(); r && !m.AccountPaymentHandlerNoField.isEmpty())
        handlerName = r->FindFieldByKeyFieldName(m.ModuleNo, 2, m.AccountPaymentHandlerNoField);
    const int name = handlerName ? doc->detailColumn(handlerName->FieldName) : -1;
    const int date = doc->detailColumn(m.AccountPaymentDateField);
    const LoginState &login = loginState();
    auto put = [&](int column, const QVariant &value) {
        if (column < 0)
            return;
        // A zero amount clears handler, name and date instead of stamping them, so setting an
        // amount back to 0 undoes the stamp.
        if (amount.isZero())
            doc->detail.setNull(row, column);
        else
            doc->detail.setValue(row, column, value);
    };
    put(handler, login.EmployeeNo);
    // When the name field maps to the same column as the handler number, it is skipped so the
    // employee number is not overwritten by the name.
    if (name != handler)
        put(name, login.EmployeeName);
    // The server time from the login state is used when valid; otherwise the local clock.
    put(date, login.ServerDateTime.isValid() ? login.ServerDateTime : QDateTime::currentDateTime());
}

void buildPanel(TfrmBaseOrder *form)
{
    const TModuleClass &m = *form->module();
    QWidget *page = form->findChild<QWidget *>(QStringLiteral("pnlOneOrderContainer"));
    auto *layout = page ? qobject_cast<QBoxLayout *>(page->layout()) : nullptr;
    // Only partner payment modules whose page has a box layout get a panel.
    if (!isPartnerPaymentModule(m) || !layout)
        return;
    auto *panel = new TPaymentPanel(m, page);
    layout->addWidget(panel);
    QPointer<TfrmBaseOrder> window(form);
    DataSetModel *model = form->dbgOrderDetail ? form->dbgOrderDetail->dataSetModel() : nullptr;
    // Without a grid model the panel stays, but it never follows detail edits.
    if (!model)
        return;
    // QPointer guards against a closed window. The connections use the panel as context, so they
    // end when the panel is destroyed.
    auto follow = [window, panel] {
        if (window && window->document())
            panel->RefreshDifference(ThisOrderPayment(window));
    };
    QObject::connect(model, &QAbstractItemModel::dataChanged, panel, follow);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, panel, follow);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, panel, follow);
    QObject::connect(model, &QAbstractItemModel::modelReset, panel, follow);
    // A new partner: its documents.
    const auto partner = PartnerOfModule(m);
    if (form->dsMain && partner)
        QObject::connect(form->dsMain, &TDataSource::valueWritten, panel, [window, partner](int column) {
            if (!window || !window->document())
                return;
            const OrderDocument *doc = window->document();
            if (column == doc->masterColumn(partner->keyField) || column == doc->masterColumn(partner->displayField))
                refreshPanel(window);
        });
}

// A salary row's component or tax rate changed: pre-tax, tax and payable follow.
void sumSalaryRow(TfrmBaseOrder *form, int row)
{
    OrderDocument *doc = form->document();
    const TModuleClass &m = *form->module();
    if (row < 0 || row >= doc->detail.rowCount())
        return;
    auto value = [&](const QString &field) -> std::optional<Currency> {
        const int c = doc->detailColumn(field);
        // A field missing from the detail gives nullopt rather than zero.
        return c < 0 ? std::nullopt : OrderDocument::number(doc->detail, row, c);
    };
    // Reads entries 0 to 9, so SalaryComponentFields() must hold at least ten names; the tax rate
    // is the eleventh input.
    const QStringList &f = SalaryComponentFields();
    const SalaryComponents c{value(f[0]), value(f[1]), value(f[2]), value(f[3]), value(f[4]), value(f[5]),
                             value(f[6]), value(f[7]), value(f[8]), value(f[9]), value(m.TaxRateField)};
    const auto figures = SumEmployeeSalaryAmount(c);
    // When no figures come back, the row is left as it was.
    if (!figures)
        return;
    for (const auto &[field, amount] : {std::pair{m.PreTaxAmountField, figures->preTax}, std::pair{m.TaxAmountField, figures->tax},
                                        std::pair{m.AccountPaymentAmountField, figures->payable}})
        if (const int col = doc->detailColumn(field); col >= 0) {
            // Each result is rounded to two decimals, and each write is announced, so totals and
            // dependent values follow.
            doc->detail.setCurrency(row, col, amount.rounded(2));
            doc->detailValueChanged(row, col);
        }
}

void followSalaryComponents(TfrmBaseOrder *form)
{
    DataSetModel *model = form->dbgOrderDetail ? form->dbgOrderDetail->dataSetModel() : nullptr;
    if (!model || form->module()->ModuleCode != QLatin1String("frmEmployeeSalaryOrder"))
        return;
    QPointer<TfrmBaseOrder> window(form);
    QObject::connect(model, &QAbstractItemModel::dataChanged, form, [window, model](const QModelIndex &from, const QModelIndex &to) {
        if (!window || !window->document())
            return;
        OrderDocument *doc = window->document();
        QSet<int> inputs;
        // Input columns are looked up on every change. Unmapped fields give -1, which is removed
        // below so they never match.
        for (const QString &f : SalaryComponentFields())
            inputs.insert(doc->detailColumn(f));
        inputs.insert(doc->detailColumn(window->module()->TaxRateField));
        inputs.remove(-1);
        bool any = false;
        // Grid columns are mapped to data-set columns and grid rows to source rows, so sorting or
        // filtering in the grid does not misdirect the sums.
        for (int c = from.column(); c <= to.column(); ++c)
            any = any || inputs.contains(model->fieldColumn(c));
        if (!any)
            return;
        for (int r = from.row(); r <= to.row(); ++r)
            sumSalaryRow(window, window->dbgOrderDetail->sourceRow(r));
        // A repaint shows the sums written straight into the data set.
        window->dbgOrderDetail->viewport()->update();
    });
}

void followPaymentAmounts(TfrmBaseOrder *form)
{
    const TModuleClass &m = *form->module();
    DataSetModel *model = form->dbgOrderDetail ? form->dbgOrderDetail->dataSetModel() : nullptr;
    // Only modules that update accounts and name a payment amount field follow amounts.
    if (!model || m.UpdateAccountFlag == 0 || m.AccountPaymentAmountField.isEmpty())
        return;
    QPointer<TfrmBaseOrder> window(form);
    QObject::connect(model, &QAbstractItemModel::dataChanged, form, [window, model](const QModelIndex &from, const QModelIndex &to) {
        // Changes made while the order is not being edited leave handler and date alone.
        if (!window || !window->document() || !window->OrderIsInEditing())
            return;
        const int amount = window->document()->detailColumn(window->module()->AccountPaymentAmountField);
        for (int c = from.column(); c <= to.column(); ++c)
            if (model->fieldColumn(c) == amount)
                for (int r = from.row(); r <= to.row(); ++r)
                    paymentAmountChanged(window, window->dbgOrderDetail->sourceRow(r));
    });
}

}

TPaymentPanel *PaymentPanelOf(TfrmBaseOrder *form)
{
    // The panel is found by its object name, NameHead followed by "_Panel".
    return form ? form->findChild<TPaymentPanel *>(QString::fromLatin1(TPaymentPanel::NameHead) + QStringLiteral("_Panel")) : nullptr;
}

Currency ThisOrderPayment(TfrmBaseOrder *form)
{
    const TModuleClass &m = *form->module();
    // Payments plus deposit. If the addition overflows, the payments alone count.
    Currency paid = masterNumber(form, m.SumAccountPaymentAmountField).value_or(Currency());
    if (const auto deposit = masterNumber(form, m.CustomerDepositAmountField))
        paid = paid.checkedAdd(*deposit).value_or(paid);
    return paid;
}

QString PayInFullFinding(std::optional<Currency> paymentSum, std::optional<Currency> deposit, std::optional<Currency> goodsTotal)
{
    // Without a payment sum or a goods total there is nothing to compare, and the save passes.
    if (!paymentSum || !goodsTotal)
        return QString();
    const Currency paid = deposit ? paymentSum->checkedAdd(*deposit).value_or(*paymentSum) : *paymentSum;
    // Equality must be exact. For example, payments 100 plus deposit 20 pass against 120 but
    // produce a message against 130.
    if (paid == *goodsTotal)
        return QString();
    return TranslateText("支付金额：") + QStringLiteral("【") + paid.toString() + QStringLiteral("】\r\n") + TranslateText("商品金额：")
         + QStringLiteral("【") + goodsTotal->toString() + QStringLiteral("】\r\n\r\n") + TranslateText("支付金额 <> 商品金额");
}

bool ApplyEmployeeSalaryAmounts(TfrmBaseOrder *form, int year, int month)
{
    OrderDocument *doc = form ? form->document() : nullptr;
    if (!doc)
        return false;
    const QByteArray packet = remote::GetEmployeeSalaryAmount(year, month);
    DataSet amounts;
    // A null packet or a decoding error returns false with the document untouched.
    if (packet.isNull() || !decodePacket(packet, amounts).isEmpty())
        return false;
    const int key = amounts.fieldIndex(u"EmployeeNo");
    const int rowKey = doc->detailColumn(QStringLiteral("EmployeeNo"));
    if (key < 0 || rowKey < 0)
        return false;
    QHash<qint64, int> byEmployee;
    for (int r = 0; r < amounts.rowCount(); ++r)
        byEmployee.insert(amounts.integerValue(r, key), r);
    // The current row is remembered so the grid can return to it after the refresh.
    const int current = form->dbgOrderDetail ? form->dbgOrderDetail->currentSourceRow() : -1;
    for (int row = 0; row < doc->detail.rowCount(); ++row) {
        // A null key looks up -1; rows whose employee has no amounts get every matching column
        // cleared.
        const auto found = byEmployee.constFind(doc->detail.isNull(row, rowKey) ? -1 : doc->detail.integerValue(row, rowKey));
        for (int c = 0; c < amounts.fieldCount(); ++c) {
            // The key column itself and columns the detail lacks are skipped.
            const int target = c == key ? -1 : doc->detailColumn(amounts.field(c).name);
            if (target < 0)
                continue;
            if (found == byEmployee.constEnd() || amounts.isNull(*found, c))
                doc->detail.setNull(row, target);
            else
                doc->detail.setValue(row, target, amounts.value(*found, c));
        }
        // Pre-tax, tax and payable are recomputed once the row holds the fetched components.
        sumSalaryRow(form, row);
    }
    // Reference keys among the columns get their display texts.
    completeFromLibrary(doc->detail, form->module()->ModuleNo, 2);
    // Totals are computed once, after every row is done.
    doc->recomputeTotals();
    if (form->dbgOrderDetail) {
        form->dbgOrderDetail->refresh();
        form->dbgOrderDetail->locateSourceRow(current);
    }
    return true;
}

void setPaymentAccountChooser(PaymentAccountChooser chooser)
{
    accountChooser() = std::move(chooser);
}

void PaymentRowPrompt(TfrmBaseOrder *form)
{
    const TModuleClass &m = *form->module();
    OrderDocument *doc = form->document();
    // The prompt applies only to account modules with an account field present in the detail, and
    // only while the detail is empty, so only the first row is asked for.
    if (!doc || m.ModuleUseTypeCode != ModuleUseTypeCode::Account || m.AccountNoField.isEmpty() || doc->detail.rowCount() > 0
        || doc->detailColumn(m.AccountNoField) < 0)
        return;
    const TModuleFieldClass *accountField = nullptr;
    if (ModuleRegistry *r = CurrentModuleRegistry())
        accountField = r->FindFieldByKeyFieldName(m.ModuleNo, 2, m.AccountNoField);
    const int accountModule = accountField ? accountField->RefModuleNo : 0;
    QString key;
    // The replaceable chooser is used when set; otherwise the base-data selection dialog. Either
    // one fills key.
    const bool chosen = accountChooser() ? accountChooser()(accountModule, key) : SelectBaseDataKey(accountModule, key);
    if (!chosen || key.isEmpty())
        return;
    const int row = form->AddDetailRow({{m.AccountNoField, key.toLongLong()}});
    // Reference columns of the new row get their display texts.
    completeFromLibrary(doc->detail, m.ModuleNo, 2);
    const int amountColumn = doc->detailColumn(m.AccountPaymentAmountField);
    // Without an amount column, the row keeps just its account.
    if (amountColumn < 0) {
        form->dbgOrderDetail->refresh();
        return;
    }
    TfrmInputNumber *pad = InputNumberPad();
    const TModuleFieldClass *amountField = doc->detailField(m.AccountPaymentAmountField);
    pad->FieldCaption = TranslateText(amountField ? amountField->FieldCaption : m.AccountPaymentAmountField);
    TPaymentPanel *panel = PaymentPanelOf(form);
    // With a panel, the pad offers the panel's unpaid amount as a reference value.
    pad->ShowReferenceValue = panel != nullptr;
    pad->ReferenceValue = panel ? panel->UnpaidAmount() : Currency();
    // Cancelling leaves the row with its account and no amount.
    if (pad->Execute()) {
        doc->detail.setCurrency(row, amountColumn, pad->ReturnValue);
        // Handler and date are stamped before the change is announced, so listeners see the
        // complete row.
        paymentAmountChanged(form, row);
        doc->detailValueChanged(row, amountColumn);
    }
    form->dbgOrderDetail->refresh();
    if (panel)
        panel->RefreshDifference(ThisOrderPayment(form));
}

// The prompt runs once the new or edit step has finished and the window shows it: a document
// created and saved by code in the same step is not asked about.
static void promptLater(TfrmBaseOrder *form)
{
    const TModuleClass &m = *form->module();
    // Only modules that pay on trade, or partner payment modules, are prompted.
    if (!m.PayOnTrade && !isPartnerPaymentModule(m))
        return;
    QPointer<TfrmBaseOrder> window(form);
    // The zero-delay timer waits for the event loop. The window must still exist, be visible and
    // be editing when the prompt runs.
    QTimer::singleShot(0, form, [window] {
        if (window && window->isVisible() && window->OrderIsInEditing())
            PaymentRowPrompt(window);
    });
}

void InstallPaymentHooks()
{
    // A second call would register every observer and check twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    TfrmBaseOrder::addOrderObserver([](TfrmBaseOrder *form, TfrmBaseOrder::OrderEvent event) {
        if (!form->module() || !form->document())
            return;
        switch (event) {
        case TfrmBaseOrder::OrderEvent::Built:
            buildPanel(form);
            followPaymentAmounts(form);
            followSalaryComponents(form);
            break;
        case TfrmBaseOrder::OrderEvent::Opened:
            refreshPanel(form);
            break;
        case TfrmBaseOrder::OrderEvent::NewStarted:
            refreshPanel(form);
            promptLater(form);
            break;
        case TfrmBaseOrder::OrderEvent::EditStarted:
            promptLater(form);
            break;
        }
    });
    TfrmBaseOrder::addOrderSaveCheck(CheckSaleOrderCredit);
    // For "frmRetailOrderPayment", the goods total is the parent module's total field, read from
    // this window's master row.
    TfrmBaseOrder::addOrderSaveCheck([](TfrmBaseOrder *form) {
        const TModuleClass *m = form->module();
        if (!m || m->ModuleCode != QLatin1String("frmRetailOrderPayment"))
            return QString();
        const TModuleClass *parent = GetModuleByNo(m->ParentModuleNo);
        return PayInFullFinding(masterNumber(form, m->SumAccountPaymentAmountField), masterNumber(form, m->CustomerDepositAmountField),
                                parent ? masterNumber(form, parent->OrderTotalAmountField) : std::nullopt);
    });
}

}
