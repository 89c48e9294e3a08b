/*
 * Builds the key and text choices of a field's drop-down list. fixedVocabulary first matches
 * fields by name or by the bit type and gives built-in lists with translated labels. Any other
 * field takes its choices from the rows of its referenced module: the key is built from every
 * primary-key column and the text from the field's display column. HasReferencedComboItems reports
 * whether that second path would apply.
 */
#include "client/windows/controls/ComboItems.h"

#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlHooks.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/app/LoginState.h"

namespace tessaro {

namespace {

bool isBit(const TModuleFieldClass &f)
{
    // The comparison ignores case, so "BIT" and "Bit" both count as bit.
    return f.FieldDataTypeCode.compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0;
}

ComboItem item(const QString &key, const char *text)
{
    return {key, TranslateText(QString::fromUtf8(text))};
}

bool fixedVocabulary(const TModuleFieldClass &f, const ModuleRegistry &registry, QDate today, QList<ComboItem> &out)
{
    const QString &name = f.FieldName;
    // The name checks come before the bit-type check, so a bit field that is an audit or finish
    // flag gets those labels instead of the generic yes and no.
    if (registry.IsAuditFlagName(name) || name == QLatin1String("ForeignAuditFlag")) {
        // "0"/"1" for bit fields too: the condition grammar compares bits as numbers and refuses
        // 'True' and 'False'.
        out = {item(QStringLiteral("0"), "未审核"), item(QStringLiteral("1"), "已审核")};
        return true;
    }
    if (registry.IsFinishFlagName(name)) {
        out = {item(QStringLiteral("0"), "未完成"), item(QStringLiteral("1"), "已完成")};
        return true;
    }
    if (name == QLatin1String("OrderYear") || name == QLatin1String("BusinessYear")) {
        // An invalid date falls back to the server date in the login state, or to the local date
        // when that is unset. The list runs from that year down to 50 years earlier, which is 51
        // entries, newest first.
        if (!today.isValid()) {
            const QDateTime server = loginState().ServerDateTime;
            today = server.isValid() ? server.date() : QDate::currentDate();
        }
        for (int y = today.year(); y >= today.year() - 50; --y)
            out.append({QString::number(y), QString::number(y)});
        return true;
    }
    if (name == QLatin1String("OrderMonth") || name == QLatin1String("BusinessMonth")) {
        for (int m = 1; m <= 12; ++m)
            out.append({QString::number(m), QString::number(m)});
        return true;
    }
    if (name == QLatin1String("UpdateInventoryFlag") || name == QLatin1String("UpdateAccountFlag")
        || name == QLatin1String("UpdateCustomerDepositAmountFlag")
        || name == QLatin1String("UpdateCustomerConsumptionPointsFlag")) {
        out = {item(QStringLiteral("-1"), "减少"), item(QStringLiteral("1"), "增加")};
        return true;
    }
    if (name == QLatin1String("ZeroQuantityFlag")) {
        out = {item(QStringLiteral("0"), "零数量"), item(QStringLiteral("1"), "非零数量")};
        return true;
    }
    if (name == QLatin1String("PrintingCount")) {
        // The keys here are condition text ("0" and " > 0" with a leading blank) and are shown
        // untranslated, exactly as they stand.
        out = {{QStringLiteral("0"), QStringLiteral("0")}, {QStringLiteral(" > 0"), QStringLiteral(" > 0")}};
        return true;
    }
    if (isBit(f)) {
        out = {item(QStringLiteral("0"), "否"), item(QStringLiteral("1"), "是")};
        return true;
    }
    return false;
}

}

bool HasReferencedComboItems(const TModuleFieldClass &field, const ModuleRegistry &registry)
{
    QList<ComboItem> unused;
    // A fixed valid date keeps the year branch from reading the login state or the clock; only
    // whether a list applies matters here. A true result also needs a positive reference number
    // that names a module the registry knows.
    return !fixedVocabulary(field, registry, QDate(2000, 1, 1), unused) && field.RefModuleNo > 0
        && registry.GetModuleByNo(field.RefModuleNo);
}

QList<ComboItem> ComboItemsOfField(const TModuleFieldClass &field, const ModuleRegistry &registry, QDate today,
                                   bool refresh)
{
    QList<ComboItem> out;
    if (fixedVocabulary(field, registry, today, out))
        return out;
    const TModuleClass *ref = field.RefModuleNo > 0 ? registry.GetModuleByNo(field.RefModuleNo) : nullptr;
    if (!ref)
        return out;
    const DataSet *rows = ReferencedRows(ref->ModuleNo, refresh);
    if (!rows)
        return out;
    QList<int> keyColumns;
    // If any primary-key field, or the display field, is not a column of the rows, an empty list
    // is returned instead of a partial one.
    for (const QString &k : ref->primaryKeyFields()) {
        const int c = rows->fieldIndex(k.trimmed());
        if (c < 0)
            return out;
        keyColumns.append(c);
    }
    const int display = rows->fieldIndex(field.keyNameInReferencedModule());
    if (keyColumns.isEmpty() || display < 0)
        return out;
    out.reserve(rows->rowCount());
    // Each row yields one item in row order: the key text of all key columns, paired with the
    // display column's text.
    for (int r = 0; r < rows->rowCount(); ++r)
        out.append({rows->keyText(r, keyColumns), rows->displayText(r, display)});
    return out;
}

}
