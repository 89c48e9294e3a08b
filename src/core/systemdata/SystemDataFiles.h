#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro::systemdata {

// One cell of a system table: the text of the value, or no value (NULL).
using SystemDataValue = std::optional<QString>;

struct SystemDataColumn
{
    QString name;
    QString sqlType;   // a code of the field-data-type vocabulary, e.g. "int", "nvarchar(3072)"
};

// One system table as authored: its columns in schema order and its rows in reading order.
// Every row has exactly one value per column. References written as codes are already replaced
// by the referenced row's key number.
struct SystemDataTable
{
    QString name;
    QList<SystemDataColumn> columns;
    QStringList keyColumns;
    QString codeColumn;   // empty when the table has none
    QList<QList<SystemDataValue>> rows;

    int columnIndex(const QString &column) const;   // -1 when the table has no such column
    SystemDataValue value(int row, const QString &column) const;
};

// Every system table of the folder, in schema order.
struct SystemDataSet
{
    QList<SystemDataTable> tables;

    const SystemDataTable *table(const QString &name) const;   // nullptr when unknown
};

// The first problem found: the file (relative to the folder), its 1-based line and what is wrong.
struct SystemDataError
{
    QString file;
    int line = 0;
    QString message;

    QString toString() const;   // "file:line: message"
};

// Reader of the authored system-data folder (format: docs/systemdata.md).
class SystemDataFiles
{
public:
    // Reads FOLDER/schema.sd and every other *.sd file below FOLDER (sorted by path), checks the
    // rules of the format and returns the tables in *result. On the first problem returns false,
    // fills *error and leaves *result untouched.
    static bool load(const QString &folder, SystemDataSet *result, SystemDataError *error);
};

}
