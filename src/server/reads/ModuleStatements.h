#pragma once

#include "core/sql/ModuleQuery.h"

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::server {

// The composed statement of a module table as the server's reads use it: composed from the
// module metadata on first use and kept for the life of the registry (statements never change
// while the server runs). Thread-safe. The statement is invalid (valid false) for an unknown
// module table or one without a table.
const sql::ComposedStatement &moduleStatement(const ModuleRegistry &registry, const sql::SqlDialect &dialect,
                                              int moduleNo, int tableNo, sql::StatementForm form);

// The null-reference statement of a module table without a condition, with the stored columns
// under "a" ("select "a".*, <typed placeholders> from T "a" <placeholder joins>"): the columns the
// module reads give, for the base-data library and its synchronisation. Empty when the module
// table has no plain table of its own. The placeholder tables must exist in the account set
// (ensurePlaceholderTables), and the secret columns (moduleStatement(...).secretColumns) must be
// masked when the rows are sent.
QString moduleNullReferenceSelect(const ModuleRegistry &registry, int moduleNo, int tableNo);

// Forgets every cached statement (for a registry that is about to be destroyed).
void forgetModuleStatements();

}
