/*
 * Binds document and goods data to spreadsheet templates by caption and sends the filled result to
 * a printer, a PDF, a PNG or a file the user chooses. RecordOf turns one dataset row into a
 * caption-to-text record, and DocumentFillData and PictureSkuLabels assemble those records into
 * FillData. EnsureTemplate finds the module's template file and writes a default layout when it is
 * absent. For output, fillAndRead fills the template into a temporary directory and reads the copy
 * back, so the rendered sheet is exactly what the fill wrote. A print output set through
 * setPrintOutput replaces the preview dialog.
 */
#include "client/workbook/TemplateOutput.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/cache/BaseDataTable.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlNames.h"
#include "client/windows/messages/MessageOperations.h"
#include "client/workbook/DefaultTemplates.h"
#include "client/workbook/TemplateCache.h"
#include "client/workbook/WorkbookFiles.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "office/SheetRenderer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QUrl>

namespace tessaro::workbook {

namespace {

// Process-wide and empty until setPrintOutput is called; while it is empty, PrintThroughTemplate
// uses the preview dialog.
PrintOutput &printOutput()
{
    static PrintOutput output;
    return output;
}

// Falls back to CR LF when the login state's LineBreak is empty.
QString br()
{
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

bool previewAndPrint(const office::Workbook &book, const office::Sheet &sheet, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    const office::SheetRenderer renderer(book, sheet);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgPrintPreview"));
    dialog.setWindowTitle(title);
    // The renderer is declared before the dialog, so it is destroyed after it and the captured
    // reference stays valid for every paintRequested. A render error is dropped here.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&renderer](QPrinter *p) {
        QString error;
        renderer.print(*p, &error);
    });
    // The dialog accepts only when the user printed.
    return dialog.exec() == QDialog::Accepted;
}

// A filled copy of the template read back for printing.
struct FilledSheet
{
    // The directory and the filled file in it are removed when the FilledSheet is destroyed, so
    // the workbook is read fully into book first.
    QTemporaryDir dir;
    std::optional<office::Workbook> book;
};

bool fillAndRead(const QString &templatePath, const office::FillData &data, FilledSheet &out, QString *error)
{
    // `error` must be non-null here, and every caller passes one.
    if (!out.dir.isValid()) {
        *error = out.dir.errorString();
        return false;
    }
    // A template that cannot be read is reported before anything is written.
    if (!TemplateCache::instance().scan(templatePath, error))
        return false;
    const QString filled = out.dir.filePath(QStringLiteral("filled.xlsx"));
    // FillTemplateTo refuses a missing template and an output that is the template itself.
    if (!FillTemplateTo(templatePath, data, filled, error))
        return false;
    office::ReadResult read = office::readWorkbook(filled);
    if (!read) {
        *error = read.error;
        return false;
    }
    if (read.workbook->sheets.isEmpty()) {
        *error = QStringLiteral("no sheet");
        return false;
    }
    out.book = std::move(read.workbook);
    return true;
}

// Uses the sheet named by the fill data when the filled book has it, otherwise the first sheet,
// which fillAndRead has checked exists.
const office::Sheet &filledSheet(const office::Workbook &book, const office::FillData &data)
{
    if (!data.sheetName.isEmpty())
        if (const office::Sheet *s = book.sheet(data.sheetName))
            return *s;
    return book.sheets.first();
}

void showTemplateError(const QString &path, const QString &error)
{
    ShowErrorMessage(QDir::toNativeSeparators(path) + br() + TranslateText("无法打开Excel文件！"), error);
}

}

office::Record RecordOf(const DataSet &data, int row, int moduleNo, int tableNo)
{
    office::Record record;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    // An out-of-range row or a missing registry gives an empty record. Keys come from the
    // registry's field records, so dataset columns without a record are not bound.
    if (!registry || row < 0 || row >= data.rowCount())
        return record;
    for (const TModuleFieldClass *f : registry->moduleFields(moduleNo, tableNo)) {
        if (f->FieldCaption.isEmpty())
            continue;
        const int c = data.fieldIndex(DatasetFieldName(f->FieldName));
        if (c < 0)
            continue;
        QString text;
        // A finance field the employee may not see still enters the record under its caption, with
        // empty text.
        if (!(f->FinanceFieldFlag && !MaySeeField(*f)))
            text = data.displayText(row, c);
        // Two fields of one caption: the one with a value wins.
        auto it = record.find(f->FieldCaption);
        // For example, fields A then B share a caption: if A is empty and B holds 5, the record
        // ends with 5; if A holds 3, B is ignored.
        if (it == record.end())
            record.insert(f->FieldCaption, text);
        else if (it->isEmpty())
            *it = text;
    }
    return record;
}

office::FillData DocumentFillData(const TfrmBaseOrder &form)
{
    office::FillData data;
    data.translate = [](const QString &caption) { return TranslateText(caption); };
    const OrderDocument *doc = form.document();
    // Without a document or module, only the translate function is set, so the fill sees no master
    // or detail values.
    if (!doc || !form.module())
        return data;
    const int moduleNo = form.module()->ModuleNo;
    // Table 1 is the master at row 0; table 2 gives one record per detail row, in dataset order.
    data.master = RecordOf(doc->master, 0, moduleNo, 1);
    for (int r = 0; r < doc->detail.rowCount(); ++r)
        data.detail << RecordOf(doc->detail, r, moduleNo, 2);
    return data;
}

bool WriteDefaultTemplate(const TModuleClass &module, const QString &path, bool smallPaper, QString *error)
{
    LabelKind label;
    // Modules with a label kind get a label template, and smallPaper affects only the document
    // layout.
    if (LabelKindOfModule(module.ModuleCode, &label))
        return WriteLabelTemplate(path, label, error);
    return WriteDocumentTemplate(path, DocumentTemplateOf(module, smallPaper), error);
}

QString EnsureTemplate(const TModuleClass &module, TemplateKind kind, bool smallPaper, QString *error)
{
    const QString path = TemplateFileName(module.ModuleCode, kind);
    if (path.isEmpty()) {
        *error = TranslateText("模块代码不能用作文件名。") + QStringLiteral("【") + module.ModuleCode + QStringLiteral("】");
        return {};
    }
    // An existing file is used as it is; smallPaper shapes only a newly written default.
    if (QFileInfo(path).isFile())
        return path;
    if (!WriteDefaultTemplate(module, path, smallPaper, error))
        return {};
    return path;
}

bool FillTemplateTo(const QString &templatePath, const office::FillData &data, const QString &output, QString *error)
{
    if (!QFileInfo(templatePath).isFile()) {
        *error = QDir::toNativeSeparators(templatePath) + br() + TranslateText("该文件不存在！");
        return false;
    }
    // Comparing canonical paths catches the same file reached through another path. A missing
    // output has an empty canonical path, so a new file never matches.
    if (QFileInfo(templatePath).canonicalFilePath() == QFileInfo(output).canonicalFilePath()) {
        *error = TranslateText("不能覆盖模板文件。");
        return false;
    }
    return office::fillTemplate(templatePath, output, data, error);
}

void setPrintOutput(PrintOutput output)
{
    printOutput() = std::move(output);
}

bool PrintThroughTemplate(const QString &templatePath, const office::FillData &data, const QString &title, QWidget *parent)
{
    FilledSheet filled;
    QString error;
    if (!fillAndRead(templatePath, data, filled, &error)) {
        showTemplateError(templatePath, error);
        return false;
    }
    const office::Sheet &sheet = filledSheet(*filled.book, data);
    // A set print output takes precedence over the preview dialog.
    if (printOutput())
        return printOutput()(*filled.book, sheet, title, parent);
    return previewAndPrint(*filled.book, sheet, title, parent);
}

bool PrintTemplateToPdf(const QString &templatePath, const office::FillData &data, const QString &pdfPath, QString *error)
{
    FilledSheet filled;
    if (!fillAndRead(templatePath, data, filled, error))
        return false;
    // The renderer reads from filled.book, which lives until the function returns.
    const office::SheetRenderer renderer(*filled.book, filledSheet(*filled.book, data));
    return renderer.toPdf(pdfPath, error);
}

namespace {

QString documentTitle(const TfrmBaseOrder &form)
{
    // For example, a module named X with order number 42 gives "X - 42", with only the name
    // translated; a document without a number gets the name alone.
    QString title = TranslateText(form.module()->ModuleName);
    if (form.document() && form.document()->hasNumber())
        title += QStringLiteral(" - ") + QString::number(form.document()->orderNo());
    return title;
}

}

bool PrintDocument(TfrmBaseOrder *form)
{
    if (!form || !form->module() || !form->document())
        return false;
    QString error;
    const QString path = EnsureTemplate(*form->module(), TemplateKind::Printing, form->IsPrintSmallPaper, &error);
    if (path.isEmpty()) {
        ShowErrorMessage(TranslateText("操作失败。"), error);
        return false;
    }
    return PrintThroughTemplate(path, DocumentFillData(*form), documentTitle(*form), form);
}

QString ExportDocument(TfrmBaseOrder *form)
{
    // Unlike printing, export requires a numbered document.
    if (!form || !form->module() || !form->document() || !form->document()->hasNumber())
        return {};
    QString error;
    const QString path = EnsureTemplate(*form->module(), TemplateKind::Exporting, form->IsPrintSmallPaper, &error);
    if (path.isEmpty()) {
        ShowErrorMessage(TranslateText("操作失败。"), error);
        return {};
    }
    // The template is scanned before the save dialog, so an unreadable template is reported
    // without asking for a target.
    if (!TemplateCache::instance().scan(path, &error)) {
        showTemplateError(path, error);
        return {};
    }
    const QString target = ChooseSaveWorkbook(form, documentTitle(*form));
    if (target.isEmpty())
        return {};
    if (!FillTemplateTo(path, DocumentFillData(*form), target, &error)) {
        ShowErrorMessage(TranslateText("导出失败。") + br() + QDir::toNativeSeparators(target), error);
        return {};
    }
    return target;
}

QString PictureSkuLabels(const QString &file, int count)
{
    const TModuleClass *m = GetModuleByCode(u"frmGoodsSKU");
    if (!m)
        return QStringLiteral("no SKU module");
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(m->ModuleNo, true);
    if (!table || table->rowCount() == 0)
        return QStringLiteral("no SKU");
    office::FillData data;
    data.translate = [](const QString &caption) { return TranslateText(caption); };
    // Takes at most `count` rows from the start; a count of zero or less fills no labels.
    for (int r = 0; r < table->rowCount() && r < count; ++r)
        data.labels << RecordOf(table->dataSet(), r, m->ModuleNo, 1);
    QString error;
    const QString path = EnsureTemplate(*m, TemplateKind::Printing, false, &error);
    FilledSheet filled;
    // If EnsureTemplate fails, `error` already holds its reason and fillAndRead is not called.
    if (path.isEmpty() || !fillAndRead(path, data, filled, &error))
        return error;
    const office::SheetRenderer renderer(*filled.book, filledSheet(*filled.book, data));
    // Renders at scale 2.0 and writes a PNG; a failed save returns a reason naming the file.
    return renderer.toImage(2.0).save(file, "PNG") ? QString() : QStringLiteral("cannot write ") + file;
}

bool OpenFileWithDesktop(const QString &path)
{
    return OpenUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}
