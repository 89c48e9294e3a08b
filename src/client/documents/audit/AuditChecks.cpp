/*
 * Builds audit findings for an order document, each a message plus the detail row to point at,
 * where the row is -1 when there is none. The small helpers turn captions, cells and flags of the
 * document's data sets into text, map key fields to the field shown for them, and find the detail
 * row matching another data set's keys. Each check in AuditChecks reads only the document and the
 * data sets passed in, so the checks can be called independently and in any order. Checks that
 * find nothing return std::nullopt, except shortage, which always returns a finding.
 */
#include "client/documents/audit/AuditChecks.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/documents/OrderDocument.h"
#include "client/documents/OrderTexts.h"
#include "client/windows/base/TranslateText.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

namespace {

using ordertexts::br;
using ordertexts::bracket;
using ordertexts::captionOf;

QString detailCaption(const OrderDocument &doc, const QString &field)
{
    return captionOf(doc.detailField(field), field);
}

QString masterCaption(const OrderDocument &doc, const QString &field)
{
    return captionOf(doc.masterField(field), field);
}

// Null and out-of-range cells give empty text; numbers are formatted as Currency so that they read
// the same as the quantities in the messages.
QString cellText(const DataSet &d, int row, int column)
{
    if (column < 0 || row < 0 || row >= d.rowCount() || d.isNull(row, column))
        return QString();
    if (const auto n = OrderDocument::number(d, row, column))
        return n->toString();
    return d.displayText(row, column);
}

QString numberText(const DataSet &d, int row, const QString &field)
{
    const auto n = OrderDocument::number(d, row, OrderDocument::columnOf(d, field));
    // A missing column, a null cell or a value that is not a number reads as "0".
    return n ? n->toString() : QStringLiteral("0");
}

// A missing column, a row past the end or a null value reads as false.
bool flagOf(const DataSet &d, int row, const QString &field)
{
    const int c = OrderDocument::columnOf(d, field);
    if (c < 0 || row >= d.rowCount() || d.isNull(row, c))
        return false;
    if (d.kind(c) == FieldKind::Bool)
        return d.boolValue(row, c);
    // For text columns, empty, "0", "false" in any case and "否" read as false, and everything else
    // reads as true.
    const QString t = d.keyText(row, c).trimmed();
    return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
             || t == QStringLiteral("否"));
}

// The shown field of a key: the first visible detail field that refers through it (a code or a
// name), else the key field itself.
const TModuleFieldClass *shownFieldOfKey(const OrderDocument &doc, const QString &key)
{
    const int moduleNo = doc.moduleNo();
    int cursor = 0;
    // Returns the first field in the order NextModuleField walks the module's fields that is
    // visible, refers to the key, and is present in the detail set. Example: a visible ColorName
    // whose key field is ColorNo is shown instead of ColorNo.
    while (const TModuleFieldClass *f = NextModuleField(moduleNo, 2, cursor)) {
        if (f->FieldName != key && f->VisibleFlag && f->KeyFieldName.trimmed() == key
            && doc.detail.fieldIndex(f->FieldName) >= 0)
            return f;
    }
    return doc.detailField(key);
}

QStringList keyFields(const TModuleClass &m)
{
    return splitFieldNames(m.DetailUseKeyField);
}

// The detail row whose key fields hold the values of `other`'s row (same column names); -1 when none.
int rowWithKeys(const OrderDocument &doc, const DataSet &other, int otherRow)
{
    const QStringList keys = keyFields(doc.module());
    for (int r = 0; r < doc.detail.rowCount(); ++r) {
        // An empty key list never matches, and a key column missing from either set fails the row;
        // the first matching row wins.
        bool same = !keys.isEmpty();
        for (const QString &k : keys) {
            const int a = doc.detail.fieldIndex(k), b = other.fieldIndex(k);
            if (a < 0 || b < 0 || doc.detail.keyText(r, a) != other.keyText(otherRow, b)) {
                same = false;
                break;
            }
        }
        if (same)
            return r;
    }
    return -1;
}

}

namespace AuditChecks {

QString rowKeyText(const OrderDocument &doc, int row, const QString &separator)
{
    QStringList parts;
    for (const QString &key : keyFields(doc.module())) {
        const TModuleFieldClass *shown = shownFieldOfKey(doc, key);
        const QString name = shown ? shown->FieldName : key;
        const QString value = cellText(doc.detail, row, doc.detail.fieldIndex(name));
        // The "0" skip applies only when the key itself is shown, because a zero raw key stands
        // for an empty colour or size and not for a name.
        if (value.isEmpty() || (name == key && value == QLatin1String("0")))
            continue;  // no colour, no size
        parts << captionOf(shown, name) + bracket(value);
    }
    return parts.join(separator);
}

std::optional<AuditFinding> parentQuantity(const OrderDocument &doc, const DataSet &difference, const QString &parentModuleName)
{
    if (difference.rowCount() == 0)
        return std::nullopt;
    const QString quantity = detailCaption(doc, doc.module().QuantityField);
    AuditFinding f;
    QStringList lines;
    for (int r = 0; r < difference.rowCount(); ++r) {
        // f.row ends up as the first difference row that matches a detail row, and stays -1 if
        // none matches.
        const int row = rowWithKeys(doc, difference, r);
        if (f.row < 0)
            f.row = row;
        QString key;
        if (row >= 0) {
            key = rowKeyText(doc, row, QStringLiteral("，"));
        } else {
            QStringList parts;
            for (const QString &k : keyFields(doc.module()))
                parts << detailCaption(doc, k) + bracket(difference.keyText(r, difference.fieldIndex(k)));
            key = parts.join(QStringLiteral("，"));
        }
        // Each difference row must carry Quantity1, the document's quantity, and Quantity2, the
        // parent module's quantity; missing values print as 0.
        lines << key + QStringLiteral("：") + bracket(quantity) + QStringLiteral("( ") + numberText(difference, r, QStringLiteral("Quantity1"))
                     + QStringLiteral(" ) > ") + TranslateText(parentModuleName) + bracket(quantity) + QStringLiteral("( ")
                     + numberText(difference, r, QStringLiteral("Quantity2")) + QStringLiteral(" )");
    }
    f.message = lines.join(br());
    return f;
}

std::optional<AuditFinding> scan(const OrderDocument &doc)
{
    const TModuleClass &m = doc.module();
    // The check runs only when scanning is enabled for the module and the master's need-scan flag
    // is set.
    if (!m.ScanDetailEnabled || m.NeedScanFlagField.isEmpty() || !flagOf(doc.master, 0, m.NeedScanFlagField))
        return std::nullopt;
    const QString head = TranslateText("字段") + bracket(masterCaption(doc, m.NeedScanFlagField)) + QStringLiteral("：")
                         + TranslateText("已勾选。") + br();
    // When a completion flag is configured but not set, the finding points at no row and the
    // quantities are not compared.
    if (!m.ScanFlagField.isEmpty() && !flagOf(doc.master, 0, m.ScanFlagField))
        return AuditFinding{head + TranslateText("但是 字段 ") + bracket(masterCaption(doc, m.ScanFlagField)) + QStringLiteral("：")
                                + TranslateText("未完成"),
                            -1};
    const int q = doc.detailColumn(m.QuantityField);
    const int s = doc.detailColumn(m.ScanQuantityField);
    if (q < 0 || s < 0)
        return std::nullopt;
    const int sku = doc.detailColumn(QStringLiteral("SKU"));
    for (int r = 0; r < doc.detail.rowCount(); ++r) {
        const Currency quantity = OrderDocument::number(doc.detail, r, q).value_or(Currency());
        const Currency scanned = OrderDocument::number(doc.detail, r, s).value_or(Currency());
        // Missing or non-numeric quantities count as zero, so a row with both empty passes; the
        // first row that differs is returned.
        if (quantity == scanned)
            continue;
        const QString skuText = sku >= 0 ? detailCaption(doc, QStringLiteral("SKU")) + bracket(cellText(doc.detail, r, sku))
                                         : rowKeyText(doc, r, QStringLiteral("/"));
        return AuditFinding{head + br() + skuText + br() + bracket(detailCaption(doc, m.QuantityField)) + QStringLiteral("(")
                                + quantity.toString() + QStringLiteral(")  <>  ") + bracket(detailCaption(doc, m.ScanQuantityField))
                                + QStringLiteral("(") + scanned.toString() + QStringLiteral(")"),
                            r};
    }
    return std::nullopt;
}

std::optional<AuditFinding> expiry(const OrderDocument &doc)
{
    if (!doc.module().WarnGoodsShelfLifeExpirationBeforeAudit)
        return std::nullopt;
    const DataSet &d = doc.detail;
    const int days = d.fieldIndex(u"ShelfLifeDays"), made = d.fieldIndex(u"ProductionDate"), ends = d.fieldIndex(u"ExpirationDate");
    if (days < 0 || made < 0 || ends < 0)
        return std::nullopt;
    const int sku = d.fieldIndex(u"SKU");
    const QString skuCaption = detailCaption(doc, QStringLiteral("SKU"));
    QStringList lines;
    int first = -1;
    for (int r = 0; r < d.rowCount(); ++r) {
        const auto shelf = OrderDocument::number(d, r, days);
        // Dates are not compared here: a row is reported only when its shelf life is positive,
        // both dates are present and its ExpirationFlag reads true.
        if (!shelf || *shelf <= Currency() || d.isNull(r, made) || d.isNull(r, ends) || !flagOf(d, r, QStringLiteral("ExpirationFlag")))
            continue;
        if (first < 0)
            first = r;
        const QDateTime end = d.dateTimeValue(r, ends);
        lines << skuCaption + QStringLiteral(" ") + bracket(sku >= 0 ? d.displayText(r, sku) : rowKeyText(doc, r, QStringLiteral("/")))
                     + QStringLiteral("：") + TranslateText("到期日期") + QStringLiteral(": ")
                     + (end.isValid() ? end.toString(QStringLiteral("yyyy-MM-dd")) : d.displayText(r, ends));
    }
    if (lines.isEmpty())
        return std::nullopt;
    // The message starts with the count of reported rows and points at the first of them.
    return AuditFinding{QString::number(lines.size()) + QStringLiteral(" ") + skuCaption + QStringLiteral(" ")
                            + bracket(TranslateText("保质期（天）")) + TranslateText("已到期。") + br() + br() + lines.join(br()),
                        first};
}

AuditFinding shortage(const OrderDocument &doc, const QString &serverText, const QString &serverKey)
{
    const TModuleClass &m = doc.module();
    // The inventory quantity field is preferred, and the plain quantity field is used when none is
    // configured.
    const QString quantityField = m.InventoryQuantityField.isEmpty() ? m.QuantityField : m.InventoryQuantityField;
    const int q = doc.detailColumn(quantityField);
    const int inv = doc.detailColumn(QStringLiteral("CurrentInventoryQuantity"));
    const QString qCaption = detailCaption(doc, quantityField);
    const QString invCaption = detailCaption(doc, QStringLiteral("CurrentInventoryQuantity"));
    auto lineOf = [&](int r) {
        return rowKeyText(doc, r, QStringLiteral("/")) + QStringLiteral("：") + bracket(qCaption) + QStringLiteral("(")
               + cellText(doc.detail, r, q) + QStringLiteral(") > ") + bracket(invCaption) + QStringLiteral("(")
               + (inv >= 0 ? OrderDocument::number(doc.detail, r, inv).value_or(Currency()).toString() : QStringLiteral("0"))
               + QStringLiteral(").");
    };
    AuditFinding f;
    QStringList lines;
    // Without the quantity or stock column no row is compared, but the fallback below can still
    // run when the quantity column exists, in which case the stock prints as 0.
    for (int r = 0; q >= 0 && inv >= 0 && r < doc.detail.rowCount(); ++r) {
        const Currency quantity = OrderDocument::number(doc.detail, r, q).value_or(Currency());
        const Currency stock = OrderDocument::number(doc.detail, r, inv).value_or(Currency());
        if (quantity > stock) {
            if (f.row < 0)
                f.row = r;
            lines << lineOf(r);
        }
    }
    if (lines.isEmpty() && q >= 0) {
        // The server's key is "<warehouse>,<item keys>": the row with those item keys.
        const QStringList parts = serverKey.split(u',');
        const QStringList keys = keyFields(m);
        // Example: with key fields ColorNo and SizeNo, the server key "W1,R01,M" has three parts,
        // matching 2 + 1, and is compared part by part from the second part on. A different part
        // count skips the loop entirely.
        for (int r = 0; r < doc.detail.rowCount() && parts.size() == keys.size() + 1; ++r) {
            bool same = true;
            for (int k = 0; k < keys.size() && same; ++k) {
                const int c = doc.detail.fieldIndex(keys[k]);
                // Missing columns and nulls read as "0", and an empty value also matches a server
                // "0", so a row without a size still matches.
                const QString mine = c < 0 || doc.detail.isNull(r, c) ? QStringLiteral("0") : doc.detail.keyText(r, c);
                same = mine == parts[k + 1].trimmed() || (mine.isEmpty() && parts[k + 1].trimmed() == QLatin1String("0"));
            }
            if (same) {
                f.row = r;
                lines << lineOf(r);
                break;
            }
        }
    }
    // The server's text always leads the message; row lines are appended only when a row was
    // found.
    f.message = serverText;
    if (!lines.isEmpty())
        f.message += br() + br() + lines.join(br());
    return f;
}

QStringList sideEffectLines(const DataSet &changed)
{
    QStringList lines;
    const int module = changed.fieldIndex(u"ModuleNo"), field = changed.fieldIndex(u"FieldName"), value = changed.fieldIndex(u"Value");
    if (module < 0 || field < 0 || value < 0)
        return lines;
    for (int r = 0; r < changed.rowCount(); ++r) {
        const int moduleNo = int(changed.integerValue(r, module));
        const QString name = changed.text(r, field);
        const TModuleClass *m = GetModuleByNo(moduleNo);
        const TModuleFieldClass *f = GetModuleField(moduleNo, 1, name);
        const Currency v = OrderDocument::number(changed, r, value).value_or(Currency());
        // Prints the sign separately from the magnitude, so -5 reads as "-5" and 3 as "+3".
        const Currency magnitude = v.isNegative() ? v.checkedNegated().value_or(v) : v;
        // An unknown module number is shown as the number itself, and an unknown field as its raw
        // name.
        lines << TranslateText(m ? m->ModuleName : QString::number(moduleNo)) + bracket(captionOf(f, name))
                     + (v.isNegative() ? QStringLiteral("-") : QStringLiteral("+")) + magnitude.toString();
    }
    return lines;
}

const TModuleClass *usingModule(const OrderDocument &doc)
{
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!registry)
        return nullptr;
    for (const TModuleClass *m : registry->modules()) {
        // Looks for a module, other than the document's own, that takes its details from this
        // document's module and has a reference key field configured.
        if (m->DetailSourceModuleNo != doc.moduleNo() || m->ModuleNo == doc.moduleNo() || m->DetailTableRefKeyField.isEmpty())
            continue;
        const int c = doc.masterColumn(m->DetailTableRefKeyField);
        if (c < 0 || doc.master.isNull(0, c))
            continue;
        const QString t = doc.master.keyText(0, c).trimmed();
        // The first such module, in registry order, whose reference field in master row 0 holds a
        // value other than empty or "0" is returned.
        if (!t.isEmpty() && t != QLatin1String("0"))
            return m;
    }
    return nullptr;
}

QString firstPendingAuditor(const DataSet &steps)
{
    const int flag = steps.fieldIndex(u"AuditFlag"), serial = steps.fieldIndex(u"SerialNo"), name = steps.fieldIndex(u"AuditorName");
    int best = -1;
    for (int r = 0; r < steps.rowCount(); ++r) {
        // A step counts as approved when its flag is a true boolean or an integer equal to 1; a
        // missing or null flag counts as pending.
        const bool approved = flag >= 0 && !steps.isNull(r, flag)
                              && (steps.kind(flag) == FieldKind::Bool ? steps.boolValue(r, flag) : steps.integerValue(r, flag) == 1);
        if (approved)
            continue;
        // Keeps the pending step with the lowest SerialNo, and the earlier row on ties; without a
        // SerialNo column the first pending row is kept.
        if (best < 0 || (serial >= 0 && steps.integerValue(r, serial) < steps.integerValue(best, serial)))
            best = r;
    }
    // Returns empty text when every step is approved or there is no name column.
    return best < 0 || name < 0 ? QString() : steps.text(best, name);
}

}

}
