/*
 * Keeps one in-memory table per base-data module and brings each one up to date, either from the
 * system data or from the server. create builds closed entries indexed by module number.
 * GetModuleTable loads a table on first use and, when asked, syncTable fetches the rows deleted
 * and changed since the table's sync date and applies both sets together. A combined read sends
 * the sync dates of several tables in one request, and applyCombinedReply checks, decodes and
 * applies the packet pairs of the answer. Every load, and every apply that changes rows, goes
 * first to the after-change hook and then to the registered listeners.
 */
#include "client/cache/BaseDataLibrary.h"

#include "client/cache/LoadProgress.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "core/data/DateTimeValue.h"
#include "core/data/Packet.h"
#include "core/metadata/MetadataBuildSteps.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"

namespace tessaro::cache {

namespace {

// Column of a combined-read answer whose rows each carry one nested packet.
const char *const BlobColumn = "DataBlobFieldName";

// The server wrappers return a value even when the call fails, so success is read afterwards from
// the connection's last status; check it right after the call concerned.
bool callSucceeded()
{
    return remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok;
}

// Rows of a packet from the server; false (with a reason) when it does not decode. A null
// packet gives an empty dataset.
bool decodeRows(const QByteArray &packet, DataSet &rows, QString *error)
{
    // Reset first, so a null packet yields an empty dataset instead of leaving the caller's old
    // rows.
    rows = DataSet();
    if (packet.isNull())
        return true;
    const QString e = decodePacket(packet, rows);
    // The reason is only written when the caller passes a pointer; callers passing nullptr just
    // get false.
    if (!e.isEmpty() && error)
        *error = e;
    return e.isEmpty();
}

// Tables kept in the order they arrive (their order means something, or they are only walked).
bool keepsArrivalOrder(const TModuleClass &m)
{
    // Tables of these two module codes are constructed with false as the last BaseDataTable
    // argument; every other table gets true.
    return m.ModuleCode == QLatin1String("frmSystemLanguage")
        || m.ModuleCode == QLatin1String("frmEmployeeModuleOperationRight");
}

}

// Example: (" Stop=0 ", "") gives "Stop=0", ("A=1", "B=2") gives "(A=1) and (B=2)", and two blanks
// give "".
QString joinConditions(const QString &a, const QString &b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (x.isEmpty())
        return y;
    if (y.isEmpty())
        return x;
    return u'(' + x + QStringLiteral(") and (") + y + u')';
}

BaseDataLibrary::BaseDataLibrary() = default;
BaseDataLibrary::~BaseDataLibrary() = default;

void BaseDataLibrary::create(const ModuleRegistry &registry, SystemDataCache *systemData)
{
    // clear runs first, so listeners hear -1 and the tables of a previous registry are dropped
    // before new entries are built. The registry is kept by pointer and must outlive the library.
    clear();
    m_registry = &registry;
    m_systemData = systemData ? systemData : &systemDataCache();
    for (const TModuleClass *m : registry.modules()) {
        if (!isBaseDataModule(*m))
            continue;
        // The slot number is taken before push_back, so m_index maps a ModuleNo to its position in
        // m_entries. Modules that are not base data get no slot, so entryNumber returns -1 for
        // them.
        m_index.insert(m->ModuleNo, int(m_entries.size()));
        m_entries.push_back(std::make_unique<BaseDataTable>(m->ModuleNo, m->PrimaryKeyField, m->EditDateField,
                                                            !keepsArrivalOrder(*m)));
    }
}

void BaseDataLibrary::clear()
{
    callListeners(-1);
    m_entries.clear();
    m_index.clear();
    m_registry = nullptr;
}

int BaseDataLibrary::entryNumber(int moduleNo) const
{
    return m_index.value(moduleNo, -1);
}

BaseDataTable *BaseDataLibrary::entryOf(int moduleNo)
{
    const int i = entryNumber(moduleNo);
    // A negative number means no entry; any other number came from m_index and is in range.
    return i < 0 ? nullptr : m_entries[std::size_t(i)].get();
}

const BaseDataTable *BaseDataLibrary::entryOf(int moduleNo) const
{
    const int i = entryNumber(moduleNo);
    return i < 0 ? nullptr : m_entries[std::size_t(i)].get();
}

const TModuleClass *BaseDataLibrary::moduleOf(int moduleNo) const
{
    // Null before create and after clear.
    return m_registry ? m_registry->GetModuleByNo(moduleNo) : nullptr;
}

QDateTime BaseDataLibrary::serverTime()
{
    const QDateTime now = remote::ServerGetServerDateTime();
    // Returns an invalid date on failure, so callers test isValid instead of using a wrong clock.
    return callSucceeded() ? now : QDateTime();
}

void BaseDataLibrary::notify(const BaseDataTable &table)
{
    if (m_afterChange)
        m_afterChange(table);
    callListeners(table.moduleNo());
}

void BaseDataLibrary::callListeners(int moduleNo)
{
    // By number, each looked up again: a listener may remove others (a window closing while a
    // message shows), and a removed listener is not called any more.
    QList<int> ids;
    for (const auto &entry : m_listeners)
        ids << entry.first;
    for (const int id : std::as_const(ids)) {
        const auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const auto &e) { return e.first == id; });
        if (it == m_listeners.end())
            continue;
        // The listener is copied before it is called, because the call may add or remove listeners
        // and so move or erase the vector element it came from.
        const TableListener listener = it->second;
        listener(moduleNo);
    }
}

int BaseDataLibrary::addTableListener(TableListener listener)
{
    // Ids start at 1 and only grow, so a stale id can never remove a newer listener.
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void BaseDataLibrary::removeTableListener(int id)
{
    // Removing an unknown id does nothing.
    std::erase_if(m_listeners, [id](const auto &entry) { return entry.first == id; });
}

BaseDataTable *BaseDataLibrary::GetModuleTable(int moduleNo, bool refresh, bool *changed)
{
    if (changed)
        *changed = false;
    BaseDataTable *table = entryOf(moduleNo);
    if (!table)
        return nullptr;
    // A closed table is loaded and reported as changed; no synchronisation follows the fresh load.
    // A failed load returns null and leaves changed false.
    if (!table->isOpen()) {
        if (!loadTable(moduleNo))
            return nullptr;
        if (changed)
            *changed = true;
        return table;
    }
    if (refresh) {
        bool c = false;
        // A failed sync is not reported here: the table comes back with the rows it held, and
        // changed is true only when rows were applied.
        syncTable(moduleNo, &c);
        if (changed)
            *changed = c;
    }
    return table;
}

int BaseDataLibrary::findRecord(int moduleNo, QStringView keyText)
{
    // An empty key returns -1 before any table is loaded.
    if (keyText.isEmpty())
        return -1;
    const BaseDataTable *table = GetModuleTable(moduleNo);
    return table ? table->findRecord(keyText) : -1;
}

QDateTime BaseDataLibrary::maxEditDate(int moduleNo) const
{
    const BaseDataTable *table = entryOf(moduleNo);
    // With no entry, the value is that of a default-constructed table (1970-01-01 per the header).
    return table ? table->MaxEditDate() : BaseDataTable().MaxEditDate();
}

bool BaseDataLibrary::loadTable(int moduleNo, const QString &extraCondition)
{
    BaseDataTable *table = entryOf(moduleNo);
    const TModuleClass *m = moduleOf(moduleNo);
    if (!table || !m)
        return false;
    DataSet rows;
    QDateTime before;
    // A system module copies its system-data set; when there is none, the table opens empty.
    // before stays invalid, since no server read is timed.
    if (isSystemModule(*m)) {
        const DataSet *data = m_systemData ? m_systemData->systemDataSet(m->ModuleCode) : nullptr;
        if (data)
            rows = *data;
    } else {
        // The clock is read before the rows, so the next sync starts from a time no later than
        // this read.
        before = serverTime();
        const TModuleSQLClass *sql = m_registry->GetModuleSQL(moduleNo, 1);
        const QString where = joinConditions(sql ? sql->SQLCondition : QString(), extraCondition);
        const QByteArray packet = remote::InterfaceGetModuleTableData(moduleNo, where);
        // On any failure the entry stays closed and no one is notified.
        if (!callSucceeded() || packet.isNull() || !decodeRows(packet, rows, nullptr))
            return false;
    }
    table->open(std::move(rows));
    // A complete load holds every row committed before it started.
    if (extraCondition.trimmed().isEmpty())
        table->setSyncedThrough(before);
    notify(*table);
    return true;
}

bool BaseDataLibrary::applyRows(BaseDataTable &table, const DataSet *deleted, const DataSet *changed, bool *wasChanged)
{
    const BaseDataTable::ApplyResult r = table.applyChanges(deleted, changed);
    // The result is ORed into *wasChanged, so the caller must initialise it. True means no apply
    // error, even when nothing changed.
    if (wasChanged)
        *wasChanged = *wasChanged || r.changed();
    if (r.changed())
        notify(table);
    return r.error.isEmpty();
}

bool BaseDataLibrary::syncTable(int moduleNo, bool *changed)
{
    if (changed)
        *changed = false;
    BaseDataTable *table = entryOf(moduleNo);
    const TModuleClass *m = moduleOf(moduleNo);
    if (!table || !m)
        return false;
    if (!table->isOpen()) {
        const bool ok = loadTable(moduleNo);
        if (changed)
            *changed = ok;
        return ok;
    }
    // Returns true without calling the server for system modules, and when the loaded rows lack
    // the edit-date column.
    if (isSystemModule(*m) || table->editDateField().isEmpty()
        || table->dataSet().fieldIndex(table->editDateField()) < 0)
        return true;

    // Both tables are asked with the date held before either is applied.
    const QDateTime before = serverTime();
    if (!before.isValid())
        return false;
    // The start date is the sync date less m_longestWriteSeconds; rows in that overlap come again
    // and are applied again harmlessly.
    const QString since = table->syncSinceText(m_longestWriteSeconds);
    DataSet packets[2];
    // Pass 0 asks for deletions and pass 1 for changes, and index is in/out. If the server answers
    // index 2 on pass 0, both packets stay empty: nothing is applied, but the date is still
    // raised.
    for (int pass = 0; pass < 2; ++pass) {
        int index = pass;
        const QByteArray packet = remote::InterfaceSyncModuleTable(moduleNo, since, index);
        if (!callSucceeded())
            return false;
        if (index > 1)
            break;  // nothing (more) to synchronise
        if (index != pass || !decodeRows(packet, packets[pass], nullptr))
            return false;
    }
    // Both packets are applied only after both calls succeeded; any earlier failure leaves the
    // rows and the date as they were.
    if (!applyRows(*table, &packets[0], &packets[1], changed))
        return false;
    table->setSyncedThrough(before);
    return true;
}

bool BaseDataLibrary::syncReferencedTables(int moduleNo, int tableNo)
{
    const TModuleClass *m = moduleOf(moduleNo);
    if (!m)
        return false;
    QList<BaseDataTable *> tables;
    QStringList dates;
    // Only referenced tables that are open, or load now, and have an edit-date field are kept.
    // dates is built from this filtered list, so dates[i] belongs to tables[i].
    for (int refNo : SyncRefModulesOfTable(*m_registry, *m, tableNo)) {
        BaseDataTable *t = entryOf(refNo);
        if (!t || (!t->isOpen() && !loadTable(refNo)) || t->editDateField().isEmpty())
            continue;
        tables.append(t);
    }
    if (tables.isEmpty())
        return true;
    for (const BaseDataTable *t : std::as_const(tables))
        dates.append(t->syncSinceText(m_longestWriteSeconds));
    const QString dateList = dates.join(u',');
    DataSet deleted;
    // Two calls per table: an even k gives the deletions of tables[k/2], the next odd k its
    // changes. With 2 tables, k=0..3, and k=2 brings the deletions of tables[1]. Apply errors are
    // ignored, and setSyncedThrough is not called here.
    for (int k = 0; k <= 2 * int(tables.size()) - 1; ++k) {
        int index = k;
        const QByteArray packet = remote::InterfaceSyncModuleRefTableList(moduleNo, tableNo, dateList, index);
        if (!callSucceeded())
            return false;
        if (index != k)
            break;  // the server knows fewer tables: the rest stays for another time
        DataSet rows;
        if (!decodeRows(packet, rows, nullptr))
            return false;
        if (k % 2 == 0) {
            deleted = std::move(rows);
        } else {
            applyRows(*tables[k / 2], &deleted, &rows, nullptr);
            deleted = DataSet();
        }
    }
    return true;
}

void BaseDataLibrary::loadSystemTables(LoadProgress *progress)
{
    QList<const TModuleClass *> modules;
    // Walks m_entries, so system tables load in module order; an already open table still counts
    // as a progress step.
    for (const auto &e : m_entries) {
        const TModuleClass *m = moduleOf(e->moduleNo());
        if (m && isSystemModule(*m))
            modules.append(m);
    }
    if (progress)
        progress->begin(loadSystemDataTitle(), int(modules.size()));
    for (const TModuleClass *m : modules) {
        if (progress)
            progress->step(m->ModuleName);
        if (!entryOf(m->ModuleNo)->isOpen())
            loadTable(m->ModuleNo);
    }
    if (progress)
        progress->end();
}

QList<int> BaseDataLibrary::combinedReadModules(const TModuleClass &module) const
{
    QList<int> modules;
    // The module itself comes first only when it is base data.
    if (isBaseDataModule(module))
        modules.append(module.ModuleNo);
    modules.append(module.SyncRefModuleNoList);
    return modules;
}

ModuleDataReply BaseDataLibrary::GetModuleDataAndRefData(int moduleNo, const QString &where,
                                                         const QString &groupByField, const QString &fieldList,
                                                         const QString &orderByField, qint64 orderNo)
{
    ModuleDataReply reply;
    const TModuleClass *m = moduleOf(moduleNo);
    if (!m) {
        reply.error = QStringLiteral("模块不存在：") + QString::number(moduleNo);
        return reply;
    }
    const bool baseData = isBaseDataModule(*m);
    // A non-negative order number selects the document read.
    const bool document = orderNo >= 0;
    const QList<int> modules = combinedReadModules(*m);
    QStringList dates;
    for (int no : modules) {
        BaseDataTable *t = entryOf(no);
        // Closed tables are loaded first. Every module adds a date, even one with no entry or a
        // failed load, so the dates stay aligned with modules by position.
        if (t && !t->isOpen())
            loadTable(no);
        dates.append(t ? t->syncSinceText(m_longestWriteSeconds) : BaseDataTable().maxEditDateText());
    }
    const QString dateList = dates.join(u',');
    const QByteArray packet = document
        ? remote::InterfaceGetOrderModuleDataAndRefData(moduleNo, false, orderNo, dateList, where, groupByField,
                                                        fieldList, orderByField)
        : remote::InterfaceGetModuleDataAndRefData(moduleNo, baseData, dateList, where, groupByField, fieldList,
                                                   orderByField);
    if (!callSucceeded() || packet.isNull()) {
        reply.error = QStringLiteral("没有取得数据");
        return reply;
    }
    DataSet answer;
    QString error;
    if (!decodeRows(packet, answer, &error)) {
        reply.error = error;
        return reply;
    }
    // Everything after decoding is left to applyCombinedReply, using the same module list that the
    // dates were built from.
    return applyCombinedReply(answer, baseData, document, modules);
}

ModuleDataReply BaseDataLibrary::applyCombinedReply(const DataSet &answer, bool baseData, bool document,
                                                    const QList<int> &modules)
{
    ModuleDataReply reply;
    const int column = answer.fieldIndex(QString::fromLatin1(BlobColumn));
    // Leading packets: none for base data, 3 for documents (table 1, table 2, third), 1 otherwise.
    // Example: a document with 2 referenced modules expects 3+4=7 rows; module i's deletions sit
    // in row 3+2i and its changes in row 4+2i.
    const int leading = baseData ? 0 : (document ? 3 : 1);
    const int expected = leading + 2 * int(modules.size());
    if (column < 0 || answer.kind(column) != FieldKind::Blob) {
        reply.error = QStringLiteral("回复中没有数据列 DataBlobFieldName");
        return reply;
    }
    if (answer.rowCount() < expected) {
        reply.error = QStringLiteral("回复的数据块不足：%1 / %2").arg(answer.rowCount()).arg(expected);
        return reply;
    }
    // A server that names the module and the table of each synchronisation packet is checked
    // against the list asked for: rows are never applied to another module's table. (Servers
    // that send the packets alone are read in order.)
    const int moduleColumn = answer.fieldIndex(u"ModuleNo");
    const int indexColumn = answer.fieldIndex(u"SyncTableIndex");
    // The check only runs when the answer has a ModuleNo column; SyncTableIndex is checked only
    // when present.
    for (int i = 0; moduleColumn >= 0 && i < modules.size(); ++i) {
        for (int pass = 0; pass < 2; ++pass) {
            const int r = leading + 2 * i + pass;
            const bool moduleMatches = !answer.isNull(r, moduleColumn) && answer.integerValue(r, moduleColumn) == modules[i];
            const bool indexMatches = indexColumn < 0
                || (!answer.isNull(r, indexColumn) && answer.integerValue(r, indexColumn) == pass);
            if (!moduleMatches || !indexMatches) {
                reply.error = QStringLiteral("回复的数据块不属于所请求的模块：%1 / %2")
                                  .arg(answer.isNull(r, moduleColumn) ? QString() : answer.displayText(r, moduleColumn))
                                  .arg(modules[i]);
                return reply;
            }
        }
    }
    // The server's clock before it read: the tables are synchronised through it.
    QDateTime readStart;
    const int timeColumn = answer.fieldIndex(u"ServerTime");
    // The time is read from row 0 only, and only when that column is a DateTime.
    if (timeColumn >= 0 && answer.rowCount() > 0 && !answer.isNull(0, timeColumn)
        && answer.kind(timeColumn) == FieldKind::DateTime)
        readStart = DateTimeValue::toDateTime(answer.dateTimeMs(0, timeColumn));
    // Every packet is decoded before any is applied: a damaged answer changes nothing.
    std::vector<DataSet> packets;
    packets.resize(std::size_t(expected));
    std::vector<bool> present(std::size_t(expected), false);
    for (int r = 0; r < expected; ++r) {
        // A null blob leaves an empty dataset with present false; only hasThird reads present.
        if (answer.isNull(r, column))
            continue;
        const QString e = answer.nestedDataSet(r, column, packets[std::size_t(r)]);
        if (!e.isEmpty()) {
            reply.error = e;
            return reply;
        }
        present[std::size_t(r)] = true;
    }
    if (!baseData) {
        reply.master = std::move(packets[0]);
        if (document) {
            reply.detail = std::move(packets[1]);
            reply.hasThird = present[2];
            reply.third = std::move(packets[2]);
        }
    }
    for (int i = 0; i < modules.size(); ++i) {
        BaseDataTable *t = entryOf(modules[i]);
        if (!t)
            continue;
        bool changed = false;
        const std::size_t at = std::size_t(leading + 2 * i);
        // The date is raised only when the apply had no error, the answer gave a valid server
        // time, and the table is open. A failing module does not stop the others, and ok is still
        // set.
        if (applyRows(*t, &packets[at], &packets[at + 1], &changed) && readStart.isValid() && t->isOpen())
            t->setSyncedThrough(readStart);
        if (changed)
            reply.changedModules.append(modules[i]);
    }
    reply.ok = true;
    return reply;
}

BaseDataLibrary &baseDataLibrary()
{
    // A function-local static: built on first use and destroyed at program exit.
    static BaseDataLibrary library;
    return library;
}

}
