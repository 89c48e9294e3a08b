/*
 * Implements the detail-row rules, writing straight into the detail dataset of an OrderDocument.
 * Field names come from the document's module record and are reduced to their last dotted part.
 * Each rule first checks that its columns exist and otherwise does nothing. fieldChanged
 * dispatches on the changed field. Its branches call applyDiscount, which reads the goods'
 * promotion from the base-data library, and recomputeAmount, which feeds lineAmounts.
 * completeAmounts runs the same arithmetic over the value hash of a row not yet appended, and
 * callers finish with syncRow.
 */
#include "client/documents/entry/DetailRowRules.h"

#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/OrderDocument.h"
#include "client/windows/base/TranslateText.h"
#include "core/metadata/ModuleClass.h"

namespace tessaro::entry {

namespace {

// The percentage column has a fixed name rather than a field of the module record; modules without
// it skip the percentage input.
const QString PricePercentage = QStringLiteral("PricePercentage");

// Never matches when a is empty, so an unset module field cannot claim a change: same("", "") is
// false.
bool same(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// "d.Quantity" becomes "Quantity"; a name without a dot is returned whole. Value hashes and field
// comparisons use this plain form.
QString plain(const QString &field)
{
    const int dot = field.lastIndexOf(u'.');
    return dot < 0 ? field : field.mid(dot + 1);
}

// Reads a flag however it is stored: a real bool as is; text "", "0", "false" in any case, or "否"
// is false, and any other text, e.g. "1", is true. Invalid or null values are false.
bool truthy(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
             || t == QStringLiteral("否"));
}

// Reads the inputs of a line from a getter of field values.
template <typename Get>
LineInput lineInputOf(const TModuleClass &m, bool hasPercentage, Get get)
{
    // Absent price, quantity or tax rate read as zero.
    LineInput in;
    in.price = get(m.PriceField).value_or(Currency());
    in.quantity = get(m.QuantityField).value_or(Currency());
    // An empty percentage cell defaults to 100 (raw 100 × Scale), leaving the price whole.
    if (hasPercentage)
        in.pricePercentage = get(PricePercentage).value_or(Currency::fromRaw(100 * Currency::Scale));
    in.taxRate = get(m.TaxRateField).value_or(Currency());
    return in;
}

}

std::optional<Currency> rowNumber(const OrderDocument &doc, int row, const QString &field)
{
    return OrderDocument::number(doc.detail, row, doc.detailColumn(field));
}

void setRowNumber(OrderDocument &doc, int row, const QString &field, Currency value)
{
    // A missing column or out-of-range row is ignored silently, so callers may write fields the
    // module lacks. Currency columns take the value, other columns its text.
    const int c = doc.detailColumn(field);
    if (c < 0 || row < 0 || row >= doc.detail.rowCount())
        return;
    if (doc.detail.kind(c) == FieldKind::Currency)
        doc.detail.setCurrency(row, c, value);
    else
        doc.detail.setValue(row, c, value.toString());
}

bool recomputeAmount(OrderDocument &doc, int row)
{
    const TModuleClass &m = doc.module();
    // True here means that nothing failed, not that anything was written.
    if (doc.detailColumn(m.AmountField) < 0 || doc.detailColumn(m.PriceField) < 0 || doc.detailColumn(m.QuantityField) < 0)
        return true;
    LineInput in = lineInputOf(m, doc.detailColumn(PricePercentage) >= 0,
                               [&](const QString &f) { return rowNumber(doc, row, f); });
    // Tax is split only when the detail has a pre-tax column; then pre-tax and tax are written
    // along with the amount.
    in.splitsTax = doc.detailColumn(m.PreTaxAmountField) >= 0;
    // An empty tax-included cell keeps the LineInput default instead of reading as false.
    if (const int c = doc.detailColumn(m.PriceIncludeTaxField); c >= 0 && !doc.detail.isNull(row, c))
        in.priceIncludesTax = truthy(doc.detail.value(row, c));
    const auto out = lineAmounts(in);
    // When lineAmounts refuses the figures, the row stays untouched.
    if (!out)
        return false;
    setRowNumber(doc, row, m.AmountField, out->amount);
    if (in.splitsTax) {
        setRowNumber(doc, row, m.PreTaxAmountField, out->preTax);
        setRowNumber(doc, row, m.TaxAmountField, out->tax);
    }
    return true;
}

bool completeAmounts(const OrderDocument &doc, QHash<QString, QVariant> &values)
{
    const TModuleClass &m = doc.module();
    // Unlike recomputeAmount, no quantity column is required; a missing quantity reads as zero.
    if (doc.detailColumn(m.AmountField) < 0 || doc.detailColumn(m.PriceField) < 0)
        return true;
    auto get = [&](const QString &f) -> std::optional<Currency> {
        // Values are keyed by plain names; a missing or null value counts as absent.
        const QVariant v = values.value(plain(f));
        return v.isValid() && !v.isNull() ? Currency::parse(v.toString().trimmed()) : std::nullopt;
    };
    LineInput in = lineInputOf(m, doc.detailColumn(PricePercentage) >= 0, get);
    in.splitsTax = doc.detailColumn(m.PreTaxAmountField) >= 0;
    // Here a missing flag reads as false.
    in.priceIncludesTax = truthy(values.value(plain(m.PriceIncludeTaxField)));
    const auto out = lineAmounts(in);
    if (!out)
        return false;
    // Amounts go back as text under plain names, the form in which the hash's other values are
    // read.
    values.insert(plain(m.AmountField), out->amount.toString());
    if (in.splitsTax) {
        values.insert(plain(m.PreTaxAmountField), out->preTax.toString());
        values.insert(plain(m.TaxAmountField), out->tax.toString());
    }
    return true;
}

Promotion promotionOfGoods(const QVariant &goodsNo)
{
    Promotion p;
    const TModuleClass *goods = GetModuleByCode(u"frmGoods");
    // Without the goods module or a goods key, the promotion stays default-constructed.
    if (!goods || !goodsNo.isValid())
        return p;
    cache::BaseDataLibrary &library = cache::baseDataLibrary();
    // A key with no record (row < 0) yields the default promotion.
    const int row = library.findRecord(goods->ModuleNo, goodsNo.toString());
    const cache::BaseDataTable *table = row < 0 ? nullptr : library.entryOf(goods->ModuleNo);
    if (!table)
        return p;
    const DataSet &d = table->dataSet();
    // Missing columns and null cells read as invalid, zero or empty, so a table without promotion
    // columns gives a disabled promotion with zero figures.
    auto cell = [&](const char *name) -> QVariant {
        const int c = d.fieldIndex(QString::fromLatin1(name));
        return c < 0 || d.isNull(row, c) ? QVariant() : d.value(row, c);
    };
    auto number = [&](const char *name) {
        return OrderDocument::number(d, row, d.fieldIndex(QString::fromLatin1(name))).value_or(Currency());
    };
    // Dates become yyyyMMdd text to compare with today(). Other column kinds take the first ten
    // characters of their key text with the dashes removed.
    auto date = [&](const char *name) {
        const int c = d.fieldIndex(QString::fromLatin1(name));
        if (c < 0 || d.isNull(row, c))
            return QString();
        if (d.kind(c) == FieldKind::DateTime)
            return d.dateTimeValue(row, c).toString(QStringLiteral("yyyyMMdd"));
        return d.keyText(row, c).left(10).remove(u'-');
    };
    p.enabled = truthy(cell("PromotionFlag"));
    // Only the integer part of the type number is kept.
    p.typeNo = int(number("PromotionTypeNo").integerPart());
    p.discountRate = number("PromotionDiscountRate");
    p.price = number("PromotionPrice");
    p.beginDate = date("PromotionBeginDate");
    p.endDate = date("PromotionEndDate");
    p.startQuantity = number("PromotionStartQuantity");
    return p;
}

void applyDiscount(OrderDocument &doc, int row, const QString &today)
{
    const TModuleClass &m = doc.module();
    if (doc.detailColumn(m.DiscountRateField) < 0 || doc.masterColumn(m.CustomerNoField) < 0)
        return;
    // The customer discount is read from master row 0; a missing one is zero.
    const Currency customer =
        OrderDocument::number(doc.master, 0, doc.masterColumn(QStringLiteral("CustomerDiscountRate"))).value_or(Currency());
    const int goodsColumn = doc.detailColumn(QStringLiteral("GoodsNo"));
    // A row without a goods key uses a default Promotion.
    const Promotion p = goodsColumn < 0 || doc.detail.isNull(row, goodsColumn) ? Promotion()
                                                                                 : promotionOfGoods(doc.detail.value(row, goodsColumn));
    // rowDiscount chooses between the customer and the promotion from today and the row's
    // quantity. fromDiscountRate derives the complementary percentage, and both are written.
    const DiscountPair pair = fromDiscountRate(rowDiscount(customer, p, today, rowNumber(doc, row, m.QuantityField).value_or(Currency())));
    setRowNumber(doc, row, m.DiscountRateField, pair.discountRate);
    setRowNumber(doc, row, PricePercentage, pair.pricePercentage);
}

QString fieldChanged(OrderDocument &doc, int row, const QString &fieldName, const QString &today)
{
    const TModuleClass &m = doc.module();
    const QString field = plain(fieldName);
    QString message;
    if (same(field, plain(m.QuantityField))) {
        const Currency q = rowNumber(doc, row, m.QuantityField).value_or(Currency());
        const int unique = doc.detailColumn(QStringLiteral("UniqueCode"));
        // Raw Scale is 1, so a unique-code row may hold only 0 or 1. For example, 3 is reset to 1
        // and the message names the goods code. An empty quantity reads as zero and passes.
        if (unique >= 0 && !doc.detail.keyText(row, unique).trimmed().isEmpty() && !q.isZero()
            && q != Currency::fromRaw(Currency::Scale)) {
            const int code = doc.detailColumn(QStringLiteral("GoodsCode"));
            message = QStringLiteral("【") + (code < 0 ? QString() : doc.detail.keyText(row, code)) + QStringLiteral("】\r\n")
                      + TranslateText("该商品启用了唯一码，数量必须是 0 或者 1，或者不填数量。");
            setRowNumber(doc, row, m.QuantityField, Currency::fromRaw(Currency::Scale));
        }
        // Read again because the unique-code rule may have reset it.
        const Currency quantity = rowNumber(doc, row, m.QuantityField).value_or(Currency());
        if (doc.detailColumn(m.BoxQuantityField) >= 0)
            setRowNumber(doc, row, m.BoxQuantityField,
                         boxesOf(quantity, rowNumber(doc, row, m.QuantityInBoxField).value_or(Currency())));
        // A special-price promotion of retail sales sets the price.
        if (m.ModuleCode == QLatin1String("frmRetailOrder")) {
            // The price changes only when the promotion yields one for today and this quantity.
            const int goods = doc.detailColumn(QStringLiteral("GoodsNo"));
            if (goods >= 0 && !doc.detail.isNull(row, goods))
                if (const auto price = promotionPrice(promotionOfGoods(doc.detail.value(row, goods)), today, quantity))
                    setRowNumber(doc, row, m.PriceField, *price);
        }
        // Price and discount are settled first so the amount uses them; the discount is
        // re-evaluated because rowDiscount takes the quantity.
        applyDiscount(doc, row, today);
        recomputeAmount(doc, row);
    } else if (same(field, plain(m.DiscountRateField))) {
        // Both fields are written back, so the edited one also takes its clamped value.
        const DiscountPair p = fromDiscountRate(rowNumber(doc, row, m.DiscountRateField).value_or(Currency()));
        setRowNumber(doc, row, m.DiscountRateField, p.discountRate);
        setRowNumber(doc, row, PricePercentage, p.pricePercentage);
        recomputeAmount(doc, row);
    } else if (same(field, PricePercentage)) {
        const DiscountPair p = fromPricePercentage(rowNumber(doc, row, PricePercentage).value_or(Currency()));
        setRowNumber(doc, row, m.DiscountRateField, p.discountRate);
        setRowNumber(doc, row, PricePercentage, p.pricePercentage);
        recomputeAmount(doc, row);
    } else if (same(field, plain(m.BoxQuantityField)) || same(field, plain(m.QuantityInBoxField))) {
        const auto q = quantityOfBoxes(rowNumber(doc, row, m.BoxQuantityField).value_or(Currency()),
                                       rowNumber(doc, row, m.QuantityInBoxField).value_or(Currency()));
        // When quantityOfBoxes gives nothing, quantity and amount stay as they were.
        if (q) {
            setRowNumber(doc, row, m.QuantityField, *q);
            recomputeAmount(doc, row);
        }
    } else if (same(field, plain(m.PriceField)) || same(field, plain(m.TaxRateField)) || same(field, plain(m.PriceIncludeTaxField))) {
        recomputeAmount(doc, row);
    }
    // Any other field changes nothing and yields an empty message.
    return message;
}

void syncRow(OrderDocument &doc, int row)
{
    if (row < 0 || row >= doc.detail.rowCount())
        return;
    // Only rows the copy already has are copied, over the columns both share, with nulls copied as
    // nulls. Totals are recomputed either way.
    if (row < doc.detailCopy.rowCount())
        for (int c = 0; c < doc.detail.fieldCount() && c < doc.detailCopy.fieldCount(); ++c)
            if (!doc.detail.valuesEqual(row, c, doc.detailCopy, row, c)) {
                if (doc.detail.isNull(row, c))
                    doc.detailCopy.setNull(row, c);
                else
                    doc.detailCopy.setValue(row, c, doc.detail.value(row, c));
            }
    doc.recomputeTotals();
}

}
