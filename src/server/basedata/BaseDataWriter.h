#pragma once

#include "server/basedata/ReferenceMap.h"
#include "server/basedata/RowChanges.h"

#include <QList>
#include <QSet>
#include <QString>

namespace tessaro {
class DataSet;
}

namespace tessaro::server {

class ServerContext;
class Statement;
class Database;
struct WriteTarget;

// What a write came to: 0 or the code of the "frmInterfaceHint" row that says why nothing was
// written, the key of the record the refusal is about, and the key of the first row written.
struct WriteOutcome
{
    int code = 0;
    QString conflictKey;
    QString savedKey;
    Usage usage;        // a removal refused because the row is in use
    QStringList passwordChanged;  // keys of the rows whose password was set or cleared
};

// Writes the rows of one module table in one transaction, with every rule of a base-data save:
//  - a changed or removed row must still be stored as the client loaded it ("SaveHint_EditByOthers",
//    "SaveHint_DeletedByOthers"), compared column by column;
//  - administrators' rows (SystemFlag) are changed by administrators only and never removed
//    ("SaveHint_SystemRecord"); a removed row must not be in use ("SaveHint_UsedCanNotDelete"),
//    rows that belong to it go with it;
//  - new rows of single integer keys get the next number (above every number used before,
//    removed rows included); a given key must be free;
//  - creation and edit dates and the creator and editor are the server's and the session's;
//  - passwords are stored as hashes: the marker keeps the stored hash, an empty text means no
//    password ("SaveHint_PasswordNotSet" for the marker on a new row);
//  - the written rows must then have their required values ("SaveHint_RequiredFieldEmpty"), keep
//    the value ranges ("SaveHint_InvalidValue"), unique codes ("SaveHint_DuplicateCode") and
//    values ("SaveHint_UseByAnotherRecord"), and no type may become its own parent
//    ("SaveHint_ParentTypeCanNotBeSubTypeOfItself") nor an item its own component
//    ("SaveHint_InOwnComponent").
// Anything refused leaves the database as it was. Values that do not fit their columns are
// refused with 400.
class BaseDataWriter
{
public:
    BaseDataWriter(ServerContext &server, Database &db, const WriteTarget &target, int employeeNo, bool administrator);

    // Columns (lower case) the employee cannot see (finance fields without the finance right):
    // not compared with what the client loaded, and kept as stored when a row is changed; a new
    // row takes what was entered.
    void setHiddenColumns(QSet<QString> columns) { m_hidden = std::move(columns); }
    // Columns only administrators may set (an employee's password, login and rights flags):
    // any other employee's change of them is refused with 403.
    void setAdministratorColumns(QSet<QString> columns) { m_administratorColumns = std::move(columns); }

    WriteOutcome apply(const QList<RowChange> &changes);
    // Removes one row by key (a list window's delete): administrators' rows and rows in use stay;
    // a row that is gone already counts as removed.
    WriteOutcome remove(const QList<StoredValue> &key);

    // The kinds of change in the list ("add", "edit", "delete"), for the rights check.
    static QStringList operationsOf(const QList<RowChange> &changes);

private:
    struct Written
    {
        QList<StoredValue> key;
        bool inserted = false;
        QStringList columns; // written columns, lower-cased
        int change = 0;      // its place in the list of changes
    };

    int hint(const char *name) const;
    QString whereKey() const;
    void bindKey(Statement &st, int from, const QList<StoredValue> &key) const;
    // Empty when the stored row matches what the client loaded; else the hint.
    int checkStored(const RowChange &change);
    bool storedSystemFlag(const QList<StoredValue> &key);
    QList<StoredValue> nextKey();
    // Removes a row and the rows that belong to it; 0 or the hint why not.
    int removeRow(const QList<StoredValue> &key, WriteOutcome &out);
    StoredValue valueOf(const DataSet &data, int row, int column, const QString &columnName) const;
    void assignTreeCode(const QList<StoredValue> &key);
    int validate(const Written &w, QString *conflictKey);

    ServerContext &m_server;
    Database &m_db;
    const WriteTarget &m_target;
    int m_employeeNo;
    bool m_administrator;
    QHash<QString, QString> m_hashes; // password text -> its hash, made before the transaction
    QSet<QString> m_hidden;
    QSet<QString> m_administratorColumns;
};

}
