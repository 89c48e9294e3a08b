#pragma once

#include "server/basedata/WriteTarget.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tessaro {
class TModuleClass;
}

namespace tessaro::server {

class ServerContext;
class Database;

// A kind of document as its writes see it: the master table and the detail table with their
// stored columns, the columns with a role (number, creator, audit flag, sums, total ...), the
// columns only the server fills, and the detail columns that must not be negative. Built from
// the module metadata and the account set's user-defined fields.
struct DocumentTarget
{
    const TModuleClass *module = nullptr;
    WriteTarget master;
    std::optional<WriteTarget> detail;

    QString orderNoColumn;      // the master key, "OrderNo"
    QString detailRefColumn;    // the detail's link to its master, "OrderNo"
    QString serialColumn;       // "SerialNo"

    // Master columns with a role; empty when the kind of document has none.
    QString orderDateColumn, creatorColumn, createDateColumn, editorColumn, editDateColumn;
    QString auditFlagColumn, auditorColumn, auditDateColumn, printedCountColumn;
    QString businessYearColumn, businessMonthColumn;
    QString parentOrderNoColumn;

    // Master columns the server keeps: never taken from a client. Lower-cased names, with the
    // value a new document starts with (null when invalid).
    QHash<QString, QVariant> serverMasterColumns;
    // The same for detail lines (completion figures of documents that are finished by others).
    QHash<QString, QVariant> serverDetailColumns;
    // The detail column whose value the unfinished quantity starts from, when the detail keeps one.
    QString quantityColumn, unFinishQuantityColumn;

    // "Sum<field>" of the master for every summed detail field both tables store.
    struct Sum
    {
        QString masterColumn;
        QString detailColumn;
        bool serverOwned = false; // a sum of server columns: the client cannot know it
    };
    QList<Sum> sums;
    // The order total: sum of amounts less the discount rate, plus other expenses.
    QString sumAmountColumn, discountRateColumn, otherExpenseColumn, totalColumn;

    // Detail columns that may not hold a negative value (quantity, price, amount).
    QStringList nonNegativeDetailColumns;

    bool isServerMasterColumn(const QString &column) const { return serverMasterColumns.contains(column.toLower()); }
    bool isServerDetailColumn(const QString &column) const { return serverDetailColumns.contains(column.toLower()); }
};

// The target of a document module; refuses (400) a module that is not a kind of document or
// keeps no tables in the account set.
DocumentTarget resolveDocumentTarget(ServerContext &server, Database &db, int moduleNo);

// Double-quoted SQL identifier (every name comes from the metadata and is a plain identifier).
QString quotedName(const QString &name);

}
