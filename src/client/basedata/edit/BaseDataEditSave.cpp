// TfrmBaseDataEdit: the save chain (inputs written, the record checks worded and focused, the server save, conflict texts).
#include "client/basedata/edit/TfrmBaseDataEdit.h"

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

// ---------------------------------------------------------------- save

void TfrmBaseDataEdit::btnSaveClick()
{
    // Runs only while the save button is shown and enabled, so a click or the call from
    // AfterFormShow does nothing once FormShow has hidden the button, as in view mode
    // (EditTypeFlag 3).
    if (!btnSave || btnSave->isHidden() || !btnSave->isEnabled())
        return;
    // An empty text means the whole chain passed and the server took the record; any other text is
    // the first failure, already worded for the user.
    const QString error = BaseDataProcSave();
    if (!error.isEmpty()) {
        // With CollectSaveError the caller reads the failure from SaveError instead of a message
        // box; m_closingAfterSave is set before close() so closeEvent does not ask again whether
        // to save.
        if (CollectSaveError) {
            SaveError = error;
            m_closingAfterSave = true;
            close();
            return;
        }
        ShowErrorMessage(error);
        return;
    }
    // A collecting caller learns of success from an empty SaveError and a closed window, with no
    // float message.
    if (CollectSaveError) {
        m_closingAfterSave = true;
        close();
        return;
    }
    ShowFloatMessage(bracket(TranslateText("保存")) + QStringLiteral("：") + br() + TranslateText("成功。"));
    // When the window stays open, BaseDataProcSave has already reopened the saved record in change
    // mode, so the next save changes it.
    if (CloseAfterSaved) {
        m_closingAfterSave = true;
        close();
    }
}

// Runs the save chain in a fixed order: the inputs write their texts, the before-post hook,
// required fields, related fields, ranges, the initial checks, the parent check, the server save,
// then the cache refresh and the after-save step. The first step that returns a text stops the
// chain, and that text is the result; an empty result means saved. A failing check focuses the
// input of the field concerned.
QString TfrmBaseDataEdit::BaseDataProcSave()
{
    const TModuleClass *m = module();
    // With no module or no record row there is nothing to save, and m_saving is not touched.
    if (!m || dtsDetail.rowCount() == 0)
        return TranslateText("没有数据。");
    // A call made while a save is running gets the busy text instead of starting a second save.
    if (m_saving)
        return TranslateText("正在保存。");
    m_saving = true;
    // Clears m_saving when the function leaves by any return or exception, so one failed save
    // never blocks the next.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_saving};

    // 1. Every input writes its text; a text an input refuses stops here.
    QString refused;
    // commitAll yields the first control whose text was refused, with the reason in refused; the
    // checks after it never run on a half-written record.
    if (TEditFieldControl *bad = dsDetail->commitAll(&refused)) {
        if (bad->input())
            bad->input()->setFocus();
        return bracket(TranslateText(bad->field().FieldCaption)) + QStringLiteral(": ") + refused;
    }
    // The hook may change cells, so every input is repainted from the record before the checks
    // read it.
    dtsDetailBeforePost();
    dsDetail->displayAll();

    if (QString e = checkRequiredFields(); !e.isEmpty())
        return e;
    // A std::exception thrown by any step below becomes the returned text.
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
        // Runs only once the server has accepted the record.
        storeCopyLastValues();
        // Refreshes this module's cached table so later checks and lookups see the saved row.
        cache::baseDataLibrary().syncTable(m->ModuleNo);
        // A failure here does not undo the save, so the text states that the data is saved and
        // adds the reason.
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
            // Uses the key serverSave stored, so a new record reopens under the key the server
            // gave it.
            OpenThisDataset(KeyFieldValue());
        }
    } catch (const std::exception &e) {
        // The exception text is read as local 8-bit bytes.
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

// Gathers what RecordChecks needs: the module registry, this module, the record dataset, the
// current key and the module's cached rows, which are null when the module is not cached. It
// expects a module; the checks only run after BaseDataProcSave has found one.
RecordCheckInput TfrmBaseDataEdit::checkInput() const
{
    const TModuleClass *m = module();
    const DataSet *rows = cachedRows(m->ModuleNo);
    return RecordCheckInput{*CurrentModuleRegistry(), *m, dtsDetail, 0, 1, KeyFieldValue(), rows};
}

// Takes the first required field RecordChecks reports as missing, focuses its input and names it
// by its caption, or by its field name when the field has no metadata.
QString TfrmBaseDataEdit::checkRequiredFields()
{
    const std::optional<RecordCheckFailure> f = RecordChecks::requiredFields(checkInput());
    if (!f)
        return QString();
    focusField(f->field);
    const TModuleFieldClass *field = fieldOf(f->field);
    return bracket(TranslateText(field ? field->FieldCaption : f->field)) + QStringLiteral(": ")
           + TranslateText("此项是必填项。");
}

// RelatedFieldList pairs a check field with the fields it needs; the failure names the ticked box
// and the field still to be filled.
QString TfrmBaseDataEdit::CheckRelatedFields()
{
    const std::optional<RecordCheckFailure> f = RecordChecks::relatedFields(checkInput(), RelatedFieldList);
    if (!f)
        return QString();
    focusField(f->field);
    return bracket(captionOf(f->checkBox)) + QStringLiteral("：") + TranslateText("已勾选。") + br()
           + TranslateText("请填写") + bracket(captionOf(f->field));
}

// The failure carries the entered value and the bound it broke; BelowMinimum is worded with ＜ and
// the minimum, any other rule with ＞ and the maximum. Example: a value of 5 under a minimum of 10
// reads as the bracketed caption, ：5  ＜ , the bracketed minimum caption and ：10.
QString TfrmBaseDataEdit::checkRanges()
{
    const std::optional<RecordCheckFailure> f = RecordChecks::ranges(checkInput());
    if (!f)
        return QString();
    focusField(f->field);
    const TModuleFieldClass *field = fieldOf(f->field);
    const QString caption =
        bracket(TranslateText(field ? field->FieldCaption : f->field)) + QStringLiteral("：") + f->value;
    if (f->rule == RecordCheckFailure::Rule::BelowMinimum)
        return caption + QStringLiteral("  ＜  ") + bracket(TranslateText("最小值")) + QStringLiteral("：")
               + QString::number(f->bound);
    return caption + QStringLiteral("  ＞  ") + bracket(TranslateText("最大值")) + QStringLiteral("：")
           + QString::number(f->bound);
}

// Runs the initial checks in order and stops at the first text. The code is written into the
// record before the checks after it build their input from it. The mapping check comes last
// because accepting its question loads another record into the window.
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

// Only new records (BaseDataOriginalData null) with a key of two or more fields are checked here;
// mapping modules are left to CheckSupplierCustomerGoodsKeyField. columnsOf gives an empty list
// when any key field is missing from the record, and that skips the check.
QString TfrmBaseDataEdit::CheckMultiPrimaryKeyField()
{
    const TModuleClass *m = module();
    const QStringList keys = m->primaryKeyFields();
    if (keys.size() < 2 || !BaseDataOriginalData.isNull() || isMappingModule(*m))
        return QString();
    const QList<int> columns = columnsOf(dtsDetail, keys);
    if (columns.isEmpty())
        return QString();
    // findRecord returns a negative row when the cache holds no record with this combined key
    // text.
    if (cache::baseDataLibrary().findRecord(m->ModuleNo, dtsDetail.keyText(0, columns)) < 0)
        return QString();
    // Example: a two-field key holding 12 and 3 is shown as 【12】 + 【3】, followed by the exists
    // text.
    QStringList shown;
    for (int c : columns)
        shown << bracket(dtsDetail.keyText(0, c));
    return shown.join(QStringLiteral(" + ")) + QStringLiteral("：") + br() + TranslateText("已存在。");
}

// Only a single-field key gets a next code; composite keys give an empty text. Without cached rows
// both column indices are passed as -1. The current key is passed as a number, which is 0 when it
// is empty or not numeric.
QString TfrmBaseDataEdit::NextCode() const
{
    const TModuleClass *m = module();
    const QStringList keys = m->primaryKeyFields();
    if (keys.size() != 1)
        return QString();
    const DataSet *rows = cachedRows(m->ModuleNo);
    const TModuleFieldClass *key = fieldOf(keys.first());
    return NextAutomaticCode(rows, rows ? rows->fieldIndex(keys.first()) : -1,
                             rows ? rows->fieldIndex(m->PrimaryCodeField) : -1,
                             key ? key->FieldDataTypeCode : QString(), KeyFieldValue().toLongLong());
}

// Skipped when the code field is unknown, read-only or not in the record. A blank code is replaced
// by NextCode; if it is still blank, the cell is set to null.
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
    // The trimmed or generated code is shown in its input before it is judged, so the user sees
    // the code that was refused.
    dsDetail->displayAll();
    if (CodeHasInvalidCharacters(code)) {
        focusField(f->FieldName);
        return TranslateText(f->FieldCaption) + bracket(code) + QStringLiteral(":") + br()
               + TranslateText("它包含有无效的字符。");
    }
    return QString();
}

// RecordChecks reports the name already in use; the hint name it returns is turned into its text
// by HintTextOfName.
QString TfrmBaseDataEdit::CheckPrimaryName()
{
    const std::optional<RecordCheckFailure> f = RecordChecks::uniqueName(checkInput());
    if (!f)
        return QString();
    focusField(f->field);
    return captionOf(f->field) + bracket(f->value) + QStringLiteral(":") + br() + remote::HintTextOfName(f->hint);
}

// Applies only to the two component modules and refuses a record whose material would, through the
// component lists, contain the item itself.
QString TfrmBaseDataEdit::CheckOwnComponent()
{
    const TModuleClass *m = module();
    if (m->ModuleCode != QLatin1String("frmSelfMadeMaterialComponent")
        && m->ModuleCode != QLatin1String("frmOutsourcingMaterialComponent"))
        return QString();
    const std::optional<TBaseDataWithTwoKeyFieldClass::Modules> modules = TBaseDataWithTwoKeyFieldClass::modulesOf(*m);
    if (!modules)
        return QString();
    // toInt gives 0 for an empty or non-numeric text, so a record missing either number skips the
    // check.
    const int item = fieldText(modules->firstKeyField).toInt();
    const int material = fieldText(modules->secondKeyField).toInt();
    if (item == 0 || material == 0)
        return QString();
    // The lists as cached, with this record's row in them.
    StructureData structure = StructureData::fromLibrary();
    // Adds this record's own pair, so a row not yet saved counts in the walk.
    StructureComponent self;
    self.no = material;
    structure.add(item, self);
    // Walks breadth-first from the material through the components of each number; reaching the
    // item means a loop. Example: item 5 and material 7, with 7 listing 9 and 9 listing 5, visits
    // 7, then 9, then 5, which matches. The seen set stops a loop that does not pass through the
    // item from running forever.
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
    // The item is named by its number unless the owning module's cache has its row and a name
    // field.
    QString itemName = QString::number(item);
    if (const TModuleClass *owner = modules->first) {
        const int row = cache::baseDataLibrary().findRecord(owner->ModuleNo, QString::number(item));
        const DataSet *rows = row >= 0 ? cachedRows(owner->ModuleNo) : nullptr;
        if (rows && rows->fieldIndex(owner->PrimaryNameField) >= 0)
            itemName = rows->text(row, rows->fieldIndex(owner->PrimaryNameField));
    }
    const QString text = captionOf(modules->firstKeyField) + bracket(itemName) + QStringLiteral(":") + br()
                         + TranslateText("它在自己的组成清单中。");
    // The text is shown as a hint, together with the structure view, and is also returned, which
    // stops the save chain.
    ShowHintMessage(text);
    ShowStructure(item, itemName);
    return text;
}

// Only for mapping modules: when another record already has the entered key, the user may
// overwrite that record with the entered values.
QString TfrmBaseDataEdit::CheckSupplierCustomerGoodsKeyField()
{
    const TModuleClass *m = module();
    if (!isMappingModule(*m))
        return QString();
    const QStringList keys = m->primaryKeyFields();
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
    // Formats one record as three indented lines: the first key part, the code and the second key
    // part.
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
    // Declining returns the exists text and stops the save.
    if (!AskWarningQuestion(question, TranslateText("覆盖"), 12))
        return exists;
    // The existing record takes the entered values and is saved instead.
    const DataSet entered = dtsDetail;
    const QStringList presets = FieldValueList;
    // Presets are cleared while the stored record loads, so they are not applied to it, and are
    // restored afterwards.
    FieldValueList.clear();
    OpenThisDataset(key);
    FieldValueList = presets;
    // Change mode: the stored record is changed rather than a new one added.
    EditTypeFlag = 2;
    // Copies every entered column that the stored record has under the same name, except the key
    // columns, which already match. keyColumns index the entered row, which has the layout
    // dtsDetail had before the reload.
    for (int c = 0; c < entered.fieldCount(); ++c) {
        const int to = dtsDetail.fieldIndex(entered.field(c).name);
        if (to >= 0 && !keyColumns.contains(c))
            dtsDetail.setValue(0, to, entered.value(0, c));
    }
    dsDetail->displayAll();
    return QString();
}

// ParentIsItself gets a fixed text. Any other failure names the parent by its cached name, or by
// its key when the cache lacks it, and adds the hint text.
QString TfrmBaseDataEdit::ClientCheckParentNo()
{
    const std::optional<RecordCheckFailure> f = RecordChecks::parentNo(checkInput());
    if (!f)
        return QString();
    focusField(f->field);
    if (f->rule == RecordCheckFailure::Rule::ParentIsItself)
        return bracket(TranslateText("上级类别")) + TranslateText("不允许是其本身。");
    const TModuleClass *m = module();
    const DataSet *rows = cachedRows(m->ModuleNo);
    QString name = f->value;
    const int row = cache::baseDataLibrary().findRecord(m->ModuleNo, f->value);
    if (rows && row >= 0 && rows->fieldIndex(m->PrimaryNameField) >= 0)
        name = rows->text(row, rows->fieldIndex(m->PrimaryNameField));
    return bracket(name) + QStringLiteral(": ") + remote::HintTextOfName(f->hint);
}

void TfrmBaseDataEdit::waitForServerTime()
{
    // The server stamps edit dates with its clock; a save waits (a few times at most) until that
    // clock is past the newest edit date held, so synchronisation sees the change. A cached date
    // in the future never holds the program up for long.
    const QDateTime newest = cache::baseDataLibrary().maxEditDate(module()->ModuleNo);
    // Up to four reads with 500 ms sleeps on the calling thread, so the wait ends after about two
    // seconds at most, even when the cached date lies ahead. Each read also updates the login
    // state's server time.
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
    // Holds the messages the wrapper raises during SaveBaseData.
    HeldRemoteMessages held(connection);
    const int code = remote::SaveBaseData(moduleNo, original, encodePacket(rows), keyFieldValue, anotherKey);
    // Puts the held object's target back as the connection's message sink before the status is
    // read.
    connection.setMessages(&held.target());
    const remote::CallStatus status = connection.lastStatus();
    // The server code is handed out even on failure, so serverSave can tell conflicts from other
    // refusals.
    if (resultCode)
        *resultCode = code;
    // A failed call passes on only a request to end the program. Its held errors, joined by line
    // breaks, become the text, or the network error hint when there are none.
    if (status != remote::CallStatus::Ok) {
        held.releaseTerminationOnly();
        const QString text = held.errors().join(br());
        return text.isEmpty() ? remote::HintTextOf(remote::NetworkConnectionErrorCode()) : text;
    }
    held.releaseTerminationOnly();
    // A nonzero code from a completed call is a refusal, worded from the hint table.
    if (code != 0)
        return remote::HintTextOf(code);
    return QString();
}

// Saves the record and, on success, takes the key the server returned, which for a new record is
// its new key.
QString TfrmBaseDataEdit::serverSave()
{
    const TModuleClass *m = module();
    waitForServerTime();
    QString key = KeyFieldValue();
    QString another;
    int code = 0;
    // The code as entered is read before the call, for use in the conflict text.
    const QString enteredCode = fieldText(m->PrimaryCodeField);
    const QString error = saveRows(m->ModuleNo, BaseDataOriginalData, dtsDetail, key, another, &code);
    if (error.isEmpty()) {
        setKeyFieldValue(key);
        return QString();
    }
    // Call failures and non-positive codes return the plain text; a positive code is a refusal
    // described together with the other record.
    if (remote::clientDataConnection().lastStatus() != remote::CallStatus::Ok || code <= 0)
        return error;
    return conflictText(code, another, enteredCode);
}

// Builds the refusal text with the conflicting record as it is stored: its code, name and edit
// time. For SaveHint_EditByOthers that record is this one; otherwise it is the key the server
// sent. Without that key or a code field, only the hint text is given.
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
    // A cell is empty when the record or the field is missing or the value is null.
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

// Only the company module has work here: the login state's company name, the application icon from
// the record's first image field and the main window titles all follow the saved record.
QString TfrmBaseDataEdit::AfterBaseDataSaved()
{
    const TModuleClass *m = module();
    if (m->ModuleCode != QLatin1String("frmCompany"))
        return QString();
    LoginState &login = loginState();
    login.CompanyName = fieldText(m->PrimaryNameField);
    // Only the first image field of table 1 is used; the loop ends after it whether or not its
    // bytes load as a picture.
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
    // Every top-level window inheriting TfrmMain gets the new title: the company name, the
    // application type and the client version.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("tessaro::TfrmMain"))
            w->setWindowTitle(caption);
    }
    return QString();
}

}
