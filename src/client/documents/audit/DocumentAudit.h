#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tessaro {

class TfrmBaseOrder;

// Auditing and unauditing the document a document window shows: the checks before the call, the
// call, the texts of a refusal and of the values moved, and the steps after it (reload, print,
// close or new, the map badges). The window's auditOrder(bool) calls these.
namespace DocumentAudit {

// True when the document was audited (or unaudited).
bool audit(TfrmBaseOrder *form);
bool unaudit(TfrmBaseOrder *form);

// The payment of a pay-on-trade document, opened as a dialog after its audit (the payments
// window installs it); true when the payment was audited. Without it no dialog opens.
using PaymentDialogHook = std::function<bool(TfrmBaseOrder *form)>;
void setPaymentDialogHook(PaymentDialogHook hook);

// A user option of the document window ("AutoPrintAfterAudited" ...): only the modules with an
// options panel have them (section = module code in UserParameters.ini, absent = on); every
// other module counts them as off.
bool documentOption(const QString &moduleCode, const QString &key);

// What the last audit or unaudit showed (the information after an audit, or the refusal), for
// callers that check it.
struct LastOutcome
{
    QString message;
    QStringList sideEffects;
    int selectedRow = -1;
};
const LastOutcome &lastOutcome();

}

}
