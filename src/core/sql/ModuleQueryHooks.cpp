/*
 * Binds the metadata build's query steps to one dialect and one set of options. composeReports
 * hands off to ComposeReports, and composeStatements to ComposeModuleStatements.
 * ComposeModuleStatements walks the registry's SQL records and composes both forms of each
 * record's table. It writes the statements back into the record and stores each reference field's
 * join alias on that field.
 */
#include "core/sql/ModuleQueryHooks.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/sql/ReportQuery.h"

namespace tessaro::sql {

ModuleQueryHooks::ModuleQueryHooks(const SqlDialect &dialect, ModuleQueryOptions options)
    : m_dialect(dialect), m_options(std::move(options))
{
}

void ModuleQueryHooks::composeReports(ModuleRegistry &registry)
{
    ComposeReports(registry, m_dialect, m_options);
}

void ModuleQueryHooks::composeStatements(ModuleRegistry &registry)
{
    ComposeModuleStatements(registry, m_dialect, m_options);
}

void ComposeModuleStatements(ModuleRegistry &registry, const SqlDialect &dialect, const ModuleQueryOptions &options)
{
    const ModuleQueryComposer composer(registry, dialect, options);
    for (TModuleSQLClass *sql : registry.sqlRecords()) {
        // A record with a blank table name, or with a RefFieldSQLStatement already filled, is left
        // as it is.
        if (sql->TableName.trimmed().isEmpty() || !sql->RefFieldSQLStatement.isEmpty())
            continue;
        const ComposedStatement nullRef = composer.compose(sql->ModuleNo, sql->TableNo, StatementForm::NullReference);
        const ComposedStatement ref = composer.compose(sql->ModuleNo, sql->TableNo, StatementForm::Reference);
        // Nothing is written unless both forms compose. A record is never left with one new
        // statement and the others unchanged.
        if (!nullRef.valid || !ref.valid)
            continue;
        sql->NullRefFieldSQLStatement = nullRef.statement;
        sql->SQLStatement = nullRef.plainStatement;
        sql->RefFieldSQLStatement = ref.statement;
        // The aliases come from the reference form. A field name the registry does not return is
        // skipped.
        for (auto it = ref.referenceAliases.constBegin(); it != ref.referenceAliases.constEnd(); ++it) {
            if (TModuleFieldClass *f = registry.GetModuleField(sql->ModuleNo, sql->TableNo, it.key()))
                f->RefTableAlias = it.value();
        }
    }
}

}
