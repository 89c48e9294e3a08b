#pragma once

#include "core/data/Currency.h"
#include "core/data/DataSet.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tessaro {

class TModuleClass;
class TModuleFieldClass;

// One document of a document module as the document window holds it, without widgets: the
// master record, the detail rows, the approval steps, and both as they were loaded (the save
// sends them beside the current data so the server can refuse a stale save).
//
// The detail keeps a change log; `detailCopy` is the shadow copy of the rows that the running
// master sums are kept against. Every new detail row goes through appendDetailRow(), every
// removed one through removeDetailRow(), so the "Sum…" fields and the order total always
// match the rows.
class OrderDocument
{
public:
    explicit OrderDocument(const TModuleClass &module);

    const TModuleClass &module() const { return *m_module; }
    int moduleNo() const;

    // ---- loading
    // Loads the document with that number (0: an empty document that carries the columns) in
    // one call. Empty text on success, else what went wrong (the wrappers showed the call's
    // failure already).
    QString open(qint64 orderNo);
    // Takes the reply of the combined read (master, detail, approval steps, reference changes).
    QString loadReply(const QByteArray &packet);
    // The number of the document a text names; invalid text counts as 0.
    static qint64 orderNoOfText(const QString &text);

    DataSet master;
    DataSet detail;
    DataSet detailCopy;
    DataSet steps;
    // The packets exactly as loaded; a new document's are the empty packets.
    QByteArray mainOriginalData;
    QByteArray detailOriginalData;
    // Highest SerialNo in use; the next new row gets this plus one.
    int orderSerialNo = 0;

    bool hasRecord() const { return master.rowCount() > 0; }
    // The stored number; 0 for no record or a new, unsaved document.
    qint64 orderNo() const;
    bool isNew() const { return hasRecord() && orderNo() <= 0; }
    bool hasNumber() const { return orderNo() > 0; }
    bool isAudited() const;
    // Whether the document has approval steps whose last one is not approved yet.
    bool approvalPending() const;
    int printedCount() const;

    // ---- new documents
    // Replaces the record by a new one: the order date (the server's clock), zero values for the
    // other modifiable numeric fields, the creator. Keeps the detail's columns, drops its rows.
    void startNew(const QDateTime &serverNow, int employeeNo);

    // ---- detail rows: the one entry for new rows (typing, scans, choosers, imports, unattended
    // saves). Values by field name; the row gets the next SerialNo and zeros in its numeric
    // fields that stayed empty. Returns the row.
    int appendDetailRow(const QHash<QString, QVariant> &values = {});
    // Removes a row (and its shadow copy) and brings the sums and the total up to date.
    void removeDetailRow(int row);
    void removeAllDetailRows();
    // A detail value changed: the sums and the total follow.
    void detailValueChanged(int row, int column);

    // ---- sums and total
    // Every master "Sum<field>" of a summed detail field := the column's sum, and the order
    // total := sum of amounts × (100 − discount rate) ÷ 100 + other expenses, each rounded
    // half to even to its column's places, as the server computes them.
    void recomputeTotals();
    // The master fields recomputeTotals() sets, with their detail fields ("" for the total).
    QList<QPair<QString, QString>> summedFields() const;

    // ---- fields
    int masterColumn(const QString &fieldName) const { return columnOf(master, fieldName); }
    int detailColumn(const QString &fieldName) const { return columnOf(detail, fieldName); }
    static int columnOf(const DataSet &data, const QString &fieldName);
    // A cell as exact number (null or not a number: nullopt).
    static std::optional<Currency> number(const DataSet &data, int row, int column);
    QVariant masterValue(const QString &fieldName) const;
    bool setMasterValue(const QString &fieldName, const QVariant &value);
    const TModuleFieldClass *masterField(const QString &fieldName) const;
    const TModuleFieldClass *detailField(const QString &fieldName) const;
    // Whether the module has detail rows at all.
    bool hasDetail() const;

    // ---- saving
    struct Payload
    {
        QByteArray mainOriginal, main, detailOriginal, detail;
    };
    // What InterfaceApplyUpdateOrder receives: the packets as loaded and as they are now.
    Payload payload() const;
    // The master columns whose value differs from the loaded one (all for a new document).
    QStringList changedMasterFields() const;

private:
    void takeDetailCopy();
    int fieldScale(const DataSet &data, int column) const;

    const TModuleClass *m_module;
    DataSet m_loadedMaster;  // the master as loaded, display columns completed
};

}
