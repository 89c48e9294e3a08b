#pragma once

#include <QList>
#include <QString>

namespace tessaro::server {

class ServerContext;

// One value that the documents do not account for.
struct AuditDifference
{
    QString table;
    QString key;     // "WarehouseNo=1,GoodsNo=7,..."; empty for a document-level finding
    QString field;
    QString stored;  // the value in the account set
    QString derived; // the value the audited documents give
    QString note;    // what went wrong, for findings that are not a value
};

struct AuditVerification
{
    int documents = 0;
    QList<AuditDifference> differences;
    QString error; // the check could not run
};

// Proves the stored stock, costs, expected quantities, completion figures and balances from the
// audited documents alone, without changing the account set: on a copy of its database, every
// audited document is unaudited newest first (the stock and the completion figures must then be
// zero), and audited again in its original order through the same engine; every value the
// audits touch, and every stock row, must then equal the stored one.
AuditVerification verifyAccountSet(ServerContext &server, const QString &databasePath);

}
