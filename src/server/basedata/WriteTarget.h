#pragma once

#include "server/basedata/ColumnValue.h"
#include "server/basedata/PasswordMarker.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro {
class DataSet;
class ModuleRegistry;
class TModuleClass;
}

namespace tessaro::server {

class ServerContext;
class Database;
struct TableSpec;

// A module table as the base-data writes see it: where its rows are stored, which packet fields
// are stored columns, which columns the server fills itself, and the rules a written row must
// keep. Built from the module metadata and the account set's user-defined fields.
struct WriteTarget
{
    const TModuleClass *module = nullptr;
    int tableNo = 1;
    QString table;                          // the stored table
    QStringList keyColumns;                 // the stored key, in key order
    QList<ColumnType> keyTypes;
    bool allocatesKey = false;              // one integer key: new rows get the next number

    // Stored columns (table columns and user-defined fields) by lower-cased name.
    QHash<QString, QString> columnNames;
    QHash<QString, ColumnType> columnTypes;
    // Names of the module's fields that are not stored (reference display fields, temporary
    // fields): a packet may carry them, they are not written.
    QSet<QString> displayFields;

    // When set, only these columns (lower-cased) may change, and rows are neither added nor
    // removed (documents written outside their own save).
    std::optional<QSet<QString>> changeableColumns;

    // Columns the server fills (empty when the table has none).
    QString createDateColumn, editDateColumn, creatorColumn, editorColumn;
    QString passwordColumn;                 // "Password"
    QString systemFlagColumn;               // "SystemFlag": administrators' rows
    QString codeColumn;                     // unique code of single-key modules
    bool codeReadOnly = false;              // the code is given by the server (type trees)
    QString parentColumn;                   // "ParentNo" of a type tree
    QString componentItemTable;             // set when the table lists components of items

    struct Required
    {
        QStringList columns;
        bool zeroIsEmpty = false;           // a reference key of 0 is no reference
    };
    QList<Required> required;
    struct Range
    {
        QString column;
        std::optional<qint64> min, max;
    };
    QList<Range> ranges;
    QStringList uniqueColumns;              // IsUnique fields other than the code

    // The stored column of a packet field; empty when the field is not stored.
    QString columnOf(const QString &fieldName) const { return columnNames.value(fieldName.toLower()); }
    ColumnType typeOf(const QString &column) const { return columnTypes.value(column.toLower()); }
    bool isKeyColumn(const QString &column) const;
    bool isServerColumn(const QString &column) const;

    // Refuses (400) a packet with a field that is neither a stored column nor a field of the module.
    void checkFields(const DataSet &data) const;
};

// The write target of a module table; refuses (400) a module that does not exist or keeps no
// table of its own in the account set.
WriteTarget resolveWriteTarget(ServerContext &server, Database &db, int moduleNo, int tableNo);

}
