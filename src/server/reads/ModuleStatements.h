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

// Forgets every cached statement (for a registry that is about to be destroyed).
void forgetModuleStatements();

}
