#pragma once

#include "core/sql/ModuleQuery.h"

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::sql {

// The report compositions of the metadata build, in this order: per-document reports (a
// master-detail query of one document, or the union of every document that names the report),
// unfinished-parent reports, historical inventory, the three quantity-difference reports, the
// warehouse report, warehouse profit, the payment, invoice and all-documents reports, the
// manufacture day report. Each gives its report module a table-1 SQL record whose TableName is
// the FROM clause (in the dialect) and the report's columns as table-1 fields. A report that
// already has a table-1 SQL record is left alone; a report whose sources are missing is skipped.
void ComposeReports(ModuleRegistry &registry, const SqlDialect &dialect, const ModuleQueryOptions &options = {});

// The columns a condition may name inside the condition slot ("%s") of a composed report (the
// stock movements under "a", the SKU table under "u"); empty for other modules.
ColumnAllowList ConditionSlotColumns(const ModuleRegistry &registry, const SqlDialect &dialect, int moduleNo);

}
