#pragma once

#include "core/data/DataSet.h"

#include <QDialog>
#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace tessaro {

class TClickLabel;
class TfrmBaseOrder;
class TModuleClass;

// One step's card: rounded, light green when approved, light grey otherwise.
class TApprovalCard : public QFrame
{
    Q_OBJECT
public:
    explicit TApprovalCard(QWidget *parent = nullptr);
    void setApproved(bool approved);
    bool isApproved() const { return m_approved; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_approved = false;
};

// The approval window of a document ("【<module>】 <n> - 审核流程"): the operating panel (the
// current step's kind and instructions, the comment, approve, reject, cancel, edit the steps,
// the history link) over a scrolling area of step cards, four to a row with arrows between
// them. One instance, reused for every document.
class TfrmOrderAuditProcedureAudit : public QDialog
{
    Q_OBJECT
public:
    static TfrmOrderAuditProcedureAudit *instance();
    static bool exists();

    // Shows the steps of the document the window shows (it reloaded it just before).
    void prepare(TfrmBaseOrder *orderForm);
    // Paints the cards and the panel from the document window's steps.
    void repaintSteps();

    bool btnApproveClick();
    bool btnRejectClick();
    bool btnCancelApproveClick();
    void btnEditOrderAuditProcedureClick();
    void showHistory();

    static constexpr int PanelCountPerRow = 4;
    static constexpr int PanelWidth = 224;
    static constexpr int PanelHeight = 128;
    static constexpr int PanelMargin = 16;

    QPointer<TfrmBaseOrder> OrderForm;
    const TModuleClass *MP = nullptr;
    qint64 OrderNo = 0;
    bool OrderAuditFlag = false;
    DataSet steps;

    QScrollArea *ScrollContainer = nullptr;
    QWidget *CardArea = nullptr;
    QList<TApprovalCard *> RecordPanelList;
    QList<QLabel *> AuditFlagControlList, ArrowControlList, DepartmentControlList, AuditorControlList;
    QList<QPlainTextEdit *> RemarkControlList;
    QWidget *OperatingPanel = nullptr;
    QLabel *ApprovalPendingControl = nullptr;
    QLabel *AuditProcedureTypeControlLabel = nullptr;
    QLineEdit *AuditProcedureTypeControl = nullptr;
    QLabel *NotesControlLabel = nullptr;
    QLineEdit *NotesControl = nullptr;
    QLabel *MemoRemarkLabel = nullptr;
    QPlainTextEdit *MemoRemark = nullptr;
    QPushButton *btnEditOrderAuditProcedure = nullptr, *btnApprove = nullptr, *btnReject = nullptr, *btnCancelApprove = nullptr;
    TClickLabel *lblAuditRecord = nullptr;
    // The last note or error the window showed.
    QString lastMessage;

private:
    explicit TfrmOrderAuditProcedureAudit(QWidget *parent = nullptr);
    void ensureCards(int count);
    bool act(QPushButton *button, int (*call)(int, qint64, int, const QString &), bool closeAfter);
};

}
