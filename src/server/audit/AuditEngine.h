#pragma once

#include "core/data/Currency.h"
#include "server/audit/AuditJournal.h"
#include "server/storage/Database.h"

#include <QSet>

#include <QHash>
#include <QList>
#include <QString>

namespace tessaro {
class DataSet;
class TModuleClass;
}

namespace tessaro::server {

class ServerContext;
class Database;
struct DocumentTarget;

// What an audit or unaudit came to: 0 or the code of the "frmInterfaceHint" row that says why
// nothing changed; for a refusal about another row, its module, key and field; the values it
// moved, summed per module and field (the client shows "<module>【<field>】±n").
struct AuditOutcome
{
    int code = 0;
    int useModuleNo = 0;
    QString useKey;
    QString field;
    struct Change
    {
        int moduleNo = 0;
        QString field;
        Currency value;
    };
    QList<Change> changes;
};

// Audits and unaudits documents, each in one transaction (BEGIN IMMEDIATE: two audits never
// draw on the same stock at once). An audit:
//  - refuses a document that is gone ("OrderHint_DeletedByOthers") or audited already
//    ("OrderHint_AlreadyAudited"), or whose last approval step is not approved
//    ("OrderHint_AuditProcedureNotFinished");
//  - moves stock per warehouse and SKU (or material) by the module's inventory flag, the cost
//    at moving average (inbound at the line's pre-tax amount, or its amount; outbound at the
//    stock's average, the whole amount when the whole quantity leaves); inventory counts set
//    the counted keys to the counted quantity, and the all-warehouse count zeroes the keys of the
//    warehouse it did not count; a stock below zero afterwards refuses ("FieldIsNotEnough",
//    naming the inventory module, "<warehouse>,<keys>" and "Quantity");
//  - books the quantities a parent document expects its children to move ("WillToQuantity",
//    "WillOffQuantity"), and a child's quantities as finished on its parent's lines, earliest
//    unfinished line first, with the lines' and the parent's finish flags, the timely quantity,
//    and the parent's expected quantities given back; more than the parent's unfinished quantity
//    refuses ("OrderHint_QuantityMoreThanParent") unless the module allows it;
//  - moves account balances (transfers from one account to another), partners' outstanding
//    amounts, customers' deposits, points and consumption;
//  - stamps the audit flag, auditor and date.
// Every value it changes is written to the audit journal; unaudit refuses while another document
// refers to the document ("OrderHint_UsedByAnotherOrder") and otherwise gives every value back
// from the journal, newest first. It also refuses while a document audited later built on what
// this one moved: later moves of the same stock (costed at an average that includes these goods,
// or counts that saw them) and later completion of the same parent lines; so unaudits run in
// reverse order per stock row and parent line, and the stored values stay what the remaining
// audited documents give in their order. Giving stock back below zero refuses as well.
class AuditEngine
{
public:
    AuditEngine(ServerContext &server, Database &db, const DocumentTarget &target, int employeeNo);

    AuditOutcome audit(qint64 orderNo);
    AuditOutcome unaudit(qint64 orderNo);
    // Replaying for a check (verify): unaudit gives back even what other documents refer to.
    void setReplay(bool on) { m_replay = on; }

    // The inventory module of a kind of document (goods or materials), nullptr for none.
    static const TModuleClass *inventoryModuleOf(ServerContext &server, const TModuleClass &module);

private:
    struct RowRef
    {
        int moduleNo = 0;
        QString table;
        QStringList keyColumns;
        QList<qint64> keyValues;
    };

    int hint(const char *name) const;
    static JournalEntry entryOf(const RowRef &row, const QString &column);
    // Adds to a numeric column (creating the row when `create`); journaled.
    void addTo(const RowRef &row, const QString &column, Currency delta, int scale, bool create);
    // Sets a column; journaled when it changes.
    void setTo(const RowRef &row, const QString &column, const QString &value, bool isNull);
    std::optional<Currency> read(const RowRef &row, const QString &column);
    bool rowExists(const RowRef &row);
    void insertRow(const RowRef &row);
    void note(int moduleNo, const QString &field, Currency delta);
    int scaleOf(const QString &table, const QString &column) const;

    // The effects, in the order they run.
    int moveStock(const DataSet &master, const DataSet &lines);
    void bookExpected(const DataSet &master, const DataSet &lines);
    // A document that finishes a parent is audited only after its parent ("OrderHint_NotAudited",
    // naming the parent); a parent that no longer exists is refused the same way.
    bool parentUnaudited(const DataSet &master, AuditOutcome &out);
    int completeParent(const DataSet &master, const DataSet &lines);
    void moveAccounts(const DataSet &master, const DataSet &lines);
    void movePartners(const DataSet &master);
    // The customer's "UnPaidOrderDate": the date of the oldest audited trade document of the
    // customer that its payments do not cover, first in first out; empty when all is paid.
    // Computed from the audited documents after every audit and unaudit (not journaled).
    void refreshUnpaidDate(qint64 customerNo);
    // The first document audited later that built on a row this document's journal changed
    // (its stock or a parent's line); nullopt when none did.
    std::optional<std::pair<int, qint64>> laterUser(const QList<JournalEntry> &entries);
    // The audit stamps of the document, set or cleared.
    void stamp(qint64 orderNo, bool audited);
    // Refuses with the first inventory row below zero among those touched.
    int checkStock(AuditOutcome &out);

    ServerContext &m_server;
    Database &m_db;
    StatementCache m_cache{m_db};
    const DocumentTarget &m_target;
    int m_employeeNo;
    bool m_replay = false;
    QSet<QString> m_touchedKeys; // of m_touchedStock
    qint64 m_orderNo = 0;
    int m_seq = 0;
    QList<RowRef> m_touchedStock;
    QList<AuditOutcome::Change> m_changes;
    AuditOutcome m_refusal; // the row a refusal names
};

}
