#pragma once

#include "server/basedata/ColumnValue.h"

#include <QString>

namespace tessaro {
class DataSet;
}

namespace tessaro::server {

class ServerContext;
class Database;
struct DocumentTarget;

// What a document write came to: 0 or the code of the "frmInterfaceHint" row that says why
// nothing was written; the number of the document written; for a refused removal, the module and
// the number of the document that uses it.
struct DocumentOutcome
{
    int code = 0;
    qint64 orderNo = 0;
    int useModuleNo = 0;
    QString useKey;
    QString column;     // the column a refusal is about, for the server's log
};

// Saves and removes documents, each in one transaction, with every rule of a document save:
//  - a new document (its master number null or 0) gets the next number above every number the
//    kind of document has used; its creator, editor and their dates are the session's and the
//    server's, its audit, print and completion columns start at zero whatever the client sent
//    (a client value other than the start value is refused with 400);
//  - an existing document must still be stored ("OrderHint_DeletedByOthers"), must not be
//    audited ("OrderHint_AlreadyAudited"), and must still be what the client loaded: every
//    master column and every detail line of the original packets equal to what is stored, no
//    line added or removed meanwhile ("SaveHint_EditByOthers");
//  - only the differences between the original and the edited packets are written: changed
//    master columns, lines added, removed and changed, matched by their serial number (a serial
//    number given twice, or not above 0, is refused with 400);
//  - the editor and the edit date are stamped on every save; server columns never change
//    through a save (a client value that differs from the one loaded is refused with 400);
//  - after the write the document must have its required values ("SaveHint_RequiredFieldEmpty"),
//    no line may hold a negative quantity, price or amount ("SaveHint_InvalidValue"), every
//    "Sum<field>" and the order total are computed from the lines with exact money arithmetic
//    and a client value that differs from them is refused ("SaveHint_InvalidValue"), and a month
//    document may not share its business year and month with another ("OrderHint_YearMonthExists").
// Anything refused leaves the database as it was.
class DocumentWriter
{
public:
    DocumentWriter(ServerContext &server, Database &db, const DocumentTarget &target, int employeeNo);

    // A save: the master and detail packets as loaded (null for a new document) and as edited.
    DocumentOutcome save(const DataSet &masterLoaded, const DataSet &master, const DataSet &detailLoaded,
                         const DataSet &detail);
    // Removes an unaudited document that no other document uses, with its lines and approval
    // steps ("OrderHint_AuditedCanNotDelete", "OrderHint_UsedByAnotherOrder").
    DocumentOutcome remove(qint64 orderNo);

    // True for a master packet that describes a new document (no number yet).
    static bool isNewDocument(const DocumentTarget &target, const DataSet &master);

private:
    int hint(const char *name) const;

    ServerContext &m_server;
    Database &m_db;
    const DocumentTarget &m_target;
    int m_employeeNo;
};

}
