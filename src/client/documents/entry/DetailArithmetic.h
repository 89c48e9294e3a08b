#pragma once

// The arithmetic of detail entry, without widgets or server: line amounts and taxes, discounts and
// price percentages, promotions, boxes, the entry quantity, running master sums, the order total,
// storage-location texts and the quantity calculator. Every value is an exact Currency; products
// and quotients are rounded to four places, amounts to two, halves to even. A result that would
// not fit is nullopt rather than a wrong number.

#include "core/data/Currency.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro::entry {

// Two places, halves to even (0.125 -> 0.12, 0.375 -> 0.38).
Currency round2(Currency value);

// ---- line amount
struct LineInput
{
    Currency price;
    Currency quantity;
    // Share of the price charged, in percent (100 = full price); absent when the row has none.
    std::optional<Currency> pricePercentage;
    Currency taxRate;              // percent
    bool priceIncludesTax = false;
    bool splitsTax = false;        // the row keeps a pre-tax amount and a tax amount
};

struct LineAmounts
{
    Currency amount;   // what the line costs (tax included when the price includes it)
    Currency preTax;   // amount before tax (equals amount when the row does not split tax)
    Currency tax;
};

// base := round2(round4(round4(price × quantity) × percentage ÷ 100)); with a tax split and the
// price including tax: amount := base, pre-tax := round2(base ÷ (1 + rate ÷ 100)), tax :=
// base − pre-tax; without: pre-tax := base, tax := round2(base × rate ÷ 100), amount := pre-tax +
// tax. nullopt on overflow.
std::optional<LineAmounts> lineAmounts(const LineInput &in);

// ---- discount and price percentage: complements, each clamped to 0 … 100
Currency clampPercent(Currency value);
struct DiscountPair
{
    Currency discountRate;
    Currency pricePercentage;
};
DiscountPair fromDiscountRate(Currency discountRate);
DiscountPair fromPricePercentage(Currency pricePercentage);

// ---- promotions of a goods record
struct Promotion
{
    bool enabled = false;          // "PromotionFlag"
    int typeNo = 0;                // 10 discount, 20 special price, 0 none
    Currency discountRate;         // "PromotionDiscountRate"
    Currency price;                // "PromotionPrice"
    QString beginDate;             // "YYYYMMDD"; empty: no lower bound
    QString endDate;               // "YYYYMMDD"; empty: no upper bound
    Currency startQuantity;        // "PromotionStartQuantity"
};
constexpr int DiscountPromotion = 10;
constexpr int SpecialPricePromotion = 20;

// Valid on `today` ("YYYYMMDD") for a row of `quantity`: enabled, of a type, today within the
// dates (both ends included) and the quantity at least the start quantity.
bool promotionValid(const Promotion &p, const QString &today, Currency quantity);
// The discount of a row: the customer's, or a valid discount promotion's when it is larger.
Currency rowDiscount(Currency customerDiscount, const Promotion &p, const QString &today, Currency quantity);
// The price of a valid special-price promotion.
std::optional<Currency> promotionPrice(const Promotion &p, const QString &today, Currency quantity);

// ---- boxes
// Whole boxes in a quantity (0 when the per-box quantity is not above 0).
Currency boxesOf(Currency quantity, Currency perBox);
// boxes × per box; nullopt when the per-box quantity is not above 0 or on overflow.
std::optional<Currency> quantityOfBoxes(Currency boxes, Currency perBox);

// ---- the entry quantity
// A source row's quantity when it is given and not zero; else the typed text; empty, invalid or
// zero text enters 1.
Currency entryQuantity(const QString &typed, std::optional<Currency> sourceQuantity = std::nullopt);

// ---- master totals
// A running "Sum<field>" after one detail value went from `before` to `after`.
std::optional<Currency> runningSum(Currency sum, Currency before, Currency after);
// sum of amounts × (100 − discount rate) ÷ 100 + other expenses, rounded half to even to
// `places`: the server's own rule, which refuses any other total.
std::optional<Currency> orderTotal(Currency sumAmount, Currency discountRate, Currency otherExpense, int places = 2);
// Deposit bought with points: points ÷ rate (four places); nullopt for a rate of 0.
std::optional<Currency> depositOfPoints(Currency points, Currency rate);

// ---- storage-location text: "<code>:<quantity>,…"
struct LocationEntry
{
    QString code;       // upper case, at most 32 characters
    Currency quantity;
};
constexpr int LocationCodeLength = 32;
// The first character a location code may not hold (",", ":" or "="), or a null QChar.
QChar invalidLocationCharacter(QStringView code);
// Entries of a text; blanks around parts are trimmed, codes upper-cased. An entry without a code,
// with a quantity that is not a number or with a forbidden character makes the whole text
// invalid: nullopt, and `error` names the entry.
std::optional<QList<LocationEntry>> parseLocations(QStringView text, QString *error = nullptr);
// Entries with a code and a non-zero quantity, in order, "CODE:qty" joined by ",".
QString writeLocations(const QList<LocationEntry> &entries);
// `first` with `second` merged in: a code in both gets the quantities added, new codes are
// appended.
QList<LocationEntry> mergeLocations(const QList<LocationEntry> &first, const QList<LocationEntry> &second);
// An outbound quantity taken from locations in the order given (each entry's quantity is its
// stock): each takes the smaller of what is left and its stock; locations left with nothing get 0.
QList<LocationEntry> distributeOutbound(Currency quantity, const QList<LocationEntry> &stock);

// ---- quantity calculator: the product of the boxes (empty or invalid boxes count as 0).
Currency calculatorProduct(const QStringList &boxes);

}
