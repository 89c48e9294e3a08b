#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

// The steps of the metadata build, each on its own (BuildModuleRegistry runs them in order).

// The module list from the "frmModule" rows: one record per row filled by name, indexed by
// number and code; then the parent derivation (sub-module lists, primary, payment, invoice and
// return sub-modules, PayOnTrade), the gift flag and the two partner payment modules.
void BuildModuleList(ModuleRegistry &registry, const DataSet &moduleRows);
void DeriveParentLinks(ModuleRegistry &registry);

// Modules with ScanDetailEnabled; the parents of modules with an unfinished-parent report get
// QuantityNeedToBeFinished.
void BuildScanList(ModuleRegistry &registry);
void DeriveQuantityNeedToBeFinished(ModuleRegistry &registry);

// The order and report field templates from their rows (the field-row rule), by FieldName.
void BuildFieldTemplates(ModuleRegistry &registry, const DataSet *orderTemplateRows,
                         const DataSet *reportTemplateRows);

// The SQL list from the "frmModuleSQL" rows: TableNo 0 is table 1; the module's TableName or
// DetailTableName follows the record's TableName.
void BuildSqlList(ModuleRegistry &registry, const DataSet &sqlRows);

// Audit-flag names (every AuditFlagField) and finish-flag names (every QuantityFinishFlagField,
// DetailQuantityFinishFlagField and PaymentFinishFlagField).
void BuildFlagNames(ModuleRegistry &registry);

// The two approval field lists (procedure lines, approval records) from the order field
// templates (and the report template "BackgroundColor").
void BuildApprovalFieldLists(ModuleRegistry &registry);

// ModulePath of every module from the map items ("frmModuleMapDetail" rows: ModuleNo = map,
// SubModuleNo = entry): the module numbers of the maps above the module, outermost first.
void BuildModulePaths(ModuleRegistry &registry, const DataSet &mapDetailRows);

// SyncRefModuleNoList of every module: the user-defined modules (above 9999) its fields refer
// to, directly or through a chain of references.
void BuildSyncRefModuleLists(ModuleRegistry &registry);
QList<int> SyncRefModulesOfTable(const ModuleRegistry &registry, const TModuleClass &module, int tableNo);

}
