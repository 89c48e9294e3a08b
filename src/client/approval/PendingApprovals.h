#pragma once

#include "core/data/DataSet.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableWidget;
class QTimer;

namespace tessaro {

class TfrmBaseOrder;

// "我的【待审批】": the documents whose current approval step is the logged-in employee's, oldest
// first. A refresh button counts down from an hour ("刷新\r\n<seconds>s") and refreshes at 0;
// every refresh sends the count to the main window's badge. Clicking a row's kind opens the
// document and its approval window and takes the row off the list. One instance.
class TfrmMyPendingAuditProcedureOrder : public QDialog
{
    Q_OBJECT
public:
    static TfrmMyPendingAuditProcedureOrder *instance();
    static bool exists();

    // Reads the list again; the row count (-1 when the call failed).
    int refreshList();
    // The row's document opened with its approval window; the row leaves the list.
    void openRow(int row);
    // One tick of the one-second timer.
    void tick();
    int kindColumn() const { return 3; }

    static constexpr int RefreshPerSeconds = 3600;
    int CountDownToRefresh = RefreshPerSeconds;
    QPushButton *btnRefresh = nullptr;
    QTableWidget *gridData = nullptr;
    QTimer *TimerRefresh = nullptr;
    DataSet DatasetAuditProcedurePending;

protected:
    void showEvent(QShowEvent *event) override;

private:
    explicit TfrmMyPendingAuditProcedureOrder(QWidget *parent = nullptr);
    void fillGrid();
    void sendCount();
};

// Shows the pending list (refreshed); with `closeWhenEmpty` it closes again at once when the list
// is empty (the start of the program).
void ShowMyPendingApprovals(bool closeWhenEmpty);
// Reads the count again and sends it to the main window (the list window is refreshed when it
// exists). The count, -1 when the call failed.
int RefreshMyPendingApprovals();

// Where the count goes: the main window's badge unless replaced.
using PendingCountReceiver = std::function<void(int count)>;
void setPendingCountReceiver(PendingCountReceiver receiver);

// The document window's approval button: with a stored document, the step editor when the
// document has no steps yet, else the approval window.
void OpenApprovalOfDocument(TfrmBaseOrder *form);

}
