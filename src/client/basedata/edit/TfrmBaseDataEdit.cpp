#include "client/basedata/edit/TfrmBaseDataEdit.h"

#include "client/basedata/edit/AutomaticCode.h"
#include "client/basedata/edit/ParentCycle.h"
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
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/Modules.h"
#include "core/util/LoginState.h"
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

namespace {

constexpr int BottomBarHeight = 56;

QString br()
{
    const QString &lineBreak = loginState().LineBreak;
    return lineBreak.isEmpty() ? QStringLiteral("\r\n") : lineBreak;
}

QString bracket(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

QStringList splitList(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}

bool isIntegerKind(FieldKind kind)
{
    return kind == FieldKind::Int32 || kind == FieldKind::Int64;
}

// Empty for the checks: null, an empty text, an integer key of 0.
bool cellIsEmpty(const DataSet &rows, int row, int column, bool zeroIsEmpty)
{
    if (rows.isNull(row, column))
        return true;
    const FieldKind kind = rows.kind(column);
    if (kind == FieldKind::Text)
        return rows.text(row, column).trimmed().isEmpty();
    if (zeroIsEmpty && isIntegerKind(kind))
        return rows.integerValue(row, column) == 0;
    return false;
}

// Equal for the unsaved-change question: an empty text equals null.
bool cellsEqual(const DataSet &a, int rowA, const DataSet &b, int rowB, int column)
{
    if (a.valuesEqual(rowA, column, b, rowB, column))
        return true;
    if (a.kind(column) == FieldKind::Text) {
        const bool emptyA = a.isNull(rowA, column) || a.text(rowA, column).isEmpty();
        const bool emptyB = b.isNull(rowB, column) || b.text(rowB, column).isEmpty();
        return emptyA && emptyB;
    }
    return false;
}

QList<int> columnsOf(const DataSet &rows, const QStringList &names)
{
    QList<int> columns;
    for (const QString &name : names) {
        const int c = rows.fieldIndex(name);
        if (c < 0)
            return {};
        columns << c;
    }
    return columns;
}

// The mapping modules, whose existing records are overwritten on request instead of refused.
bool isMappingModule(const TModuleClass &m)
{
    return m.ModuleCode == QLatin1String("frmSupplierGoodsMapping") || m.ModuleCode == QLatin1String("frmCustomerGoodsMapping")
           || m.ModuleCode == QLatin1String("frmSupplierMaterialMapping");
}

// A literal of the condition grammar for one key part: integers of integer fields as they are,
// everything else quoted.
QString keyLiteral(const TModuleFieldClass *field, const QString &part)
{
    bool ok = false;
    part.toLongLong(&ok);
    if (ok && field && field->FieldDataTypeCode.contains(QLatin1String("int")))
        return part;
    QString quoted = part;
    quoted.replace(u'\'', QLatin1String("''"));
    return u'\'' + quoted + u'\'';
}

}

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

const TModuleClass *TfrmBaseDataEdit::module() const
{
    return MP ? GetModuleByNo(MP->ModuleNo) : nullptr;
}

const TModuleFieldClass *TfrmBaseDataEdit::fieldOf(const QString &fieldName) const
{
    const TModuleClass *m = module();
    return m && !fieldName.isEmpty() ? GetModuleField(m->ModuleNo, 1, fieldName) : nullptr;
}

QString TfrmBaseDataEdit::captionOf(const QString &fieldName) const
{
    const TModuleFieldClass *f = fieldOf(fieldName);
    return f ? TranslateText(f->FieldCaption) : fieldName;
}

TEditFieldControl *TfrmBaseDataEdit::controlOfField(const QString &fieldName) const
{
    return qobject_cast<TEditFieldControl *>(FindControlOfField(pnlMain, fieldName));
}

int TfrmBaseDataEdit::column(const QString &fieldName) const
{
    return fieldName.isEmpty() ? -1 : dtsDetail.fieldIndex(fieldName);
}

QString TfrmBaseDataEdit::fieldText(const QString &fieldName) const
{
    const int c = column(fieldName);
    if (c < 0 || dtsDetail.rowCount() == 0 || dtsDetail.isNull(0, c))
        return QString();
    return dtsDetail.keyText(0, c);
}

bool TfrmBaseDataEdit::setFieldText(const QString &fieldName, const QString &text)
{
    const int c = column(fieldName);
    if (c < 0 || dtsDetail.rowCount() == 0)
        return false;
    bool ok = true;
    if (text.isEmpty())
        dtsDetail.setNull(0, c);
    else
        ok = dtsDetail.setValue(0, c, text);
    dsDetail->displayAll();
    return ok;
}

const DataSet *TfrmBaseDataEdit::cachedRows(int moduleNo) const
{
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(moduleNo);
    return table ? &table->dataSet() : nullptr;
}

void TfrmBaseDataEdit::focusField(const QString &fieldName)
{
    if (TFieldControl *control = FindControlOfField(pnlMain, fieldName)) {
        if (QWidget *input = control->input(); input && input->isEnabled())
            input->setFocus();
    }
}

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
    options.hotKeys = EditTypeFlag == 1 || EditTypeFlag == 2;
    const int fieldCount = CountPanelFields(options);
    const int formWidth = fieldCount > 16 ? 800 : 512;
    resize(formWidth, height());
    pnlMain->setGeometry(0, 0, formWidth, 100);
    const int panelHeight = ApplyEditPanelHeight(pnlMain, fieldCount, options.inputWidth());
    pnlMain->setGeometry(0, 0, formWidth, panelHeight);
    CreateFieldControls(pnlMain, options);
    m_hotKeysGiven = options.hotKeys;
    if (m->ModuleCode == QLatin1String("frmEmployee"))
        createEmployeeButtons();
    createBottomBar();
    RelatedFieldList = BuildRelatedFieldList(*m);
    resize(width(), pnlMain->height() + BottomBarHeight);
    TranslateWindowTexts(this);
}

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
    int w = width();
    while (btnCancel->geometry().right() + 8 > w)
        w += 8;
    if (w != width()) {
        resize(w, height());
        pnlMain->resize(w, pnlMain->height());
        pnlBottom->resize(w, BottomBarHeight);
    }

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
    ApplyImageIndexes(this);
}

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
    TfrmBase::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmBaseDataEdit::FormShow()
{
    IsShowing = true;
    IsOk = false;
    m_closingAfterSave = false;
    if (KeyFieldValue().isEmpty() && EditTypeFlag == 2)
        EditTypeFlag = 1;
    dsDetail->setReadOnly(EditTypeFlag == 3);
    const QString askedKey = KeyFieldValue();
    if (!OpenThisDataset(askedKey)) {
        // The record could not be read (the connection message was shown): the window does not
        // open on the record it showed before.
        dtsDetail = DataSet();
        BaseDataOriginalData.clear();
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
        btnPaste->setVisible(canSave && FieldValueList.isEmpty() && ShowPasteButton);
        ckbContinueEdit->setVisible(EditTypeFlag == 1 && FieldValueList.isEmpty() && ShowContinueEditButton);
        ckbContinueEdit->setChecked(m && ReadModuleViewSetting(m->ModuleNo, QStringLiteral("ContinueEdit")) == QLatin1String("1"));
    }
    const QString mode = EditTypeFlag == 1 ? TranslateText("新增") : EditTypeFlag == 2 ? TranslateText("修改") : TranslateText("查看");
    setWindowTitle(mode + bracket(m ? TranslateText(m->ModuleName) : QString()));
    if (m)
        focusField(m->PrimaryNameField);
    raise();
}

void TfrmBaseDataEdit::AfterFormShow()
{
    if (AutoSaveAfterShow && isVisible()) {
        btnSaveClick();
        if (!isVisible())
            return;
    }
    RelatedField_OnClick();
    const TModuleClass *m = module();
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
    m_closingAfterSave = false;
    TfrmBase::closeEvent(event);
}

void TfrmBaseDataEdit::hideEvent(QHideEvent *event)
{
    if (IsShowing && ckbContinueEdit && !ckbContinueEdit->isHidden()) {
        if (const TModuleClass *m = module())
            WriteModuleViewSetting(m->ModuleNo, QStringLiteral("ContinueEdit"),
                                   ckbContinueEdit->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    IsShowing = false;
    TfrmBase::hideEvent(event);
}

// ---------------------------------------------------------------- the record

bool TfrmBaseDataEdit::OpenThisDataset(const QString &strKeyFieldValue)
{
    const TModuleClass *m = module();
    if (!m)
        return false;
    // The module's cached rows (automatic codes, unique names, references) are brought up to date.
    cache::baseDataLibrary().GetModuleTable(m->ModuleNo, FormIsInitialized);
    QString where;
    if (strKeyFieldValue.isEmpty()) {
        where = QStringLiteral(" and 1=2");
    } else {
        const QStringList fields = splitList(m->PrimaryKeyField);
        const QStringList parts = strKeyFieldValue.split(u',');
        for (int i = 0; i < fields.size(); ++i)
            where += QStringLiteral(" and a.") + fields[i] + u'='
                     + keyLiteral(fieldOf(fields[i]), i < parts.size() ? parts[i] : QString());
    }
    const QByteArray packet = remote::InterfaceGetModuleSqlData(m->ModuleNo, 1, where, QString());
    DataSet rows;
    if (packet.isNull() || !decodePacket(packet, rows).isEmpty())
        return false;
    BaseDataOriginalData = rows.rowCount() > 0 ? packet : QByteArray();
    dtsDetail = std::move(rows);
    dtsDetailAfterOpen();
    return true;
}

void TfrmBaseDataEdit::dtsDetailAfterOpen()
{
    const TModuleClass *m = module();
    dtsDetail.setLogChanges(false);
    const QList<int> keyColumns = columnsOf(dtsDetail, splitList(m->PrimaryKeyField));
    setKeyFieldValue(dtsDetail.rowCount() > 0 && !keyColumns.isEmpty() ? dtsDetail.keyText(0, keyColumns) : QString());
    if (WriteForeignFieldAfterOpen)
        completeFromLibrary(dtsDetail, m->ModuleNo, 1);

    if (dtsDetail.rowCount() == 0) {
        dtsDetail.appendRow();
        const QList<TModuleFieldClass *> fields = CurrentModuleRegistry()->moduleFields(m->ModuleNo, 1);
        for (const TModuleFieldClass *f : fields) {
            if (f->DefaultValue.isEmpty())
                continue;
            // A reference's default is the key of the referenced record.
            const QString target = f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty() && !f->KeyFieldName.contains(u',')
                                       ? f->KeyFieldName : f->FieldName;
            const int c = column(target);
            if (c < 0)
                continue;
            const FieldKind kind = dtsDetail.kind(c);
            if (isIntegerKind(kind)) {
                bool ok = false;
                const qint64 value = f->DefaultValue.toLongLong(&ok);
                dtsDetail.setValue(0, c, ok ? value : 0);
            } else if (kind == FieldKind::Bool) {
                dtsDetail.setBool(0, c, TextToBool(f->DefaultValue));
            } else {
                dtsDetail.setValue(0, c, f->DefaultValue);
            }
        }
        if (const TModuleFieldClass *code = fieldOf(m->PrimaryCodeField); code && !code->ReadOnlyFlag && column(code->FieldName) >= 0)
            dtsDetail.setText(0, column(code->FieldName), NextCode());
        // Fields marked to repeat take the value of the record saved last in this module.
        for (const TModuleFieldClass *f : fields) {
            if (!f->CopyLastValue)
                continue;
            const int c = column(copyLastValueTarget(*f));
            const QString value = ReadFieldValueLog(m->ModuleNo, 1, copyLastValueKey(*f));
            if (c < 0 || value.isEmpty())
                continue;
            if (isIntegerKind(dtsDetail.kind(c))) {
                bool ok = false;
                const qint64 number = value.toLongLong(&ok);
                if (ok)
                    dtsDetail.setValue(0, c, number);
            } else {
                dtsDetail.setValue(0, c, value);
            }
        }
        if (WriteForeignFieldAfterOpen)
            completeFromLibrary(dtsDetail, m->ModuleNo, 1);
    }
    FieldValueList_Error = ApplyFieldValues(FieldValueList);
    dsDetail->setDataSet(&dtsDetail, 0);
    dsDetail->displayAll();
    RelatedField_OnClick();
    AfterRecordOpened();
    copyRecordToSnapshot();
}

void TfrmBaseDataEdit::AfterRecordOpened()
{
}

QString TfrmBaseDataEdit::copyLastValueTarget(const TModuleFieldClass &field)
{
    // A reference repeats the referenced record's key; its name follows from the library.
    return field.RefModuleNo > 0 && !field.KeyFieldName.isEmpty() && !field.KeyFieldName.contains(u',') ? field.KeyFieldName
                                                                                                       : field.FieldName;
}

QString TfrmBaseDataEdit::copyLastValueKey(const TModuleFieldClass &field)
{
    QString key = QStringLiteral("CopyLastValue_");
    if (field.CopyLastValueByEmployee)
        key += QString::number(loginState().EmployeeNo) + u'_';
    return key + field.FieldName;
}

void TfrmBaseDataEdit::storeCopyLastValues()
{
    const TModuleClass *m = module();
    if (!m || dtsDetail.rowCount() == 0)
        return;
    for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(m->ModuleNo, 1)) {
        if (!f->CopyLastValue)
            continue;
        const int c = column(copyLastValueTarget(*f));
        if (c >= 0)
            WriteFieldValueLog(m->ModuleNo, 1, copyLastValueKey(*f), dtsDetail.isNull(0, c) ? QString() : dtsDetail.keyText(0, c));
    }
}

void TfrmBaseDataEdit::copyRecordToSnapshot()
{
    DataSetBeforeEdit = dtsDetail;
}

void TfrmBaseDataEdit::dtsDetailBeforePost()
{
    if (dtsDetail.rowCount() == 0)
        return;
    for (int c = 0; c < dtsDetail.fieldCount(); ++c) {
        if (dtsDetail.isNull(0, c))
            continue;
        if (dtsDetail.kind(c) == FieldKind::Text && dtsDetail.text(0, c).isEmpty())
            dtsDetail.setNull(0, c);
    }
}

bool TfrmBaseDataEdit::RecordChanged()
{
    dsDetail->commitAll();
    if (dtsDetail.rowCount() != DataSetBeforeEdit.rowCount() || !dtsDetail.sameStructure(DataSetBeforeEdit))
        return true;
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        for (int c = 0; c < dtsDetail.fieldCount(); ++c) {
            if (!cellsEqual(dtsDetail, r, DataSetBeforeEdit, r, c))
                return true;
        }
    }
    return false;
}

QString TfrmBaseDataEdit::ApplyFieldValues(const QStringList &fieldValues)
{
    const TModuleClass *m = module();
    if (!m || dtsDetail.rowCount() == 0)
        return QString();
    QStringList errors;
    for (const QString &pair : fieldValues) {
        const int eq = pair.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = pair.left(eq).trimmed();
        const QString value = pair.mid(eq + 1);
        if (name.compare(m->PrimaryCodeField, Qt::CaseInsensitive) == 0 && value.isEmpty())
            continue;
        const TModuleFieldClass *f = fieldOf(name);
        const QString caption = f ? TranslateText(f->FieldCaption) : name;
        const QString invalid = caption + bracket(value) + QStringLiteral("：") + TranslateText("该数据是无效的。");
        if (f && f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty()) {
            const TModuleClass *ref = GetModuleByNo(f->RefModuleNo);
            const DataSet *rows = ref ? cachedRows(ref->ModuleNo) : nullptr;
            const QStringList keyFields = splitList(f->KeyFieldName);
            const QStringList refKeys = ref ? splitList(ref->PrimaryKeyField) : QStringList();
            int found = -1;
            if (rows && !value.isEmpty()) {
                const int nameColumn = rows->fieldIndex(f->keyNameInReferencedModule());
                const int altColumn = rows->fieldIndex(ref->PrimaryNameField);
                for (int r = 0; r < rows->rowCount() && found < 0; ++r) {
                    if ((nameColumn >= 0 && rows->text(r, nameColumn) == value)
                        || (altColumn >= 0 && rows->text(r, altColumn) == value))
                        found = r;
                }
            }
            if (found >= 0) {
                for (int i = 0; i < keyFields.size(); ++i) {
                    const int c = column(keyFields[i]);
                    const int rc = i < refKeys.size() ? rows->fieldIndex(refKeys[i]) : -1;
                    if (c >= 0 && rc >= 0)
                        dtsDetail.setValue(0, c, rows->value(found, rc));
                }
            } else {
                if (f->RequiredFlag) {
                    errors << invalid;
                    continue;
                }
                for (const QString &k : keyFields) {
                    if (const int c = column(k); c >= 0)
                        dtsDetail.setNull(0, c);
                }
            }
            if (const int c = column(f->FieldName); c >= 0) {
                if (value.isEmpty())
                    dtsDetail.setNull(0, c);
                else
                    dtsDetail.setText(0, c, value);
            }
            continue;
        }
        const int c = column(name);
        if (c < 0)
            continue;
        if (value.isEmpty()) {
            dtsDetail.setNull(0, c);
        } else if (dtsDetail.kind(c) == FieldKind::Bool) {
            dtsDetail.setBool(0, c, TextToBool(value));
        } else if (!dtsDetail.setValue(0, c, value)) {
            errors << invalid;
        }
    }
    if (dsDetail->dataSet() == &dtsDetail)
        dsDetail->displayAll();
    return errors.join(u'\n');
}

// ---------------------------------------------------------------- change handlers

void TfrmBaseDataEdit::onValueWritten(int changed)
{
    for (const RelatedField &entry : std::as_const(RelatedFieldList)) {
        if (column(entry.checkFieldName) == changed) {
            RelatedField_OnClick();
            break;
        }
    }
    const TModuleClass *m = module();
    if (!m || m->ManufactureProcessNoField.isEmpty() || changed != column(m->ManufactureProcessNoField))
        return;
    // The goods' own process record wins over the process itself.
    const QString processNo = fieldText(m->ManufactureProcessNoField);
    const QStringList keys = splitList(m->PrimaryKeyField);
    const QString goodsNo = keys.isEmpty() ? QString() : fieldText(keys.first());
    const DataSet *rows = nullptr;
    int row = -1;
    if (const TModuleClass *own = GetModuleByCode(u"frmGoodsManufactureProcess")) {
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
    for (const QString &name : {QStringLiteral("TimeUnit"), QStringLiteral("TimeDuration")}) {
        const int from = rows->fieldIndex(name);
        const int to = column(name);
        if (from >= 0 && to >= 0)
            dtsDetail.setValue(0, to, rows->value(row, from));
    }
    dsDetail->displayAll();
}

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

// ---------------------------------------------------------------- save

void TfrmBaseDataEdit::btnSaveClick()
{
    if (!btnSave || btnSave->isHidden() || !btnSave->isEnabled())
        return;
    const QString error = BaseDataProcSave();
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    ShowFloatMessage(bracket(TranslateText("保存")) + QStringLiteral("：") + br() + TranslateText("成功。"));
    if (CloseAfterSaved) {
        m_closingAfterSave = true;
        close();
    }
}

QString TfrmBaseDataEdit::BaseDataProcSave()
{
    const TModuleClass *m = module();
    if (!m || dtsDetail.rowCount() == 0)
        return TranslateText("没有数据。");
    if (m_saving)
        return TranslateText("正在保存。");
    m_saving = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_saving};

    // 1. Every input writes its text; a text an input refuses stops here.
    QString refused;
    if (TEditFieldControl *bad = dsDetail->commitAll(&refused)) {
        if (bad->input())
            bad->input()->setFocus();
        return bracket(TranslateText(bad->field().FieldCaption)) + QStringLiteral(": ") + refused;
    }
    dtsDetailBeforePost();
    dsDetail->displayAll();

    if (QString e = checkRequiredFields(); !e.isEmpty())
        return e;
    try {
        if (QString e = CheckRelatedFields(); !e.isEmpty())
            return e;
        if (QString e = checkRanges(); !e.isEmpty())
            return e;
        if (QString e = BaseDataInitSave(); !e.isEmpty())
            return e;
        if (QString e = ClientCheckParentNo(); !e.isEmpty())
            return e;
        if (QString e = serverSave(); !e.isEmpty())
            return e;
        storeCopyLastValues();
        cache::baseDataLibrary().syncTable(m->ModuleNo);
        if (QString e = AfterBaseDataSaved(); !e.isEmpty()) {
            // The record itself is saved: the window goes on with the saved record, so a second
            // save changes it instead of adding it again.
            IsOk = true;
            EditTypeFlag = 2;
            OpenThisDataset(KeyFieldValue());
            return TranslateText("数据已保存，但是：") + br() + e;
        }
        IsOk = true;
        if (!CloseAfterSaved) {
            // The window stays: it goes on with the record as saved.
            EditTypeFlag = 2;
            OpenThisDataset(KeyFieldValue());
        }
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

QString TfrmBaseDataEdit::checkRequiredFields()
{
    const TModuleClass *m = module();
    const TModuleFieldClass *code = fieldOf(m->PrimaryCodeField);
    for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(m->ModuleNo, 1)) {
        if (!f->RequiredFlag)
            continue;
        // An empty editable code is filled with the automatic code later in the chain.
        if (f == code && !f->ReadOnlyFlag)
            continue;
        bool empty = false;
        if (f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty()) {
            for (const QString &k : splitList(f->KeyFieldName)) {
                const int c = column(k);
                if (c >= 0 && cellIsEmpty(dtsDetail, 0, c, true))
                    empty = true;
            }
        } else {
            const int c = column(f->FieldName);
            empty = c >= 0 && cellIsEmpty(dtsDetail, 0, c, false);
        }
        if (empty) {
            focusField(f->FieldName);
            return bracket(TranslateText(f->FieldCaption)) + QStringLiteral(": ") + TranslateText("此项是必填项。");
        }
    }
    return QString();
}

QString TfrmBaseDataEdit::CheckRelatedFields()
{
    for (const RelatedField &entry : std::as_const(RelatedFieldList)) {
        if (!TextToBool(fieldText(entry.checkFieldName)))
            continue;
        for (const RelatedDependent &dependent : entry.dependents) {
            if (!dependent.required)
                continue;
            const TModuleFieldClass *f = fieldOf(dependent.fieldName);
            bool empty = false;
            if (f && f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty()) {
                for (const QString &k : splitList(f->KeyFieldName)) {
                    const int c = column(k);
                    if (c >= 0 && cellIsEmpty(dtsDetail, 0, c, true))
                        empty = true;
                }
            } else {
                const int c = column(dependent.fieldName);
                empty = c >= 0 && cellIsEmpty(dtsDetail, 0, c, false);
            }
            if (empty) {
                focusField(dependent.fieldName);
                return bracket(captionOf(entry.checkFieldName)) + QStringLiteral("：") + TranslateText("已勾选。") + br()
                       + TranslateText("请填写") + bracket(captionOf(dependent.fieldName));
            }
        }
    }
    return QString();
}

QString TfrmBaseDataEdit::checkRanges()
{
    const TModuleClass *m = module();
    for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(m->ModuleNo, 1)) {
        const int c = column(f->FieldName);
        if (c < 0 || dtsDetail.isNull(0, c))
            continue;
        bool minOk = false;
        bool maxOk = false;
        const qint64 minimum = f->MinValue.trimmed().toLongLong(&minOk);
        const qint64 maximum = f->MaxValue.trimmed().toLongLong(&maxOk);
        if (!minOk && !maxOk)
            continue;
        const QString text = dtsDetail.keyText(0, c);
        const std::optional<Currency> value = Currency::parse(text);
        if (!value)
            continue;
        const QString caption = bracket(TranslateText(f->FieldCaption)) + QStringLiteral("：") + text;
        if (minOk && *value < Currency::fromRaw(minimum * 10000)) {
            focusField(f->FieldName);
            return caption + QStringLiteral("  ＜  ") + bracket(TranslateText("最小值")) + QStringLiteral("：")
                   + QString::number(minimum);
        }
        if (maxOk && *value > Currency::fromRaw(maximum * 10000)) {
            focusField(f->FieldName);
            return caption + QStringLiteral("  ＞  ") + bracket(TranslateText("最大值")) + QStringLiteral("：")
                   + QString::number(maximum);
        }
    }
    return QString();
}

QString TfrmBaseDataEdit::BaseDataInitSave()
{
    if (QString e = CheckMultiPrimaryKeyField(); !e.isEmpty())
        return e;
    if (QString e = AutoCreateCode(); !e.isEmpty())
        return e;
    if (QString e = CheckPrimaryName(); !e.isEmpty())
        return e;
    if (QString e = CheckOwnComponent(); !e.isEmpty())
        return e;
    return CheckSupplierCustomerGoodsKeyField();
}

QString TfrmBaseDataEdit::CheckMultiPrimaryKeyField()
{
    const TModuleClass *m = module();
    const QStringList keys = splitList(m->PrimaryKeyField);
    if (keys.size() < 2 || !BaseDataOriginalData.isNull() || isMappingModule(*m))
        return QString();
    const QList<int> columns = columnsOf(dtsDetail, keys);
    if (columns.isEmpty())
        return QString();
    if (cache::baseDataLibrary().findRecord(m->ModuleNo, dtsDetail.keyText(0, columns)) < 0)
        return QString();
    QStringList shown;
    for (int c : columns)
        shown << bracket(dtsDetail.keyText(0, c));
    return shown.join(QStringLiteral(" + ")) + QStringLiteral("：") + br() + TranslateText("已存在。");
}

QString TfrmBaseDataEdit::NextCode() const
{
    const TModuleClass *m = module();
    const QStringList keys = splitList(m->PrimaryKeyField);
    if (keys.size() != 1)
        return QString();
    const DataSet *rows = cachedRows(m->ModuleNo);
    const TModuleFieldClass *key = fieldOf(keys.first());
    return NextAutomaticCode(rows, rows ? rows->fieldIndex(keys.first()) : -1,
                             rows ? rows->fieldIndex(m->PrimaryCodeField) : -1,
                             key ? key->FieldDataTypeCode : QString(), KeyFieldValue().toLongLong());
}

QString TfrmBaseDataEdit::AutoCreateCode()
{
    const TModuleClass *m = module();
    const TModuleFieldClass *f = fieldOf(m->PrimaryCodeField);
    const int c = column(m->PrimaryCodeField);
    if (!f || f->ReadOnlyFlag || c < 0)
        return QString();
    QString code = fieldText(m->PrimaryCodeField).trimmed();
    if (code.isEmpty())
        code = NextCode();
    if (code.isEmpty())
        dtsDetail.setNull(0, c);
    else
        dtsDetail.setText(0, c, code);
    dsDetail->displayAll();
    if (CodeHasInvalidCharacters(code)) {
        focusField(f->FieldName);
        return TranslateText(f->FieldCaption) + bracket(code) + QStringLiteral(":") + br()
               + TranslateText("它包含有无效的字符。");
    }
    return QString();
}

QString TfrmBaseDataEdit::CheckPrimaryName()
{
    const TModuleClass *m = module();
    const TModuleFieldClass *f = fieldOf(m->PrimaryNameField);
    if (!f || !f->IsUnique)
        return QString();
    const QString name = fieldText(m->PrimaryNameField);
    const DataSet *rows = cachedRows(m->ModuleNo);
    if (name.isEmpty() || !rows)
        return QString();
    const int nameColumn = rows->fieldIndex(m->PrimaryNameField);
    const QList<int> keyColumns = columnsOf(*rows, splitList(m->PrimaryKeyField));
    if (nameColumn < 0 || keyColumns.isEmpty())
        return QString();
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->text(r, nameColumn) == name && rows->keyText(r, keyColumns) != KeyFieldValue()) {
            focusField(f->FieldName);
            return TranslateText(f->FieldCaption) + bracket(name) + QStringLiteral(":") + br()
                   + remote::HintTextOfName(QStringLiteral("SaveHint_UseByAnotherRecord"));
        }
    }
    return QString();
}

QString TfrmBaseDataEdit::CheckOwnComponent()
{
    const TModuleClass *m = module();
    if (m->ModuleCode != QLatin1String("frmSelfMadeMaterialComponent")
        && m->ModuleCode != QLatin1String("frmOutsourcingMaterialComponent"))
        return QString();
    const std::optional<TBaseDataWithTwoKeyFieldClass::Modules> modules = TBaseDataWithTwoKeyFieldClass::modulesOf(*m);
    if (!modules)
        return QString();
    const int item = fieldText(modules->firstKeyField).toInt();
    const int material = fieldText(modules->secondKeyField).toInt();
    if (item == 0 || material == 0)
        return QString();
    // The lists as cached, with this record's row in them.
    StructureData structure = StructureData::fromLibrary();
    StructureComponent self;
    self.no = material;
    structure.add(item, self);
    QList<int> pending{material};
    QSet<int> seen;
    bool loops = false;
    while (!pending.isEmpty()) {
        const int no = pending.takeFirst();
        if (no == item) {
            loops = true;
            break;
        }
        if (seen.contains(no))
            continue;
        seen.insert(no);
        for (const StructureComponent &c : structure.componentsOf(no))
            pending.append(c.no);
    }
    if (!loops)
        return QString();
    QString itemName = QString::number(item);
    if (const TModuleClass *owner = modules->first) {
        const int row = cache::baseDataLibrary().findRecord(owner->ModuleNo, QString::number(item));
        const DataSet *rows = row >= 0 ? cachedRows(owner->ModuleNo) : nullptr;
        if (rows && rows->fieldIndex(owner->PrimaryNameField) >= 0)
            itemName = rows->text(row, rows->fieldIndex(owner->PrimaryNameField));
    }
    const QString text = captionOf(modules->firstKeyField) + bracket(itemName) + QStringLiteral(":") + br()
                         + TranslateText("它在自己的组成清单中。");
    ShowHintMessage(text);
    ShowStructure(item, itemName);
    return text;
}

QString TfrmBaseDataEdit::CheckSupplierCustomerGoodsKeyField()
{
    const TModuleClass *m = module();
    if (!isMappingModule(*m))
        return QString();
    const QStringList keys = splitList(m->PrimaryKeyField);
    const QList<int> keyColumns = columnsOf(dtsDetail, keys);
    const DataSet *rows = cachedRows(m->ModuleNo);
    if (keyColumns.isEmpty() || !rows)
        return QString();
    const QString key = dtsDetail.keyText(0, keyColumns);
    const int row = cache::baseDataLibrary().findRecord(m->ModuleNo, key);
    if (row < 0)
        return QString();
    const int codeColumn = rows->fieldIndex(m->PrimaryCodeField);
    const QString code = fieldText(m->PrimaryCodeField);
    const QString otherCode = codeColumn >= 0 ? rows->text(row, codeColumn) : QString();
    // The record itself is no other record, whatever its code.
    if (key == KeyFieldValue())
        return QString();
    const QString first = keys.value(0);
    const QString second = keys.value(1);
    auto describe = [&](const QString &firstValue, const QString &codeValue, const QString &secondValue) {
        return QStringLiteral("    ") + captionOf(first) + QStringLiteral(": ") + firstValue + br()
               + QStringLiteral("    ") + captionOf(m->PrimaryCodeField) + QStringLiteral(": ") + codeValue + br()
               + QStringLiteral("    ") + captionOf(second) + QStringLiteral(": ") + secondValue + br();
    };
    const QString exists = TranslateText("该项已经存在于另一个记录中了。");
    const QString question = exists + br() + describe(fieldText(first), code, fieldText(second)) + br()
                             + describe(rows->keyText(row, rows->fieldIndex(first)), otherCode,
                                        rows->keyText(row, rows->fieldIndex(second)))
                             + br() + TranslateText("即将执行以下操作") + QStringLiteral("：【") + TranslateText("覆盖")
                             + QStringLiteral("】") + br() + TranslateText("是否要继续？");
    if (!AskWarningQuestion(question, TranslateText("覆盖"), 12))
        return exists;
    // The existing record takes the entered values and is saved instead.
    const DataSet entered = dtsDetail;
    const QStringList presets = FieldValueList;
    FieldValueList.clear();
    OpenThisDataset(key);
    FieldValueList = presets;
    EditTypeFlag = 2;
    for (int c = 0; c < entered.fieldCount(); ++c) {
        const int to = dtsDetail.fieldIndex(entered.field(c).name);
        if (to >= 0 && !keyColumns.contains(c))
            dtsDetail.setValue(0, to, entered.value(0, c));
    }
    dsDetail->displayAll();
    return QString();
}

QString TfrmBaseDataEdit::ClientCheckParentNo()
{
    const int c = column(QStringLiteral("ParentNo"));
    if (c < 0 || dtsDetail.isNull(0, c))
        return QString();
    const qint64 parent = dtsDetail.integerValue(0, c);
    if (parent == 0)
        return QString();
    const qint64 own = KeyFieldValue().toLongLong();
    if (parent == own) {
        focusField(QStringLiteral("ParentName"));
        return bracket(TranslateText("上级类别")) + TranslateText("不允许是其本身。");
    }
    const TModuleClass *m = module();
    const DataSet *rows = cachedRows(m->ModuleNo);
    if (!rows || own <= 0)
        return QString();
    if (FindParentCycle(*rows, rows->fieldIndex(splitList(m->PrimaryKeyField).value(0)), rows->fieldIndex(QStringLiteral("ParentNo")),
                        own, parent)) {
        QString name = QString::number(parent);
        const int row = cache::baseDataLibrary().findRecord(m->ModuleNo, QString::number(parent));
        if (row >= 0 && rows->fieldIndex(m->PrimaryNameField) >= 0)
            name = rows->text(row, rows->fieldIndex(m->PrimaryNameField));
        focusField(QStringLiteral("ParentName"));
        return bracket(name) + QStringLiteral(": ")
               + remote::HintTextOfName(QStringLiteral("SaveHint_ParentTypeCanNotBeSubTypeOfItself"));
    }
    return QString();
}

void TfrmBaseDataEdit::waitForServerTime()
{
    // The server stamps edit dates with its clock; a save waits (a few times at most) until that
    // clock is past the newest edit date held, so synchronisation sees the change. A cached date
    // in the future never holds the program up for long.
    const QDateTime newest = cache::baseDataLibrary().maxEditDate(module()->ModuleNo);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QDateTime now = remote::ServerGetServerDateTime();
        loginState().ServerDateTime = now;
        if (now > newest)
            return;
        QThread::msleep(500);
    }
}

QString TfrmBaseDataEdit::saveRows(int moduleNo, const QByteArray &original, const DataSet &rows, QString &keyFieldValue,
                                   QString &anotherKey, int *resultCode)
{
    // The window composes its own text of a refusal, so the wrapper's hint is held back; a
    // failed call's messages become the error.
    remote::TfrmBaseClientDataConnection &connection = remote::clientDataConnection();
    HeldRemoteMessages held(connection);
    const int code = remote::SaveBaseData(moduleNo, original, encodePacket(rows), keyFieldValue, anotherKey);
    connection.setMessages(&held.target());
    const remote::CallStatus status = connection.lastStatus();
    if (resultCode)
        *resultCode = code;
    if (status != remote::CallStatus::Ok) {
        held.releaseTerminationOnly();
        const QString text = held.errors().join(br());
        return text.isEmpty() ? remote::HintTextOf(remote::NetworkConnectionErrorCode()) : text;
    }
    held.releaseTerminationOnly();
    if (code != 0)
        return remote::HintTextOf(code);
    return QString();
}

QString TfrmBaseDataEdit::serverSave()
{
    const TModuleClass *m = module();
    waitForServerTime();
    QString key = KeyFieldValue();
    QString another;
    int code = 0;
    const QString enteredCode = fieldText(m->PrimaryCodeField);
    const QString error = saveRows(m->ModuleNo, BaseDataOriginalData, dtsDetail, key, another, &code);
    if (error.isEmpty()) {
        setKeyFieldValue(key);
        return QString();
    }
    if (remote::clientDataConnection().lastStatus() != remote::CallStatus::Ok || code <= 0)
        return error;
    return conflictText(code, another, enteredCode);
}

QString TfrmBaseDataEdit::conflictText(int code, const QString &anotherKey, const QString &enteredCode)
{
    const TModuleClass *m = module();
    const QString text = remote::HintTextOf(code);
    QString other = anotherKey;
    if (code == remote::HintCodeOf(QStringLiteral("SaveHint_EditByOthers")))
        other = KeyFieldValue();
    if (other.isEmpty() || m->PrimaryCodeField.isEmpty())
        return text;
    // The other record as it is stored now.
    cache::baseDataLibrary().syncTable(m->ModuleNo);
    const DataSet *rows = cachedRows(m->ModuleNo);
    const int row = cache::baseDataLibrary().findRecord(m->ModuleNo, other);
    auto cell = [&](const QString &field) {
        const int c = rows && row >= 0 ? rows->fieldIndex(field) : -1;
        return c >= 0 && !rows->isNull(row, c) ? rows->keyText(row, c) : QString();
    };
    const QString codeCaption = captionOf(m->PrimaryCodeField);
    return codeCaption + bracket(enteredCode) + QStringLiteral(":") + br() + text + br()
           + QStringLiteral("    ") + codeCaption + QStringLiteral(": ") + cell(m->PrimaryCodeField) + br()
           + QStringLiteral("    ") + captionOf(m->PrimaryNameField) + QStringLiteral(": ") + cell(m->PrimaryNameField) + br()
           + QStringLiteral("    ") + TranslateText("编辑时间") + QStringLiteral(": ") + cell(m->EditDateField) + br();
}

QString TfrmBaseDataEdit::AfterBaseDataSaved()
{
    const TModuleClass *m = module();
    if (m->ModuleCode != QLatin1String("frmCompany"))
        return QString();
    LoginState &login = loginState();
    login.CompanyName = fieldText(m->PrimaryNameField);
    for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(m->ModuleNo, 1)) {
        if (f->ControlTypeCode != QLatin1String("Image"))
            continue;
        const int c = column(f->FieldName);
        QPixmap logo;
        if (c >= 0 && logo.loadFromData(PictureBytes(dtsDetail, 0, c)))
            QApplication::setWindowIcon(QIcon(logo));
        break;
    }
    const QString caption = login.CompanyName + u' ' + TranslateText(login.ApplicationTypeName) + QStringLiteral(" v")
                            + QString::number(ClientVersionNo);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("tessaro::TfrmMain"))
            w->setWindowTitle(caption);
    }
    return QString();
}

// ---------------------------------------------------------------- paste

void TfrmBaseDataEdit::btnPasteClick()
{
    const TModuleClass *m = module();
    if (!m || !btnPaste || btnPaste->isHidden())
        return;
    QString key;
    if (!SelectBaseDataKey(m->ModuleNo, key) || key.isEmpty())
        return;
    const int found = cache::baseDataLibrary().findRecord(m->ModuleNo, key);
    const DataSet *library = found >= 0 ? cachedRows(m->ModuleNo) : nullptr;
    if (!library)
        return;
    // The chosen record on its own, with the names and codes of its references filled in (the
    // library's rows may hold keys only).
    DataSet source(library->fields());
    source.appendRowFrom(*library, found);
    completeFromLibrary(source, m->ModuleNo, 1);
    const DataSet *rows = &source;
    const int row = 0;
    dsDetail->commitAll();
    const QStringList keys = splitList(m->PrimaryKeyField);
    QStringList presets;
    for (TEditFieldControl *control : dsDetail->controls()) {
        const TModuleFieldClass &f = control->field();
        if (!control->input() || control->input()->isHidden() || f.FieldName == m->PrimaryCodeField || keys.contains(f.FieldName))
            continue;
        bool keyedByKey = false;
        for (const QString &k : splitList(f.KeyFieldName))
            keyedByKey = keyedByKey || keys.contains(k);
        if (keyedByKey)
            continue;
        const int c = rows->fieldIndex(control->datasetFieldName());
        if (c < 0)
            continue;
        presets << control->datasetFieldName() + u'=' + (rows->isNull(row, c) ? QString() : rows->keyText(row, c));
    }
    const QString errors = ApplyFieldValues(presets);
    if (!errors.isEmpty())
        ShowErrorMessage(errors);
    AfterPaste(key);
    dsDetail->displayAll();
}

void TfrmBaseDataEdit::AfterPaste(const QString &sourceKey)
{
    Q_UNUSED(sourceKey);
}

}
