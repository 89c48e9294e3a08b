/*
 * Searches every other document module for a row that points at the given order number. It checks
 * in turn a child's parent-number column on its master, a source-number column on its master, and
 * the same source column on its detail lines. The first hit, in the registry's module order, gives
 * that module and the referring document's number.
 */
#include "server/documents/DocumentUsage.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/documents/DocumentTarget.h"
#include "server/storage/Database.h"

namespace tessaro::server {

std::optional<DocumentUser> findDocumentUser(ServerContext &server, Database &db, const DocumentTarget &target,
                                             qint64 orderNo)
{
    const ModuleRegistry &r = server.registry();
    const AccountSetSchema &schema = server.schema();
    const int self = target.module->ModuleNo;
    auto firstUser = [&](const QString &table, const QString &column, const QString &keyColumn) -> std::optional<qint64> {
        // A table or column the schema lacks counts as no reference, not as an error. LIMIT 1 is
        // used because one hit is enough.
        const TableSpec *spec = schema.table(table);
        if (!spec || !spec->column(column) || !spec->column(keyColumn))
            return std::nullopt;
        auto u = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1")
                                .arg(quotedName(spec->column(keyColumn)->name), quotedName(spec->name),
                                     quotedName(spec->column(column)->name)));
        u.bind(1, std::int64_t(orderNo));
        if (u.step())
            return u.int64(0);
        return std::nullopt;
    };
    for (const TModuleClass *x : r.modules()) {
        if (x->ModuleNo == self || !isOrderModule(*x) || x->OrderNoField.isEmpty())
            continue;
        // A module whose master table is this document's table shares its rows, so it is skipped.
        if (r.TableNameOf(x->ModuleNo, 1).compare(target.master.table, Qt::CaseInsensitive) == 0)
            continue;
        std::optional<qint64> user;
        if (x->ParentModuleNo == self && !x->ParentOrderNoField.isEmpty())
            user = firstUser(r.TableNameOf(x->ModuleNo, 1), x->ParentOrderNoField, x->OrderNoField);
        if (!user && x->DetailSourceModuleNo == self && !x->SourceOrderNoField.isEmpty()) {
            user = firstUser(r.TableNameOf(x->ModuleNo, 1), x->SourceOrderNoField, x->OrderNoField);
            if (!user && !x->DetailTableName.isEmpty()) {
                // On the detail table the link column is returned. That is the number of the
                // master document that took the lines, with "OrderNo" when the metadata names
                // none.
                const QString ref = x->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : x->DetailTableRefKeyField;
                user = firstUser(r.TableNameOf(x->ModuleNo, 2), x->SourceOrderNoField, ref);
            }
        }
        if (user)
            return DocumentUser{x->ModuleNo, *user};
    }
    return std::nullopt;
}

}
