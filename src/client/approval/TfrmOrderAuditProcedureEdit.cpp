/*
 * Implements the step editor dialog. The table's leading columns are the visible
 * approval-procedure fields found in the working step data, and its last four columns are icon
 * cells. Every change goes through the StepEditModel member, and fillGrid then rebuilds the whole
 * table from model.working, so the grid never holds state of its own; the one exception is a
 * Remark edit, which itemChanged writes back into the model. prepare must run before any action
 * because it sets the module, the document number and the loaded steps. Saving renumbers, checks
 * required fields, sends the original and edited packets, refreshes the document window and
 * closes.
 */
#include "client/approval/TfrmOrderAuditProcedureEdit.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/SelectBaseData.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

constexpr int RowHeight = 32;

// Falls back to CRLF when the login state has no line break set, so the save message is still
// split over two lines.
QString br()
{
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

// The shared instance is held by a QPointer, so once the dialog is destroyed exists() reports
// false and instance() builds a new one.
QPointer<TfrmOrderAuditProcedureEdit> &slot()
{
    static QPointer<TfrmOrderAuditProcedureEdit> form;
    return form;
}

TfrmOrderAuditProcedureEdit::Chooser &chooser()
{
    static TfrmOrderAuditProcedureEdit::Chooser c;
    return c;
}

// Uses the installed chooser when there is one, otherwise the selection pop-up. The chooser may
// overwrite key, and callers act only when it returns true and key parses to a positive number.
bool choose(const QString &moduleCode, QString &key)
{
    if (chooser())
        return chooser()(moduleCode, key);
    return SelectBaseData(moduleCode, key);
}

// Position i is the text of Icon(i); fillGrid and the click handler index this array by the same
// loop counter, so its order follows the enum.
const QString IconTexts[] = {QStringLiteral("✔"), QStringLiteral("▲"), QStringLiteral("▼"), QStringLiteral("✖")};

}

TfrmOrderAuditProcedureEdit *TfrmOrderAuditProcedureEdit::instance()
{
    if (!slot())
        slot() = new TfrmOrderAuditProcedureEdit();
    return slot();
}

bool TfrmOrderAuditProcedureEdit::exists()
{
    return !slot().isNull();
}

void TfrmOrderAuditProcedureEdit::setChooser(Chooser c)
{
    chooser() = std::move(c);
}

TfrmOrderAuditProcedureEdit::TfrmOrderAuditProcedureEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOrderAuditProcedureEdit"));
    auto *layout = new QVBoxLayout(this);
    gridData = new QTableWidget(this);
    gridData->setObjectName(QStringLiteral("gridData"));
    gridData->verticalHeader()->setDefaultSectionSize(RowHeight);
    gridData->verticalHeader()->hide();
    gridData->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridData->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key can start an edit, but fillGrid leaves only the Remark cells of unapproved steps
    // editable.
    gridData->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(gridData);
    auto *buttons = new QHBoxLayout();
    btnAdd = new QPushButton(TranslateText("新增"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnCopyLastOne = new QPushButton(TranslateText("复制【上一个】设置"), this);
    btnCopyLastOne->setObjectName(QStringLiteral("btnCopyLastOne"));
    btnSave = new QPushButton(TranslateText("保存【设置】"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    for (QPushButton *b : {btnAdd, btnCopyLastOne, btnSave}) {
        b->setMinimumSize(120, 40);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnCopyLastOne, &QPushButton::clicked, this, [this] { btnCopyLastOneClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    // Compares the clicked column with each of the four icon columns; data columns match none of
    // them, so they do nothing here.
    connect(gridData, &QTableWidget::cellClicked, this, [this](int row, int column) {
        for (int i = 0; i < 4; ++i)
            if (column == iconColumn(StepEditModel::Icon(i)))
                iconClicked(row, StepEditModel::Icon(i));
    });
    // Remark is edited in place, so a double-click on it is ignored. Icon columns fail the size
    // test and are ignored too.
    connect(gridData, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        const QList<const TModuleFieldClass *> fields = stepFields();
        if (column < fields.size() && fields[column]->FieldName != QLatin1String("Remark"))
            editCell(row, fields[column]->FieldName);
    });
    connect(gridData, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Items that fillGrid creates while it rebuilds the table are not taken as user edits.
        if (m_filling || item->column() != gridColumnOf(QStringLiteral("Remark")))
            return;
        // An edit on an approved step is thrown away by rebuilding the grid from the model.
        if (ApprovalSteps::isApproved(model.working, item->row())) {
            fillGrid();
            return;
        }
        model.setRemark(item->row(), item->text());
    });
    resize(900, 420);
}

// The list is recomputed on each call from the current module registry and is empty when there is
// none. Because it also requires the field to exist in model.working, column positions follow the
// loaded data.
QList<const TModuleFieldClass *> TfrmOrderAuditProcedureEdit::stepFields() const
{
    QList<const TModuleFieldClass *> fields;
    if (const ModuleRegistry *r = CurrentModuleRegistry())
        for (const auto &f : r->approvalProcedureFields())
            // The approval flag is the first icon column's business, not a column of its own.
            if (f->VisibleFlag && f->FieldName != QLatin1String("AuditFlag") && model.working.fieldIndex(f->FieldName) >= 0)
                fields << f.get();
    return fields;
}

int TfrmOrderAuditProcedureEdit::gridColumnOf(const QString &fieldName) const
{
    const QList<const TModuleFieldClass *> fields = stepFields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i]->FieldName == fieldName)
            return i;
    return -1;
}

int TfrmOrderAuditProcedureEdit::iconColumn(StepEditModel::Icon icon) const
{
    // The icon columns sit straight after the data columns; with 5 step fields, Icon(2) lands in
    // column 7.
    return int(stepFields().size()) + int(icon);
}

void TfrmOrderAuditProcedureEdit::prepare(TfrmBaseOrder *orderForm)
{
    OrderForm = orderForm;
    // orderForm must be non-null and have a document; both are dereferenced without checks.
    MP = orderForm->module();
    OrderNo = orderForm->document()->orderNo();
    model.load(orderForm->document()->steps, OrderNo);
    setWindowTitle(QStringLiteral("【") + TranslateText(MP->ModuleName) + QStringLiteral("】 ") + QString::number(OrderNo)
                   + QStringLiteral(" - 【") + TranslateText("审核流程") + QStringLiteral("】 ") + TranslateText("设置"));
    // Copying a previous list is offered only when the document had no steps on load.
    btnCopyLastOne->setVisible(model.original.rowCount() == 0);
    lastMessage.clear();
    fillGrid();
}

void TfrmOrderAuditProcedureEdit::fillGrid()
{
    m_filling = true;
    const QList<const TModuleFieldClass *> fields = stepFields();
    const DataSet &d = model.working;
    gridData->clear();
    gridData->setColumnCount(int(fields.size()) + 4);
    gridData->setRowCount(d.rowCount());
    for (int i = 0; i < fields.size(); ++i) {
        gridData->setHorizontalHeaderItem(i, new QTableWidgetItem(TranslateText(fields[i]->FieldCaption)));
        // A field without a positive width gets 96 pixels.
        gridData->setColumnWidth(i, fields[i]->ColumnWidth > 0 ? fields[i]->ColumnWidth : 96);
    }
    for (int i = 0; i < 4; ++i) {
        gridData->setHorizontalHeaderItem(iconColumn(StepEditModel::Icon(i)), new QTableWidgetItem(QString()));
        gridData->setColumnWidth(iconColumn(StepEditModel::Icon(i)), 32);
    }
    for (int r = 0; r < d.rowCount(); ++r) {
        const bool approved = ApprovalSteps::isApproved(d, r);
        for (int i = 0; i < fields.size(); ++i) {
            auto *item = new QTableWidgetItem(ApprovalSteps::textOf(d, r, fields[i]->FieldName.toLatin1().constData()));
            // Only Remark cells of unapproved rows stay editable, and approved rows are tinted
            // green across all data columns.
            if (fields[i]->FieldName != QLatin1String("Remark") || approved)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (approved)
                item->setBackground(QColor(0xC0, 0xFF, 0xC0));
            gridData->setItem(r, i, item);
        }
        for (int i = 0; i < 4; ++i) {
            const auto icon = StepEditModel::Icon(i);
            // Icon cells are enabled only, so they can be neither edited nor selected. An icon the
            // model does not show on that row leaves the cell blank.
            auto *item = new QTableWidgetItem(model.iconShown(r, icon) ? IconTexts[i] : QString());
            item->setFlags(Qt::ItemIsEnabled);
            item->setTextAlignment(Qt::AlignCenter);
            if (i == StepEditModel::IconApproved)
                item->setForeground(QColor(0, 150, 0));
            gridData->setItem(r, iconColumn(icon), item);
        }
    }
    m_filling = false;
}

void TfrmOrderAuditProcedureEdit::btnAddClick()
{
    // append returns the new row's index, and the auditor chooser opens at once. When AuditorName
    // is not a grid column, gridColumnOf gives -1, and the cursor goes to column 0.
    const int row = model.append();
    fillGrid();
    const int column = gridColumnOf(QStringLiteral("AuditorName"));
    gridData->setCurrentCell(row, std::max(column, 0));
    gridData->setFocus();
    editCell(row, QStringLiteral("AuditorName"));
}

void TfrmOrderAuditProcedureEdit::editCell(int row, const QString &fieldName)
{
    // Out-of-range rows, including -1 for no current row, are ignored.
    if (row < 0 || row >= model.working.rowCount())
        return;
    // A non-empty refusal (for example on an approved step) is shown floating over the grid, and
    // the step is left unchanged.
    const QString refusal = model.editRefusal(row);
    if (!refusal.isEmpty()) {
        lastMessage = refusal;
        ShowFloatMessageAtControl(gridData, refusal, 16, 16);
        return;
    }
    QString key;
    // Both the name column and the department column open the employee chooser, seeded with the
    // step's current AuditorNo. On a cancel or a non-positive key the step is kept, but the grid
    // is still rebuilt.
    if (fieldName == QLatin1String("AuditorName") || fieldName == QLatin1String("AuditorDepartmentName")) {
        key = ApprovalSteps::textOf(model.working, row, "AuditorNo");
        if (choose(QStringLiteral("frmEmployee"), key) && key.toInt() > 0)
            model.setAuditor(row, key.toInt());
    } else if (fieldName == QLatin1String("AuditProcedureTypeName")) {
        key = ApprovalSteps::textOf(model.working, row, "AuditProcedureTypeNo");
        if (choose(QStringLiteral("frmAuditProcedureType"), key) && key.toInt() > 0)
            model.setKind(row, key.toInt());
    } else {
        // Other fields have no pop-up, so the method returns before the grid is rebuilt.
        return;
    }
    fillGrid();
    gridData->setCurrentCell(row, std::max(gridColumnOf(fieldName), 0));
    gridData->setFocus();
}

void TfrmOrderAuditProcedureEdit::iconClicked(int row, StepEditModel::Icon icon)
{
    // Clicks on blank icon cells are ignored, except delete, which is always tried; the model
    // decides whether to refuse it.
    if (!model.iconShown(row, icon) && icon != StepEditModel::IconDelete)
        return;
    QString refusal;
    int select = row;
    switch (icon) {
    // The approved mark is display only.
    case StepEditModel::IconApproved:
        return;
    case StepEditModel::IconMoveUp:
        refusal = model.move(row, -1);
        select = row - 1;
        break;
    case StepEditModel::IconMoveDown:
        refusal = model.move(row, 1);
        select = row + 1;
        break;
    case StepEditModel::IconDelete:
        refusal = model.remove(row);
        // Runs after the removal. It selects the row that took the deleted row's place, or the new
        // last row; deleting row 2 of 3 gives min(2, 1) = 1. When the list becomes empty the
        // result is -1, and nothing is selected.
        select = std::min(row, model.working.rowCount() - 1);
        break;
    }
    // A refusal leaves the grid as it was and is shown as a hint.
    if (!refusal.isEmpty()) {
        lastMessage = refusal;
        ShowHintMessage(refusal);
        return;
    }
    fillGrid();
    if (select >= 0)
        gridData->setCurrentCell(select, 0);
}

void TfrmOrderAuditProcedureEdit::btnCopyLastOneClick()
{
    if (!OrderForm || !MP)
        return;
    // The newest earlier document of this kind that has steps gives its list, as pending steps.
    qint64 number = OrderNo;
    // Walks back through at most 50 earlier documents of this module. The walk stops when the
    // server returns no positive number or returns the same one, or when opening a document yields
    // error text. The first document found with at least one step supplies the copy.
    for (int tries = 0; tries < 50; ++tries) {
        const qint64 previous = remote::ServerGetNavigateOrderNo(MP->ModuleNo, 0, 2, number, 0, QString());
        if (previous <= 0 || previous == number)
            break;
        number = previous;
        OrderDocument other(*MP);
        if (!other.open(number).isEmpty())
            break;
        if (other.steps.rowCount() > 0) {
            model.copyFrom(other.steps);
            fillGrid();
            return;
        }
    }
    // Reached when the walk ended without finding steps to copy.
    lastMessage = TranslateText("没有找到可以复制的【审核流程】。");
    ShowHintMessage(lastMessage);
}

bool TfrmOrderAuditProcedureEdit::btnSaveClick()
{
    if (!MP)
        return false;
    // This must happen before the renumbering below, so that a Remark still being typed reaches
    // the model through itemChanged.
    if (QWidget *editor = gridData->focusWidget(); editor && editor != gridData)
        gridData->setFocus();  // commits an open cell editor
    // The grid is rebuilt after renumbering, so the check and the grid both see the rows as the
    // model now holds them.
    model.renumber();
    fillGrid();
    // The check runs over the grid's fields; any returned text blocks the save, and nothing is
    // sent.
    const QString missing = model.requiredCheck(stepFields());
    if (!missing.isEmpty()) {
        lastMessage = missing;
        ShowErrorMessage(missing);
        return false;
    }
    // Zero means success. For a non-zero code, the server's hint text is shown only when the call
    // itself finished with Ok; otherwise no message is shown here.
    const int code = remote::InterfaceSaveOrderAuditProcedure(MP->ModuleNo, model.originalPacket(), model.editedPacket());
    if (code != 0) {
        if (remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok) {
            lastMessage = TranslateText(remote::HintTextOf(code));
            ShowErrorMessage(lastMessage);
        }
        return false;
    }
    // The document window reloads so that it shows the saved steps. The QPointer is null if that
    // window has closed.
    if (OrderForm)
        OrderForm->btnRefreshClick();
    lastMessage = QStringLiteral("【") + TranslateText("保存") + QStringLiteral("】：") + br() + TranslateText("成功。");
    ShowTimedInfoShort(lastMessage);
    close();
    return true;
}

void TfrmOrderAuditProcedureEdit::keyPressEvent(QKeyEvent *event)
{
    // Enter, Return or F2 on a data column other than Remark opens that field's chooser. All other
    // keys, including these on Remark or icon columns, get the dialog's default handling.
    const int row = gridData->currentRow();
    const int column = gridData->currentColumn();
    const QList<const TModuleFieldClass *> fields = stepFields();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_F2) && row >= 0
        && column >= 0 && column < fields.size() && fields[column]->FieldName != QLatin1String("Remark")) {
        editCell(row, fields[column]->FieldName);
        return;
    }
    QDialog::keyPressEvent(event);
}

}
