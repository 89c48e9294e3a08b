/*
 * Imports workbook sheets into base-data modules and into document detail rows, and writes import
 * templates. ReadImportSheet turns a sheet into titles from row 1 and non-empty rows below them.
 * ImportBaseData requires every title to name a module field, including the code field; it then
 * saves each row through the module's hidden edit run, keyed by an existing code when the library
 * holds one. ImportDocumentDetail matches titles against a few detail fields. It turns codes into
 * the referenced module's key values and adds rows through AddDetailRow. Both importers collect
 * per-row errors under the sheet's own row numbers.
 */
#include "client/workbook/WorkbookImport.h"

#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/basedata/list/BaseDataEditRunner.h"
#include "client/basedata/list/TfrmBaseData.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/BaseDataTable.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/windows/base/TemplateMenu.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlNames.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/workbook/TemplateOutput.h"
#include "client/workbook/WorkbookFiles.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "office/GridExport.h"
#include "office/TemplateName.h"
#include "office/Workbook.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QSet>

namespace tessaro::workbook {

namespace {

QString br()
{
    // Uses the login's line break, and "\r\n" when none is set.
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

QString bracket(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// Whether a sheet title names a field: its caption as stored or in the interface language.
bool titleNames(const QString &title, const TModuleFieldClass &field)
{
    const QString t = title.trimmed();
    // The title is trimmed, and an empty title never names a field, even one with an empty
    // caption.
    return !t.isEmpty() && (t == field.FieldCaption || t == TranslateText(field.FieldCaption));
}

// A progress dialog for long imports; null for short ones.
std::unique_ptr<QProgressDialog> progressFor(QWidget *parent, int rows)
{
    // Imports under 50 rows get no dialog. Longer ones show it only after 500 ms, so quick runs
    // stay silent.
    if (rows < 50)
        return nullptr;
    auto dialog = std::make_unique<QProgressDialog>(TranslateText("导入"), TranslateText("取消"), 0, rows, parent);
    dialog->setWindowTitle(TranslateText("导入"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(500);
    return dialog;
}

// The library rows of a module (loaded when not held yet).
const DataSet *libraryRows(int moduleNo)
{
    cache::BaseDataLibrary &library = cache::baseDataLibrary();
    cache::BaseDataTable *table = library.entryOf(moduleNo);
    // The table in the library may exist but be closed; in that case it is fetched again through
    // GetModuleTable, and null comes back when it still is not open.
    if (!table || !table->isOpen())
        table = library.GetModuleTable(moduleNo, false);
    return table && table->isOpen() ? &table->dataSet() : nullptr;
}

QString readError(const QString &path, const QString &error)
{
    return QDir::toNativeSeparators(path) + br() + TranslateText("无法打开Excel文件！") + br() + br() + error;
}

}

std::optional<ImportSheet> ReadImportSheet(const QString &path, const QString &sheetName, QString *error)
{
    office::ReadOptions options;
    options.withImages = false;
    const office::ReadResult read = office::readWorkbook(path, options);
    if (!read) {
        *error = readError(path, read.error);
        return std::nullopt;
    }
    const office::Workbook &book = *read.workbook;
    // A sheet name that is given but not found does not fall back to the active sheet; the error
    // then names that sheet.
    const office::Sheet *sheet = sheetName.isEmpty() ? nullptr : book.sheet(sheetName);
    // The active sheet index is checked against the sheet count before use.
    if (!sheet && sheetName.isEmpty() && book.activeSheet >= 0 && book.activeSheet < book.sheets.size())
        sheet = &book.sheets[book.activeSheet];
    if (!sheet) {
        *error = readError(path, sheetName);
        return std::nullopt;
    }
    ImportSheet out;
    QList<int> columns;
    QSet<QString> seen;
    // Titles are read from column 1 until the first empty one. A repeated title keeps its first
    // column: titles A, B, A, C, "" give A, B, C from columns 1, 2 and 4.
    for (int c = 1;; ++c) {
        const QString title = sheet->text(1, c).trimmed();
        if (title.isEmpty())
            break;
        if (seen.contains(title))
            continue;
        seen.insert(title);
        out.titles << title;
        columns << c;
    }
    if (out.titles.isEmpty()) {
        *error = TranslateText("列标题必须放在第一行。");
        return std::nullopt;
    }
    // Rows whose cells are all blank are skipped. rowNumbers keep the sheet's numbering so
    // messages point at the real row. Values are stored untrimmed.
    for (int r = 2; r <= sheet->rowCount; ++r) {
        QStringList values;
        bool any = false;
        for (int c : columns) {
            const QString text = sheet->text(r, c);
            any |= !text.trimmed().isEmpty();
            values << text;
        }
        if (!any)
            continue;
        out.rows << values;
        out.rowNumbers << r;
    }
    return out;
}

ImportResult ImportBaseData(TfrmBaseData *form, const QString &givenPath)
{
    ImportResult result;
    const TModuleClass *m = form ? form->module() : nullptr;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    // Returns with started false, so callers can tell nothing was read.
    if (!m || !registry)
        return result;
    const QString path = givenPath.isEmpty() ? ChooseOpenWorkbook(form) : givenPath;
    if (path.isEmpty())
        return result;
    QString error;
    const std::optional<ImportSheet> sheet = ReadImportSheet(path, QString(), &error);
    if (!sheet) {
        ShowErrorMessage(error);
        return result;
    }
    // Every column is a field of the module.
    const QList<TModuleFieldClass *> fields = registry->moduleFields(m->ModuleNo, 1);
    QList<const TModuleFieldClass *> columnFields;
    // The first title that names no field stops the whole import before any row is saved.
    for (const QString &title : sheet->titles) {
        const TModuleFieldClass *found = nullptr;
        for (const TModuleFieldClass *f : fields)
            if (titleNames(title, *f)) {
                found = f;
                break;
            }
        if (!found) {
            ShowHintMessage(TranslateText("系统检测到有部分字段不属于本模块。") + br() + title);
            return result;
        }
        columnFields << found;
    }
    int codeColumn = -1;
    // If two titles map to the code field (stored and translated captions), the later column is
    // used.
    for (int i = 0; i < columnFields.size(); ++i)
        if (columnFields[i]->FieldName == m->PrimaryCodeField)
            codeColumn = i;
    if (codeColumn < 0) {
        const TModuleFieldClass *code = registry->GetModuleField(m->ModuleNo, 1, m->PrimaryCodeField);
        ShowHintMessage(bracket(TranslateText(code ? code->FieldCaption : m->PrimaryCodeField)) + QStringLiteral(": ")
                        + TranslateText("找不到该字段。"));
        return result;
    }
    // started is set only once the file is read and every column matched.
    result.started = true;

    std::unique_ptr<QProgressDialog> progress = progressFor(form, int(sheet->rows.size()));
    // processEvents lets the cancel button be pressed. Cancelling stops the remaining rows; rows
    // already saved stay saved.
    for (int i = 0; i < sheet->rows.size(); ++i) {
        if (progress) {
            progress->setValue(i);
            QApplication::processEvents();
            if (progress->wasCanceled())
                break;
        }
        const QStringList &values = sheet->rows[i];
        // The record of that code, when the library holds one, is updated.
        QString key;
        const QString code = values[codeColumn].trimmed();
        cache::BaseDataLibrary &library = cache::baseDataLibrary();
        // The library table is scanned row by row for each sheet row. An empty code, or no open
        // table, leaves key empty, so the row is saved as a new record.
        if (cache::BaseDataTable *table = library.entryOf(m->ModuleNo); table && table->isOpen() && !code.isEmpty()) {
            const DataSet &rows = table->dataSet();
            const int c = rows.fieldIndex(m->PrimaryCodeField);
            for (int r = 0; c >= 0 && r < rows.rowCount(); ++r)
                if (!rows.isNull(r, c) && rows.keyText(r, c) == code) {
                    key = table->keyTextOf(r);
                    break;
                }
        }
        QStringList presets;
        for (int k = 0; k < columnFields.size(); ++k) {
            const TModuleFieldClass *f = columnFields[k];
            // Read-only fields are not preset, except the code, which the edit run needs to
            // identify the record.
            if (f->ReadOnlyFlag && k != codeColumn)
                continue;
            // Each preset is "FieldName=value"; the code is trimmed, while other values are passed
            // as read.
            presets << f->FieldName + u'=' + (k == codeColumn ? code : values[k]);
        }
        QString rowError;
        // A row counts as saved only when the call succeeds and reports no error text.
        if (OpenBaseDataEditOfModule(m->ModuleNo, key, presets, rowError, true) && rowError.isEmpty()) {
            ++result.saved;
        } else {
            if (rowError.isEmpty())
                rowError = TranslateText("保存失败。");
            // Line breaks in the reason are replaced so each refused row stays one line of the
            // report.
            result.errors << QStringLiteral("(") + QString::number(sheet->rowNumbers[i]) + QStringLiteral("): ")
                                 + QString(rowError).replace(u'\n', u' ');
        }
    }
    // The progress dialog is closed before the result message appears.
    progress.reset();
    if (!result.errors.isEmpty())
        ShowHintMessage(bracket(TranslateText("导入")) + TranslateText("已完成。"), result.errors.join(br()));
    else
        ShowFloatMessage(bracket(TranslateText("导入")) + QStringLiteral(" [") + QString::number(result.saved) + QStringLiteral("]")
                         + br() + TranslateText("操作成功。"));
    // Reloads the list so imported and updated records show up.
    form->procSearch();
    return result;
}

QString ShowImportTemplate(TfrmBaseData *form)
{
    const TModuleClass *m = form ? form->module() : nullptr;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (!m || !registry)
        return {};
    QList<office::GridColumn> columns;
    for (const TModuleFieldClass *f : registry->moduleFields(m->ModuleNo, 1)) {
        // Only fields typed in the edit panel, writable and with a caption become template
        // columns.
        if (!TakesPartInEditPanel(*f) || f->ReadOnlyFlag || f->FieldCaption.isEmpty())
            continue;
        office::GridColumn c;
        c.title = TranslateText(f->FieldCaption);
        // Fields without a width get 80 pixels.
        c.widthPixels = f->ColumnWidth > 0 ? f->ColumnWidth : 80;
        if (f->RequiredFlag)
            c.titleColor = QColor(0xFF, 0, 0);
        columns << c;
    }
    // A leading "frm" is dropped from the module code: "frmCustomer" gives "Customer".
    const QString code = m->ModuleCode.startsWith(QLatin1String("frm")) ? m->ModuleCode.mid(3) : m->ModuleCode;
    const std::optional<QString> path =
        office::templatePath(LocalFolders::instance().exportingTemplateFolder(), code, QStringLiteral("_Import"));
    if (!path) {
        ShowErrorMessage(TranslateText("操作失败。") + br() + TranslateText("模块代码不能用作文件名。") + bracket(m->ModuleCode));
        return {};
    }
    // Creates the template folder first, since the template is written into it.
    QDir().mkpath(LocalFolders::instance().exportingTemplateFolder());
    QString error;
    if (!office::writeImportTemplate(*path, columns, &error)) {
        ShowErrorMessage(TranslateText("操作失败。") + br() + TranslateText("可能该文件正在使用中。") + br()
                             + TranslateText("文件") + QStringLiteral(": ") + QDir::toNativeSeparators(*path),
                         error);
        return {};
    }
    // The template is opened with the desktop's program before the path is returned.
    OpenFileWithDesktop(*path);
    return *path;
}

namespace {

// The field through which a detail row is named by a code: "SKU", else the reference field of
// the first key of a detail row.
const TModuleFieldClass *detailCodeField(const TModuleClass &m, const OrderDocument &doc)
{
    // A "SKU" detail field always wins.
    if (const TModuleFieldClass *sku = doc.detailField(QStringLiteral("SKU")))
        return sku;
    // Otherwise, takes the first name in DetailUseKeyField and looks for a level-2 reference field
    // whose first key field is that name, other than the key field itself.
    const QString key = splitFieldNames(m.DetailUseKeyField).value(0);
    if (const ModuleRegistry *registry = CurrentModuleRegistry(); registry && !key.isEmpty())
        for (const TModuleFieldClass *f : registry->moduleFields(m.ModuleNo, 2))
            if (f->RefModuleNo > 0 && f->FieldName != key && f->keyFieldNames().value(0) == key)
                return f;
    return nullptr;
}

}

int ImportDocumentDetail(TfrmBaseOrder *form, const QString &givenPath)
{
    const TModuleClass *m = form ? form->module() : nullptr;
    OrderDocument *doc = form ? form->document() : nullptr;
    // Importing needs a detail part and a document in editing; ShowHint_IfNotInEditing returning
    // false stops it here.
    if (!m || !doc || !doc->hasDetail() || !form->ShowHint_IfNotInEditing())
        return -1;
    const TModuleFieldClass *codeField = detailCodeField(*m, *doc);
    // The fields an imported row may carry, in this order.
    QList<const TModuleFieldClass *> wanted;
    if (codeField)
        wanted << codeField;
    // Quantity, price and remark follow the code. Empty field names are skipped, and price only
    // when read-only or not editable.
    for (const QString &name : {m->QuantityField, m->PriceField, m->DetailRemarkField}) {
        const TModuleFieldClass *f = name.isEmpty() ? nullptr : doc->detailField(name);
        if (!f || (name == m->PriceField && (f->ReadOnlyFlag || !f->EditFlag)))
            continue;
        wanted << f;
    }
    const QString path = givenPath.isEmpty() ? ChooseOpenWorkbook(form) : givenPath;
    if (path.isEmpty())
        return -1;
    QString error;
    const std::optional<ImportSheet> sheet = ReadImportSheet(path, QString(), &error);
    if (!sheet) {
        ShowErrorMessage(error);
        return -1;
    }
    struct Match
    {
        const TModuleFieldClass *field;
        int column;
    };
    QList<Match> matches;
    QStringList expected, matched;
    for (const TModuleFieldClass *f : wanted) {
        expected << bracket(TranslateText(f->FieldCaption));
        // Each wanted field takes the first column whose title names it. Fields without a column
        // are left out, but at least one must match.
        for (int c = 0; c < sheet->titles.size(); ++c)
            if (titleNames(sheet->titles[c], *f)) {
                matches << Match{f, c};
                matched << bracket(TranslateText(f->FieldCaption));
                break;
            }
    }
    if (matches.isEmpty()) {
        ShowHintMessage(TranslateText("找不到该字段。") + br() + expected.join(br()));
        return -1;
    }
    ShowTimedInfo(TranslateText("导入") + bracket(TranslateText("字段")) + QStringLiteral("(") + QString::number(matches.size())
                  + QStringLiteral(")：") + br() + matched.join(br()));

    // Codes are looked up once in the referenced module's rows.
    const TModuleClass *ref = codeField ? GetModuleByNo(codeField->RefModuleNo) : nullptr;
    const DataSet *refRows = ref ? libraryRows(ref->ModuleNo) : nullptr;
    QHash<QString, int> rowOfCode;
    if (refRows) {
        // Maps each trimmed code to its row in the referenced module; when codes repeat, the later
        // row wins.
        const int c = refRows->fieldIndex(codeField->keyNameInReferencedModule());
        for (int r = 0; c >= 0 && r < refRows->rowCount(); ++r)
            if (!refRows->isNull(r, c))
                rowOfCode.insert(refRows->keyText(r, c).trimmed(), r);
    }
    const QStringList keyFields = codeField ? codeField->keyFieldNames() : QStringList();
    const QStringList refKeys = ref ? ref->primaryKeyFields() : QStringList();

    QStringList errors;
    int added = 0;
    for (int i = 0; i < sheet->rows.size(); ++i) {
        QHash<QString, QVariant> values;
        QString rowError;
        for (const Match &match : matches) {
            // value() gives an empty string when a row is shorter than the column index.
            const QString text = sheet->rows[i].value(match.column).trimmed();
            // A code not in the map refuses the whole row. Without referenced rows the map is
            // empty, so every row with a code column is refused.
            if (match.field == codeField) {
                const int r = rowOfCode.value(text, -1);
                if (r < 0) {
                    rowError = bracket(TranslateText(codeField->FieldCaption)) + text + QStringLiteral("：")
                               + TranslateText("该数据是无效的。");
                    break;
                }
                // Copies the referenced row's primary key values into the detail's key fields pair
                // by pair, up to the shorter of the two lists.
                for (int k = 0; k < keyFields.size() && k < refKeys.size(); ++k)
                    values.insert(keyFields[k], refRows->value(r, refRows->fieldIndex(refKeys[k])));
                continue;
            }
            // Empty cells are not passed, so the detail row keeps its own defaults for them.
            if (!text.isEmpty())
                values.insert(DatasetFieldName(match.field->FieldName), text);
        }
        if (!rowError.isEmpty()) {
            errors << QStringLiteral("(") + QString::number(sheet->rowNumbers[i]) + QStringLiteral("): ") + rowError;
            continue;
        }
        // A negative result from AddDetailRow means the row was not added; such rows are not
        // counted and not listed in the errors.
        if (form->AddDetailRow(values) >= 0)
            ++added;
    }
    if (!errors.isEmpty())
        ShowHintMessage(bracket(TranslateText("导入")) + TranslateText("已完成。"), errors.join(br()));
    // Returns how many rows were added, which may be 0 even when columns matched.
    return added;
}

}
