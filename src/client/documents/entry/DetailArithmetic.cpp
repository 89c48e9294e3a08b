/*
 * Pure functions on exact Currency values behind detail entry: line amounts and tax, discount and
 * price-percentage complements, promotion checks, boxes, the entry quantity, master sums and
 * totals, storage-location texts and the calculator product. Every product, quotient and sum goes
 * through Currency's checked operations, and any step that fails turns the whole result into
 * nullopt, or into 0 where the function returns a plain Currency. The functions share only the
 * constants Hundred and One and keep no state, so they can be called in any order.
 */
#include "client/documents/entry/DetailArithmetic.h"

#include <algorithm>


namespace tessaro::entry {

namespace {

// 100 as a raw fixed-point value (raw = value × Scale).
const Currency Hundred = Currency::fromRaw(100 * Currency::Scale);
const Currency One = Currency::fromRaw(Currency::Scale);

std::optional<Currency> percentOf(Currency value, Currency percent)
{
    // value × percent ÷ 100; for 250 × 8 the product 2000 becomes 20. A failed step gives nullopt.
    const auto product = value.checkedMul(percent);
    return product ? product->checkedDiv(Hundred) : std::nullopt;
}

}

Currency round2(Currency value)
{
    return value.rounded(2);
}

std::optional<LineAmounts> lineAmounts(const LineInput &in)
{
    // The percentage applies only when the row has one, so an absent percentage means full price:
    // price 12.50 × 3 = 37.50, at 80 percent 30.00.
    auto base = in.price.checkedMul(in.quantity);
    if (base && in.pricePercentage)
        base = percentOf(*base, *in.pricePercentage);
    if (!base)
        return std::nullopt;
    const Currency b = round2(*base);
    LineAmounts out;
    // Without a tax split the tax stays at its default of zero.
    if (!in.splitsTax) {
        out.amount = out.preTax = b;
        return out;
    }
    if (in.priceIncludesTax) {
        // base ÷ (1 + rate ÷ 100), computed as base × 100 ÷ (100 + rate) so that no rate is cut
        // to four places first.
        const auto scaled = b.checkedMul(Hundred);
        const auto divisor = Hundred.checkedAdd(in.taxRate);
        // A rate of −100 would make the divisor zero; it is refused like an overflow.
        if (!scaled || !divisor || divisor->isZero())
            return std::nullopt;
        // With base 113.00 and rate 13: 11300 ÷ 113 = 100.00 pre-tax, so the tax below is 13.00.
        const auto preTax = scaled->checkedDiv(*divisor);
        if (!preTax)
            return std::nullopt;
        out.amount = b;
        out.preTax = round2(*preTax);
        // The tax is taken as the difference so pre-tax plus tax always equals the amount to the
        // cent.
        const auto tax = b.checkedSub(out.preTax);
        if (!tax)
            return std::nullopt;
        out.tax = round2(*tax);
        return out;
    }
    // Tax added on top: base 100.00 at 13 percent gives tax 13.00 and amount 113.00.
    const auto tax = percentOf(b, in.taxRate);
    if (!tax)
        return std::nullopt;
    out.preTax = b;
    out.tax = round2(*tax);
    const auto amount = b.checkedAdd(out.tax);
    if (!amount)
        return std::nullopt;
    out.amount = round2(*amount);
    return out;
}

Currency clampPercent(Currency value)
{
    // Currency() is zero, so the result lies in 0 … 100.
    return std::clamp(value, Currency(), Hundred);
}

DiscountPair fromDiscountRate(Currency discountRate)
{
    const Currency rate = clampPercent(discountRate);
    // The pair always sums to 100: a rate of 15 gives a percentage of 85; a rate of 120 clamps to
    // 100 and gives 0.
    return {rate, Currency::fromRaw(Hundred.raw() - rate.raw())};
}

DiscountPair fromPricePercentage(Currency pricePercentage)
{
    const Currency pct = clampPercent(pricePercentage);
    return {Currency::fromRaw(Hundred.raw() - pct.raw()), pct};
}

bool promotionValid(const Promotion &p, const QString &today, Currency quantity)
{
    // A type number of 0 or below means the goods has no promotion.
    if (!p.enabled || p.typeNo <= 0)
        return false;
    // "YYYYMMDD" texts compare as dates.
    if (!p.beginDate.isEmpty() && today < p.beginDate)
        return false;
    // Both ends are inclusive: a promotion ending today is still valid today.
    if (!p.endDate.isEmpty() && today > p.endDate)
        return false;
    // A start quantity of 0 accepts every non-negative row quantity.
    return quantity >= p.startQuantity;
}

Currency rowDiscount(Currency customerDiscount, const Promotion &p, const QString &today, Currency quantity)
{
    // The promotion replaces the customer's rate only when strictly larger; an equal rate keeps
    // the customer's.
    if (p.typeNo == DiscountPromotion && promotionValid(p, today, quantity) && p.discountRate > customerDiscount)
        return p.discountRate;
    return customerDiscount;
}

std::optional<Currency> promotionPrice(const Promotion &p, const QString &today, Currency quantity)
{
    if (p.typeNo == SpecialPricePromotion && promotionValid(p, today, quantity))
        return p.price;
    return std::nullopt;
}

Currency boxesOf(Currency quantity, Currency perBox)
{
    // A per-box quantity of 0 or less gives 0 boxes instead of dividing by zero.
    if (perBox <= Currency())
        return Currency();
    const auto q = quantity.checkedDiv(perBox);
    // The whole part of the exact quotient: a quotient rounded up to the next whole number at the
    // fourth place (9.99995 boxes) is not a full box yet.
    if (!q)
        return Currency();
    // If rounding pushed the quotient up to a whole number, whole × perBox exceeds the quantity
    // and one box is taken back; negative quotients are left as truncated.
    Currency whole = q->truncated(0);
    if (const auto back = whole.checkedMul(perBox); back && *back > quantity && !whole.isNegative())
        whole = Currency::fromRaw(whole.raw() - Currency::Scale);
    return whole;
}

std::optional<Currency> quantityOfBoxes(Currency boxes, Currency perBox)
{
    if (perBox <= Currency())
        return std::nullopt;
    // Unlike boxesOf, a non-positive per-box quantity gives nullopt rather than 0.
    return boxes.checkedMul(perBox);
}

Currency entryQuantity(const QString &typed, std::optional<Currency> sourceQuantity)
{
    // A non-zero source quantity wins over the text: typed "3" with a source of 5 enters 5; typed
    // "" or "0" without one enters 1.
    if (sourceQuantity && !sourceQuantity->isZero())
        return *sourceQuantity;
    const auto q = Currency::parse(typed.trimmed());
    return q && !q->isZero() ? *q : One;
}

std::optional<Currency> runningSum(Currency sum, Currency before, Currency after)
{
    // Only the change is added: sum 100, before 10, after 25 gives 115.
    const auto delta = after.checkedSub(before);
    return delta ? sum.checkedAdd(*delta) : std::nullopt;
}

std::optional<Currency> orderTotal(Currency sumAmount, Currency discountRate, Currency otherExpense, int places)
{
    // Sum 200, discount 10, other expenses 5: 200 × 90 ÷ 100 = 180, plus 5 is 185, then rounded to
    // `places`.
    const auto kept = Hundred.checkedSub(discountRate);
    const auto discounted = kept ? sumAmount.checkedMul(*kept) : std::nullopt;
    const auto share = discounted ? discounted->checkedDiv(Hundred) : std::nullopt;
    const auto total = share ? share->checkedAdd(otherExpense) : std::nullopt;
    return total ? total->checkedRounded(places) : std::nullopt;
}

std::optional<Currency> depositOfPoints(Currency points, Currency rate)
{
    // A zero rate gives nullopt rather than a division by zero.
    if (rate.isZero())
        return std::nullopt;
    return points.checkedDiv(rate);
}

QChar invalidLocationCharacter(QStringView code)
{
    // The first forbidden character in text order is returned.
    for (const QChar ch : code)
        if (ch == u',' || ch == u':' || ch == u'=')
            return ch;
    return QChar();
}

std::optional<QList<LocationEntry>> parseLocations(QStringView text, QString *error)
{
    QList<LocationEntry> out;
    auto fail = [&](const QString &why) -> std::optional<QList<LocationEntry>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Empty parts are skipped, so doubled or trailing commas are accepted: "A:1,,B:2," gives two
    // entries.
    for (QStringView part : text.split(u',')) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        const qsizetype colon = part.indexOf(u':');
        // Without a colon the whole part is the code and its quantity is 0; " a1 : 5 " gives code
        // "A1" and 5.
        const QString code = (colon < 0 ? part : part.left(colon)).trimmed().toString().toUpper();
        const QStringView number = colon < 0 ? QStringView() : part.mid(colon + 1).trimmed();
        if (code.isEmpty())
            return fail(part.toString());
        // For a too-long or forbidden code the error names the upper-cased code; otherwise it
        // names the whole part.
        if (code.size() > LocationCodeLength || !invalidLocationCharacter(code).isNull())
            return fail(code);
        const auto quantity = number.isEmpty() ? std::optional<Currency>(Currency()) : Currency::parse(number);
        // The quantity text is also checked for ',', ':' and '=' after it parses.
        if (!quantity || !invalidLocationCharacter(number).isNull())
            return fail(part.toString());
        out.append({code, *quantity});
    }
    return out;
}

QString writeLocations(const QList<LocationEntry> &entries)
{
    QStringList parts;
    for (const LocationEntry &e : entries) {
        const QString code = e.code.trimmed().toUpper();
        // Entries with zero quantity are left out, so parsing "A" and writing it back gives an
        // empty text.
        if (!code.isEmpty() && !e.quantity.isZero())
            parts << code + u':' + e.quantity.toString();
    }
    return parts.join(u',');
}

QList<LocationEntry> mergeLocations(const QList<LocationEntry> &first, const QList<LocationEntry> &second)
{
    QList<LocationEntry> out = first;
    for (const LocationEntry &e : second) {
        // Codes are compared exactly, with case; a quantity sum that does not fit leaves the
        // existing quantity as it was.
        auto it = std::find_if(out.begin(), out.end(), [&](const LocationEntry &x) { return x.code == e.code; });
        if (it == out.end()) {
            out.append(e);
        } else if (const auto sum = it->quantity.checkedAdd(e.quantity)) {
            it->quantity = *sum;
        }
    }
    return out;
}

QList<LocationEntry> distributeOutbound(Currency quantity, const QList<LocationEntry> &stock)
{
    QList<LocationEntry> out;
    Currency left = quantity;
    for (const LocationEntry &e : stock) {
        // Negative stock counts as 0. Quantity 7 over A:5, B:4, C:3 takes A 5, B 2, C 0; every
        // stock entry appears in the result.
        const Currency take = left <= Currency() ? Currency() : std::min(left, std::max(e.quantity, Currency()));
        out.append({e.code, take});
        left = left.checkedSub(take).value_or(Currency());
    }
    return out;
}

Currency calculatorProduct(const QStringList &boxes)
{
    // An empty list is 0; any box that does not parse, or a product that does not fit, makes the
    // whole result 0. Boxes "2" and "3.5" give 7.
    if (boxes.isEmpty())
        return Currency();
    Currency product = One;
    for (const QString &box : boxes) {
        const auto v = Currency::parse(box.trimmed());
        const auto next = v ? product.checkedMul(*v) : std::nullopt;
        if (!next)
            return Currency();
        product = *next;
    }
    return product;
}

}
