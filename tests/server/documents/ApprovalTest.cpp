// Approval steps through a real server: who may approve, reject and cancel, what a step save may
// change, the history, the pending list, and the audit gate.
#include "DocumentFixture.h"

#include "core/data/FieldDef.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "support/TestCalls.h"

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

// Result codes the server returns for refused approval actions; the tests compare against them.
constexpr int HintNotFinished = 211;
constexpr int HintNotAuditor = 213;
constexpr int HintApprovedStep = 220;

// Adds employees 2 and 3 and two approval kinds, logs both employees in, and saves one purchase
// order that every test approves.
class ApprovalTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Employees 2 and 3 may log in. Kind 1 and kind 2 are the step kinds used in the step
        // rows; loading a step shows kind 2 by the name 复核.
        exec(QStringLiteral("INSERT INTO Employee(EmployeeNo, EmployeeCode, EmployeeName, CanLoginSystem, StopFlag) VALUES "
                            "(2, '0002', '乙', 1, 0), (3, '0003', '丙', 1, 0);"
                            "INSERT INTO AuditProcedureType(AuditProcedureTypeNo, AuditProcedureTypeCode, AuditProcedureTypeName, BackgroundColor) "
                            "VALUES (1, '01', '审批', 13158655), (2, '02', '复核', 65280);"));
        // b and c are the sessions of employees 2 and 3; admin is the fixture's administrator
        // session.
        b = login(2);
        c = login(3);
        ASSERT_TRUE(b && c);
        order = save(PurchaseOrderModule, fresh(PurchaseOrderModule, {2})).orderNo;
        ASSERT_GT(order, 0);
    }

    // The steps as loaded with `rows` of (serial, approver, kind, approved flag) in place of them.
    std::pair<DataSet, DataSet> steps(const QList<std::array<int, 4>> &rows)
    {
        // The steps as loaded are kept as the first half of the pair. The save compares them with
        // the stored state, which is how a stale pair comes to be refused with HintEditByOthers.
        const Document doc = open(PurchaseOrderModule, order);
        DataSet edited = doc.steps;
        // Clearing only the rows keeps the loaded field layout for the new rows.
        edited.clearRows();
        for (const auto &r : rows) {
            const int row = edited.appendRow();
            set(edited, QStringLiteral("OrderNo"), order, row);
            set(edited, QStringLiteral("SerialNo"), r[0], row);
            set(edited, QStringLiteral("AuditorNo"), r[1], row);
            set(edited, QStringLiteral("AuditProcedureTypeNo"), r[2], row);
            set(edited, QStringLiteral("AuditFlag"), r[3] != 0, row);
        }
        return {doc.steps, edited};
    }
    int saveSteps(const std::pair<DataSet, DataSet> &s, std::int64_t session = 0)
    {
        auto packet = [](const DataSet &d) { return Value::fromPacket(PackData(encodePacket(d))); };
        // Sends module, original packet and edited packet. It returns the result code, where 0
        // means saved.
        return int(call("InterfaceSaveOrderAuditProcedure", {Value::fromInteger(PurchaseOrderModule), packet(s.first), packet(s.second)}, session)
                       .result);
    }
    Reply act(const char *method, int operatorNo, std::int64_t session, const QString &remark = QStringLiteral("好"))
    {
        std::vector<Value> args{Value::fromInteger(PurchaseOrderModule), Value::fromInt64(order), Value::fromInteger(operatorNo)};
        // CancelApprove takes only module, order and operator. Approve and Reject also take a
        // remark.
        if (QByteArray(method) != "InterfaceOrderAuditProcedure_CancelApprove")
            args.push_back(Value::fromString(remark));
        return call(method, args, session);
    }
    int auditDoc()
    {
        // Audits the order as the administrator. It returns the result code, or minus the HTTP
        // status when the call fails.
        auto out = callMethod(*rpc, "InterfaceAuditOrder",
                              {Value::fromInteger(PurchaseOrderModule), Value::fromInt64(order), Value::fromInteger(1), Value::fromBoolean(true),
                               Value::fromInteger(0), Value::fromString(QString()), Value::fromString(QString()), Value()},
                              admin);
        return out.ok() ? out.reply.result.toInteger() : -out.httpStatus;
    }
    int pendingFor(int employeeNo, std::int64_t session)
    {
        // Counts the rows in the pending list for that employee. A failed call counts as 0 after
        // the expectation fails.
        auto out = callMethod(*rpc, "InterfaceGetPendingOrderAuditProcedureData", {Value::fromInteger(employeeNo)}, session);
        EXPECT_TRUE(out.ok()) << out.message.toStdString();
        DataSet rows;
        if (out.ok()) {
            EXPECT_EQ(unpackDataSet(out.reply.result.toPacket(), rows), QString());
        }
        return rows.rowCount();
    }
    QString stepState()
    {
        // One "serial:approver:flag:rejector" entry per step, with a missing rejector shown as
        // "-". For example, "2:3:0:3" is step 2 for employee 3, not approved and rejected by 3.
        return rows(QStringLiteral("SELECT SerialNo, AuditorNo, coalesce(AuditFlag, 0), RejectEmployeeNo "
                                   "FROM PurchaseOrderAuditProcedure WHERE OrderNo=%1 ORDER BY SerialNo").arg(order),
                    QStringLiteral(":"), QStringLiteral("-"))
            .join(u' ');
    }

    // Session codes of employees 2 and 3, and the order number saved in SetUp.
    std::int64_t b = 0, c = 0;
    qint64 order = 0;
};

TEST_F(ApprovalTest, TwoApproversThenTheAudit)
{
    // Two steps: employee 2 approves, employee 3 reviews. A client's approval flag is not taken.
    ASSERT_EQ(saveSteps(steps({{1, 2, 1, 0}, {2, 3, 2, 1}})), 0);
    // Both flags are stored as 0, although the second row was sent with 1.
    EXPECT_EQ(stepState(), QStringLiteral("1:2:0:- 2:3:0:-"));
    const Document loaded = open(PurchaseOrderModule, order);
    ASSERT_EQ(loaded.steps.rowCount(), 2);
    EXPECT_EQ(loaded.steps.keyText(0, loaded.steps.fieldIndex(u"AuditorName")), QStringLiteral("乙"));
    EXPECT_EQ(loaded.steps.keyText(1, loaded.steps.fieldIndex(u"AuditProcedureTypeName")), QStringLiteral("复核"));
    // Only the approver of the first open step sees the order as pending.
    EXPECT_EQ(pendingFor(2, b), 1);
    EXPECT_EQ(pendingFor(3, c), 0);

    // Refusals before anything is approved.
    EXPECT_EQ(act("InterfaceOrderAuditProcedure_Approve", 3, c).result, HintNotAuditor) << "not the current approver";
    // Session c claims employee 2, which is refused at the HTTP level with 403.
    EXPECT_EQ(act("InterfaceOrderAuditProcedure_Approve", 2, c).status, 403) << "another employee's number";
    EXPECT_EQ(auditDoc(), HintNotFinished);

    // Once step 1 is approved, the pending entry moves from employee 2 to employee 3.
    ASSERT_EQ(act("InterfaceOrderAuditProcedure_Approve", 2, b).result, 0);
    EXPECT_EQ(pendingFor(2, b), 0);
    EXPECT_EQ(pendingFor(3, c), 1);
    // The approved step stays first and unchanged.
    EXPECT_EQ(saveSteps(steps({{1, 3, 2, 0}, {2, 2, 1, 1}})), HintApprovedStep);
    EXPECT_EQ(saveSteps(steps({{2, 3, 2, 0}})), HintApprovedStep) << "removing it";
    // Only the last approved step's approver cancels it.
    EXPECT_EQ(act("InterfaceOrderAuditProcedure_CancelApprove", 3, c).result, HintNotAuditor);

    // The rejection marks step 2 with its rejector and leaves step 1 approved. The audit is still
    // refused.
    ASSERT_EQ(act("InterfaceOrderAuditProcedure_Reject", 3, c, QStringLiteral("数量不对")).result, 0);
    EXPECT_EQ(stepState(), QStringLiteral("1:2:1:- 2:3:0:3"));
    EXPECT_EQ(auditDoc(), HintNotFinished);
    // The same approver can approve after rejecting. Step 2 then becomes the last approved step,
    // so employee 2 can no longer cancel step 1.
    ASSERT_EQ(act("InterfaceOrderAuditProcedure_Approve", 3, c).result, 0);
    EXPECT_EQ(act("InterfaceOrderAuditProcedure_CancelApprove", 2, b).result, HintNotAuditor) << "step 2 is the last approved";

    // With every step approved, the audit goes through.
    EXPECT_EQ(auditDoc(), 0);
    // After the audit nothing about the approval changes.
    EXPECT_EQ(act("InterfaceOrderAuditProcedure_CancelApprove", 3, c).result, HintAlreadyAudited);
    // Even a step list that keeps both approved steps and adds a third is refused once the order
    // is audited.
    EXPECT_EQ(saveSteps(steps({{1, 2, 1, 1}, {2, 3, 2, 1}, {3, 2, 1, 0}})), HintAlreadyAudited);

    // The history holds one record per action: employee 2's approval, employee 3's rejection with
    // its remark, and employee 3's approval.
    auto history = callMethod(*rpc, "InterfaceGetOrderAuditProcedureRecordData",
                              {Value::fromInteger(PurchaseOrderModule), Value::fromInt64(order)}, admin);
    ASSERT_TRUE(history.ok()) << history.message.toStdString();
    DataSet records;
    ASSERT_EQ(unpackDataSet(history.reply.result.toPacket(), records), QString());
    ASSERT_EQ(records.rowCount(), 3);
    EXPECT_EQ(records.keyText(1, records.fieldIndex(u"Remark")), QStringLiteral("数量不对"));
    EXPECT_EQ(records.keyText(2, records.fieldIndex(u"AuditorName")), QStringLiteral("丙"));
}

TEST_F(ApprovalTest, AChangedDocumentIsApprovedAgainAndStaleStepsAreRefused)
{
    ASSERT_EQ(saveSteps(steps({{1, 2, 1, 0}})), 0);
    // Loaded before step 1 is approved, so its original half no longer matches what is stored
    // after the approval.
    const auto stale = steps({{1, 2, 1, 0}, {2, 3, 1, 0}});
    ASSERT_EQ(act("InterfaceOrderAuditProcedure_Approve", 2, b).result, 0);
    EXPECT_EQ(saveSteps(stale), HintEditByOthers) << "the step was approved since it was loaded";

    // Approvers and kinds must exist.
    EXPECT_EQ(saveSteps(steps({{1, 2, 1, 1}, {2, 99, 1, 0}})), HintInvalidValue);
    // Approval kind 0 is treated as an empty required field.
    EXPECT_EQ(saveSteps(steps({{1, 2, 1, 1}, {2, 3, 0, 0}})), HintRequiredFieldEmpty);

    // Saving changed content sets the approval back to pending.
    Document doc = open(PurchaseOrderModule, order);
    set(doc.master, QStringLiteral("Remark"), QStringLiteral("改了"));
    // Changing the remark saves the document with new content, which sets the approved step back
    // to 0 and blocks the audit again.
    ASSERT_EQ(save(PurchaseOrderModule, doc).result, 0);
    EXPECT_EQ(stepState(), QStringLiteral("1:2:0:-"));
    EXPECT_EQ(auditDoc(), HintNotFinished);
}

}
