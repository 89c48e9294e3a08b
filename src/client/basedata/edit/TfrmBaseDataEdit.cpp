/*
 * Builds and runs the window that adds, changes or shows one base-data record. dtsDetail holds the
 * record in row 0, and dsDetail binds the generated inputs in pnlMain to it; each write through
 * dsDetail calls onValueWritten. InitForm must run first: it opens the record and creates the
 * inputs and the bottom bar. Each show then reopens the asked record through FormShow, with
 * EditTypeFlag 1 adding, 2 changing and 3 only showing, and AfterFormShow may save unattended.
 * closeEvent offers to save a changed record through the save chain.
 */
#include "client/basedata/edit/TfrmBaseDataEdit.h"

#include <algorithm>

#include "client/basedata/edit/BaseDataEditText.h"

#include "client/basedata/edit/AutomaticCode.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/remote/HeldRemoteMessages.h"
#include "client/selection/LibraryLookup.h"
#include "client/selection/SelectBaseData.h"
#include "client/selection/StructureView.h"
#include "client/selection/TBaseDataWithTwoKeyFieldClass.h"
#include "client/selection/TfrmTreeView.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/ModuleForms.h"
#include "client/windows/base/RecentLog.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/TFieldControl.h"
#include "client/windows/controls/edit/TCheckBoxFieldControl.h"
#include "client/windows/controls/edit/TImageFieldControl.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "core/data/CellRules.h"
#include "core/data/CellText.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/app/Modules.h"
#include "core/records/RecordChecks.h"
#include "core/sql/SqlLiteral.h"
#include "client/app/LoginState.h"
#include "core/util/TextConversions.h"
#include "tessaro/version.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QSet>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <exception>

namespace tessaro {

using namespace baseDataEdit;

// Creates only the data source and the two panels; the inputs and buttons come in InitForm. Each
// value the source writes passes its column to onValueWritten.
TfrmBaseDataEdit::TfrmBaseDataEdit(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(TranslateText("编辑基本资料"));
    resize(394, 452);
    dsDetail = new TDataSource(this);
    pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    connect(dsDetail, &TDataSource::valueWritten, this, [this](int column) { onValueWritten(column); });
}

TfrmBaseDataEdit::~TfrmBaseDataEdit()
{
    // The inputs go while the record they are bound to still exists (hiding a window makes its
    // focused input write).
    hide();
    delete pnlMain;
    pnlMain = nullptr;
}

// Null when MP is empty or names an unknown module.
const TModuleClass *TfrmBaseDataEdit::module() const
{
    return MP ? GetModuleByNo(MP->ModuleNo) : nullptr;
}

// Looks in table 1 of the module, the table the inputs are built for; an empty name returns null
// without a lookup.
const TModuleFieldClass *TfrmBaseDataEdit::fieldOf(const QString &fieldName) const
{
    const TModuleClass *m = module();
    return m && !fieldName.isEmpty() ? GetModuleField(m->ModuleNo, 1, fieldName) : nullptr;
}

// Falls back to the raw field name when the field has no metadata.
QString TfrmBaseDataEdit::captionOf(const QString &fieldName) const
{
    const TModuleFieldClass *f = fieldOf(fieldName);
    return f ? TranslateText(f->FieldCaption) : fieldName;
}

TEditFieldControl *TfrmBaseDataEdit::controlOfField(const QString &fieldName) const
{
    // Null when no control is bound to the field or the control is not an edit control.
    return qobject_cast<TEditFieldControl *>(FindControlOfField(pnlMain, fieldName));
}

int TfrmBaseDataEdit::column(const QString &fieldName) const
{
    return fieldName.isEmpty() ? -1 : dtsDetail.fieldIndex(fieldName);
}

// A null cell, a missing field and a missing row all give an empty text, so callers cannot tell
// them apart.
QString TfrmBaseDataEdit::fieldText(const QString &fieldName) const
{
    const int c = column(fieldName);
    if (c < 0 || dtsDetail.rowCount() == 0 || dtsDetail.isNull(0, c))
        return QString();
    return dtsDetail.keyText(0, c);
}

// An empty text stores null; any other text goes through WriteCellText, which may refuse it and
// return false. All inputs are repainted either way. Without the field or a row nothing is written
// and false is returned.
bool TfrmBaseDataEdit::setFieldText(const QString &fieldName, const QString &text)
{
    const int c = column(fieldName);
    if (c < 0 || dtsDetail.rowCount() == 0)
        return false;
    bool ok = true;
    if (text.isEmpty())
        dtsDetail.setNull(0, c);
    else
        ok = WriteCellText(dtsDetail, 0, c, text);
    dsDetail->displayAll();
    return ok;
}

// Null when the library has no table for the module.
const DataSet *TfrmBaseDataEdit::cachedRows(int moduleNo) const
{
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(moduleNo);
    return table ? &table->dataSet() : nullptr;
}

// Disabled inputs, such as the dependents of an unticked box, are not focused.
void TfrmBaseDataEdit::focusField(const QString &fieldName)
{
    if (TFieldControl *control = FindControlOfField(pnlMain, fieldName)) {
        if (QWidget *input = control->input(); input && input->isEnabled())
            input->setFocus();
    }
}

// A hidden box counts as unticked, whatever its state.
bool TfrmBaseDataEdit::continueEditChecked() const
{
    return ckbContinueEdit && !ckbContinueEdit->isHidden() && ckbContinueEdit->isChecked();
}

// ---------------------------------------------------------------- initialisation

void TfrmBaseDataEdit::InitForm()
{
    // The opener's module (the list's) stays; the base would look up the "...Edit" module.
    const std::optional<ModuleInfo> opener = MP;
    TfrmBase::InitForm();
    // The operation rights are read again for the restored module.
    if (opener) {
        MP = opener;
        InitOperationRight();
    }
    const TModuleClass *m = module();
    if (!m)
        return;
    // The record's structure is needed before the inputs are bound; the key asked for stays for
    // the show that follows.
    const QString askedKey = KeyFieldValue();
    OpenThisDataset(askedKey);
    setKeyFieldValue(askedKey);

    FieldControlsOptions options;
    options.form = this;
    options.moduleNo = m->ModuleNo;
    options.tableNo = 1;
    options.source = dsDetail;
    options.flow = false;
    options.widthUnits = 2;
    // Hot keys are given only in add and change modes.
    options.hotKeys = EditTypeFlag == 1 || EditTypeFlag == 2;
    const int fieldCount = CountPanelFields(options);
    // More than 16 fields widen the window: 17 fields make it 800 wide, while 16 or fewer keep it
    // at 512.
    const int formWidth = fieldCount > 16 ? 800 : 512;
    resize(formWidth, height());
    // The panel gets its final width with a provisional height of 100 before ApplyEditPanelHeight
    // works out the height from the field count and the input width.
    pnlMain->setGeometry(0, 0, formWidth, 100);
    const int panelHeight = ApplyEditPanelHeight(pnlMain, fieldCount, options.inputWidth());
    pnlMain->setGeometry(0, 0, formWidth, panelHeight);
    CreateFieldControls(pnlMain, options);
    m_hotKeysGiven = options.hotKeys;
    // The employee buttons sit beside their inputs, so they are created after CreateFieldControls.
    if (m->ModuleCode == QLatin1String("frmEmployee"))
        createEmployeeButtons();
    // The bottom bar goes under pnlMain, whose height is final by now.
    createBottomBar();
    // Built after the inputs exist; RelatedField_OnClick and onValueWritten read it.
    RelatedFieldList = BuildRelatedFieldList(*CurrentModuleRegistry(), *m);
    // The window height is the input panel plus the 56-pixel bottom bar.
    resize(width(), pnlMain->height() + BottomBarHeight);
    // Translation runs last, so it reaches every widget created above.
    TranslateWindowTexts(this);
}

// Lays out the bar along the bottom of pnlMain, so pnlMain's height must be set first. The buttons
// start with save at half the width, cancel 160 to the right of save and paste 96 to its left, and
// are placed again once their widths are final.
void TfrmBaseDataEdit::createBottomBar()
{
    pnlBottom->setGeometry(0, pnlMain->height(), width(), BottomBarHeight);
    btnSave = new QPushButton(TranslateText("保存") + QStringLiteral(" (Enter)"), pnlBottom);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    QFont bold = btnSave->font();
    bold.setBold(true);
    btnSave->setFont(bold);
    btnSave->setProperty("ImageIndex", 12);
    btnSave->setGeometry(pnlBottom->width() / 2, 4, 128, 40);
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });

    btnCancel = new QPushButton(TranslateText("取消") + QStringLiteral(" (Esc)"), pnlBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("ImageIndex", 48);
    btnCancel->setGeometry(btnSave->x() + 160, 4, 85, 40);
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });

    ckbContinueEdit = new QCheckBox(TranslateText("继续") + bracket(TranslateText("新增")), pnlBottom);
    ckbContinueEdit->setObjectName(QStringLiteral("ckbContinueEdit"));
    ckbContinueEdit->setGeometry(8, 12, 160, 24);

    btnPaste = new QPushButton(TranslateText("粘贴") + QStringLiteral(" (F5)"), pnlBottom);
    btnPaste->setObjectName(QStringLiteral("btnPaste"));
    btnPaste->setProperty("ImageIndex", 68);
    btnPaste->setGeometry(btnSave->x() - 96, 4, 80, 40);
    connect(btnPaste, &QPushButton::clicked, this, [this] { btnPasteClick(); });
    for (QWidget *w2 : {static_cast<QWidget *>(btnSave), static_cast<QWidget *>(btnCancel),
                        static_cast<QWidget *>(ckbContinueEdit), static_cast<QWidget *>(btnPaste)})
        addComponent(w2);
    // Sets the icons from the ImageIndex properties given above; icons enter the buttons' size
    // hints, which are checked next.
    ApplyImageIndexes(this);
    // Captions in another language, with their icons, are shown whole: the buttons widen and keep
    // their gaps around the save button, and the window widens with them.
    for (QPushButton *b : {btnSave, btnCancel, btnPaste})
        if (b->width() < b->sizeHint().width())
            b->resize(b->sizeHint().width(), b->height());
    // Cancel stays 33 pixels right of save's right edge. Example: save at 256 and 128 wide has its
    // right edge at 383, so cancel lands at 416, the same as the first layout.
    btnCancel->move(btnSave->geometry().right() + 33, 4);
    // Paste sits 16 pixels left of save unless that would reach the check box, in which case the
    // box's right edge plus 8 wins. Example: in a 512-wide window, save at 256 and paste 80 wide
    // give 160, but the box ending at 167 pushes paste to 175.
    btnPaste->move(std::max(ckbContinueEdit->geometry().right() + 8, btnSave->x() - 16 - btnPaste->width()), 4);
    int w = width();
    // The window grows in 8-pixel steps until cancel's right edge plus 8 fits. Example: a right
    // edge at 520 in a 512-wide window needs 528, reached in one step.
    while (btnCancel->geometry().right() + 8 > w)
        w += 8;
    // Both panels follow the new width.
    if (w != width()) {
        resize(w, height());
        pnlMain->resize(w, pnlMain->height());
        pnlBottom->resize(w, BottomBarHeight);
    }
}

// Adds the finance-field list button beside CanViewFinanceField and the operation-rights button
// beside CanLoginSystem, each only when that field has a control. The rights button takes the
// rights module's name and icon when that module is known.
void TfrmBaseDataEdit::createEmployeeButtons()
{
    if (TFieldControl *finance = FindControlOfField(pnlMain, QStringLiteral("CanViewFinanceField"))) {
        QWidget *input = finance->input();
        btnFinanceFieldList = new QPushButton(bracket(TranslateText("财务字段")) + TranslateText("列表"), pnlMain);
        btnFinanceFieldList->setObjectName(QStringLiteral("btnFinanceFieldList"));
        btnFinanceFieldList->setGeometry(input->geometry().right() + 8, input->y() - 4, 200, 32);
        connect(btnFinanceFieldList, &QPushButton::clicked, this, [this] { showFinanceFieldList(); });
    }
    if (TFieldControl *login = FindControlOfField(pnlMain, QStringLiteral("CanLoginSystem"))) {
        QWidget *input = login->input();
        const TModuleClass *rights = GetModuleByCode(u"frmEmployeeModuleOperationRight");
        btnGoto_frmEmployeeModuleOperationRight =
            new QPushButton(rights ? TranslateText(rights->ModuleName) : TranslateText("操作权限"), pnlMain);
        btnGoto_frmEmployeeModuleOperationRight->setObjectName(QStringLiteral("btnGoto_frmEmployeeModuleOperationRight"));
        if (rights && rights->ImageIndex >= 0)
            btnGoto_frmEmployeeModuleOperationRight->setProperty("ImageIndex", rights->ImageIndex);
        btnGoto_frmEmployeeModuleOperationRight->setGeometry(input->geometry().right() + 8, input->y() - 4, 160, 32);
        connect(btnGoto_frmEmployeeModuleOperationRight, &QPushButton::clicked, this, [this] { gotoOperationRights(); });
    }
}

// Lists, in a modal dialog, every field of tables 1 and 2 flagged as a finance field in modules
// numbered above 9999. The dialog lives on the stack and owns the table and the layout.
void TfrmBaseDataEdit::showFinanceFieldList()
{
    QDialog dialog(this);
    dialog.setWindowTitle(bracket(TranslateText("财务字段")) + TranslateText("列表"));
    auto *table = new QTableWidget(&dialog);
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({TranslateText("模块"), TranslateText("字段"), TranslateText("字段名称")});
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (registry) {
        for (const TModuleClass *m : registry->modules()) {
            if (m->ModuleNo <= 9999)
                continue;
            for (const TModuleFieldClass *f : registry->moduleFields(m->ModuleNo, 1) + registry->moduleFields(m->ModuleNo, 2)) {
                if (!f->FinanceFieldFlag)
                    continue;
                const int row = table->rowCount();
                table->insertRow(row);
                table->setItem(row, 0, new QTableWidgetItem(TranslateText(m->ModuleName)));
                table->setItem(row, 1, new QTableWidgetItem(TranslateText(f->FieldCaption)));
                table->setItem(row, 2, new QTableWidgetItem(f->FieldName));
            }
        }
    }
    table->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    dialog.resize(560, 480);
    dialog.exec();
}

// Works only for an employee already saved with a positive key. close() goes through closeEvent,
// so a changed record is offered for saving before the rights module opens on that key.
void TfrmBaseDataEdit::gotoOperationRights()
{
    const QString key = KeyFieldValue();
    if (key.toLongLong() <= 0)
        return;
    close();
    TfrmBase *form = nullptr;
    OpenModuleForm(QStringLiteral("frmEmployeeModuleOperationRight"), key, form);
}

// ---------------------------------------------------------------- show and close

void TfrmBaseDataEdit::showEvent(QShowEvent *event)
{
    // FormShow runs for shows the program makes, not for spontaneous ones sent by the window
    // system.
    TfrmBase::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Runs on every show because the window is reused: it resets the show flags, reopens the asked
// record, and sets the buttons, title and focus from EditTypeFlag.
void TfrmBaseDataEdit::FormShow()
{
    IsShowing = true;
    IsOk = false;
    m_closingAfterSave = false;
    // Change mode with no key falls back to adding.
    if (KeyFieldValue().isEmpty() && EditTypeFlag == 2)
        EditTypeFlag = 1;
    dsDetail->setReadOnly(EditTypeFlag == 3);
    const QString askedKey = KeyFieldValue();
    if (!OpenThisDataset(askedKey)) {
        // The record could not be read (the connection message was shown): the window does not
        // open on the record it showed before.
        dtsDetail = DataSet();
        BaseDataOriginalData.clear();
        // Hiding is queued to the event loop rather than done while the show is still being
        // handled.
        QTimer::singleShot(0, this, [this] { hide(); });
        return;
    }
    if (!askedKey.isEmpty() && KeyFieldValue().isEmpty()) {
        // Deleted meanwhile: saving would add a new record in its place.
        QTimer::singleShot(0, this, [this] {
            hide();
            ShowHintMessage(TranslateText("该数据已经被删除。"));
        });
        return;
    }
    const TModuleClass *m = module();
    const bool canSave = EditTypeFlag == 1 || EditTypeFlag == 2;
    if (btnSave) {
        btnSave->setVisible(canSave);
        // Paste and continue-adding are offered only without preset values and when the opener
        // allows them; continue-adding also requires add mode. The box starts from the stored
        // ContinueEdit setting and is ticked when that reads 1.
        btnPaste->setVisible(canSave && FieldValueList.isEmpty() && ShowPasteButton);
        ckbContinueEdit->setVisible(EditTypeFlag == 1 && FieldValueList.isEmpty() && ShowContinueEditButton);
        ckbContinueEdit->setChecked(m && ReadModuleViewSetting(m->ModuleNo, QStringLiteral("ContinueEdit")) == QLatin1String("1"));
    }
    const QString mode = EditTypeFlag == 1 ? TranslateText("新增") : EditTypeFlag == 2 ? TranslateText("修改") : TranslateText("查看");
    setWindowTitle(mode + bracket(m ? TranslateText(m->ModuleName) : QString()));
    // Focus starts on the name field when its input is enabled.
    if (m)
        focusField(m->PrimaryNameField);
    raise();
}

void TfrmBaseDataEdit::AfterFormShow()
{
    // An unattended save runs only while the window is visible; when the save closed it, nothing
    // else is done.
    if (AutoSaveAfterShow && isVisible()) {
        // An unattended save of values that did not all apply saves nothing.
        if (CollectSaveError && !FieldValueList_Error.isEmpty()) {
            m_closingAfterSave = true;
            close();
            return;
        }
        btnSaveClick();
        if (!isVisible())
            return;
    }
    // The dependents follow the boxes of the record just opened.
    RelatedField_OnClick();
    const TModuleClass *m = module();
    // An employee with SystemFlag set must be able to log in, so the box is forced on and locked.
    if (m && m->ModuleCode == QLatin1String("frmEmployee") && TextToBool(fieldText(QStringLiteral("SystemFlag")))) {
        setFieldText(QStringLiteral("CanLoginSystem"), QStringLiteral("1"));
        if (TFieldControl *c = FindControlOfField(pnlMain, QStringLiteral("CanLoginSystem")))
            c->input()->setEnabled(false);
        RelatedField_OnClick();
        // What the window set itself is no change of the user's.
        copyRecordToSnapshot();
    } else if (m && m->ModuleCode == QLatin1String("frmEmployee")) {
        // The window is reused: another employee's box is usable again.
        if (TFieldControl *c = FindControlOfField(pnlMain, QStringLiteral("CanLoginSystem")))
            c->input()->setEnabled(EditTypeFlag != 3);
    }
    dsDetail->displayAll();  // colour inputs paint their stored colour
}

void TfrmBaseDataEdit::closeEvent(QCloseEvent *event)
{
    // The question is asked only when saving is possible, the close does not follow a save, a
    // record exists and RecordChanged reports a change. Answering no closes without saving.
    const bool canSave = btnSave && !btnSave->isHidden() && btnSave->isEnabled() && EditTypeFlag != 3;
    if (!m_closingAfterSave && canSave && dtsDetail.rowCount() > 0 && RecordChanged()) {
        const TModuleClass *m = module();
        const QString text = bracket(m ? TranslateText(m->ModuleName) : QString()) + QStringLiteral("：")
                             + TranslateText("数据未保存。") + br() + TranslateText("是否要保存？");
        if (AskQuestion(text, TranslateText("保存"), 12)) {
            const QString error = BaseDataProcSave();
            if (!error.isEmpty()) {
                // A failed save keeps the window open with the record as typed.
                ShowErrorMessage(error);
                event->ignore();
                return;
            }
            ShowFloatMessage(bracket(TranslateText("保存")) + QStringLiteral("：") + br() + TranslateText("成功。"));
        }
    }
    // Cleared so that the next close of the reused window asks again.
    m_closingAfterSave = false;
    TfrmBase::closeEvent(event);
}

void TfrmBaseDataEdit::hideEvent(QHideEvent *event)
{
    // The ContinueEdit choice is stored only for a shown window whose box is visible, so modes
    // without the box leave the stored setting as it was.
    if (IsShowing && ckbContinueEdit && !ckbContinueEdit->isHidden()) {
        if (const TModuleClass *m = module())
            WriteModuleViewSetting(m->ModuleNo, QStringLiteral("ContinueEdit"),
                                   ckbContinueEdit->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    IsShowing = false;
    TfrmBase::hideEvent(event);
}

// ---------------------------------------------------------------- change handlers

void TfrmBaseDataEdit::onValueWritten(int changed)
{
    // A write to any related check field reapplies every dependent's state once.
    for (const RelatedField &entry : std::as_const(RelatedFieldList)) {
        if (column(entry.checkFieldName) == changed) {
            RelatedField_OnClick();
            break;
        }
    }
    const TModuleClass *m = module();
    // Only a write to the module's process field goes on to fill the time fields.
    if (!m || m->ManufactureProcessNoField.isEmpty() || changed != column(m->ManufactureProcessNoField))
        return;
    // The goods' own process record wins over the process itself.
    const QString processNo = fieldText(m->ManufactureProcessNoField);
    const QStringList keys = m->primaryKeyFields();
    const QString goodsNo = keys.isEmpty() ? QString() : fieldText(keys.first());
    const DataSet *rows = nullptr;
    int row = -1;
    if (const TModuleClass *own = GetModuleByCode(u"frmGoodsManufactureProcess")) {
        // The goods-and-process record is looked up by the goods key and the process joined by a
        // comma, so goods 12 and process 3 give 12,3; without such a row the process record itself
        // is used.
        row = cache::baseDataLibrary().findRecord(own->ModuleNo, goodsNo + u',' + processNo);
        rows = row >= 0 ? cachedRows(own->ModuleNo) : nullptr;
    }
    if (row < 0) {
        if (const TModuleClass *process = GetModuleByCode(u"frmManufactureProcess")) {
            row = cache::baseDataLibrary().findRecord(process->ModuleNo, processNo);
            rows = row >= 0 ? cachedRows(process->ModuleNo) : nullptr;
        }
    }
    if (!rows || row < 0)
        return;
    // Copies TimeUnit and TimeDuration only where both the found row and this record have the
    // field.
    for (const QString &name : {QStringLiteral("TimeUnit"), QStringLiteral("TimeDuration")}) {
        const int from = rows->fieldIndex(name);
        const int to = column(name);
        if (from >= 0 && to >= 0)
            dtsDetail.setValue(0, to, rows->value(row, from));
    }
    dsDetail->displayAll();
}

// Enables the widgets of each dependent control, all but its caption label, exactly when its box
// is ticked. The operation-rights button shows only when login is ticked and the employee has a
// positive key.
void TfrmBaseDataEdit::RelatedField_OnClick()
{
    if (dtsDetail.rowCount() == 0)
        return;
    for (const RelatedField &entry : std::as_const(RelatedFieldList)) {
        const bool ticked = TextToBool(fieldText(entry.checkFieldName));
        for (const RelatedDependent &dependent : entry.dependents) {
            if (TFieldControl *c = FindControlOfField(pnlMain, dependent.fieldName)) {
                for (QWidget *w : c->widgets()) {
                    if (w != c->captionLabel())
                        w->setEnabled(ticked);
                }
            }
        }
        if (entry.checkFieldName == QLatin1String("CanLoginSystem") && btnGoto_frmEmployeeModuleOperationRight)
            btnGoto_frmEmployeeModuleOperationRight->setVisible(ticked && KeyFieldValue().toLongLong() > 0);
    }
}

}
