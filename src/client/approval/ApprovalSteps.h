#pragma once

#include "core/data/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

namespace tessaro {

class TModuleFieldClass;

// The approval steps of a document as the approval windows read them, without widgets. Steps
// are rows of "SerialNo", "AuditorNo", "AuditorName", "AuditProcedureTypeName", "AuditFlag" ...
// in serial order.
namespace ApprovalSteps {

bool isApproved(const DataSet &steps, int row);
// The current step: the first not approved (-1 when every step is).
int currentStep(const DataSet &steps);
// The last approved step in step order (-1: none).
int lastApproved(const DataSet &steps);
int integerOf(const DataSet &steps, int row, const char *field);
QString textOf(const DataSet &steps, int row, const char *field);

// Whether the employee may cancel an approval: the approver of the last approved step, while
// the document is not audited.
bool canCancel(const DataSet &steps, int employeeNo, bool documentAudited);
// Whether the employee acts on the current step (approve, reject).
bool isCurrentApprover(const DataSet &steps, int employeeNo);

// A card's comment: its events in time order, "\r\n【批准】<date> <comment>" when approved and
// "\r\n【驳回】<who> <date> <reason>" when rejected (dates with the time of day).
QString cardComment(const DataSet &steps, int row);

// Card layout: 4 per row, 224 × 128 with 16-pixel margins and 32 more between cards of a row.
constexpr int PanelCountPerRow = 4;
constexpr int PanelWidth = 224;
constexpr int PanelHeight = 128;
constexpr int PanelMargin = 16;
QPoint cardPosition(int index);
// The scroll range of n cards: ceil(n ÷ 4) × 144 + 16.
int scrollRange(int steps);

// A VCL colour value (0x00BBGGRR) as red, green, blue.
unsigned rgbOfColourValue(qint64 value);

}

// The step editor's working copy: the steps as loaded (`original`), and `working`, the same
// columns plus the four icon columns (approved mark, move up, move down, delete; -1 = hidden).
// Every change recomputes the icons.
class StepEditModel
{
public:
    static const QStringList &iconFields();
    enum Icon { IconApproved, IconMoveUp, IconMoveDown, IconDelete };

    void load(const DataSet &steps, qint64 orderNo);
    DataSet original;
    DataSet working;
    qint64 orderNo = 0;

    void recomputeIcons();
    bool iconShown(int row, Icon icon) const;

    // A new pending step for this document; its row.
    int append();
    // The auditor and the kind of a step, with their display texts from the library.
    void setAuditor(int row, int employeeNo);
    void setKind(int row, int kindNo);
    void setRemark(int row, const QString &text);

    // Empty on success, else the refusal ("行号【n】：已审核").
    QString remove(int row);
    QString move(int row, int delta);
    // The note of a pop-up on an approved step ("行号(n)【审核流程】：已审核"), empty when allowed.
    QString editRefusal(int row) const;

    // Renumbers 1 … n in row order and gives every step the document number.
    void renumber();
    // The required-field check of every row: one line "行号(n)：【caption】：此项是必填项。" per
    // missing field (a reference is missing when its key is 0), joined by line breaks.
    QString requiredCheck(const QList<const TModuleFieldClass *> &fields) const;

    // The steps as the server takes them: the loaded columns, without the icon columns.
    QByteArray originalPacket() const;
    QByteArray editedPacket() const;

    // Copies the steps of another document as pending steps (approvers, kinds, instructions).
    void copyFrom(const DataSet &steps);
};

}
