// Combined reads: a module's rows (or one document) and, in the same reply, the changes of every
// module the client keeps in sync for it. The reply is a packet with one nested packet per row in
// the field "DataBlobFieldName".
#include "core/data/DateTimeValue.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/app/ServerContext.h"
#include "server/approval/ApprovalSteps.h"
#include "server/documents/DocumentTarget.h"
#include "server/storage/Database.h"
#include "server/methods/Methods.h"
#include "server/reads/ModuleReadQuery.h"
#include "server/reads/ReadAccess.h"
#include "server/reads/ReadExecution.h"
#include "server/reads/SyncRows.h"
#include "server/rpc/MethodTable.h"

#include <optional>

namespace tessaro::server {

using protocol::Value;

namespace {

// One row of the reply: a nested packet or none (null), and for a synchronised module's packet
// the module it belongs to and whether it holds the deletions (0) or the changes (1).
struct Nested
{
    std::optional<QByteArray> packet;
    int moduleNo = 0;      // 0: a data packet of the module read
    int tableIndex = -1;   // -1: a data packet

    Nested() = default;
    explicit Nested(QByteArray p) : packet(std::move(p)) {}
    Nested(std::optional<QByteArray> p, int module, int index) : packet(std::move(p)), moduleNo(module), tableIndex(index) {}
};

// The server's wall clock as the clients read it (ServerGetServerDateTime), before anything is
// read: a client may take it as the moment its copies are synchronised through.
std::int64_t readStartMs()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTimeSpec(Qt::UTC); // keep the wall-clock reading
    return DateTimeValue::fromDateTime(now).value_or(0);
}

// The reply: "DataBlobFieldName" first (clients that know only this column read the rows in
// order), then "ModuleNo" and "SyncTableIndex" (null on data packets) and "ServerTime" on every
// row. docs/synchronisation.md describes the form.
QByteArray combine(const QList<Nested> &parts, std::int64_t serverTimeMs)
{
    PacketWriter w({FieldDef::make(QStringLiteral("DataBlobFieldName"), FieldKind::Blob, FieldNested),
                    FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32),
                    FieldDef::make(QStringLiteral("SyncTableIndex"), FieldKind::Int32),
                    FieldDef::make(QStringLiteral("ServerTime"), FieldKind::DateTime)});
    for (const Nested &p : parts) {
        w.beginRow();
        if (p.packet)
            w.addBlob(*p.packet);
        else
            w.addNull();
        if (p.tableIndex < 0) {
            w.addNull();
            w.addNull();
        } else {
            w.addInt32(p.moduleNo);
            w.addInt32(p.tableIndex);
        }
        w.addDateTimeMs(serverTimeMs);
        w.endRow();
    }
    return w.finish();
}

// For every module the client lists (a base-data module first itself, then its reference list),
// its deletions and its changes since the date the client sent for it.
void appendSyncPairs(CallContext &c, const TModuleClass &module, QList<Nested> &parts)
{
    QList<int> modules;
    if (isBaseDataModule(module))
        modules << module.ModuleNo;
    modules += module.SyncRefModuleNoList;
    const QStringList dates = c.text(u"strRefModuleEditDate").split(u',', Qt::KeepEmptyParts);
    if (modules.isEmpty())
        return;
    if (dates.size() < modules.size())
        throw RpcRefusal::badRequest(QStringLiteral("编辑日期的个数与引用模块的个数不一致。"));
    for (int i = 0; i < modules.size(); ++i) {
        const SyncTarget target = syncTarget(c, modules[i]);
        if (!target.table) {
            parts << Nested(std::nullopt, modules[i], 0) << Nested(std::nullopt, modules[i], 1);
            continue;
        }
        const QString since = lowerBound(c, dates[i].trimmed());
        parts << Nested(syncRows(c, target, 0, since), modules[i], 0)
              << Nested(syncRows(c, target, 1, since), modules[i], 1);
    }
}

ModuleReadRequest requestOf(CallContext &c, int moduleNo, int tableNo)
{
    ModuleReadRequest r;
    r.moduleNo = moduleNo;
    r.tableNo = tableNo;
    r.where = c.text(u"strWhere");
    r.groupBy = c.text(u"strGroupByField");
    r.fieldList = c.text(u"strFieldList");
    r.orderBy = c.text(u"strOrderByField");
    return r;
}

const TModuleClass &requireModule(CallContext &c)
{
    const TModuleClass *m = c.server().registry().GetModuleByNo(c.integer(u"intModuleNo"));
    if (!m)
        throw RpcRefusal::badRequest(QStringLiteral("模块不存在：") + QString::number(c.integer(u"intModuleNo")));
    return *m;
}

QString joined(const QString &a, const QString &b)
{
    if (a.trimmed().isEmpty())
        return b;
    return QStringLiteral("(%1) and (%2)").arg(a, b);
}

}

void registerCombinedReadMethods(MethodTable &t)
{
    t.add(QLatin1StringView("InterfaceGetModuleDataAndRefData"), [](CallContext &c) {
        const TModuleClass &m = requireModule(c);
        authorizeRead(c, m.ModuleNo);
        const std::int64_t started = readStartMs();
        QList<Nested> parts;
        if (!c.boolean(u"blnSyncSelf"))
            parts << Nested(readModuleRows(c, requestOf(c, m.ModuleNo, 1)));
        appendSyncPairs(c, m, parts);
        return Value::fromPacket(c.server().pack(combine(parts, started)));
    });

    // One document: its master row, its detail lines and its approval steps (none while the
    // document kind keeps no approval steps), then the reference changes.
    t.add(QLatin1StringView("InterfaceGetOrderModuleDataAndRefData"), [](CallContext &c) {
        const TModuleClass &m = requireModule(c);
        authorizeRead(c, m.ModuleNo);
        if (!isOrderModule(m) || m.OrderNoField.isEmpty())
            throw RpcRefusal::badRequest(QStringLiteral("模块不是单据：") + m.ModuleCode);
        const QString byNumber = QStringLiteral("%1=%2").arg(m.OrderNoField).arg(c.int64(u"intOrderNo"));
        const std::int64_t started = readStartMs();
        QList<Nested> parts;
        if (!c.boolean(u"blnSyncSelf")) {
            ModuleReadRequest master = requestOf(c, m.ModuleNo, 1);
            // The client's condition must stand on its own before it is joined, so that it
            // cannot reach past the parentheses around it.
            composeModuleRead(c.server().registry(), c.server().dialect().composer(), master, 1);
            master.where = joined(master.where, byNumber);
            parts << Nested(readModuleRows(c, master));
            if (!m.DetailTableName.isEmpty()) {
                ModuleReadRequest detail;
                detail.moduleNo = m.ModuleNo;
                detail.tableNo = 2;
                detail.where = byNumber;
                parts << Nested(readModuleRows(c, detail));
            } else {
                parts << Nested();
            }
            // The approval steps with their display columns; none when the kind keeps none.
            Database &db = c.server().accountSetDb(c.requireSession().accountSet);
            const QByteArray steps = ApprovalSteps(c.server(), db, resolveDocumentTarget(c.server(), db, m.ModuleNo))
                                         .stepsPacket(c.int64(u"intOrderNo"));
            parts << (steps.isNull() ? Nested() : Nested(steps));
        }
        appendSyncPairs(c, m, parts);
        return Value::fromPacket(c.server().pack(combine(parts, started)));
    });
}

}
