#pragma once

#include "core/metadata/ModuleRegistry.h"
#include "core/sql/SqlDialect.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/storage/TableSchema.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace tessaro::server {

class SystemDataStore;

// The module metadata as the server builds it at start: the very same build the client runs
// after login, from the same system tables, so both sides agree on every table, field and
// statement. The statements are composed for the dialect of the database that runs them.
std::unique_ptr<ModuleRegistry> buildServerRegistry(SystemDataStore &systemData,
                                                    const sql::SqlDialect &dialect = Database::engineDialect().composer());

// The business tables of an account set: for every user-defined module (number above 9999) of
// type base data or document, its master table (table 1) and its own detail table (table 2),
// with the stored fields of the assembled field lists. Modules sharing a table contribute the
// union of their columns. Tables named by a statement rather than a plain name are skipped.
QList<TableSpec> businessTableSpecs(const ModuleRegistry &registry, QStringList *problems = nullptr);

}
