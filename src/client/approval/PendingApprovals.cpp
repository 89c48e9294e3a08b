/*
 * Runs the "my pending approvals" list window and the pending count the rest of the client shows.
 * readPending fetches the logged-in employee's pending rows from the server and sorts them by
 * OrderDate. The single dialog instance keeps those rows, fills a four-column grid and passes the
 * row count either to an installed receiver or to the main window. A one-second timer counts down
 * to the next automatic refresh. OpenApprovalOfDocument decides, for a document window, between
 * the step editor and the approval window.
 */
#include "client/approval/PendingApprovals.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/approval/TfrmOrderAuditProcedureAudit.h"
#include "client/approval/TfrmOrderAuditProcedureEdit.h"
#include "client/approval/ApprovalSteps.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/documents/audit/LinkedDocuments.h"
#include "client/mainwindow/TfrmMain.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/TranslateText.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"

#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// QPointer turns null when the dialog is destroyed, so instance() then builds a new one and
// exists() reports false.
QPointer<TfrmMyPendingAuditProcedureOrder> &slot()
{
    static QPointer<TfrmMyPendingAuditProcedureOrder> form;
    return form;
}

PendingCountReceiver &receiver()
{
    static PendingCountReceiver r;
    return r;
}

// An installed receiver takes over completely and the main window is then not told. With neither a
// receiver nor a main window, the count is dropped.
void sendCountOut(int count)
{
    if (receiver())
        receiver()(count);
    else if (TfrmMain *main = MainForm())
        main->Refresh_PendingAuditProcedureOrder_Count(count);
}

// The pending rows for the logged-in employee, oldest first; false when the call failed.
bool readPending(DataSet &rows)
{
    // An empty packet or a decode error message counts as failure, and `rows` is then left
    // untouched.
    const QByteArray packet = remote::InterfaceGetPendingOrderAuditProcedureData(loginState().EmployeeNo);
    DataSet read;
    if (packet.isEmpty() || !decodePacket(packet, read).isEmpty())
        return false;
    RowList order = read.allRows();
    // Rows are sorted only when the sort text parses; otherwise the server's order is kept. The
    // rows are then copied in that order into a fresh set with the same fields.
    if (const auto keys = read.parseSortText(u"OrderDate ASC"))
        read.sortRows(order, *keys);
    rows = DataSet(read.fields());
    for (int r : order)
        rows.appendRowFrom(read, r);
    return true;
}

}

TfrmMyPendingAuditProcedureOrder *TfrmMyPendingAuditProcedureOrder::instance()
{
    // Created on first use, without a parent.
    if (!slot())
        slot() = new TfrmMyPendingAuditProcedureOrder();
    return slot();
}

bool TfrmMyPendingAuditProcedureOrder::exists()
{
    return !slot().isNull();
}

TfrmMyPendingAuditProcedureOrder::TfrmMyPendingAuditProcedureOrder(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMyPendingAuditProcedureOrder"));
    setWindowTitle(TranslateText("我的【待审批】"));
    auto *layout = new QVBoxLayout(this);
    btnRefresh = new QPushButton(this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setToolTip(TranslateText("刷新"));
    btnRefresh->setFixedSize(96, 48);
    btnRefresh->setAutoDefault(false);
    layout->addWidget(btnRefresh);
    gridData = new QTableWidget(this);
    gridData->setObjectName(QStringLiteral("gridData"));
    gridData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridData->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridData->verticalHeader()->hide();
    layout->addWidget(gridData);
    TimerRefresh = new QTimer(this);
    // Each timeout calls tick, which lowers the countdown by one, so the countdown is in seconds.
    TimerRefresh->setInterval(1000);
    connect(TimerRefresh, &QTimer::timeout, this, [this] { tick(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { refreshList(); });
    // Only clicks in the kind column open a document; clicks in other columns just select the row.
    connect(gridData, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == kindColumn())
            openRow(row);
    });
    resize(560, 400);
    btnRefresh->setText(TranslateText("刷新") + QStringLiteral("\n%1s").arg(CountDownToRefresh));
}

void TfrmMyPendingAuditProcedureOrder::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The countdown begins only once the window is shown; start() on a running timer restarts its
    // interval.
    TimerRefresh->start();
}

void TfrmMyPendingAuditProcedureOrder::tick()
{
    // At 0, refreshList resets the countdown to RefreshPerSeconds, so a refresh happens every 3600
    // ticks. The label is then redrawn with the reset value.
    if (--CountDownToRefresh <= 0)
        refreshList();
    btnRefresh->setText(TranslateText("刷新") + QStringLiteral("\n%1s").arg(CountDownToRefresh));
}

int TfrmMyPendingAuditProcedureOrder::refreshList()
{
    // The countdown is reset before the call, so a failed read still waits a full period. On
    // failure the old rows and grid stay, no count is sent, and -1 is returned.
    CountDownToRefresh = RefreshPerSeconds;
    btnRefresh->setText(TranslateText("刷新") + QStringLiteral("\n%1s").arg(CountDownToRefresh));
    DataSet rows;
    if (!readPending(rows))
        return -1;
    DatasetAuditProcedurePending = rows;
    fillGrid();
    sendCount();
    return DatasetAuditProcedurePending.rowCount();
}

// ModuleName is translated, and OrderDate is shown without time when its column is DateTime. The
// kind column is underlined and gets "操作" when empty, so every row has something to click. Its
// background comes from BackgroundColor through rgbOfColourValue, with white text below lightness
// 128 and black text otherwise.
void TfrmMyPendingAuditProcedureOrder::fillGrid()
{
    const DataSet &d = DatasetAuditProcedurePending;
    const QStringList fields{QStringLiteral("ModuleName"), QStringLiteral("OrderNo"), QStringLiteral("OrderDate"),
                             QStringLiteral("AuditProcedureTypeName")};
    const QStringList captions{TranslateText("模块"), TranslateText("单据编号"), TranslateText("单据日期"), TranslateText("审批类型")};
    gridData->clear();
    gridData->setColumnCount(int(fields.size()));
    gridData->setHorizontalHeaderLabels(captions);
    gridData->setRowCount(d.rowCount());
    const int colour = d.fieldIndex(u"BackgroundColor");
    for (int r = 0; r < d.rowCount(); ++r) {
        for (int c = 0; c < fields.size(); ++c) {
            const int column = d.fieldIndex(fields[c]);
            QString text = column < 0 || d.isNull(r, column) ? QString() : d.displayText(r, column);
            if (c == 0)
                text = TranslateText(text);
            if (c == 2 && column >= 0 && !d.isNull(r, column) && d.kind(column) == FieldKind::DateTime)
                text = d.dateTimeValue(r, column).toString(QStringLiteral("yyyy-MM-dd"));
            if (c == kindColumn() && text.isEmpty())
                text = TranslateText("操作");
            auto *item = new QTableWidgetItem(text);
            if (c == kindColumn()) {
                QFont f = item->font();
                f.setUnderline(true);
                item->setFont(f);
                if (colour >= 0 && !d.isNull(r, colour)) {
                    const QColor back = QColor::fromRgb(ApprovalSteps::rgbOfColourValue(d.keyText(r, colour).toLongLong()));
                    item->setBackground(back);
                    item->setForeground(back.lightness() < 128 ? Qt::white : Qt::black);
                }
            }
            gridData->setItem(r, c, item);
        }
    }
    gridData->setColumnWidth(0, 120);
    gridData->setColumnWidth(1, 120);
    gridData->setColumnWidth(2, 100);
    gridData->setColumnWidth(3, 120);
}

void TfrmMyPendingAuditProcedureOrder::sendCount()
{
    sendCountOut(DatasetAuditProcedurePending.rowCount());
}

void TfrmMyPendingAuditProcedureOrder::openRow(int row)
{
    DataSet &d = DatasetAuditProcedurePending;
    if (row < 0 || row >= d.rowCount())
        return;
    // Both keys are read before the row is removed, because removeRow shifts the rows below it.
    const int moduleNo = int(d.integerValue(row, d.fieldIndex(u"ModuleNo")));
    const qint64 orderNo = d.integerValue(row, d.fieldIndex(u"OrderNo"));
    // The row leaves the list and the lower count goes out before the document opens, whether or
    // not opening succeeds.
    d.removeRow(row);
    fillGrid();
    sendCount();
    TfrmBaseOrder *form = LinkedDocuments::openModuleOnNumber(moduleNo, orderNo);
    // The approval button is clicked only when the opened window shows it and it is enabled.
    if (form && form->btnAuditProcedure && form->btnAuditProcedure->isVisibleTo(form) && form->btnAuditProcedure->isEnabled())
        form->btnAuditProcedure->click();
}

void ShowMyPendingApprovals(bool closeWhenEmpty)
{
    TfrmMyPendingAuditProcedureOrder *form = TfrmMyPendingAuditProcedureOrder::instance();
    // A failed read returns -1, which also counts as empty below, so at start-up the window closes
    // both when nothing is pending and when the call fails.
    const int count = form->refreshList();
    if (closeWhenEmpty && count <= 0) {
        form->close();
        return;
    }
    form->show();
    form->raise();
}

int RefreshMyPendingApprovals()
{
    // When no list window exists, only the count is read and sent; no instance is created.
    if (TfrmMyPendingAuditProcedureOrder::exists())
        return TfrmMyPendingAuditProcedureOrder::instance()->refreshList();
    DataSet rows;
    if (!readPending(rows))
        return -1;
    sendCountOut(rows.rowCount());
    return rows.rowCount();
}

void setPendingCountReceiver(PendingCountReceiver r)
{
    receiver() = std::move(r);
}

void OpenApprovalOfDocument(TfrmBaseOrder *form)
{
    // Nothing happens for a missing or unnumbered document, or when ShowHint_IfInEditing returns
    // true.
    if (!form || !form->document() || !form->document()->hasNumber() || form->ShowHint_IfInEditing())
        return;
    // The document is refreshed first so that the step count tested below reflects the server.
    form->btnRefreshClick();
    if (form->document()->steps.rowCount() == 0) {
        TfrmOrderAuditProcedureEdit *editor = TfrmOrderAuditProcedureEdit::instance();
        editor->prepare(form);
        editor->show();
        editor->raise();
        editor->activateWindow();
        return;
    }
    // An open step editor is closed, so the two windows do not show at once.
    if (TfrmOrderAuditProcedureEdit::exists())
        TfrmOrderAuditProcedureEdit::instance()->close();
    TfrmOrderAuditProcedureAudit *window = TfrmOrderAuditProcedureAudit::instance();
    window->prepare(form);
    window->show();
    window->raise();
    window->activateWindow();
}

}
