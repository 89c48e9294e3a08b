#pragma once

#include "core/data/Currency.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro::server {

class Database;
class StatementCache;

// Every value an audit changed, in the table "AuditJournal" of the account set, so that unaudit
// gives back exactly what audit took and `verify` can prove the stored balances:
//
//   ModuleNo, OrderNo, Seq   the audited document and the change's place in its audit (key)
//   TargetModuleNo           the module of the changed row (inventory, customer, a parent ...)
//   TargetTable              its table
//   KeyColumns, KeyValues    the changed row's key: column names and integer values, each a
//                            comma list in the same order ("WarehouseNo,GoodsNo" / "1,17")
//   FieldName                the changed column
//   Kind                     0: Delta was added to the column; 1: the column was set from
//                            OldValue to NewValue (flags, dates)
//   Delta                    exact decimal text ("-2.5") of kind 0
//   OldValue, NewValue       texts of kind 1 (null for a null value)
//
// Rows are written inside the audit's transaction and removed inside the unaudit's.
struct JournalEntry
{
    int targetModuleNo = 0;
    QString table;
    QStringList keyColumns;
    QList<qint64> keyValues;
    QString field;
    bool isSet = false;
    Currency delta;
    QString oldValue, newValue;
    bool oldNull = true, newNull = true;
};

namespace AuditJournal {

void ensure(Database &db);
void append(StatementCache &statements, int moduleNo, qint64 orderNo, int seq, const JournalEntry &e);
// The document's entries in the order they were written.
QList<JournalEntry> entries(Database &db, int moduleNo, qint64 orderNo);
void remove(Database &db, int moduleNo, qint64 orderNo);

}

}
