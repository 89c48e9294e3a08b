#pragma once

#include <QSet>
#include <QString>

namespace tessaro::server {

class CallContext;

// What one read may see, enforced by the read connection's authorizer and by the reply writer.
// Columns are named "table\x1fcolumn" in lower case (stored tables and columns, whatever alias or
// result name a statement gives them).
struct ReadMask
{
    // Stored secrets (employee password hashes): sent as "" or the password marker, never the value.
    QSet<QString> secret;
    // Stored columns read as NULL everywhere in the statement (select list, conditions,
    // orderings, groupings): finance fields for an employee without the finance right.
    QSet<QString> hidden;
    // Result column names (lower case) sent as NULL: the module's own hidden fields computed by
    // an expression (report columns), which have no stored origin.
    QSet<QString> hiddenNames;
    // When set, every column of this table outside `onlyColumns` reads as NULL (the employee
    // list before an employee has logged in).
    QString onlyTable;
    QSet<QString> onlyColumns;
    // The tables of the attached system database a read may name (empty: none).
    QSet<QString> systemTables;
    // A condition (condition grammar, trusted) every row of the read must meet as well; empty:
    // none. An employee reads their own rows of the rights tables this way.
    QString rowCondition;
};

QString maskColumnKey(const QString &table, const QString &column);

// Authorises a read of module `moduleNo` for the session of the call and returns its mask.
//  - Administrators read everything; finance fields are theirs too.
//  - Other employees read a module when they may open it, or when it is reached through the
//    references of a module they may open (its selection lists and row completion need its
//    rows); without the finance right the finance fields of every module read as NULL.
//  - A session without an employee reads only the employee list of the login dialog: the
//    employee module's login columns (number, code, name and flags), nothing else.
//  - Every employee reads their own rows of the rights tables (the client loads them at login).
//  - A stopped employee, or one no longer allowed to log in, reads nothing.
// Refuses with 403 otherwise.
ReadMask authorizeRead(CallContext &c, int moduleNo);

// Whether the session's employee sees finance fields (administrators always).
bool employeeCanViewFinance(CallContext &c);

// The columns (lower case) of a stored table the session's employee must not see: its finance
// columns for an employee without the finance right, none for the others.
QSet<QString> hiddenColumnsOf(CallContext &c, const QString &table);

}
