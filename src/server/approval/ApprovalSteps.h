#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaro {
class DataSet;
}

namespace tessaro::server {

class ServerContext;
class Database;
struct DocumentTarget;

// The approval steps of documents: who approves a document, in which order, and what each
// approver did. Steps are rows of the kind's step table (`AuditProcedureTable`: "OrderNo",
// "SerialNo", "AuditorNo", "AuditProcedureTypeNo", "Remark", "AuditFlag", "AuditDate",
// "AuditRemark", "RejectEmployeeNo", "RejectDate", "RejectRemark"); every approval, rejection and
// cancelled approval is a row of its record table (`AuditProcedureRecordTable`). The current step
// is the first (by serial number) not approved. Rules, each refusing with a hint and changing
// nothing:
//  - steps change only while the document is not audited ("OrderHint_AlreadyAudited"), only as
//    the editor loaded them ("SaveHint_EditByOthers"), and never the approved steps, which stay
//    first ("OrderHint_AuditProcedureApproved"); new and changed steps are stored pending,
//    whatever approval columns a client sent; approvers must be employees and kinds must exist
//    ("SaveHint_RequiredFieldEmpty", "SaveHint_InvalidValue");
//  - only the current step's approver approves or rejects it, only the last approved step's
//    approver cancels that approval ("OrderHint_NotAuditor");
//  - a save that changes a document's content after approvals were given sets every step back
//    to pending (resetAfterEdit), recorded in the history.
class ApprovalSteps
{
public:
    ApprovalSteps(ServerContext &server, Database &db, const DocumentTarget &target);

    bool exists() const { return !m_steps.isEmpty(); }

    int save(const DataSet &original, const DataSet &edited);
    int approve(qint64 orderNo, int employeeNo, const QString &remark);
    int reject(qint64 orderNo, int employeeNo, const QString &remark);
    int cancelApproval(qint64 orderNo, int employeeNo);
    // Inside the caller's transaction: every approved step of the document back to pending.
    void resetAfterEdit(qint64 orderNo, int employeeNo);

    // The steps of a document with their display columns ("AuditorName",
    // "AuditorDepartmentName", "AuditProcedureTypeName", "BackgroundColor", "RejectEmployeeName").
    QByteArray stepsPacket(qint64 orderNo);
    // The history, oldest first, with "AuditorName".
    QByteArray recordsPacket(qint64 orderNo);

private:
    int hint(const char *name) const;
    // 0 when the document may take approval actions; else the hint.
    int documentOpen(qint64 orderNo);
    void record(qint64 orderNo, qint64 serial, int auditorNo, bool approved, const QString &remark);
    // The serial number of the current step (or, with `lastApproved`, of the last approved one)
    // when the employee is its approver; nullopt otherwise.
    std::optional<qint64> stepOf(qint64 orderNo, int employeeNo, bool lastApproved);

    ServerContext &m_server;
    Database &m_db;
    const DocumentTarget &m_target;
    QString m_steps, m_records; // table names, empty when the kind keeps no steps
};

// Unaudited documents of every kind whose current step waits for the employee: "ModuleNo",
// "ModuleName", "OrderNo", "OrderDate", "AuditProcedureTypeNo", "AuditProcedureTypeName",
// "BackgroundColor", oldest first.
QByteArray pendingApprovals(ServerContext &server, Database &db, int employeeNo);

}
