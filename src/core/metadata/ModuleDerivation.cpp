/*
 * Derives a module's key fields, finance lists and use-type properties from its field lists in two
 * passes, walking table 1 and then table 2 with the registry's field cursor. DeriveModule runs the
 * keys pass first, so the use-type rule sees detail fields after master fields. The detail pass
 * also reads AccountNoField as the keys pass left it.
 */
#include "core/metadata/ModuleDerivation.h"

#include "core/metadata/UseTypeRule.h"
#include "core/metadata/Vocabulary.h"
#include "core/util/TextLists.h"

namespace tessaro {

namespace {
// Used as a default only: an explicitly set ToAccountPaymentAmountField is never replaced.
void defaultToAccountPaymentAmount(TModuleClass &m)
{
    if (!m.ToAccountNoField.isEmpty() && m.ToAccountPaymentAmountField.isEmpty())
        m.ToAccountPaymentAmountField = m.AccountPaymentAmountField;
}
}

void DeriveModuleKeys(const ModuleRegistry &registry, TModuleClass &m)
{
    // The derived lists are cleared first, so running the derivation again does not append the
    // same names twice.
    m.PrimaryKeyField.clear();
    m.FirstPrimaryKeyField.clear();
    m.SecondPrimaryKeyField.clear();
    m.MasterFinanceFieldList.clear();
    m.PrimaryKeyFieldIsMulti = false;
    int keys = 0;
    int cursor = 0;
    while (const TModuleFieldClass *f = registry.NextModuleField(m.ModuleNo, 1, cursor)) {
        if (f->FinanceFieldFlag)
            AppendWithSeparator(m.MasterFinanceFieldList, u",", f->FieldName);
        // Every field that is not a primary key goes through the use-type rule instead.
        if (f->FieldUseTypeCode != FieldUseTypeCode::PrimaryKey) {
            SetUseTypeField(m, *f);
            continue;
        }
        AppendWithSeparator(m.PrimaryKeyField, u",", f->FieldName);
        ++keys;
        // Key fields Id, Branch and Line give PrimaryKeyField "Id,Branch,Line", First Id and
        // Second Branch, with the multi flag set from the second key on.
        if (keys == 1) {
            m.FirstPrimaryKeyField = f->FieldName;
        } else {
            if (keys == 2)
                m.SecondPrimaryKeyField = f->FieldName;
            m.PrimaryKeyFieldIsMulti = true;
        }
    }
    // Applied after the loop so that it sees the account fields the use-type rule set from table
    // 1.
    defaultToAccountPaymentAmount(m);
}

void DeriveModuleDetail(const ModuleRegistry &registry, TModuleClass &m)
{
    // Remembered before the detail loop so the default below runs only when a detail field is what
    // set AccountNoField.
    const bool accountWasEmpty = m.AccountNoField.isEmpty();
    m.DetailFinanceFieldList.clear();
    int cursor = 0;
    while (const TModuleFieldClass *f = registry.NextModuleField(m.ModuleNo, 2, cursor)) {
        if (f->FinanceFieldFlag)
            AppendWithSeparator(m.DetailFinanceFieldList, u",", f->FieldName);
        SetUseTypeField(m, *f);
    }
    if (m.DetailTableRefKeyField.isEmpty())
        m.DetailTableRefKeyField = QStringLiteral("OrderNo");
    if (m.InventoryQuantityField.isEmpty() && m.UpdateInventoryFlag != 0)
        m.InventoryQuantityField = m.QuantityField;
    // When the master pass already set AccountNoField, that pass has applied this default already.
    if (accountWasEmpty && !m.AccountNoField.isEmpty())
        defaultToAccountPaymentAmount(m);
}

void DeriveModule(const ModuleRegistry &registry, TModuleClass &m)
{
    DeriveModuleKeys(registry, m);
    DeriveModuleDetail(registry, m);
}

}
