#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro {

class TfrmBaseData;
class TfrmBaseOrder;
class TModuleClass;

namespace workbook {

// A sheet read for import: the titles of row 1 from column 1 up to the first empty one (a
// repeated title is ignored), and every later row that holds a value as the display texts
// under those titles. Row numbers are the sheet's.
struct ImportSheet
{
    QStringList titles;
    QList<QStringList> rows;
    QList<int> rowNumbers;
};

// Reads the named sheet (empty: the active one) of a workbook. A damaged file or a sheet
// without titles gives nullopt and the message to show in `error`.
std::optional<ImportSheet> ReadImportSheet(const QString &path, const QString &sheetName, QString *error);

struct ImportResult
{
    bool started = false;   // a file was read and its columns matched
    int saved = 0;          // rows saved
    QStringList errors;     // "(row number): reason", one per refused row
};

// Import into a base-data module: every column must be a field of the module (its title is the
// caption, untranslated or in the interface language) and the code column must be there; each
// row is saved through the module's edit window without showing it (an existing code is
// updated, a new one added), so the same checks and save apply as for typing it. Refused rows
// are reported with their row number. `path` empty: the user chooses the file.
ImportResult ImportBaseData(TfrmBaseData *form, const QString &path = {});

// The import template of a base-data module: a workbook with the titles of the fields one
// types (required ones red), opened with the desktop's program. The path, "" on failure.
QString ShowImportTemplate(TfrmBaseData *form);

// Import of document detail rows: titles are matched against the captions of the detail's code
// field, quantity, price (when editable) and remark; each row becomes a new detail row through
// the window's one entry for new rows. The count of rows added, -1 when nothing was imported.
int ImportDocumentDetail(TfrmBaseOrder *form, const QString &path = {});

}
}
