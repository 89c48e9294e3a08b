#pragma once

#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

// The per-module derivation that runs once a module's field lists exist (and again after the
// reports are composed).

// Over table 1, in field order: PrimaryKeyField (comma list of the "PrimaryKey" fields), the
// first and second key, PrimaryKeyFieldIsMulti, MasterFinanceFieldList, and the use-type rule
// for every other field; then ToAccountPaymentAmountField defaults to AccountPaymentAmountField
// when ToAccountNoField is set.
void DeriveModuleKeys(const ModuleRegistry &registry, TModuleClass &module);

// Over table 2: DetailFinanceFieldList, the use-type rule for every field (a detail field
// overrides a master field of the same use type); DetailTableRefKeyField defaults to "OrderNo";
// InventoryQuantityField defaults to QuantityField when UpdateInventoryFlag is not 0; when
// AccountNoField was empty and is set now, the ToAccountPaymentAmountField default applies.
void DeriveModuleDetail(const ModuleRegistry &registry, TModuleClass &module);

// Both, keys first.
void DeriveModule(const ModuleRegistry &registry, TModuleClass &module);

}
