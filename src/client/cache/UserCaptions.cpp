/*
 * Copies user-given module and field names from two base-data tables onto the registry's records,
 * and switches which language-specific name fields are visible. Both functions change the registry
 * in place and return a count. Each table is found by module code through the registry, then read
 * from the library by that module's number.
 */
#include "client/cache/UserCaptions.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/BaseDataTable.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"

namespace tessaro::cache {

namespace {

const DataSet *rowsOf(ModuleRegistry &registry, BaseDataLibrary &library, QStringView moduleCode)
{
    // An unknown module code, or a module without a loaded table, gives null, and the caller then
    // skips that table entirely.
    const TModuleClass *m = registry.GetModuleByCode(moduleCode);
    const BaseDataTable *table = m ? library.GetModuleTable(m->ModuleNo) : nullptr;
    return table ? &table->dataSet() : nullptr;
}

QString text(const DataSet &rows, int row, int column)
{
    // A column index below 0, from a field the dataset lacks, reads as empty text, the same as a
    // null cell.
    return column < 0 || rows.isNull(row, column) ? QString() : rows.displayText(row, column).trimmed();
}

int number(const DataSet &rows, int row, int column)
{
    bool ok = false;
    const int n = text(rows, row, column).toInt(&ok);
    // Text that is not a whole number, such as "12a" or blank, yields 0.
    return ok ? n : 0;
}

}

int ApplyUserCaptions(ModuleRegistry &registry, BaseDataLibrary &library)
{
    int renamed = 0;
    if (const DataSet *rows = rowsOf(registry, library, u"frmUserModuleField")) {
        const int cModule = rows->fieldIndex(u"ModuleNo");
        const int cTable = rows->fieldIndex(u"TableNo");
        const int cField = rows->fieldIndex(u"FieldName");
        const int cCaption = rows->fieldIndex(u"UserFieldCaption");
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QString caption = text(*rows, r, cCaption);
            // The registry is searched only for a nonblank caption, so blank rows are never looked
            // up and never counted.
            TModuleFieldClass *field = caption.isEmpty()
                ? nullptr
                : registry.GetModuleField(number(*rows, r, cModule), number(*rows, r, cTable), text(*rows, r, cField));
            if (!field)
                continue;
            field->FieldCaption = caption;
            ++renamed;
        }
    }
    if (const DataSet *rows = rowsOf(registry, library, u"frmUserModule")) {
        const int cModule = rows->fieldIndex(u"ModuleNo");
        const int cName = rows->fieldIndex(u"UserModuleName");
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QString name = text(*rows, r, cName);
            TModuleClass *module = name.isEmpty() ? nullptr : registry.GetModuleByNo(number(*rows, r, cModule));
            if (!module)
                continue;
            module->ModuleName = name;
            ++renamed;
        }
    }
    return renamed;
}

int ShowCurrentLanguageNameFields(ModuleRegistry &registry, int languageFlag)
{
    const QStringList languages = registry.languageColumns();
    int visible = 0;
    for (const TModuleClass *m : registry.modules()) {
        if (m->PrimaryNameField.isEmpty())
            continue;
        // Index 0 is skipped because the first language column has no suffixed field. With
        // languageFlag 0, every suffixed field is hidden and the result is 0. With languageFlag 2
        // among three columns, each module's index-1 field is hidden and its index-2 field is
        // shown.
        for (int i = 1; i < languages.size(); ++i) {
            TModuleFieldClass *f = registry.GetModuleField(m->ModuleNo, 1, m->PrimaryNameField + u'_' + languages[i]);
            if (!f)
                continue;
            f->VisibleFlag = i == languageFlag;
            visible += f->VisibleFlag ? 1 : 0;
        }
    }
    return visible;
}

}
