/*
 * Stores and enforces the approval steps of one document kind. The constructor resolves the kind's
 * step and record tables. save replaces a document's pending steps from an edited packet, but only
 * after checking that packet against the stored rows. approve, reject and cancelApproval each act
 * on one step inside their own write transaction and add a history row through record. Every
 * action first calls documentOpen, so nothing changes once the document is gone or its audit flag
 * is set, and stepOf picks the one step an employee may act on. resetAfterEdit runs inside the
 * caller's transaction, while stepsPacket, recordsPacket and pendingApprovals only read, joining
 * employee, department and step-kind tables for display.
 */
#include "server/approval/ApprovalSteps.h"

#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/basedata/ColumnValue.h"
#include "server/documents/DocumentTarget.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/rpc/WriteTransaction.h"

#include <QMap>

namespace tessaro::server {

namespace {

// One step as read from a packet row. serial is its key in the map stepsOf builds, and row points
// back into the packet so save can read the row's other cells, such as Remark, when it writes the
// step.
struct Step
{
    qint64 serial = 0;
    qint64 auditor = 0;
    qint64 kind = 0;
    bool approved = false;
    int row = -1;
};

// Reads a cell through its key text. A missing column, a null, or text that does not parse as an
// integer all give 0, which callers treat as unset, because valid serials, auditors and kinds are
// positive.
qint64 integerAt(const DataSet &d, int row, const QString &field)
{
    const int c = d.fieldIndex(field);
    if (c < 0 || d.isNull(row, c))
        return 0;
    bool ok = false;
    const qint64 v = d.keyText(row, c).toLongLong(&ok);
    return ok ? v : 0;
}

// Indexes a packet's steps by serial number. A serial of 0 or less (so also a missing or
// unparsable one), or a serial seen twice, refuses the whole request, which leaves the maps
// compared in save with exactly one entry per step. A step counts as approved only when AuditFlag
// is exactly 1.
QMap<qint64, Step> stepsOf(const DataSet &d)
{
    QMap<qint64, Step> steps;
    for (int row = 0; row < d.rowCount(); ++row) {
        Step s;
        s.serial = integerAt(d, row, QStringLiteral("SerialNo"));
        if (s.serial <= 0 || steps.contains(s.serial))
            throw RpcRefusal::badRequest(QStringLiteral("审批步骤的序号无效或重复。"));
        s.auditor = integerAt(d, row, QStringLiteral("AuditorNo"));
        s.kind = integerAt(d, row, QStringLiteral("AuditProcedureTypeNo"));
        s.approved = integerAt(d, row, QStringLiteral("AuditFlag")) == 1;
        s.row = row;
        steps.insert(s.serial, s);
    }
    return steps;
}

// Master table of the module with the given code, or an empty name when the registry has no module
// with that code.
QString tableOf(const ModuleRegistry &r, const char *code)
{
    const TModuleClass *m = r.GetModuleByCode(QString::fromLatin1(code));
    return m ? r.TableNameOf(m->ModuleNo, 1) : QString();
}

}

// Keeps only step and record tables that the account-set schema knows. A kind that has steps but
// no record table is treated as having no steps at all: m_steps is cleared, exists() reports
// false, and every action below refuses or returns early. That way every action that changes a
// step always has a history table to write to.
ApprovalSteps::ApprovalSteps(ServerContext &server, Database &db, const DocumentTarget &target)
    : m_server(server), m_db(db), m_target(target)
{
    const AccountSetSchema &schema = server.schema();
    const TModuleClass &m = *target.module;
    if (const TableSpec *s = m.AuditProcedureTable.isEmpty() ? nullptr : schema.table(m.AuditProcedureTable))
        m_steps = s->name;
    if (const TableSpec *s = m.AuditProcedureRecordTable.isEmpty() ? nullptr : schema.table(m.AuditProcedureRecordTable))
        m_records = s->name;
    if (m_records.isEmpty())
        m_steps.clear();
}

// Turns a hint name into the numeric code that is returned to clients, through the server context.
int ApprovalSteps::hint(const char *name) const
{
    return m_server.hintCode(QString::fromLatin1(name));
}

// Selects the master row's audit flag, or the constant 0 when the kind has no flag column, so such
// documents always count as open. No row means someone else deleted the document; a non-zero flag
// means the document is already audited.
int ApprovalSteps::documentOpen(qint64 orderNo)
{
    const QString flag = m_target.auditFlagColumn.isEmpty() ? QStringLiteral("0") : quotedName(m_target.auditFlagColumn);
    auto q = m_db.prepare(QStringLiteral("SELECT coalesce(%1, 0) FROM %2 WHERE %3 = ?")
                              .arg(flag, quotedName(m_target.master.table), quotedName(m_target.orderNoColumn)));
    q.bind(1, std::int64_t(orderNo));
    if (!q.step())
        return hint("OrderHint_DeletedByOthers");
    if (q.int64(0) != 0)
        return hint("OrderHint_AlreadyAudited");
    return 0;
}

// Picks either the current step (lowest serial whose AuditFlag is not 1, with null counting as
// pending) or the last approved step (highest serial with flag 1). It returns that serial only
// when the step's auditor is the employee. Example: step 1 is approved and steps 2 and 3 are
// pending. For approve, only step 2's auditor gets 2; for cancel, only step 1's auditor gets 1.
std::optional<qint64> ApprovalSteps::stepOf(qint64 orderNo, int employeeNo, bool lastApproved)
{
    const QString which = lastApproved ? QStringLiteral("\"AuditFlag\" = 1 ORDER BY \"SerialNo\" DESC")
                                       : QStringLiteral("coalesce(\"AuditFlag\", 0) <> 1 ORDER BY \"SerialNo\"");
    auto q = m_db.prepare(QStringLiteral("SELECT \"SerialNo\", \"AuditorNo\" FROM %1 WHERE \"OrderNo\" = ? AND %2 LIMIT 1")
                              .arg(quotedName(m_steps), which));
    q.bind(1, std::int64_t(orderNo));
    if (!q.step() || q.int64(1) != employeeNo)
        return std::nullopt;
    return q.int64(0);
}

// Appends one history row dated now. The remark is cut to 2000 characters, the same limit the
// remark columns of the step table get.
void ApprovalSteps::record(qint64 orderNo, qint64 serial, int auditorNo, bool approved, const QString &remark)
{
    auto st = m_db.prepare(QStringLiteral("INSERT INTO %1 (\"OrderNo\", \"SerialNo\", \"AuditorNo\", \"AuditFlag\", \"RecordDate\", \"Remark\") "
                                          "VALUES (?,?,?,?,?,?)").arg(quotedName(m_records)));
    st.bind(1, std::int64_t(orderNo)).bind(2, std::int64_t(serial)).bind(3, auditorNo).bind(4, approved ? 1 : 0).bind(5, storedNow());
    st.bind(6, remark.left(2000));
    st.run();
}

// Returns 0 when the steps are stored and otherwise a hint code with nothing written. Malformed
// packets throw a refusal instead of returning a code.
int ApprovalSteps::save(const DataSet &original, const DataSet &edited)
{
    if (m_steps.isEmpty())
        throw RpcRefusal::badRequest(QStringLiteral("该单据没有审批流程：") + m_target.module->ModuleCode);
    // The document: every row of both packets names the same one.
    qint64 orderNo = 0;
    // Each row of both packets must carry the same positive OrderNo. The first row fixes the
    // number, and any row that differs refuses the request.
    for (const DataSet *d : {&original, &edited})
        for (int row = 0; row < d->rowCount(); ++row) {
            const qint64 no = integerAt(*d, row, QStringLiteral("OrderNo"));
            if (no <= 0 || (orderNo != 0 && no != orderNo))
                throw RpcRefusal::badRequest(QStringLiteral("审批步骤的单据编号不一致。"));
            orderNo = no;
        }
    // Both packets are empty, so there is nothing to compare and nothing to write.
    if (orderNo == 0)
        return 0; // no steps before, none after
    const QMap<qint64, Step> loaded = stepsOf(original);
    const QMap<qint64, Step> wanted = stepsOf(edited);

    // One transaction covers the stale-edit comparison and the rewrite, so both see the same rows.
    // Each early return below leaves it uncommitted.
    WriteTransaction tx(m_db);
    if (const int code = documentOpen(orderNo))
        return code;
    // Reads the stored steps through the same packet encoding the client received, so
    // sameCellValue compares values of the same kinds.
    auto q = m_db.prepare(QStringLiteral("SELECT * FROM %1 WHERE \"OrderNo\" = ? ORDER BY \"SerialNo\"").arg(quotedName(m_steps)));
    q.bind(1, std::int64_t(orderNo));
    DataSet stored;
    if (const QString e = decodePacket(queryToPacket(q).packet, stored); !e.isEmpty())
        throw std::runtime_error("approval steps unreadable");
    const QMap<qint64, Step> current = stepsOf(stored);

    // What is stored is what the editor loaded.
    if (current.size() != loaded.size())
        return hint("SaveHint_EditByOthers");
    // Each stored step must appear in the loaded packet with equal values in every column the
    // client's packet also has; columns that only one side has are ignored. Together with the size
    // check above, this catches steps that others added, removed or changed after the editor
    // loaded them.
    for (const Step &s : current) {
        const auto l = loaded.constFind(s.serial);
        if (l == loaded.constEnd())
            return hint("SaveHint_EditByOthers");
        for (int c = 0; c < original.fieldCount(); ++c) {
            const int sc = stored.fieldIndex(original.field(c).name);
            if (sc >= 0 && !sameCellValue(stored, s.row, sc, original, l->row, c))
                return hint("SaveHint_EditByOthers");
        }
    }
    // Approved steps stay as they are, before every pending one.
    qint64 lastApproved = 0;
    // Every approved step must come back with the same auditor and kind. Dropping an approved step
    // or reassigning it refuses. lastApproved ends as the highest approved serial; for example,
    // approved steps 1 and 2 give 2.
    for (const Step &s : current) {
        if (!s.approved)
            continue;
        lastApproved = std::max(lastApproved, s.serial);
        const auto w = wanted.constFind(s.serial);
        if (w == wanted.constEnd() || w->auditor != s.auditor || w->kind != s.kind)
            return hint("OrderHint_AuditProcedureApproved");
    }
    const ModuleRegistry &r = m_server.registry();
    const QString employees = tableOf(r, "frmEmployee");
    const QString kinds = tableOf(r, "frmAuditProcedureType");
    QList<Step> pending;
    // Collects the steps to write. Steps already approved are skipped, because their stored rows
    // stay as they are. Every other step needs a serial above the last approved one: with step 2
    // approved, a new step 1 is refused and a step 3 is accepted.
    for (const Step &s : wanted) {
        const auto stored = current.constFind(s.serial);
        if (stored != current.constEnd() && stored->approved)
            continue;
        if (s.serial <= lastApproved)
            return hint("OrderHint_AuditProcedureApproved");
        if (s.auditor <= 0 || s.kind <= 0)
            return hint("SaveHint_RequiredFieldEmpty");
        // True when the given table has a row whose key column equals the value.
        auto exists = [&](const QString &table, const QString &key, qint64 value) {
            auto e = m_db.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(quotedName(table), quotedName(key)));
            e.bind(1, std::int64_t(value));
            return e.step();
        };
        // The auditor must be an existing employee and the kind an existing step kind.
        if (!exists(employees, QStringLiteral("EmployeeNo"), s.auditor) || !exists(kinds, QStringLiteral("AuditProcedureTypeNo"), s.kind))
            return hint("SaveHint_InvalidValue");
        pending << s;
    }

    // Deletes only the pending rows and then rewrites them from the checked list, so approved rows
    // keep their dates and remarks. The inserts always write AuditFlag 0, which drops any approval
    // columns a client sent for pending steps.
    auto del = m_db.prepare(QStringLiteral("DELETE FROM %1 WHERE \"OrderNo\" = ? AND coalesce(\"AuditFlag\", 0) <> 1").arg(quotedName(m_steps)));
    del.bind(1, std::int64_t(orderNo));
    del.run();
    for (const Step &s : pending) {
        // The remark comes from this step's row in the edited packet. When that column is missing
        // or null, NULL is stored.
        const int rc = edited.fieldIndex(u"Remark");
        auto ins = m_db.prepare(QStringLiteral("INSERT INTO %1 (\"OrderNo\", \"SerialNo\", \"AuditorNo\", \"AuditProcedureTypeNo\", \"Remark\", "
                                               "\"AuditFlag\") VALUES (?,?,?,?,?,0)").arg(quotedName(m_steps)));
        ins.bind(1, std::int64_t(orderNo)).bind(2, std::int64_t(s.serial)).bind(3, std::int64_t(s.auditor)).bind(4, std::int64_t(s.kind));
        if (rc < 0 || edited.isNull(s.row, rc))
            ins.bindNull(5);
        else
            ins.bind(5, edited.text(s.row, rc).left(2000));
        ins.run();
    }
    tx.commit();
    return 0;
}

// Sets the current step's flag, date and remark and writes an approved history row, both in one
// transaction. The following pending step becomes current with no further write, because stepOf
// derives "current" from the flags.
int ApprovalSteps::approve(qint64 orderNo, int employeeNo, const QString &remark)
{
    if (m_steps.isEmpty())
        return hint("OrderHint_NotAuditor");
    WriteTransaction tx(m_db);
    if (const int code = documentOpen(orderNo))
        return code;
    const auto serial = stepOf(orderNo, employeeNo, false);
    if (!serial)
        return hint("OrderHint_NotAuditor");
    auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET \"AuditFlag\" = 1, \"AuditDate\" = ?, \"AuditRemark\" = ? WHERE \"OrderNo\" = ? AND \"SerialNo\" = ?")
                               .arg(quotedName(m_steps)));
    st.bind(1, storedNow()).bind(2, remark.left(2000)).bind(3, std::int64_t(orderNo)).bind(4, std::int64_t(*serial));
    st.run();
    record(orderNo, *serial, employeeNo, true, remark);
    tx.commit();
    return 0;
}

// Records who rejected the step and when, and leaves AuditFlag untouched. The step therefore stays
// current and its auditor can still approve it later. The history row is written with approved
// false.
int ApprovalSteps::reject(qint64 orderNo, int employeeNo, const QString &remark)
{
    if (m_steps.isEmpty())
        return hint("OrderHint_NotAuditor");
    WriteTransaction tx(m_db);
    if (const int code = documentOpen(orderNo))
        return code;
    const auto serial = stepOf(orderNo, employeeNo, false);
    if (!serial)
        return hint("OrderHint_NotAuditor");
    auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET \"RejectEmployeeNo\" = ?, \"RejectDate\" = ?, \"RejectRemark\" = ? "
                                          "WHERE \"OrderNo\" = ? AND \"SerialNo\" = ?").arg(quotedName(m_steps)));
    st.bind(1, employeeNo).bind(2, storedNow()).bind(3, remark.left(2000)).bind(4, std::int64_t(orderNo)).bind(5, std::int64_t(*serial));
    st.run();
    record(orderNo, *serial, employeeNo, false, remark);
    tx.commit();
    return 0;
}

// Only the auditor of the highest approved step may undo it. Clearing its flag, date and remark
// makes it the current step again, because it is then the lowest non-approved serial.
int ApprovalSteps::cancelApproval(qint64 orderNo, int employeeNo)
{
    if (m_steps.isEmpty())
        return hint("OrderHint_NotAuditor");
    WriteTransaction tx(m_db);
    if (const int code = documentOpen(orderNo))
        return code;
    const auto serial = stepOf(orderNo, employeeNo, true);
    if (!serial)
        return hint("OrderHint_NotAuditor");
    auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET \"AuditFlag\" = 0, \"AuditDate\" = NULL, \"AuditRemark\" = NULL "
                                          "WHERE \"OrderNo\" = ? AND \"SerialNo\" = ?").arg(quotedName(m_steps)));
    st.bind(1, std::int64_t(orderNo)).bind(2, std::int64_t(*serial));
    st.run();
    record(orderNo, *serial, employeeNo, false, QStringLiteral("取消【批准】"));
    tx.commit();
    return 0;
}

// Has no transaction of its own, so the reset commits or fails together with the caller's document
// save. The approved serials are read before the update so that one history row is written for
// each step that lost its approval; when no step was approved, nothing is written.
void ApprovalSteps::resetAfterEdit(qint64 orderNo, int employeeNo)
{
    if (m_steps.isEmpty())
        return;
    auto q = m_db.prepare(QStringLiteral("SELECT \"SerialNo\" FROM %1 WHERE \"OrderNo\" = ? AND \"AuditFlag\" = 1 ORDER BY \"SerialNo\"")
                              .arg(quotedName(m_steps)));
    q.bind(1, std::int64_t(orderNo));
    QList<qint64> approved;
    while (q.step())
        approved << q.int64(0);
    if (approved.isEmpty())
        return;
    auto st = m_db.prepare(QStringLiteral("UPDATE %1 SET \"AuditFlag\" = 0, \"AuditDate\" = NULL, \"AuditRemark\" = NULL WHERE \"OrderNo\" = ?")
                               .arg(quotedName(m_steps)));
    st.bind(1, std::int64_t(orderNo));
    st.run();
    for (qint64 serial : approved)
        record(orderNo, serial, employeeNo, false, QStringLiteral("单据已修改，需重新审批。"));
}

// Left joins keep steps whose employee, department or kind row is missing, with null display
// columns. The employee table is joined twice: once for the auditor and once for the employee who
// rejected the step.
QByteArray ApprovalSteps::stepsPacket(qint64 orderNo)
{
    if (m_steps.isEmpty())
        return QByteArray();
    const ModuleRegistry &r = m_server.registry();
    const QString employees = quotedName(tableOf(r, "frmEmployee"));
    const QString departments = quotedName(tableOf(r, "frmDepartment"));
    const QString kinds = quotedName(tableOf(r, "frmAuditProcedureType"));
    auto q = m_db.prepare(QStringLiteral("SELECT s.*, e.\"EmployeeName\" AS \"AuditorName\", d.\"DepartmentName\" AS \"AuditorDepartmentName\", "
                                         "k.\"AuditProcedureTypeName\" AS \"AuditProcedureTypeName\", k.\"BackgroundColor\" AS \"BackgroundColor\", "
                                         "j.\"EmployeeName\" AS \"RejectEmployeeName\" FROM %1 s "
                                         "LEFT JOIN %2 e ON e.\"EmployeeNo\" = s.\"AuditorNo\" "
                                         "LEFT JOIN %3 d ON d.\"DepartmentNo\" = e.\"DepartmentNo\" "
                                         "LEFT JOIN %4 k ON k.\"AuditProcedureTypeNo\" = s.\"AuditProcedureTypeNo\" "
                                         "LEFT JOIN %2 j ON j.\"EmployeeNo\" = s.\"RejectEmployeeNo\" "
                                         "WHERE s.\"OrderNo\" = ? ORDER BY s.\"SerialNo\"")
                              .arg(quotedName(m_steps), employees, departments, kinds));
    q.bind(1, std::int64_t(orderNo));
    return queryToPacket(q).packet;
}

// Rows are ordered by record date, and ties use the engine's storage order, so rows written in the
// same instant keep the order they were written in.
QByteArray ApprovalSteps::recordsPacket(qint64 orderNo)
{
    if (m_records.isEmpty())
        return QByteArray();
    const QString employees = quotedName(tableOf(m_server.registry(), "frmEmployee"));
    auto q = m_db.prepare(QStringLiteral("SELECT r.\"OrderNo\", r.\"SerialNo\", r.\"AuditorNo\", e.\"EmployeeName\" AS \"AuditorName\", "
                                         "r.\"AuditFlag\", r.\"RecordDate\", r.\"Remark\" FROM %1 r LEFT JOIN %2 e ON e.\"EmployeeNo\" = r.\"AuditorNo\" "
                                         "WHERE r.\"OrderNo\" = ? ORDER BY r.\"RecordDate\", r.%3")
                              .arg(quotedName(m_records), employees, m_db.dialect().storageOrder()));
    q.bind(1, std::int64_t(orderNo));
    return queryToPacket(q).packet;
}

// Builds one SELECT for each user-defined order kind that has a step table and an audit-flag
// column. Each SELECT joins the unaudited master rows to their current step (the lowest serial not
// approved) and keeps the rows whose auditor is the employee. The SELECTs are joined with UNION
// ALL into one statement.
QByteArray pendingApprovals(ServerContext &server, Database &db, int employeeNo)
{
    const ModuleRegistry &r = server.registry();
    const QString kinds = quotedName(tableOf(r, "frmAuditProcedureType"));
    QStringList parts;
    for (const TModuleClass *m : r.modules()) {
        // System modules, modules that are not order modules, and kinds without a step table are
        // skipped.
        if (m->ModuleNo <= MaxSystemModuleNo || !isOrderModule(*m) || m->AuditProcedureTable.isEmpty())
            continue;
        const DocumentTarget t = resolveDocumentTarget(server, db, m->ModuleNo);
        const TableSpec *steps = server.schema().table(m->AuditProcedureTable);
        if (!steps || t.auditFlagColumn.isEmpty())
            continue;
        // Kinds without a date column select NULL, so every branch of the union has the same
        // columns.
        const QString date = t.orderDateColumn.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("o.") + quotedName(t.orderDateColumn);
        QString name = m->ModuleName;
        // The module name goes into the SQL as a string literal, so its single quotes are doubled.
        name.replace(u'\'', QStringLiteral("''"));
        parts << QStringLiteral("SELECT %1 AS \"ModuleNo\", '%2' AS \"ModuleName\", o.%3 AS \"OrderNo\", %4 AS \"OrderDate\", "
                                "s.\"AuditProcedureTypeNo\" AS \"AuditProcedureTypeNo\", k.\"AuditProcedureTypeName\" AS \"AuditProcedureTypeName\", "
                                "k.\"BackgroundColor\" AS \"BackgroundColor\" FROM %5 o JOIN %6 s ON s.\"OrderNo\" = o.%3 "
                                "AND s.\"SerialNo\" = (SELECT min(x.\"SerialNo\") FROM %6 x WHERE x.\"OrderNo\" = o.%3 AND coalesce(x.\"AuditFlag\", 0) <> 1) "
                                "LEFT JOIN %7 k ON k.\"AuditProcedureTypeNo\" = s.\"AuditProcedureTypeNo\" "
                                "WHERE coalesce(o.%8, 0) = 0 AND s.\"AuditorNo\" = ?1")
                     .arg(m->ModuleNo)
                     .arg(name, quotedName(t.orderNoColumn), date, quotedName(t.master.table), quotedName(steps->name), kinds,
                          quotedName(t.auditFlagColumn));
    }
    // When no kind qualifies, a placeholder branch keeps the statement valid and gives ?1
    // something to bind. Its WHERE ?1 < 0 returns no rows for any employee number of 0 or more.
    if (parts.isEmpty())
        parts << QStringLiteral("SELECT 0 AS \"ModuleNo\", '' AS \"ModuleName\", 0 AS \"OrderNo\", NULL AS \"OrderDate\", "
                                "0 AS \"AuditProcedureTypeNo\", '' AS \"AuditProcedureTypeName\", 0 AS \"BackgroundColor\" WHERE ?1 < 0");
    // This ORDER BY sorts the whole union, not only its last branch.
    auto q = db.prepare(parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY \"OrderDate\", \"ModuleNo\", \"OrderNo\""));
    q.bind(1, employeeNo); // "?1" is one parameter however often it appears, on every engine
    return queryToPacket(q).packet;
}

}
