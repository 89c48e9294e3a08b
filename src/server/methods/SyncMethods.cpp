// Record-level synchronisation of the clients' copies of base-data tables.
//
// A client sends the newest EditDate it holds (T). Table 0 of a module is its rows deleted since
// T (from the tombstones), table 1 its rows changed or added since T. Both answer every row with
// EditDate >= T - overlap: the bound is inclusive, so changes in the same second as T are never
// lost, and the overlap (a setting) covers write transactions that stamped a row a little
// before they committed. Clients apply rows idempotently, so rows sent twice do no harm.
#include "core/metadata/MetadataBuildSteps.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/util/DateFormat.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/reads/ReadAccess.h"
#include "server/reads/SyncRows.h"
#include "server/rpc/MethodTable.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"

namespace tessaro::server {

using protocol::Value;

namespace {

// The modules a module table refers to that clients keep in sync, in the clients' order.
QList<SyncTarget> refTargets(CallContext &c, int moduleNo, int tableNo)
{
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *m = r.GetModuleByNo(moduleNo);
    if (!m)
        throw RpcRefusal::badRequest(QStringLiteral("模块不存在：") + QString::number(moduleNo));
    QList<SyncTarget> targets;
    for (int refNo : SyncRefModulesOfTable(r, *m, tableNo)) {
        SyncTarget t = syncTarget(c, refNo);
        if (t.table)
            targets << t;
    }
    return targets;
}

}

void registerSyncMethods(MethodTable &t)
{
    t.add(QLatin1StringView("InterfaceSyncModuleTable"), [](CallContext &c) {
        const int index = c.integer(u"intSyncedTableIndex");
        authorizeRead(c, c.integer(u"intModuleNo"));
        const SyncTarget target = syncTarget(c, c.integer(u"intModuleNo"));
        if (!target.table || index < 0 || index > 1) {
            // Nothing (more) to send: an index above 1 ends the client's loop.
            c.setOut(u"intSyncedTableIndex", Value::fromInteger(2));
            return Value();
        }
        const QString since = lowerBound(c, c.text(u"strEditDate"));
        c.setOut(u"intSyncedTableIndex", Value::fromInteger(index));
        return Value::fromPacket(syncPacket(c, target, index, since));
    });

    // Answer k belongs to the (k div 2)-th referenced module: even k its deletions, odd k its
    // changes. The edit dates come in the same order.
    t.add(QLatin1StringView("InterfaceSyncModuleRefTableList"), [](CallContext &c) {
        const int k = c.integer(u"intSyncedTableIndex");
        authorizeRead(c, c.integer(u"intModuleNo"));
        const QList<SyncTarget> targets = refTargets(c, c.integer(u"intModuleNo"), c.integer(u"intTableNo"));
        const QStringList dates = c.text(u"strEditDateList").split(u',');
        if (k < 0 || k >= 2 * targets.size() || k / 2 >= dates.size()) {
            c.setOut(u"intSyncedTableIndex", Value::fromInteger(2 * int(targets.size())));
            return Value();
        }
        const QString since = lowerBound(c, dates[k / 2].trimmed());
        c.setOut(u"intSyncedTableIndex", Value::fromInteger(k));
        return Value::fromPacket(syncPacket(c, targets[k / 2], k % 2, since));
    });
}

}
