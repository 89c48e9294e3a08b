#pragma once

#include "core/data/DataSet.h"

#include <QString>

#include <optional>

namespace tessaro {

class OrderDocument;
class TModuleClass;

// What stops an audit before or after the server call: the message and the detail row to select
// (-1: none). Texts are translated.
struct AuditFinding
{
    QString message;
    int row = -1;
};

// The checks and texts of auditing a document, without widgets: the window runs them in order and
// shows the first finding.
namespace AuditChecks {

// The detail key of a row as the user reads it: one "<caption>【<value>】" per key field of the
// module's DetailUseKeyField (the shown code or name of a reference, not its number), joined by
// `separator`.
QString rowKeyText(const OrderDocument &doc, int row, const QString &separator);

// Rows over the parent's quantities, from the rows GetDifferenceQuantityBetweenTwoOrderDetail
// answers (key columns, "Quantity1" of this document, "Quantity2" of the parent): one line per
// row; the first offending detail row is selected.
std::optional<AuditFinding> parentQuantity(const OrderDocument &doc, const DataSet &difference, const QString &parentModuleName);

// Scanning documents whose need-scan flag is set: the scan flag must be set and every row's
// quantity must equal its scanned quantity.
std::optional<AuditFinding> scan(const OrderDocument &doc);

// Rows past their expiry date (shelf life above 0, a production date, an expiry date, the
// expired flag), for modules that warn before an audit.
std::optional<AuditFinding> expiry(const OrderDocument &doc);

// The stock refusal: the server's text followed by one line per row whose quantity is above its
// current stock; the row the server named when the loaded stock shows none short.
AuditFinding shortage(const OrderDocument &doc, const QString &serverText, const QString &serverKey);

// The values an audit moved, one line "<module>【<field>】+n" or "-n" per row of "ModuleNo",
// "FieldName", "Value".
QStringList sideEffectLines(const DataSet &changed);

// The document kind that takes its detail from this document and names it in its master: the
// first module whose DetailSourceModuleNo is this module and whose DetailTableRefKeyField is
// filled in this document; none when no such field is filled.
const TModuleClass *usingModule(const OrderDocument &doc);

// The approver of the first step not approved yet (empty when every step is approved).
QString firstPendingAuditor(const DataSet &steps);

}

}
