#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessaro {

class OrderDocument;

// What stops a save: the message shown as an error, and where the user should look.
struct OrderSaveFinding
{
    QString message;
    int tableNo = 0;   // 1 master, 2 detail, 0 none
    QString field;     // the offending field (as named in the module's field records)
    int row = -1;      // the offending detail row
};

// The save checks of a document, in the order a save runs them; the first finding stops the
// save before anything is sent. Texts are translated.
namespace OrderSaveChecks {

// 1. Pairs and codes: well-formed invoice codes (at least 8 characters), different warehouses on
// both sides of an outgoing transfer, different accounts in each row of an account transfer.
std::optional<OrderSaveFinding> pairsAndCodes(const OrderDocument &doc);

// Another document of the document's business year and month (0: none). The server answers it.
using YearMonthLookup = std::function<qint64(int year, int month, qint64 ownOrderNo)>;

// 2. Merges and periods: inventory counts merge rows of one SKU (unique code, production date)
// into the first; a month document may not share its year and month; a manufacturing document
// takes its product from the first row; the order total may not be negative.
std::optional<OrderSaveFinding> mergesAndPeriods(OrderDocument &doc, const YearMonthLookup &anotherOrder);

// 3. Rows before the apply: required master and detail fields, no negative quantity, price or
// amount (every failing cell is listed), one detail item only where the module says so.
std::optional<OrderSaveFinding> rows(const OrderDocument &doc);

// The three groups in order, the sums and the total recomputed first (and again after the
// merge), so every check that reads the total sees the rows as they are.
std::optional<OrderSaveFinding> all(OrderDocument &doc, const YearMonthLookup &anotherOrder);

// The year-month text of a refusal.
QString yearMonthExistsText();

}

// The result of a save through the server.
struct OrderSaveResult
{
    bool saved = false;
    bool wasNew = false;
    qint64 orderNo = 0;
    int code = 0;               // the server's result code (0 = saved)
    OrderSaveFinding finding;   // the reason when not saved
};

// Runs the checks, then InterfaceApplyUpdateOrder with the document as loaded and as it is now;
// on success writes the operation log ("新增【…】" / "修改【…】"). The document itself is left as
// it is: the caller reopens it by number. `anotherOrder` defaults to the server's answer.
OrderSaveResult SaveOrder(OrderDocument &doc, int employeeNo, OrderSaveChecks::YearMonthLookup anotherOrder = {});

// The operation-log text of a saved document.
QString OrderSaveLogText(const QString &moduleName, qint64 orderNo, bool wasNew);

}
