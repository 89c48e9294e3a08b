/*
 * Holds one document of a module as data sets: the master record in row 0, the detail rows, the
 * approval steps, and the master and detail packets as they were loaded. Loading decodes a reply
 * whose rows carry nested packets, snapshots the originals, and then completes display columns
 * from the library. Detail edits go through appendDetailRow, removeDetailRow, removeAllDetailRows
 * or detailValueChanged. Each of these mirrors the change into detailCopy and calls
 * recomputeTotals, which rewrites the master's Sum fields and order total. payload() pairs the
 * loaded packets with the current ones for saving, and changedMasterFields() compares the master
 * against its loaded state.
 */
#include "client/documents/OrderDocument.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/documents/entry/DetailArithmetic.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/LibraryLookup.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

namespace {

// The outer reply column whose cells hold the nested packets: row 0 the master, row 1 the detail,
// row 2 the approval steps.
const char *const BlobColumn = "DataBlobFieldName";

bool isIntegerKind(FieldKind kind)
{
    return kind == FieldKind::Int32 || kind == FieldKind::Int64;
}

// These kinds are the numeric ones that get zero-filled in new records and rows; Bool and text
// kinds are left null.
bool isNumberKind(FieldKind kind)
{
    return isIntegerKind(kind) || kind == FieldKind::Currency || kind == FieldKind::Float64;
}

// A value of an exact number into a numeric cell of any kind.
void storeNumber(DataSet &data, int row, int column, Currency value)
{
    // The kind of the target column decides the setter. Integer columns keep only integerPart(),
    // and any non-numeric kind receives the value's text form.
    switch (data.kind(column)) {
    case FieldKind::Currency:
        data.setCurrency(row, column, value);
        break;
    case FieldKind::Int32:
        data.setInt32(row, column, std::int32_t(value.integerPart()));
        break;
    case FieldKind::Int64:
        data.setInt64(row, column, value.integerPart());
        break;
    default:
        data.setValue(row, column, value.toString());
        break;
    }
}

}

OrderDocument::OrderDocument(const TModuleClass &module)
    : m_module(&module)
{
}

int OrderDocument::moduleNo() const
{
    return m_module->ModuleNo;
}

// Surrounding spaces are ignored. Text that is not a whole number gives 0, and so do zero and
// negative numbers. For example, " 42 " gives 42, while "-5" and "A1" both give 0.
qint64 OrderDocument::orderNoOfText(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

QString OrderDocument::open(qint64 orderNo)
{
    // Reference modules are asked for their changes since now: the library brings its tables
    // up to date on its own, the document only needs its columns and rows.
    QStringList dates;
    // Dates are sent only for modules with reference modules. Each reference module gets one
    // timestamp, joined by commas, so three modules send the same time three times.
    if (!m_module->SyncRefModuleNoList.isEmpty()) {
        const QDateTime cached = loginState().ServerDateTime;
        // The server time cached at login is used when it is valid; otherwise the server is asked
        // for it.
        const QString now = (cached.isValid() ? cached : remote::ServerGetServerDateTime()).toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
        for (int i = 0; i < m_module->SyncRefModuleNoList.size(); ++i)
            dates << now;
    }
    const QByteArray reply = remote::InterfaceGetOrderModuleDataAndRefData(
        m_module->ModuleNo, false, orderNo, dates.join(u','), QString(), QString(), QString(), QString());
    // A null reply counts as a failed call, and the caller gets a short text instead of a decoded
    // document.
    if (reply.isNull())
        return QStringLiteral("no reply");
    return loadReply(reply);
}

QString OrderDocument::loadReply(const QByteArray &packet)
{
    DataSet outer;
    QString error = decodePacket(packet, outer);
    if (!error.isEmpty())
        return error;
    const int col = outer.fieldIndex(QString::fromLatin1(BlobColumn));
    // Rows 0 and 1 are required even when the detail cell is null; the steps row is optional.
    if (col < 0 || outer.rowCount() < 2)
        return QStringLiteral("回复中没有单据数据");
    DataSet m, d, s;
    // The master packet must decode. The detail and steps cells may be null, which leaves those
    // sets empty.
    if ((error = outer.nestedDataSet(0, col, m)).size())
        return error;
    if (!outer.isNull(1, col) && (error = outer.nestedDataSet(1, col, d)).size())
        return error;
    if (outer.rowCount() > 2 && !outer.isNull(2, col) && (error = outer.nestedDataSet(2, col, s)).size())
        return error;
    // The members are replaced only after every nested packet has decoded, so a failed load leaves
    // the previous document as it was.
    master = std::move(m);
    detail = std::move(d);
    steps = std::move(s);
    // The originals are encoded with logging off and before the library adds display columns, so
    // they are the packets the reply carried.
    master.setLogChanges(false);
    mainOriginalData = encodePacket(master);
    detail.setLogChanges(false);
    detailOriginalData = encodePacket(detail);
    // Display columns (codes and names of references) come from the library.
    completeFromLibrary(master, m_module->ModuleNo, 1);
    // The loaded master is taken after completion, so changedMasterFields compares two sets that
    // share the same columns.
    m_loadedMaster = master;
    if (hasDetail())
        completeFromLibrary(detail, m_module->ModuleNo, 2);
    // Merging the log after completion makes the loaded and completed rows the baseline; the log
    // is then switched on for later edits.
    detail.mergeChangeLog();
    detail.setLogChanges(true);
    // orderSerialNo becomes the highest non-null SerialNo. For rows numbered 1, 3 and 2 it is 3,
    // so the next appended row gets 4. Without a SerialNo column it stays 0.
    orderSerialNo = 0;
    const int serial = detail.fieldIndex(u"SerialNo");
    for (int r = 0; serial >= 0 && r < detail.rowCount(); ++r)
        if (!detail.isNull(r, serial))
            orderSerialNo = std::max<int>(orderSerialNo, int(detail.integerValue(r, serial)));
    takeDetailCopy();
    return QString();
}

void OrderDocument::takeDetailCopy()
{
    // The copy carries no change log: logging is switched off and whatever log was copied is
    // merged in.
    detailCopy = detail;
    detailCopy.setLogChanges(false);
    detailCopy.mergeChangeLog();
}

qint64 OrderDocument::orderNo() const
{
    if (!hasRecord())
        return 0;
    // When the module names no order number field, the column OrderNo is used. A missing column or
    // a null cell gives 0, which isNew() reads as unsaved.
    const int c = masterColumn(m_module->OrderNoField.isEmpty() ? QStringLiteral("OrderNo") : m_module->OrderNoField);
    return c < 0 || master.isNull(0, c) ? 0 : master.integerValue(0, c);
}

bool OrderDocument::isAudited() const
{
    if (!hasRecord() || m_module->AuditFlagField.isEmpty())
        return false;
    const int c = masterColumn(m_module->AuditFlagField);
    if (c < 0 || master.isNull(0, c))
        return false;
    // Bool columns are read directly. Any other kind counts as audited only when its text converts
    // to the integer 1.
    return master.kind(c) == FieldKind::Bool ? master.boolValue(0, c) : master.keyText(0, c).toInt() == 1;
}

bool OrderDocument::approvalPending() const
{
    const int c = steps.fieldIndex(u"AuditFlag");
    if (steps.rowCount() == 0 || c < 0)
        return false;
    // The last step by serial number decides.
    const int serial = steps.fieldIndex(u"SerialNo");
    // The scan keeps the row with the strictly highest SerialNo, so ties go to the earlier row.
    // Without a SerialNo column, row 0 decides.
    int last = 0;
    for (int r = 1; serial >= 0 && r < steps.rowCount(); ++r)
        if (steps.integerValue(r, serial) > steps.integerValue(last, serial))
            last = r;
    // The step is pending unless its AuditFlag text is 1; a null flag also counts as pending.
    return steps.isNull(last, c) || steps.keyText(last, c).toInt() != 1;
}

int OrderDocument::printedCount() const
{
    const int c = masterColumn(m_module->PrintedCountField.isEmpty() ? QStringLiteral("PrintedCount") : m_module->PrintedCountField);
    return !hasRecord() || c < 0 || master.isNull(0, c) ? 0 : int(master.integerValue(0, c));
}

bool OrderDocument::hasDetail() const
{
    // The module must name a detail table, and the detail must have loaded columns.
    return !m_module->DetailTableName.isEmpty() && detail.fieldCount() > 0;
}

void OrderDocument::startNew(const QDateTime &serverNow, int employeeNo)
{
    // The master keeps its columns but loses its rows before being encoded, so a new document's
    // original is a packet with no rows. m_loadedMaster is empty too, so changedMasterFields lists
    // every non-null field.
    master.setLogChanges(false);
    master.clearRows();
    mainOriginalData = encodePacket(master);
    m_loadedMaster = master;
    master.appendRow();
    // The detail gets the same treatment as the master: it keeps its columns, is encoded with no
    // rows as the original, and then logs later edits.
    detail.setLogChanges(false);
    detail.clearRows();
    detail.mergeChangeLog();
    detailOriginalData = encodePacket(detail);
    detail.setLogChanges(true);
    steps.clearRows();
    orderSerialNo = 0;
    takeDetailCopy();

    // Zero values for every modifiable numeric field; the server's own columns stay empty.
    const ModuleRegistry *registry = CurrentModuleRegistry();
    // Without a registry no field is zero-filled. Otherwise only editable, writable, non-bit
    // fields whose master cell is null and numeric get zero.
    for (const TModuleFieldClass *f : registry ? registry->moduleFields(m_module->ModuleNo, 1) : QList<TModuleFieldClass *>()) {
        if (f->ReadOnlyFlag || !f->EditFlag || f->FieldDataTypeCode == QLatin1String("bit"))
            continue;
        const int c = masterColumn(f->FieldName);
        if (c < 0 || !master.isNull(0, c) || !isNumberKind(master.kind(c)))
            continue;
        storeNumber(master, 0, c, Currency());
    }
    // OrderDate is the fallback when the module names no date field. The time comes from the
    // caller's server clock, not from the local clock.
    const QString dateField = m_module->OrderDateField.isEmpty() ? QStringLiteral("OrderDate") : m_module->OrderDateField;
    if (const int c = masterColumn(dateField); c >= 0)
        master.setDateTime(0, c, serverNow);
    // The creator is written only for a positive employee number, and only when the module's
    // creator field has a column.
    if (const int c = masterColumn(m_module->CreatorNoField); c >= 0 && employeeNo > 0)
        master.setValue(0, c, employeeNo);
    // The sums and total are recomputed against the now empty detail.
    recomputeTotals();
}

int OrderDocument::appendDetailRow(const QHash<QString, QVariant> &values)
{
    const int row = detail.appendRow();
    if (const int serial = detail.fieldIndex(u"SerialNo"); serial >= 0)
        detail.setValue(row, serial, ++orderSerialNo);
    // The caller's values are written before zero-filling, so a supplied number is kept. Names
    // without a detail column are ignored.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int c = detailColumn(it.key());
        if (c >= 0)
            detail.setValue(row, c, it.value());
    }
    const ModuleRegistry *registry = CurrentModuleRegistry();
    for (const TModuleFieldClass *f : registry ? registry->moduleFields(m_module->ModuleNo, 2) : QList<TModuleFieldClass *>()) {
        if (f->ReadOnlyFlag || f->FieldDataTypeCode == QLatin1String("bit"))
            continue;
        const int c = detailColumn(f->FieldName);
        // Reference fields, SerialNo and any field ending in "No" stay null rather than becoming
        // 0. Unlike the master, EditFlag is not checked here.
        if (c < 0 || !detail.isNull(row, c) || !isNumberKind(detail.kind(c)) || f->RefModuleNo > 0
            || f->FieldName == QLatin1String("SerialNo") || f->FieldName.endsWith(QLatin1String("No")))
            continue;
        storeNumber(detail, row, c, Currency());
    }
    // The row is copied after its defaults are in, which keeps detailCopy aligned row for row with
    // detail.
    detailCopy.appendRowFrom(detail, row);
    recomputeTotals();
    return row;
}

void OrderDocument::removeDetailRow(int row)
{
    if (row < 0 || row >= detail.rowCount())
        return;
    detail.removeRow(row);
    // The copy loses the row only if it has one at that index.
    if (row < detailCopy.rowCount())
        detailCopy.removeRow(row);
    recomputeTotals();
}

void OrderDocument::removeAllDetailRows()
{
    // Rows are removed from the end so that the indexes still to be visited do not shift.
    for (int row = detail.rowCount() - 1; row >= 0; --row)
        detail.removeRow(row);
    detailCopy.clearRows();
    recomputeTotals();
}

void OrderDocument::detailValueChanged(int row, int column)
{
    // An out-of-range position leaves the copy untouched, but the totals are still recomputed.
    if (row >= 0 && row < detailCopy.rowCount() && column >= 0 && column < detailCopy.fieldCount())
        detailCopy.setValue(row, column, detail.value(row, column));
    recomputeTotals();
}

QList<QPair<QString, QString>> OrderDocument::summedFields() const
{
    QList<QPair<QString, QString>> out;
    const ModuleRegistry *registry = CurrentModuleRegistry();
    if (registry && hasDetail()) {
        for (const TModuleFieldClass *f : registry->moduleFields(m_module->ModuleNo, 2)) {
            // A SumFlag detail field yields a pair only if the master has a column named "Sum"
            // plus the field's name; for example, Amount pairs with SumAmount.
            if (!f->SumFlag || detailColumn(f->FieldName) < 0)
                continue;
            const QString sum = QStringLiteral("Sum") + f->FieldName;
            if (masterColumn(sum) >= 0)
                out.append({sum, f->FieldName});
        }
    }
    // The total is listed with an empty detail field, and only when both the total column and the
    // sum-of-amounts column exist.
    if (masterColumn(m_module->OrderTotalAmountField) >= 0 && masterColumn(m_module->SumAmountField) >= 0)
        out.append({m_module->OrderTotalAmountField, QString()});
    return out;
}

int OrderDocument::fieldScale(const DataSet &data, int column) const
{
    const FieldDef &f = data.field(column);
    // Rounding places are 0 for integer kinds. A Currency column uses its declared scale capped at
    // 4, or 4 when it has no SQL type. Every other kind uses 4. So a currency column of scale 2
    // rounds to 2 places, and one of scale 6 rounds to 4.
    if (isIntegerKind(f.kind))
        return 0;
    if (f.kind == FieldKind::Currency)
        return f.sqlType.isEmpty() ? 4 : std::min<int>(f.scale, 4);
    return 4;
}

void OrderDocument::recomputeTotals()
{
    if (!hasRecord())
        return;
    // The master's logging state is read here and set back at the end.
    const bool logging = master.logChanges();
    QHash<QString, Currency> computed;
    // The total's entry has no detail field and is handled after the loop.
    for (const auto &[sumField, detailField] : summedFields()) {
        if (detailField.isEmpty())
            continue;
        const int mc = masterColumn(sumField);
        const int dc = detailColumn(detailField);
        // A money column sums in one pass over its stored values; other kinds (and a sum past the
        // range) go cell by cell.
        std::optional<Currency> exact;
        if (dc >= 0 && detail.kind(dc) == FieldKind::Currency)
            exact = detail.sumCurrency(dc);
        // In the cell loop, null and non-numeric cells are skipped, and an addition that would
        // overflow leaves the running total at its previous value.
        Currency total;
        if (exact)
            total = *exact;
        else
            for (int r = 0; r < detail.rowCount(); ++r)
                if (const auto v = number(detail, r, dc))
                    total = total.checkedAdd(*v).value_or(total);
        // The sum is rounded to the master column's places; under half-to-even rounding, 10.125
        // into a 2-place column becomes 10.12.
        const Currency rounded = total.rounded(fieldScale(master, mc));
        // The key is lower-cased so the total step finds a sum by field name whatever its case.
        computed.insert(sumField.toLower(), rounded);
        const auto now = number(master, 0, mc);
        // The cell is written only when it is null or holds a different value.
        if (!now || *now != rounded)
            storeNumber(master, 0, mc, rounded);
    }
    const int totalColumn = masterColumn(m_module->OrderTotalAmountField);
    const int amountColumn = masterColumn(m_module->SumAmountField);
    if (totalColumn >= 0 && amountColumn >= 0) {
        // valueOf prefers a sum computed in this call, then the master cell, then zero. An empty
        // field name gives zero, so a module without a discount rate field uses rate 0.
        auto valueOf = [&](const QString &field) {
            if (field.isEmpty())
                return Currency();
            if (computed.contains(field.toLower()))
                return computed.value(field.toLower());
            const int c = masterColumn(field);
            return c < 0 ? Currency() : number(master, 0, c).value_or(Currency());
        };
        const Currency amount = valueOf(m_module->SumAmountField);
        const Currency rate = valueOf(m_module->SumAmountDiscountRateField);
        const Currency other = valueOf(m_module->OrderOtherExpenseField);
        // When orderTotal returns nothing, the stored total is left as it was.
        if (const auto total = entry::orderTotal(amount, rate, other, fieldScale(master, totalColumn))) {
            const auto now = number(master, 0, totalColumn);
            if (!now || *now != *total)
                storeNumber(master, 0, totalColumn, *total);
        }
    }
    master.setLogChanges(logging);
}

int OrderDocument::columnOf(const DataSet &data, const QString &fieldName)
{
    if (fieldName.isEmpty())
        return -1;
    // Only the part after the last dot is looked up, so "Detail.Amount" finds the column Amount.
    // An empty name gives -1.
    QString name = fieldName;
    if (const int dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.mid(dot + 1);
    return data.fieldIndex(name);
}

std::optional<Currency> OrderDocument::number(const DataSet &data, int row, int column)
{
    // A negative index, a row past the end or a null cell gives nullopt.
    if (column < 0 || row < 0 || row >= data.rowCount() || data.isNull(row, column))
        return std::nullopt;
    switch (data.kind(column)) {
    case FieldKind::Currency:
        return data.currencyValue(row, column);
    case FieldKind::Int32:
    case FieldKind::Int64:
        return Currency::fromUnits(data.integerValue(row, column));
    case FieldKind::Bool:
        return std::nullopt;
    default:
        // Text and any other kind are trimmed and then parsed; Currency::parse decides what counts
        // as a number.
        return Currency::parse(data.keyText(row, column).trimmed());
    }
}

QVariant OrderDocument::masterValue(const QString &fieldName) const
{
    const int c = masterColumn(fieldName);
    // A missing record, a missing column and a null cell all give an invalid QVariant.
    return !hasRecord() || c < 0 || master.isNull(0, c) ? QVariant() : master.value(0, c);
}

bool OrderDocument::setMasterValue(const QString &fieldName, const QVariant &value)
{
    const int c = masterColumn(fieldName);
    if (!hasRecord() || c < 0)
        return false;
    // An invalid or null variant clears the cell and counts as success. Any other value returns
    // setValue's result.
    if (!value.isValid() || value.isNull()) {
        master.setNull(0, c);
        return true;
    }
    return master.setValue(0, c, value);
}

const TModuleFieldClass *OrderDocument::masterField(const QString &fieldName) const
{
    // Table 1 is the master and table 2 the detail, the same numbering the registry lookups in
    // this file use.
    return GetModuleField(m_module->ModuleNo, 1, fieldName);
}

const TModuleFieldClass *OrderDocument::detailField(const QString &fieldName) const
{
    return GetModuleField(m_module->ModuleNo, 2, fieldName);
}

OrderDocument::Payload OrderDocument::payload() const
{
    Payload p;
    p.mainOriginal = mainOriginalData;
    p.main = encodePacket(master);
    p.detailOriginal = detailOriginalData;
    // Without a detail table the detail packets stay null.
    p.detail = detail.fieldCount() > 0 ? encodePacket(detail) : QByteArray();
    return p;
}

QStringList OrderDocument::changedMasterFields() const
{
    QStringList out;
    if (!hasRecord())
        return out;
    const DataSet &loaded = m_loadedMaster;
    // When there is no loaded row, as for a new document, or the column sets differ, every
    // non-null master field counts as changed.
    if (loaded.rowCount() == 0 || !loaded.sameStructure(master)) {
        for (int c = 0; c < master.fieldCount(); ++c)
            if (!master.isNull(0, c))
                out << master.field(c).name;
        return out;
    }
    // Otherwise the columns are compared by index, which the sameStructure check above allows.
    for (int c = 0; c < master.fieldCount(); ++c)
        if (!master.valuesEqual(0, c, loaded, 0, c))
            out << master.field(c).name;
    return out;
}

}
