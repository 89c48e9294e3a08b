/*
 * Reads and edits a document's approval steps held in a DataSet, without any widgets. The
 * ApprovalSteps functions read cells by field name and treat a missing column, an out-of-range row
 * or a null cell as 0 or empty text. From the AuditFlag column they work out which step is
 * current, which was approved last, and who may act or cancel; they also lay out step cards and
 * convert colour values. StepEditModel keeps the loaded rows in `original` and an editable copy in
 * `working` that has four extra icon columns, and each change to the rows ends in recomputeIcons.
 * editedPacket drops the icon columns again by copying only the original's fields, and display
 * names come from the cached base-data library.
 */
#include "client/approval/ApprovalSteps.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/windows/base/TranslateText.h"
#include "core/data/FieldDef.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"

namespace tessaro {

namespace {

// The line break used inside card comments and check messages: the login state's own break when it
// is set, else CR LF.
QString br()
{
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

// A column the set lacks is skipped without notice. An invalid or null QVariant writes a null cell
// instead of a value, which is how setKind clears a colour.
void setCell(DataSet &d, int row, const char *field, const QVariant &value)
{
    const int c = d.fieldIndex(QString::fromLatin1(field));
    if (c < 0)
        return;
    if (!value.isValid() || value.isNull())
        d.setNull(row, c);
    else
        d.setValue(row, c, value);
}

// A column of a library record (empty when the library lacks the table, the record or the column).
QString libraryText(const char *moduleCode, qint64 key, const char *field)
{
    // A non-positive key returns empty text before any lookup, so the employee or kind number 0 of
    // a fresh step gives empty display texts.
    const TModuleClass *m = GetModuleByCode(QString::fromLatin1(moduleCode));
    if (!m || key <= 0)
        return QString();
    cache::BaseDataLibrary &lib = cache::baseDataLibrary();
    cache::BaseDataTable *table = lib.GetModuleTable(m->ModuleNo);
    // The record is searched by the key's decimal text; a missing table and a missing record both
    // end as row -1.
    const int row = table ? lib.findRecord(m->ModuleNo, QString::number(key)) : -1;
    if (row < 0)
        return QString();
    const DataSet &d = table->dataSet();
    const int c = d.fieldIndex(QString::fromLatin1(field));
    // A null cell reads as empty, the same as a missing column.
    return c < 0 || d.isNull(row, c) ? QString() : d.keyText(row, c);
}

// The fixed-width "yyyy-MM-dd hh:mm:ss" form matters because cardComment sorts events by this
// text, and for this form string order equals time order.
QString dateText(const DataSet &d, int row, const char *field)
{
    const int c = d.fieldIndex(QString::fromLatin1(field));
    if (c < 0 || d.isNull(row, c))
        return QString();
    const QDateTime t = d.dateTimeValue(row, c);
    // A value that is not a valid date falls back to the set's own display text.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : d.displayText(row, c);
}

}

namespace ApprovalSteps {

// Bool columns give 1 or 0, Text columns are parsed with toInt so non-numeric text gives 0, and
// other kinds are cut to int. A missing column, an out-of-range row and a null all give 0, so
// callers cannot tell a stored 0 from an absent value.
int integerOf(const DataSet &steps, int row, const char *field)
{
    const int c = steps.fieldIndex(QString::fromLatin1(field));
    if (c < 0 || row < 0 || row >= steps.rowCount() || steps.isNull(row, c))
        return 0;
    if (steps.kind(c) == FieldKind::Bool)
        return steps.boolValue(row, c) ? 1 : 0;
    if (steps.kind(c) == FieldKind::Text)
        return steps.text(row, c).toInt();
    return int(steps.integerValue(row, c));
}

// Uses the same guards as integerOf and returns empty text in each of those cases.
QString textOf(const DataSet &steps, int row, const char *field)
{
    const int c = steps.fieldIndex(QString::fromLatin1(field));
    return c < 0 || row < 0 || row >= steps.rowCount() || steps.isNull(row, c) ? QString() : steps.keyText(row, c);
}

// Only the value 1 counts as approved; null, 0 or any other number means pending.
bool isApproved(const DataSet &steps, int row)
{
    return integerOf(steps, row, "AuditFlag") == 1;
}

// Scans from the top: with steps approved, pending, approved, the current step is row 1 even
// though row 2 is approved.
int currentStep(const DataSet &steps)
{
    for (int r = 0; r < steps.rowCount(); ++r)
        if (!isApproved(steps, r))
            return r;
    return -1;
}

// Scans every row instead of stopping at the first pending one, so in the same example it returns
// 2.
int lastApproved(const DataSet &steps)
{
    int last = -1;
    for (int r = 0; r < steps.rowCount(); ++r)
        if (isApproved(steps, r))
            last = r;
    return last;
}

// With no approved row `last` is -1 and the answer is false. Otherwise only that row's auditor may
// cancel, and no one may once the document itself is audited.
bool canCancel(const DataSet &steps, int employeeNo, bool documentAudited)
{
    const int last = lastApproved(steps);
    return !documentAudited && last >= 0 && integerOf(steps, last, "AuditorNo") == employeeNo;
}

// False when every step is approved, because currentStep then returns -1.
bool isCurrentApprover(const DataSet &steps, int employeeNo)
{
    const int current = currentStep(steps);
    return current >= 0 && integerOf(steps, current, "AuditorNo") == employeeNo;
}

// Each event's text opens with a line break. A step has a rejection event when RejectEmployeeNo is
// positive, whether or not it is also approved.
QString cardComment(const DataSet &steps, int row)
{
    struct Event
    {
        QString when;
        QString text;
    };
    QList<Event> events;
    if (isApproved(steps, row)) {
        const QString when = dateText(steps, row, "AuditDate");
        events.append({when, br() + QStringLiteral("【") + TranslateText("批准") + QStringLiteral("】") + when + u' '
                                 + textOf(steps, row, "AuditRemark")});
    }
    if (integerOf(steps, row, "RejectEmployeeNo") > 0) {
        const QString when = dateText(steps, row, "RejectDate");
        events.append({when, br() + QStringLiteral("【") + TranslateText("驳回") + QStringLiteral("】")
                                 + textOf(steps, row, "RejectEmployeeName") + u' ' + when + u' ' + textOf(steps, row, "RejectRemark")});
    }
    // Events are ordered by their date text. stable_sort keeps the approval first when both texts
    // are equal, for example both empty because the dates are null.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.when < b.when; });
    QString text;
    for (const Event &e : events)
        text += e.text;
    return text;
}

QPoint cardPosition(int index)
{
    const int column = index % PanelCountPerRow, line = index / PanelCountPerRow;
    return {PanelMargin + column * (PanelWidth + PanelMargin + 32), PanelMargin + line * (PanelHeight + PanelMargin)};
}

// Integer ceiling division: 5 steps give (5 + 3) / 4 = 2 lines, and 2 × 144 + 16 = 304. No steps
// give just the margin, 16.
int scrollRange(int steps)
{
    return (steps + PanelCountPerRow - 1) / PanelCountPerRow * (PanelHeight + PanelMargin) + PanelMargin;
}

unsigned rgbOfColourValue(qint64 value)
{
    // Keeps the low 24 bits, then swaps the lowest and the highest byte. The stored value 0x0000FF
    // therefore becomes 0xFF0000, red.
    const unsigned v = unsigned(value) & 0xFFFFFFu;
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

}

// The names follow the order of the Icon enum, so iconFields().at(icon) and base + icon reach the
// same column. The static list is built on first use.
const QStringList &StepEditModel::iconFields()
{
    static const QStringList names{QStringLiteral("IconApproved"), QStringLiteral("IconMoveUp"), QStringLiteral("IconMoveDown"),
                                   QStringLiteral("IconDelete")};
    return names;
}

// The icon columns are appended after all loaded columns, so every loaded column keeps its index
// in `working`; editedPacket relies on that. Only non-null cells are copied into the new rows.
void StepEditModel::load(const DataSet &steps, qint64 number)
{
    orderNo = number;
    original = steps;
    QList<FieldDef> fields = steps.fields();
    for (const QString &name : iconFields())
        fields << FieldDef::make(name, FieldKind::Int32);
    working = DataSet(fields);
    for (int r = 0; r < steps.rowCount(); ++r) {
        const int row = working.appendRow();
        for (int c = 0; c < steps.fieldCount(); ++c)
            if (!steps.isNull(r, c))
                working.setValue(row, c, steps.value(r, c));
        // Display texts the packet may lack come from the library.
        if (ApprovalSteps::textOf(working, row, "AuditorName").isEmpty())
            setAuditor(row, ApprovalSteps::integerOf(working, row, "AuditorNo"));
        // When the kind name is empty, the kind's name and colour are filled from the library, as
        // for the auditor above.
        if (ApprovalSteps::textOf(working, row, "AuditProcedureTypeName").isEmpty())
            setKind(row, ApprovalSteps::integerOf(working, row, "AuditProcedureTypeNo"));
    }
    // The icons are computed once all rows exist, because each row's move-up icon depends on the
    // row before it.
    recomputeIcons();
}

// An icon cell holds its own enum value when shown and -1 when hidden.
void StepEditModel::recomputeIcons()
{
    const int base = working.fieldIndex(iconFields().first());
    // A model that was never loaded has no icon columns, and nothing is done.
    if (base < 0)
        return;
    const int n = working.rowCount();
    for (int r = 0; r < n; ++r) {
        const bool approved = ApprovalSteps::isApproved(working, r);
        // Move-up is hidden on the first row and right below an approved row, matching move's
        // refusal to swap with an approved step. With rows approved, pending, pending, row 1 has
        // no up arrow and row 2 has an up arrow but no down arrow.
        const bool previousApproved = r > 0 && ApprovalSteps::isApproved(working, r - 1);
        working.setInt32(r, base + IconApproved, approved ? IconApproved : -1);
        working.setInt32(r, base + IconMoveUp, approved || r == 0 || previousApproved ? -1 : IconMoveUp);
        // Move-down is hidden only on approved rows and the last row, so a pending row just above
        // an approved one still shows it, and move then refuses.
        working.setInt32(r, base + IconMoveDown, approved || r == n - 1 ? -1 : IconMoveDown);
        working.setInt32(r, base + IconDelete, approved ? -1 : IconDelete);
    }
}

// Shown means non-null and non-negative, so IconApproved, whose value is 0, still counts as shown.
bool StepEditModel::iconShown(int row, Icon icon) const
{
    const int c = working.fieldIndex(iconFields().at(icon));
    return c >= 0 && row >= 0 && row < working.rowCount() && !working.isNull(row, c) && working.int32Value(row, c) >= 0;
}

// The new row's serial is its position plus one. Auditor and kind stay 0 until setAuditor and
// setKind run, which requiredCheck can report as missing through their key columns.
int StepEditModel::append()
{
    const int row = working.appendRow();
    setCell(working, row, "OrderNo", orderNo);
    setCell(working, row, "SerialNo", row + 1);
    setCell(working, row, "AuditorNo", 0);
    setCell(working, row, "AuditProcedureTypeNo", 0);
    setCell(working, row, "AuditFlag", 0);
    recomputeIcons();
    return row;
}

void StepEditModel::setAuditor(int row, int employeeNo)
{
    // The department comes from the employee record when it has one. Otherwise it is looked up
    // through the employee's DepartmentNo in the department library.
    setCell(working, row, "AuditorNo", employeeNo);
    setCell(working, row, "AuditorName", libraryText("frmEmployee", employeeNo, "EmployeeName"));
    QString department = libraryText("frmEmployee", employeeNo, "DepartmentName");
    if (department.isEmpty())
        department = libraryText("frmDepartment", libraryText("frmEmployee", employeeNo, "DepartmentNo").toLongLong(), "DepartmentName");
    setCell(working, row, "AuditorDepartmentName", department);
}

// An empty library colour stores a null cell, so a kind without a colour leaves no colour behind
// from the kind chosen before it.
void StepEditModel::setKind(int row, int kindNo)
{
    setCell(working, row, "AuditProcedureTypeNo", kindNo);
    setCell(working, row, "AuditProcedureTypeName", libraryText("frmAuditProcedureType", kindNo, "AuditProcedureTypeName"));
    const QString colour = libraryText("frmAuditProcedureType", kindNo, "BackgroundColor");
    setCell(working, row, "BackgroundColor", colour.isEmpty() ? QVariant() : QVariant(colour));
}

void StepEditModel::setRemark(int row, const QString &text)
{
    setCell(working, row, "Remark", text);
}

// Pending rows and out-of-range rows both give empty text, because isApproved reads 0 for a row
// outside the set.
QString StepEditModel::editRefusal(int row) const
{
    if (!ApprovalSteps::isApproved(working, row))
        return QString();
    return TranslateText("行号") + QStringLiteral("(%1)【").arg(row + 1) + TranslateText("审核流程") + QStringLiteral("】：")
           + TranslateText("已审核");
}

static QString approvedRefusal(int row)
{
    return TranslateText("行号") + QStringLiteral("【%1】：").arg(row + 1) + TranslateText("已审核");
}

// An out-of-range row is ignored and returns empty text, the same result as success. The remaining
// rows keep their SerialNo until renumber runs.
QString StepEditModel::remove(int row)
{
    if (row < 0 || row >= working.rowCount())
        return QString();
    if (ApprovalSteps::isApproved(working, row))
        return approvedRefusal(row);
    working.removeRow(row);
    recomputeIcons();
    return QString();
}

// Any distance is accepted as long as both ends are in range and neither row is approved.
QString StepEditModel::move(int row, int delta)
{
    const int other = row + delta;
    if (row < 0 || other < 0 || row >= working.rowCount() || other >= working.rowCount())
        return QString();
    if (ApprovalSteps::isApproved(working, row))
        return approvedRefusal(row);
    if (ApprovalSteps::isApproved(working, other))
        return approvedRefusal(other);
    // Values swap, the icon columns stay and are recomputed.
    const int icons = working.fieldIndex(iconFields().first());
    for (int c = 0; c < working.fieldCount(); ++c) {
        // The icon columns come after all loaded columns, so every index from `icons` on is an
        // icon column. When the set has no icon columns, every column is swapped.
        if (c >= icons && icons >= 0)
            continue;
        // A null is carried as an invalid QVariant, so it swaps as a null instead of as a default
        // value. SerialNo swaps too and stays with its row until renumber.
        const QVariant a = working.isNull(row, c) ? QVariant() : working.value(row, c);
        const QVariant b = working.isNull(other, c) ? QVariant() : working.value(other, c);
        if (b.isValid())
            working.setValue(row, c, b);
        else
            working.setNull(row, c);
        if (a.isValid())
            working.setValue(other, c, a);
        else
            working.setNull(other, c);
    }
    recomputeIcons();
    return QString();
}

// Needed after remove and move. Removing the middle row of three leaves serials 1 and 3, which
// this turns into 1 and 2.
void StepEditModel::renumber()
{
    for (int r = 0; r < working.rowCount(); ++r) {
        setCell(working, r, "SerialNo", r + 1);
        setCell(working, r, "OrderNo", orderNo);
    }
}

// Only fields flagged required are checked. When a field has its own key column present in
// `working`, it is missing if that key reads 0; otherwise its trimmed text must not be empty.
// Lines run row by row, then in the order of `fields`.
QString StepEditModel::requiredCheck(const QList<const TModuleFieldClass *> &fields) const
{
    QStringList lines;
    for (int r = 0; r < working.rowCount(); ++r) {
        for (const TModuleFieldClass *f : fields) {
            if (!f->RequiredFlag)
                continue;
            bool missing;
            const QString key = f->KeyFieldName.trimmed();
            if (!key.isEmpty() && key != f->FieldName && working.fieldIndex(key) >= 0)
                missing = ApprovalSteps::integerOf(working, r, key.toLatin1().constData()) == 0;
            else
                missing = ApprovalSteps::textOf(working, r, f->FieldName.toLatin1().constData()).trimmed().isEmpty();
            if (missing)
                lines << TranslateText("行号") + QStringLiteral("(%1)：【").arg(r + 1) + TranslateText(f->FieldCaption) + QStringLiteral("】：")
                             + TranslateText("此项是必填项。");
        }
    }
    // An empty result means nothing is missing.
    return lines.join(br());
}

QByteArray StepEditModel::originalPacket() const
{
    return encodePacket(original);
}

// Built on the loaded field list, so the inner loop stops before the icon columns. The first
// columns of `working` match `original` by index because load appended the icons after them.
QByteArray StepEditModel::editedPacket() const
{
    DataSet out(original.fields());
    for (int r = 0; r < working.rowCount(); ++r) {
        const int row = out.appendRow();
        for (int c = 0; c < out.fieldCount(); ++c)
            if (!working.isNull(r, c))
                out.setValue(row, c, working.value(r, c));
    }
    return encodePacket(out);
}

void StepEditModel::copyFrom(const DataSet &steps)
{
    // Each source row becomes a fresh pending step through append. Only auditor, kind and remark
    // are carried over; flags, dates and rejections are not.
    for (int r = 0; r < steps.rowCount(); ++r) {
        const int row = append();
        setAuditor(row, ApprovalSteps::integerOf(steps, r, "AuditorNo"));
        setKind(row, ApprovalSteps::integerOf(steps, r, "AuditProcedureTypeNo"));
        setRemark(row, ApprovalSteps::textOf(steps, r, "Remark"));
    }
    recomputeIcons();
}

}
