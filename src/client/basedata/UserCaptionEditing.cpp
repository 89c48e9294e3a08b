/*
 * Lets a user rename a field caption or a module by editing the matching row of a per-user
 * base-data module through the shared edit runner. findRow locates an existing row in the module's
 * cached library table by column values. editNameRow then requests an edit of that row, or an add
 * preset with the key values and the suggested name. It shows errors only when nothing was saved
 * and, after a save, asks the user to log in again. InstallUserCaptionEditor registers the field
 * variant as the panels' caption editor.
 */
#include "client/basedata/UserCaptionEditing.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/basedata/list/BaseDataEditRunner.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/BaseDataTable.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"

namespace tessaro {

namespace {

// The row of the module's library table whose columns hold these values; -1 when none.
int findRow(const DataSet &rows, const QList<QPair<QString, QString>> &values)
{
    // Every column named in `values` must exist; if one is missing no row can match, so -1 is
    // returned before any row is read.
    QList<int> columns;
    for (const auto &v : values) {
        const int c = rows.fieldIndex(v.first);
        if (c < 0)
            return -1;
        columns << c;
    }
    for (int r = 0; r < rows.rowCount(); ++r) {
        bool same = true;
        for (int i = 0; same && i < columns.size(); ++i)
            same = !rows.isNull(r, columns[i]) && rows.displayText(r, columns[i]).trimmed() == values[i].second;
        if (same)
            return r;
    }
    return -1;
}

// Edits the row of `moduleCode` naming `keys` (adds it with `keys` and `presets` when there is
// none yet); true when saved.
bool editNameRow(const char *moduleCode, const QList<QPair<QString, QString>> &keys, const QStringList &presets)
{
    const TModuleClass *m = GetModuleByCode(QString::fromLatin1(moduleCode));
    if (!m)
        return false;
    BaseDataEditRequest request;
    request.moduleNo = m->ModuleNo;
    cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(m->ModuleNo, true);
    // Without a library table, or when no row matches, the request becomes an add.
    const int row = table ? findRow(table->dataSet(), keys) : -1;
    if (row >= 0) {
        QList<int> keyColumns;
        for (const QString &k : m->PrimaryKeyField.split(u',', Qt::SkipEmptyParts))
            keyColumns << table->dataSet().fieldIndex(k.trimmed());
        // The key text needs every primary-key column; if one is absent from the library table the
        // edit is abandoned as not saved.
        if (keyColumns.isEmpty() || keyColumns.contains(-1))
            return false;
        request.key = table->dataSet().keyText(row, keyColumns);
        request.editType = 2;
    } else {
        // A new row gets its key fields and suggested name as Field=value presets, e.g.
        // ModuleNo=12, TableNo=1, FieldName=Qty, then UserFieldCaption=<caption shown>.
        request.editType = 1;
        for (const auto &k : keys)
            request.presets << k.first + u'=' + k.second;
        request.presets << presets;
    }
    const BaseDataEditResult result = RunBaseDataEdit(request);
    // An error that came with a successful save is not shown here.
    if (!result.error.isEmpty() && !result.saved)
        ShowErrorMessage(result.error);
    if (!result.saved)
        return false;
    // The two hint sentences are joined with the login's line break, or CR LF when that is empty.
    const QString br = loginState().LineBreak.isEmpty() ? QStringLiteral("\r\n") : loginState().LineBreak;
    ShowHintMessage(TranslateText("重新登陆之后才会生效。") + br + TranslateText("请重新登陆。"));
    return true;
}

}

bool EditUserFieldCaption(const TModuleFieldClass &field, const QString &shownCaption)
{
    return editNameRow("frmUserModuleField",
                       {{QStringLiteral("ModuleNo"), QString::number(field.ModuleNo)},
                        {QStringLiteral("TableNo"), QString::number(field.TableNo)},
                        {QStringLiteral("FieldName"), field.FieldName}},
                       {QStringLiteral("UserFieldCaption=") + shownCaption});
}

bool EditUserModuleName(int moduleNo)
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    if (!m)
        return false;
    // The suggested name of a new row is the module's current translated name.
    return editNameRow("frmUserModule", {{QStringLiteral("ModuleNo"), QString::number(moduleNo)}},
                       {QStringLiteral("UserModuleName=") + TranslateText(m->ModuleName)});
}

void InstallUserCaptionEditor()
{
    // The parent widget is ignored and the saved result is dropped.
    setUserCaptionEditor([](QWidget *, const TModuleFieldClass &field, const QString &caption) {
        EditUserFieldCaption(field, caption);
    });
}

}
