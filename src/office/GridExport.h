#pragma once

#include "core/data/Currency.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <variant>

namespace tessaro::office {

// One value of an exported grid. Money and quantities arrive as Currency and are written as
// exact decimals; texts are written as text cells so that codes keep their leading zeros.
using GridValue = std::variant<std::monostate, QString, qint64, Currency, QDate, QDateTime, bool>;

struct GridColumn
{
    // Caption path: "Amounts|Tax" puts "Tax" under a title "Amounts" that is merged over every
    // neighbouring column whose path starts the same way.
    QString title;
    int widthPixels = 64;     // grid pixels; the sheet width is pixels / 6.23 characters
    QColor titleColor;        // invalid: black
    int decimals = -1;        // for Currency values: places shown; -1 keeps up to four
    // A column the user may not see (finance fields shown as "******"): title kept, cells empty.
    bool hidden = false;
};

struct Grid
{
    QString sheetName = QStringLiteral("Sheet1");
    QList<GridColumn> columns;
    QList<QList<GridValue>> rows;  // each row holds one value per column
    QColor headerFill = QColor(0xD9, 0xD9, 0xD9);
};

// Title rows of a grid: the number of caption levels (1 for plain captions).
int titleLevels(const Grid &grid);

// Writes the grid as a new workbook: caption rows (merged multi-level titles) then one row per
// data row. The file appears complete or not at all (temporary file and rename).
bool writeGrid(const QString &path, const Grid &grid, QString *error);

// The import template: only the caption rows of the columns.
bool writeImportTemplate(const QString &path, const QList<GridColumn> &columns, QString *error);

}
