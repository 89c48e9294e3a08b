// TfrmBaseDataEdit: the record session (open, reload, presets, snapshot and change detection, paste).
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

// ---------------------------------------------------------------- the record

bool TfrmBaseDataEdit::OpenThisDataset(const QString &strKeyFieldValue)
{
    // Loads the record named by the comma-joined key text into dtsDetail. It returns false,
    // leaving dtsDetail as it was, when the module is unknown, the server returns no packet, or
    // the packet does not decode.
    const TModuleClass *m = module();
    if (!m)
        return false;
    // The module's cached rows (automatic codes, unique names, references) are brought up to date.
    cache::baseDataLibrary().GetModuleTable(m->ModuleNo, FormIsInitialized);
    QString where;
    if (strKeyFieldValue.isEmpty()) {
        where = QStringLiteral(" and 1=2");
    } else {
        const QStringList fields = m->primaryKeyFields();
        const QStringList parts = strKeyFieldValue.split(u',');
        // Each primary-key field is matched with the key part at the same position, and missing
        // parts become empty literals. For key "01,3" and two key fields, the first is compared
        // with 01 and the second with 3.
        for (int i = 0; i < fields.size(); ++i)
            where += QStringLiteral(" and a.") + fields[i] + u'='
                     + keyLiteral(fieldOf(fields[i]), i < parts.size() ? parts[i] : QString());
    }
    const QByteArray packet = remote::InterfaceGetModuleSqlData(m->ModuleNo, 1, where, QString());
    DataSet rows;
    if (packet.isNull() || !decodePacket(packet, rows).isEmpty())
        return false;
    // The raw packet is kept as the original data only when a record was found; a new record
    // leaves it empty.
    BaseDataOriginalData = rows.rowCount() > 0 ? packet : QByteArray();
    dtsDetail = std::move(rows);
    dtsDetailAfterOpen();
    return true;
}

void TfrmBaseDataEdit::dtsDetailAfterOpen()
{
    const TModuleClass *m = module();
    // Change logging is off because RecordChanged compares the rows with the snapshot instead.
    dtsDetail.setLogChanges(false);
    const QList<int> keyColumns = columnsOf(dtsDetail, m->primaryKeyFields());
    // The key is read back from the loaded row, and becomes empty when nothing was loaded.
    setKeyFieldValue(dtsDetail.rowCount() > 0 && !keyColumns.isEmpty() ? dtsDetail.keyText(0, keyColumns) : QString());
    if (WriteForeignFieldAfterOpen)
        completeFromLibrary(dtsDetail, m->ModuleNo, 1);

    // A new record gets one row filled with defaults, then the automatic code, then the values
    // repeated from the last save. References are completed again so the names of defaulted keys
    // appear.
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
            // An integer default that does not parse becomes 0, a boolean goes through TextToBool,
            // and other kinds take the text.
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
        // The automatic code is written only when the code field is editable and present in the
        // dataset.
        if (const TModuleFieldClass *code = fieldOf(m->PrimaryCodeField); code && !code->ReadOnlyFlag && column(code->FieldName) >= 0)
            dtsDetail.setText(0, column(code->FieldName), NextCode());
        // Fields marked to repeat take the value of the record saved last in this module.
        for (const TModuleFieldClass *f : fields) {
            if (!f->CopyLastValue)
                continue;
            const int c = column(copyLastValueTarget(*f));
            const QString value = ReadFieldValueLog(m->ModuleNo, 1, copyLastValueKey(*f));
            // A field with no logged value keeps its default.
            if (c < 0 || value.isEmpty())
                continue;
            if (isIntegerKind(dtsDetail.kind(c))) {
                bool ok = false;
                const qint64 number = value.toLongLong(&ok);
                // A logged value that is not an integer is ignored for an integer column.
                if (ok)
                    dtsDetail.setValue(0, c, number);
            } else {
                dtsDetail.setValue(0, c, value);
            }
        }
        if (WriteForeignFieldAfterOpen)
            completeFromLibrary(dtsDetail, m->ModuleNo, 1);
    }
    // Presets come after defaults, automatic code and repeated values, so they override them.
    // Their errors are kept for the caller.
    FieldValueList_Error = ApplyFieldValues(FieldValueList);
    dsDetail->setDataSet(&dtsDetail, 0);
    dsDetail->displayAll();
    RelatedField_OnClick();
    AfterRecordOpened();
    // The snapshot is taken last, so defaults, presets, repeated values and AfterRecordOpened
    // changes do not count as user changes.
    copyRecordToSnapshot();
}

// Hook run after each open, before the snapshot. The base does nothing.
void TfrmBaseDataEdit::AfterRecordOpened()
{
}

QString TfrmBaseDataEdit::copyLastValueTarget(const TModuleFieldClass &field)
{
    // A reference repeats the referenced record's key; its name follows from the library.
    return field.RefModuleNo > 0 && !field.KeyFieldName.isEmpty() && !field.KeyFieldName.contains(u',') ? field.KeyFieldName
                                                                                                       : field.FieldName;
}

// Example: for a field Season repeated per employee, with employee 7, the log key is
// CopyLastValue_7_Season; otherwise it is CopyLastValue_Season.
QString TfrmBaseDataEdit::copyLastValueKey(const TModuleFieldClass &field)
{
    QString key = QStringLiteral("CopyLastValue_");
    if (field.CopyLastValueByEmployee)
        key += QString::number(loginState().EmployeeNo) + u'_';
    return key + field.FieldName;
}

// For each field marked to repeat, writes the current value of row 0 to the value log under the
// key that dtsDetailAfterOpen reads. A null cell writes an empty value, which the next new record
// skips.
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

// Turns empty text cells of row 0 into nulls before posting. Cells of other kinds and cells
// already null are left as they are.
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
    // Pending control edits are committed first so the comparison sees what is on screen.
    dsDetail->commitAll();
    // A different row count or field layout counts as a change without comparing any cells.
    if (dtsDetail.rowCount() != DataSetBeforeEdit.rowCount() || !dtsDetail.sameStructure(DataSetBeforeEdit))
        return true;
    for (int r = 0; r < dtsDetail.rowCount(); ++r) {
        for (int c = 0; c < dtsDetail.fieldCount(); ++c) {
            if (!sameCellValue(dtsDetail, r, c, DataSetBeforeEdit, r, c))
                return true;
        }
    }
    return false;
}

// Applies "Field=value" strings to row 0 and returns the errors joined by newlines. Entries with
// no name before '=' are skipped, as is an empty value for the code field, so the automatic code
// stays.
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
        // A reference is resolved by name. The value is looked up in the referenced module's
        // cached rows, in the field's name column or the module's primary name column. On a match,
        // each key field takes the referenced row's key at the same position.
        if (f && f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty()) {
            const TModuleClass *ref = GetModuleByNo(f->RefModuleNo);
            const DataSet *rows = ref ? cachedRows(ref->ModuleNo) : nullptr;
            const QStringList keyFields = f->keyFieldNames();
            const QStringList refKeys = ref ? ref->primaryKeyFields() : QStringList();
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
                // An unknown name is an error only for a required reference; otherwise the
                // reference's key fields are cleared.
                if (f->RequiredFlag) {
                    errors << invalid;
                    continue;
                }
                for (const QString &k : keyFields) {
                    if (const int c = column(k); c >= 0)
                        dtsDetail.setNull(0, c);
                }
            }
            // The reference's own name field takes the value, or null when the value is empty.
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
    // Redisplays only while the data source shows dtsDetail; dtsDetailAfterOpen binds and
    // redisplays on its own after applying presets.
    if (dsDetail->dataSet() == &dtsDetail)
        dsDetail->displayAll();
    return errors.join(u'\n');
}


// ---------------------------------------------------------------- paste

void TfrmBaseDataEdit::btnPasteClick()
{
    // Copies the visible non-key fields of another record of this module, chosen by the user, into
    // the open record.
    const TModuleClass *m = module();
    if (!m || !btnPaste || btnPaste->isHidden())
        return;
    QString key;
    if (!SelectBaseDataKey(m->ModuleNo, key) || key.isEmpty())
        return;
    // Nothing happens unless the chosen key is found in the library.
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
    const QStringList keys = m->primaryKeyFields();
    QStringList presets;
    for (TEditFieldControl *control : dsDetail->controls()) {
        const TModuleFieldClass &f = control->field();
        // The code field, primary-key fields, and hidden controls or controls without input are
        // skipped, so the open record keeps its own identity.
        if (!control->input() || control->input()->isHidden() || f.FieldName == m->PrimaryCodeField || keys.contains(f.FieldName))
            continue;
        bool keyedByKey = false;
        // Reference fields keyed by any primary-key field are skipped too.
        for (const QString &k : f.keyFieldNames())
            keyedByKey = keyedByKey || keys.contains(k);
        if (keyedByKey)
            continue;
        const int c = rows->fieldIndex(control->datasetFieldName());
        if (c < 0)
            continue;
        // Values go in as key-text presets, so ApplyFieldValues converts and checks them like
        // opening presets. A null source cell becomes an empty value, which clears the target.
        presets << control->datasetFieldName() + u'=' + (rows->isNull(row, c) ? QString() : rows->keyText(row, c));
    }
    const QString errors = ApplyFieldValues(presets);
    if (!errors.isEmpty())
        ShowErrorMessage(errors);
    // Errors are shown but do not stop the paste. AfterPaste runs with the source key before the
    // final redisplay, and the base version does nothing.
    AfterPaste(key);
    dsDetail->displayAll();
}

void TfrmBaseDataEdit::AfterPaste(const QString &sourceKey)
{
    Q_UNUSED(sourceKey);
}

}
