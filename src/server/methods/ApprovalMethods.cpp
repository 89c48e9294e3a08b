// Approval procedures of documents: the steps, approving, rejecting and cancelling an approval,
// the history, and what waits for the logged-in employee. The operator on the wire must be the
// logged-in employee; the rules are ApprovalSteps'.
#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/approval/ApprovalSteps.h"
#include "server/documents/DocumentTarget.h"
#include "server/methods/MethodHelpers.h"
#include "server/methods/Methods.h"
#include "server/rights/Rights.h"
#include "server/rpc/MethodTable.h"
#include "server/storage/Database.h"

namespace tessaro::server {

using protocol::Value;

namespace {

void logAction(CallContext &c, const char *event, int code)
{
    // Only successful actions (code 0) are logged at Info level; any other code is logged at Debug
    // level.
    logEvent(code == 0 ? LogLevel::Info : LogLevel::Debug, event,
             {{"account_set", c.requireSession().accountSet},
              {"employee", QString::number(c.requireSession().employeeNo)},
              {"module", QString::number(c.integer(u"intModuleNo"))},
              {"result", QString::number(code)}});
}

}

void registerApprovalMethods(MethodTable &t)
{
    t.add(QLatin1StringView("InterfaceSaveOrderAuditProcedure"), [](CallContext &c) {
        Rights::requireEmployee(c);
        const int moduleNo = c.integer(u"intModuleNo");
        Database &db = accountDb(c);
        // The target is resolved before the edit-right check, so an unresolvable module number
        // fails before rights are looked at.
        const DocumentTarget target = resolveDocumentTarget(c.server(), db, moduleNo);
        Rights::requireOperation(c, moduleNo, QStringLiteral("edit"));
        // The packets of the original and the edited steps are both passed to save(), and its
        // result code is sent back unchanged.
        const int code = ApprovalSteps(c.server(), db, target).save(decodedParameter(c, u"oleOriginalData"), decodedParameter(c, u"oleData"));
        logAction(c, "approval.save", code);
        return Value::fromInteger(code);
    });

    // This builds one handler for approve and reject, which share the signature (document number,
    // employee, remark). event and act are captured by value and called through the member
    // pointer.
    auto action = [](const char *event, int (ApprovalSteps::*act)(qint64, int, const QString &)) {
        return [event, act](CallContext &c) {
            // The acting employee comes from intOperatorNo through actingEmployee().
            const int employeeNo = actingEmployee(c, u"intOperatorNo");
            Database &db = accountDb(c);
            const DocumentTarget target = resolveDocumentTarget(c.server(), db, c.integer(u"intModuleNo"));
            ApprovalSteps steps(c.server(), db, target);
            const int code = (steps.*act)(c.int64(u"intOrderNo"), employeeNo, c.text(u"strRemark"));
            logAction(c, event, code);
            return Value::fromInteger(code);
        };
    };
    t.add(QLatin1StringView("InterfaceOrderAuditProcedure_Approve"), action("approval.approve", &ApprovalSteps::approve));
    t.add(QLatin1StringView("InterfaceOrderAuditProcedure_Reject"), action("approval.reject", &ApprovalSteps::reject));

    // Cancelling takes no remark, so it cannot use the shared action builder above.
    t.add(QLatin1StringView("InterfaceOrderAuditProcedure_CancelApprove"), [](CallContext &c) {
        const int employeeNo = actingEmployee(c, u"intOperatorNo");
        Database &db = accountDb(c);
        const DocumentTarget target = resolveDocumentTarget(c.server(), db, c.integer(u"intModuleNo"));
        const int code = ApprovalSteps(c.server(), db, target).cancelApproval(c.int64(u"intOrderNo"), employeeNo);
        logAction(c, "approval.cancel", code);
        return Value::fromInteger(code);
    });

    t.add(QLatin1StringView("InterfaceGetOrderAuditProcedureRecordData"), [](CallContext &c) {
        Rights::requireEmployee(c);
        const int moduleNo = c.integer(u"intModuleNo");
        Database &db = accountDb(c);
        const DocumentTarget target = resolveDocumentTarget(c.server(), db, moduleNo);
        // Reading the history needs only the right to open the module; the refusal names the
        // module code.
        if (!Rights::hasModuleRight(c, moduleNo))
            throw RpcRefusal::forbidden(QStringLiteral("没有打开该模块的权限：") + target.module->ModuleCode);
        const QByteArray packet = ApprovalSteps(c.server(), db, target).recordsPacket(c.int64(u"intOrderNo"));
        // A null packet from recordsPacket() is sent as an empty Value, not as an empty packet.
        return packet.isNull() ? Value() : Value::fromPacket(c.server().pack(packet));
    });

    t.add(QLatin1StringView("InterfaceGetPendingOrderAuditProcedureData"), [](CallContext &c) {
        // The pending list is built for the employee named by intEmployeeNo, as accepted by
        // actingEmployee().
        const int employeeNo = actingEmployee(c, u"intEmployeeNo");
        return Value::fromPacket(c.server().pack(pendingApprovals(c.server(), accountDb(c), employeeNo)));
    });
}

}
