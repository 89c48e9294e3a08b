/*
 * Caches composed module statements process-wide behind one mutex, keyed by registry address,
 * field count, dialect, module, table and form. moduleStatement composes on a miss and returns a
 * reference that stays valid until forgetModuleStatements clears the cache.
 * moduleNullReferenceSelect builds a condition-free select from the cached null-reference
 * statement.
 */
#include "server/reads/ModuleStatements.h"

#include "core/metadata/ModuleRegistry.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace tessaro::server {

namespace {

using Key = std::tuple<const ModuleRegistry *, int, int, int, int, int>;

struct Cache
{
    std::mutex mutex;
    std::map<Key, std::unique_ptr<sql::ComposedStatement>> statements;
};

Cache &cache()
{
    static Cache c;
    return c;
}

}

const sql::ComposedStatement &moduleStatement(const ModuleRegistry &registry, const sql::SqlDialect &dialect,
                                              int moduleNo, int tableNo, sql::StatementForm form)
{
    Cache &c = cache();
    // The field count is part of the key, so a registry at the same address but with a different
    // number of fields gets freshly composed statements.
    const Key key{&registry, registry.fieldList().totalCount(), int(dialect.kind()), moduleNo, tableNo, int(form)};
    std::lock_guard lock(c.mutex);
    auto it = c.statements.find(key);
    if (it != c.statements.end())
        return *it->second;
    // Composition runs under the lock, so two threads never compose the same key twice.
    const sql::ModuleQueryComposer composer(registry, dialect);
    auto statement = std::make_unique<sql::ComposedStatement>(composer.compose(moduleNo, tableNo, form));
    const sql::ComposedStatement &ref = *statement;
    c.statements.emplace(key, std::move(statement));
    return ref;
}

}

namespace tessaro::server {

void forgetModuleStatements()
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    c.statements.clear();
}

}

namespace tessaro::server {

QString moduleNullReferenceSelect(const ModuleRegistry &registry, int moduleNo, int tableNo)
{
    const sql::ComposedStatement &s =
        moduleStatement(registry, Database::engineDialect().composer(), moduleNo, tableNo, sql::StatementForm::NullReference);
    // Empty for an invalid statement, a sub-query table, or one whose alias is not "a".
    if (!s.valid || s.subQueryTable || s.alias != QLatin1String("a"))
        return QString();
    return QStringLiteral("select ") + s.selectList + sql::StatementLineBreak + QStringLiteral(" from ") + s.fromClause;
}

}
