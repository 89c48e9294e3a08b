/*
 * Keeps copies of deleted base-data rows in one recycle bin file per module and table, and
 * restores them as new records. KeepDeletedRow loads the bin, widens its columns to cover both
 * older copies and the new row, appends the row, stamps the edit date on master rows and saves the
 * file. A restore goes through the installed editor if there is one. Otherwise it builds a one-row
 * record of the module's known fields and saves it to the server with an empty key. A successful
 * restore calls the after-restore hook with the module number.
 */
#include "client/recyclebin/RecycleBin.h"

#include "client/cache/DataSetUtilities.h"
#include "client/recyclebin/RecycleBinFile.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"
#include "core/metadata/Vocabulary.h"
#include "core/util/DateFormat.h"

#include <algorithm>

namespace tessaro {

namespace {

// A function-local static shared by the setter and RestoreRecycledRow; it is empty until something
// is installed.
RecycleRestoreEditor &restoreEditor()
{
    static RecycleRestoreEditor editor;
    return editor;
}

std::function<void(int)> &afterRestoreHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// The fields of a copy: those of the row as deleted, without flags (a copy is plain data).
QList<FieldDef> plainFields(const QList<FieldDef> &fields)
{
    QList<FieldDef> result = fields;
    for (FieldDef &f : result)
        f.flags = 0;
    return result;
}

// The bin's rows in a structure that holds the new row's fields too: the new row's fields
// first, then the fields only older copies have. Old rows keep their values by name.
DataSet widened(const DataSet &stored, const QList<FieldDef> &fields)
{
    // Example: bin fields {Code, Name, Old} and row fields {Code, Name, Price} give {Code, Name,
    // Price, Old}. Names are matched without regard to case.
    QList<FieldDef> all = fields;
    for (const FieldDef &f : stored.fields()) {
        const bool known = std::any_of(all.begin(), all.end(),
                                       [&f](const FieldDef &g) { return g.name.compare(f.name, Qt::CaseInsensitive) == 0; });
        if (!known)
            all.append(f);
    }
    DataSet result(plainFields(all));
    cache::copyRows(stored, result);
    return result;
}

bool sameKinds(const DataSet &a, const DataSet &b)
{
    // Requires the same field count and, position by position, the same kind and the same name
    // ignoring case. Only then is the row appended whole.
    if (a.fieldCount() != b.fieldCount())
        return false;
    for (int c = 0; c < a.fieldCount(); ++c) {
        if (a.kind(c) != b.kind(c) || a.field(c).name.compare(b.field(c).name, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

}

bool UsesRecycleBin(const TModuleClass &module)
{
    // Only base data with a module number above 9999 and a single primary key field qualify; a
    // comma in the key field excludes the module.
    return module.ModuleTypeCode == ModuleTypeCode::BaseData && module.ModuleNo > 9999
        && !module.PrimaryKeyField.isEmpty() && !module.PrimaryKeyField.contains(u',');
}

QString KeepDeletedRow(const TModuleClass &module, int tableNo, const DataSet &source, int row)
{
    if (row < 0 || row >= source.rowCount())
        return QString();
    RecycleBinFile file(module.ModuleCode, tableNo);
    DataSet stored;
    QString message;
    const RecycleBinFile::LoadState state = file.load(stored, &message);
    // A refused load returns before any save, so nothing is written; the message is both shown and
    // returned.
    if (state == RecycleBinFile::LoadState::Refused) {
        ShowErrorMessage(message);
        return message;
    }
    // A damaged bin is reported and then handled like a missing one: the data set saved below
    // holds only this row.
    if (state == RecycleBinFile::LoadState::Damaged)
        ShowErrorMessage(message);

    DataSet bin;
    // A loaded file with no fields also starts a new bin with the row's own fields.
    if (state == RecycleBinFile::LoadState::Loaded && stored.fieldCount() > 0)
        bin = widened(stored, source.fields());
    else
        bin = DataSet(plainFields(source.fields()));
    int target;
    // With matching layouts the row is appended as it is. Otherwise its values are copied into the
    // widened layout.
    if (sameKinds(bin, source)) {
        target = bin.appendRowFrom(source, row);
    } else {
        target = bin.appendRow();
        cache::copyRowValues(source, row, bin, target);
    }
    // Only master rows (table 1) get the edit date, set to the deletion time. A date-time column
    // gets whole seconds, a text column the formatted time, and other kinds stay as copied.
    if (tableNo == 1 && !module.EditDateField.isEmpty()) {
        const int edit = bin.fieldIndex(module.EditDateField);
        const QDateTime now = toWallClock(QDateTime::currentDateTime());
        if (edit >= 0 && bin.kind(edit) == FieldKind::DateTime)
            bin.setDateTime(target, edit, QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC));
        else if (edit >= 0 && bin.kind(edit) == FieldKind::Text)
            bin.setText(target, edit, formatDateTime(now));
    }
    const QString saved = file.save(bin);
    if (!saved.isEmpty())
        ShowErrorMessage(saved);
    // Empty on success; otherwise the save error, which has already been shown.
    return saved;
}

void setRecycleRestoreEditor(RecycleRestoreEditor editor)
{
    restoreEditor() = std::move(editor);
}

void setAfterRecycleRestoreHook(std::function<void(int moduleNo)> hook)
{
    afterRestoreHook() = std::move(hook);
}

FieldValueList RecycleRestoreValues(const TModuleClass &module, const DataSet &copy, int row)
{
    FieldValueList values;
    if (row < 0 || row >= copy.rowCount())
        return values;
    for (int c = 0; c < copy.fieldCount(); ++c) {
        const QString &name = copy.field(c).name;
        // The key and null cells are left out, so the editor gets only values to fill in.
        if (name.compare(module.PrimaryKeyField, Qt::CaseInsensitive) == 0 || copy.isNull(row, c))
            continue;
        values.append({name, copy.value(row, c)});
    }
    return values;
}

bool RestoreRecycledRow(const TModuleClass &module, const DataSet &copy, int row)
{
    if (row < 0 || row >= copy.rowCount())
        return false;
    bool saved = false;
    if (restoreEditor()) {
        saved = restoreEditor()(module, RecycleRestoreValues(module, copy, row));
    } else {
        // A new record of the module's own fields; the key stays empty so the server gives one.
        QList<FieldDef> fields;
        QList<int> columns;
        // If the module's key field is not in the field registry, the fields count as unknown and
        // every column of the copy is sent.
        const bool fieldsKnown = GetModuleField(module.ModuleNo, 1, module.PrimaryKeyField) != nullptr;
        for (int c = 0; c < copy.fieldCount(); ++c) {
            const QString &name = copy.field(c).name;
            if (fieldsKnown && !GetModuleField(module.ModuleNo, 1, name))
                continue;
            fields.append(copy.field(c));
            columns.append(c);
        }
        DataSet record(plainFields(fields));
        record.appendRow();
        for (int i = 0; i < columns.size(); ++i) {
            // The key column is kept in the record but left empty.
            const bool isKey = record.field(i).name.compare(module.PrimaryKeyField, Qt::CaseInsensitive) == 0;
            if (!isKey && !copy.isNull(row, columns[i]))
                cache::copyCell(copy, row, columns[i], record, 0, i);
        }
        QString key;
        QString another;
        // An empty old packet saves a new record, and a result of 0 means success. The returned
        // key and the other text are not used.
        saved = remote::SaveBaseData(module.ModuleNo, QByteArray(), encodePacket(record), key, another) == 0;
    }
    // The hook runs only after a successful save, whichever path made it.
    if (saved && afterRestoreHook())
        afterRestoreHook()(module.ModuleNo);
    return saved;
}

}
