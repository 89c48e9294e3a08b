#pragma once

#include "client/windows/base/TemplateMenu.h"
#include "office/TemplateFill.h"
#include "office/Workbook.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace tessaro {

class DataSet;
class TModuleClass;
class TfrmBase;
class TfrmBaseOrder;

namespace workbook {

// ---- binding values by caption

// The values of a dataset row by the untranslated caption of its module field records (table 1
// master, table 2 detail): date-times as "yyyy-MM-dd hh:mm:ss" (dates alone without the time),
// numbers with their field's places, finance fields the employee may not see empty. A field
// without a record has no caption and is not bound.
office::Record RecordOf(const DataSet &data, int row, int moduleNo, int tableNo);

// The master and detail values of the document shown in a document window.
office::FillData DocumentFillData(const TfrmBaseOrder &form);

// ---- templates

// The module's template of that kind, created with its default layout when missing. The file
// name follows the template name rule, so a module code that holds anything but letters, digits
// and _ ( ) - has no template. "" with `error` set when there is none or it cannot be written.
QString EnsureTemplate(const TModuleClass &module, TemplateKind kind, bool smallPaper, QString *error);

// Writes the default template of a module (document layout, or the label layout of the SKU and
// unique-code lists) to `path`.
bool WriteDefaultTemplate(const TModuleClass &module, const QString &path, bool smallPaper, QString *error);

// Fills the template into a new file `output`; the template itself is never changed.
bool FillTemplateTo(const QString &templatePath, const office::FillData &data, const QString &output, QString *error);

// ---- printing

// Where a filled sheet goes when printed. The default shows the print preview on the default
// printer and reports whether the user printed; tests and unattended runs print to PDF.
using PrintOutput = std::function<bool(const office::Workbook &book, const office::Sheet &sheet, const QString &title,
                                       QWidget *parent)>;
void setPrintOutput(PrintOutput output);

// Fills the template and prints it through the print output; true when printed. Shows the
// reason when it fails.
bool PrintThroughTemplate(const QString &templatePath, const office::FillData &data, const QString &title,
                          QWidget *parent);
// Fills the template and writes the printed pages to a PDF file.
bool PrintTemplateToPdf(const QString &templatePath, const office::FillData &data, const QString &pdfPath,
                        QString *error);

// The document window's print: its print template (created when missing) filled with the open
// document and printed; true when printed (the window then counts the print).
bool PrintDocument(TfrmBaseOrder *form);
// The document window's export: the export template filled and saved where the user chooses,
// proposed as "<module name> - <order number>". The path written ("" when cancelled or failed).
QString ExportDocument(TfrmBaseOrder *form);

// Draws a sheet of labels of the first `count` SKUs of the goods library through the SKU label
// template into a PNG file (the screenshot mode shows it). "" on success, else the reason.
QString PictureSkuLabels(const QString &file, int count);

// Opens a file or folder with the desktop's program: the path is handed over as one URL, never
// as a command line.
bool OpenFileWithDesktop(const QString &path);

}
}
