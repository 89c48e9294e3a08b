#pragma once

#include "core/metadata/ModuleRegistryBuild.h"
#include "core/sql/ModuleQuery.h"

namespace tessaro::sql {

// The query steps of the metadata build: the report compositions (report fields and SQL
// records) and the statements of every SQL record. The client and the server pass the same
// hooks to BuildModuleRegistry, so both hold the same statements; the dialect is the one of the
// database that runs them (the client, which runs none, uses SQLite's).
class ModuleQueryHooks : public MetadataBuildHooks
{
public:
    explicit ModuleQueryHooks(const SqlDialect &dialect = SqlDialect::sqlite(), ModuleQueryOptions options = {});

    void composeReports(ModuleRegistry &registry) override;
    void composeStatements(ModuleRegistry &registry) override;

private:
    const SqlDialect &m_dialect;
    ModuleQueryOptions m_options;
};

// The statements of one SQL record in both forms, written into the record (SQLStatement,
// NullRefFieldSQLStatement, RefFieldSQLStatement) with the reference aliases noted in the fields.
void ComposeModuleStatements(ModuleRegistry &registry, const SqlDialect &dialect, const ModuleQueryOptions &options = {});

}
