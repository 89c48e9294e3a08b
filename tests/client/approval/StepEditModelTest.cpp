// The approval steps without widgets: the editor's icons, moves and deletes around approved
// steps, the required-field check, the cancel rule, the card comments and the card layout.
#include "client/approval/ApprovalSteps.h"

#include "core/data/FieldDef.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleFieldClass.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Steps of (auditor, kind, approved), numbered in order.
DataSet stepsOf(const QList<std::array<int, 3>> &rows)
{
    // Thirteen columns in a fixed order. The tests below write columns 6 to 12 by index:
    // AuditFlag, AuditDate and AuditRemark, then the reject employee's number and name, RejectDate
    // and RejectRemark.
    DataSet d({FieldDef::make(QStringLiteral("OrderNo"), FieldKind::Int64), FieldDef::make(QStringLiteral("SerialNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("AuditorNo"), FieldKind::Int32), FieldDef::make(QStringLiteral("AuditorName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("AuditProcedureTypeNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("AuditProcedureTypeName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("AuditFlag"), FieldKind::Bool), FieldDef::make(QStringLiteral("AuditDate"), FieldKind::DateTime),
               FieldDef::make(QStringLiteral("AuditRemark"), FieldKind::Text), FieldDef::make(QStringLiteral("RejectEmployeeNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("RejectEmployeeName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("RejectDate"), FieldKind::DateTime), FieldDef::make(QStringLiteral("RejectRemark"), FieldKind::Text)});
    for (const auto &r : rows) {
        const int row = d.appendRow();
        // Every step belongs to order 9 and gets serial number row+1. A kind of 0 leaves the kind
        // name empty.
        d.setInt64(row, 0, 9);
        d.setInt32(row, 1, row + 1);
        d.setInt32(row, 2, r[0]);
        d.setText(row, 3, QStringLiteral("员工%1").arg(r[0]));
        d.setInt32(row, 4, r[1]);
        d.setText(row, 5, r[1] ? QStringLiteral("类型%1").arg(r[1]) : QString());
        d.setBool(row, 6, r[2] != 0);
    }
    return d;
}

// The shown icons of every row: A approved, U up, D down, X delete, - none.
QString icons(const StepEditModel &m)
{
    // Four characters per row, with rows separated by a space. For example, A--- is an approved
    // step that shows only its mark.
    QStringList rows;
    for (int r = 0; r < m.working.rowCount(); ++r) {
        QString s;
        s += m.iconShown(r, StepEditModel::IconApproved) ? u'A' : u'-';
        s += m.iconShown(r, StepEditModel::IconMoveUp) ? u'U' : u'-';
        s += m.iconShown(r, StepEditModel::IconMoveDown) ? u'D' : u'-';
        s += m.iconShown(r, StepEditModel::IconDelete) ? u'X' : u'-';
        rows << s;
    }
    return rows.join(u' ');
}

QString auditors(const StepEditModel &m)
{
    QStringList out;
    // Each row as auditor/kind, e.g. 2/1 for auditor 2 with kind 1.
    for (int r = 0; r < m.working.rowCount(); ++r)
        out << QStringLiteral("%1/%2").arg(ApprovalSteps::integerOf(m.working, r, "AuditorNo"))
                   .arg(ApprovalSteps::integerOf(m.working, r, "AuditProcedureTypeNo"));
    return out.join(u' ');
}

TEST(StepEditModelTest, ApprovedStepsStayPutAndIconsFollowEveryChange)
{
    StepEditModel m;
    m.load(stepsOf({{2, 1, 1}, {3, 2, 0}, {4, 1, 0}}), 9);
    // The approved step has only its mark; the step under it cannot move above it.
    EXPECT_EQ(icons(m), QStringLiteral("A--- --DX -U-X"));

    // Moving row 1 up would put a pending step above the approved one, so an error text comes
    // back.
    EXPECT_FALSE(m.move(1, -1).isEmpty()) << "above an approved step";
    // A move, a delete or an edit of the approved row 0 is refused with a message naming row 1,
    // and the rows stay 2/1 3/2 4/1.
    EXPECT_EQ(m.move(0, 1), QStringLiteral("行号【1】：已审核"));
    EXPECT_EQ(m.remove(0), QStringLiteral("行号【1】：已审核"));
    EXPECT_EQ(m.editRefusal(0), QStringLiteral("行号(1)【审核流程】：已审核"));
    EXPECT_EQ(auditors(m), QStringLiteral("2/1 3/2 4/1"));

    // Two pending steps swap approver and kind; the icons are those of their new places.
    EXPECT_EQ(m.move(2, -1), QString());
    EXPECT_EQ(auditors(m), QStringLiteral("2/1 4/1 3/2"));
    EXPECT_EQ(icons(m), QStringLiteral("A--- --DX -U-X"));

    // append adds an empty step at index 3, and the former last row gains a down icon.
    const int added = m.append();
    EXPECT_EQ(added, 3);
    EXPECT_EQ(icons(m), QStringLiteral("A--- --DX -UDX -U-X"));
    // Deleting row 1 shifts the rows below it up. The appended row shows 0/0 because it has
    // neither auditor nor kind.
    EXPECT_EQ(m.remove(1), QString());
    EXPECT_EQ(auditors(m), QStringLiteral("2/1 3/2 0/0"));
    EXPECT_EQ(icons(m), QStringLiteral("A--- --DX -U-X"));
}

TEST(StepEditModelTest, RequiredCheckNamesEveryMissingFieldPerRow)
{
    TModuleFieldClass auditor, kind, remark;
    auditor.FieldName = QStringLiteral("AuditorName");
    auditor.FieldCaption = QStringLiteral("审核人");
    auditor.KeyFieldName = QStringLiteral("AuditorNo");
    auditor.RequiredFlag = true;
    kind.FieldName = QStringLiteral("AuditProcedureTypeName");
    kind.FieldCaption = QStringLiteral("审批类型");
    kind.KeyFieldName = QStringLiteral("AuditProcedureTypeNo");
    kind.RequiredFlag = true;
    remark.FieldName = QStringLiteral("Remark");
    remark.FieldCaption = QStringLiteral("注意事项");

    StepEditModel m;
    m.load(stepsOf({{2, 1, 0}, {3, 0, 0}}), 9);
    // Only auditor and kind carry RequiredFlag; the remark field is never reported.
    const QList<const TModuleFieldClass *> fields{&auditor, &kind, &remark};
    // A reference is missing when its key is 0, whatever text it shows.
    EXPECT_EQ(m.requiredCheck(fields), QStringLiteral("行号(2)：【审批类型】：此项是必填项。"));
    m.append();
    // Row numbers start at 1, and each missing field gets its own line. Lines are ordered by row,
    // then by field, and joined by \r\n.
    EXPECT_EQ(m.requiredCheck(fields), QStringLiteral("行号(2)：【审批类型】：此项是必填项。\r\n"
                                                      "行号(3)：【审核人】：此项是必填项。\r\n"
                                                      "行号(3)：【审批类型】：此项是必填项。"));

    // The packet for the server has the loaded columns only, renumbered in row order.
    m.remove(0);
    m.renumber();
    DataSet sent;
    ASSERT_EQ(decodePacket(m.editedPacket(), sent), QString());
    EXPECT_EQ(sent.fieldCount(), m.original.fieldCount());
    ASSERT_EQ(sent.rowCount(), 2);
    EXPECT_EQ(ApprovalSteps::integerOf(sent, 0, "SerialNo"), 1);
    EXPECT_EQ(ApprovalSteps::integerOf(sent, 1, "SerialNo"), 2);
    EXPECT_EQ(ApprovalSteps::integerOf(sent, 1, "OrderNo"), 9);
}

TEST(ApprovalStepsTest, CurrentStepCancelAndComments)
{
    DataSet s = stepsOf({{2, 1, 1}, {3, 2, 0}, {4, 1, 0}});
    // Step 0 is approved, so step 1 is current and only its auditor, 3, is asked to approve.
    EXPECT_EQ(ApprovalSteps::currentStep(s), 1);
    EXPECT_TRUE(ApprovalSteps::isCurrentApprover(s, 3));
    EXPECT_FALSE(ApprovalSteps::isCurrentApprover(s, 2));
    // Only the auditor of the last approved step may cancel, and not once the document is audited.
    EXPECT_TRUE(ApprovalSteps::canCancel(s, 2, false));
    EXPECT_FALSE(ApprovalSteps::canCancel(s, 2, true)) << "audited";
    EXPECT_FALSE(ApprovalSteps::canCancel(s, 3, false));
    // Approving step 1 makes auditor 3 the last approver, so the right to cancel moves from 2 to
    // 3.
    s.setBool(1, 6, true);
    EXPECT_FALSE(ApprovalSteps::canCancel(s, 2, false)) << "step 2 is the last approved now";
    EXPECT_TRUE(ApprovalSteps::canCancel(s, 3, false));

    // A step rejected, then approved: both events, oldest first.
    s.setDateTime(1, 7, QDateTime(QDate(2026, 5, 2), QTime(9, 0)));
    s.setText(1, 8, QStringLiteral("好"));
    s.setInt32(1, 9, 3);
    s.setText(1, 10, QStringLiteral("丙"));
    s.setDateTime(1, 11, QDateTime(QDate(2026, 5, 1), QTime(17, 30)));
    s.setText(1, 12, QStringLiteral("数量不对"));
    EXPECT_EQ(ApprovalSteps::cardComment(s, 1), QStringLiteral("\r\n【驳回】丙 2026-05-01 17:30:00 数量不对\r\n【批准】2026-05-02 09:00:00 好"));
    // A step with neither an approval nor a rejection has an empty comment.
    EXPECT_EQ(ApprovalSteps::cardComment(s, 2), QString());
}

TEST(ApprovalStepsTest, CardsFourToARow)
{
    struct Case
    {
        int steps, range;
    };
    // One to four steps need 160, and each further row of four adds 144. So 5 steps give 304, and
    // 9 steps, which fill three rows, give 448.
    for (const Case c : {Case{1, 160}, Case{4, 160}, Case{5, 304}, Case{9, 448}})
        EXPECT_EQ(ApprovalSteps::scrollRange(c.steps), c.range) << c.steps;
    // Cards start at (16,16) and step 272 across and 144 down, so card 4 opens the second row at
    // (16,160).
    EXPECT_EQ(ApprovalSteps::cardPosition(0), QPoint(16, 16));
    EXPECT_EQ(ApprovalSteps::cardPosition(1), QPoint(16 + 272, 16));
    EXPECT_EQ(ApprovalSteps::cardPosition(4), QPoint(16, 160));
    // 12648384 is 0xC0FFC0, whose red and blue bytes are equal, so swapping them changes nothing.
    EXPECT_EQ(ApprovalSteps::rgbOfColourValue(12648384), 0xC0FFC0u);
    EXPECT_EQ(ApprovalSteps::rgbOfColourValue(255), 0xFF0000u) << "VCL colours are blue-green-red";
}

}
