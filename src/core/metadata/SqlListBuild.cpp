// The SQL list from the system data, and the field templates.
#include "core/metadata/MetadataBuildSteps.h"

#include "core/metadata/FieldRowRule.h"
#include "core/metadata/FillFromDataSetRow.h"

namespace tessaro {

// Turns each row into an SQL record keyed by module and table number; without a ModuleNo column
// nothing is built. A missing TableNo column or a 0 cell gives table 1, and negative numbers skip
// the row.
void BuildSqlList(ModuleRegistry &registry, const DataSet &rows)
{
    const int moduleColumn = rows.fieldIndex(u"ModuleNo");
    const int tableColumn = rows.fieldIndex(u"TableNo");
    if (moduleColumn < 0)
        return;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const int moduleNo = detail::cellAsInteger(rows, row, moduleColumn);
        int tableNo = tableColumn >= 0 ? detail::cellAsInteger(rows, row, tableColumn) : 0;
        if (tableNo == 0)
            tableNo = 1;
        if (tableNo < 0)
            continue;
        TModuleSQLClass *sql = registry.AddModuleSQL(moduleNo, tableNo);
        FillFromDataSetRow(*sql, rows, row);
        // Set after the fill so the normalised table number, e.g. 0 turned into 1, wins over the
        // row's own value.
        sql->ModuleNo = moduleNo;
        sql->TableNo = tableNo;
        // The null-reference statement starts as a copy of the reference statement.
        sql->NullRefFieldSQLStatement = sql->RefFieldSQLStatement;
        // Table 1 names the module's master table and table 2 its detail table; other numbers stay
        // only in the SQL list.
        if (TModuleClass *m = registry.GetModuleByNo(moduleNo)) {
            if (tableNo == 1)
                m->TableName = sql->TableName;
            else if (tableNo == 2)
                m->DetailTableName = sql->TableName;
        }
    }
}

namespace {
// Rows that yield no field name are dropped; order chooses between the order and report template
// slots.
void buildTemplates(ModuleRegistry &registry, const DataSet *rows, bool order)
{
    if (!rows)
        return;
    for (int row = 0; row < rows->rowCount(); ++row) {
        auto field = std::make_unique<TModuleFieldClass>();
        ApplyFieldRowRule(registry, *field, *rows, row, false);
        if (field->FieldName.isEmpty())
            continue;
        if (order)
            registry.setOrderFieldTemplate(std::move(field));
        else
            registry.setReportFieldTemplate(std::move(field));
    }
}
}

void BuildFieldTemplates(ModuleRegistry &registry, const DataSet *orderTemplateRows, const DataSet *reportTemplateRows)
{
    buildTemplates(registry, orderTemplateRows, true);
    buildTemplates(registry, reportTemplateRows, false);
}

}
