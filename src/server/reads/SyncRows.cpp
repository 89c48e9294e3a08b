/*
 * Serves clients that keep a module's master table in sync. syncTarget decides whether a module
 * qualifies, and lowerBound turns the client's last sync time into a stored-date bound pulled back
 * by the overlap. syncRows returns table 1 (changed rows) through readModuleRows, so the
 * employee's mask applies. Table 0 (deleted keys) is authorised and then read straight from the
 * tombstone table. syncPacket packs either result.
 */
#include "server/reads/SyncRows.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/util/DateFormat.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/reads/ModuleReadQuery.h"
#include "server/reads/ReadAccess.h"
#include "server/reads/ReadExecution.h"
#include "server/rpc/CallContext.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"

namespace tessaro::server {

SyncTarget syncTarget(CallContext &c, int moduleNo)
{
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *m = r.GetModuleByNo(moduleNo);
    if (!m)
        throw RpcRefusal::badRequest(QStringLiteral("模块不存在：") + QString::number(moduleNo));
    // A module numbered 9999 or lower, or one without an edit-date field, is returned with no
    // table, so the caller can tell that it is not synchronised.
    if (m->ModuleNo <= 9999 || m->EditDateField.isEmpty())
        return {m, nullptr};
    const TableSpec *t = c.server().schema().table(r.TableNameOf(m->ModuleNo, 1));
    if (!t || !c.server().schema().isSynchronised(*t))
        return {m, nullptr};
    return {m, t};
}

QString lowerBound(CallContext &c, const QString &editDate)
{
    auto t = parseSyncDateTime(editDate);
    if (!t)
        throw RpcRefusal::badRequest(QStringLiteral("日期格式不正确：") + editDate.left(40));
    // Example: "20240102 10:00:00" with an overlap of 60 seconds gives a bound of 09:59:00. Rows
    // saved near the boundary come again rather than being missed.
    return formatDateTime(t->addSecs(-c.server().settings().syncOverlapSeconds));
}

QByteArray syncRows(CallContext &c, const SyncTarget &target, int tableIndex, const QString &since)
{
    if (tableIndex == 1) {
        // The changed rows in the very columns of the module's list rows (secrets masked).
        ModuleReadRequest request;
        request.moduleNo = target.module->ModuleNo;
        request.tableNo = 1;
        // since is placed as text into the condition, and every row edited at or after it
        // qualifies.
        request.where = QStringLiteral("%1 >= '%2'").arg(target.module->EditDateField, since);
        return readModuleRows(c, request);
    }
    // The returned mask is not used here; the call only refuses an employee who may not read the
    // module.
    authorizeRead(c, target.module->ModuleNo);
    QStringList cols;
    for (const QString &k : target.table->keyColumns)
        cols << u'"' + k + u'"';
    // EditDate is renamed to the module's edit-date field, so deletion rows carry the same column
    // name as change rows.
    cols << QStringLiteral("\"EditDate\" AS \"%1\"").arg(target.module->EditDateField);
    auto q = c.server().accountSetDb(c.requireSession().accountSet)
                 .prepare(QStringLiteral("select %1 from \"%2\" where \"EditDate\" >= ?")
                              .arg(cols.join(u','), AccountSetSchema::tombstoneTable(target.table->name)));
    q.bind(1, since);
    return queryToPacket(q).packet;
}

QByteArray syncPacket(CallContext &c, const SyncTarget &target, int tableIndex, const QString &since)
{
    return c.server().pack(syncRows(c, target, tableIndex, since));
}

}
