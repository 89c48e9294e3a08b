#pragma once

// The rules that keep a detail row of a document consistent, without widgets: the amount and tax
// from price, quantity and percentage; discount and percentage as complements; boxes and quantity;
// the discount from the customer and the goods' promotion. Field names come from the module
// record (PriceField, QuantityField ...); a rule whose fields the module lacks does nothing.
//
// The rules write into the row directly (no change handlers run); afterwards syncRow() brings the
// shadow copy of the row, the master sums and the total up to date.

#include "client/documents/entry/DetailArithmetic.h"

#include <QHash>
#include <QString>
#include <QVariant>

namespace tessaro {
class OrderDocument;
}

namespace tessaro::entry {

// A row's number of a named field; nullopt for no such column or an empty cell.
std::optional<Currency> rowNumber(const OrderDocument &doc, int row, const QString &field);
// Writes a number into a row's field (nothing when the module has no such column).
void setRowNumber(OrderDocument &doc, int row, const QString &field, Currency value);

// Amount, pre-tax amount and tax of a row from its price, quantity, percentage, tax rate and the
// tax-included flag. False when the figures do not fit.
bool recomputeAmount(OrderDocument &doc, int row);
// The same for the values of a row not appended yet (field name -> value): the amount fields are
// added to `values`.
bool completeAmounts(const OrderDocument &doc, QHash<QString, QVariant> &values);

// A field of a row changed (by the grid or by entry). Applies what follows from it and returns a
// message for the user, empty when there is none:
//  - quantity: a unique-code row takes only 0 or 1 (else the message and 1); boxes follow;
//    the discount is re-evaluated; the amount follows;
//  - discount rate / price percentage: the other one becomes its complement, both clamped;
//  - boxes / per box: quantity := boxes × per box when per box is above 0;
//  - price, tax rate, tax included: the amount follows.
QString fieldChanged(OrderDocument &doc, int row, const QString &field, const QString &today);

// The discount of a row from the master's customer discount and the goods' promotion (the larger
// wins when the promotion is valid today); sets the discount and its complement. Nothing for rows
// of modules without a discount field or without a customer field.
void applyDiscount(OrderDocument &doc, int row, const QString &today);
// The goods' promotion as the library holds it.
Promotion promotionOfGoods(const QVariant &goodsNo);

// After rules wrote into a row: the shadow copy takes the row, sums and total are recomputed.
void syncRow(OrderDocument &doc, int row);

}
