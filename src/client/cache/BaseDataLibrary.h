#pragma once

#include "client/cache/BaseDataTable.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro {
class ModuleRegistry;
class TModuleClass;
}

namespace tessaro::cache {

class LoadProgress;
class SystemDataCache;

// What a combined read (module data with the changes of its referenced tables) brought.
struct ModuleDataReply
{
    bool ok = false;
    QString error;
    DataSet master;        // table 1 (not for base-data modules: their rows are the library's)
    DataSet detail;        // table 2 (documents)
    DataSet third;         // the document's third packet (approval steps), when not null
    bool hasThird = false;
    QList<int> changedModules;  // library tables that changed
};

// The base-data library: one BaseDataTable per base-data module, in module order. Tables of
// system modules (numbers up to 9999) come from the system data; tables of user modules are
// fetched from the server and afterwards kept current record by record: the server sends the
// rows deleted and the rows changed since the newest edit date the table holds (inclusive, with
// an overlap, so rows may come twice; applying them is idempotent).
//
// A synchronisation asks both tables with the same date, applies the deletions and the changes
// together (a key in both keeps the later event) and only then raises the newest edit date, so
// a deletion can never push the date past a change that is still to be fetched. When a call
// fails nothing of that synchronisation is applied and the date stays.
//
// Used on the user-interface thread; every server call blocks.
class BaseDataLibrary
{
public:
    BaseDataLibrary();
    ~BaseDataLibrary();

    // One closed entry per base-data module of the registry (in module order). `systemData`
    // gives the tables of system modules (default: the process-wide cache).
    void create(const ModuleRegistry &registry, SystemDataCache *systemData = nullptr);
    // Frees every entry.
    void clear();

    int entryCount() const { return int(m_entries.size()); }
    // Entry number of a module; -1 when it is not a base-data module.
    int entryNumber(int moduleNo) const;
    BaseDataTable *entryAt(int index) { return m_entries[std::size_t(index)].get(); }
    BaseDataTable *entryOf(int moduleNo);
    const BaseDataTable *entryOf(int moduleNo) const;

    // The table of a module: loaded first when it is not open; synchronised when `refresh`.
    // `changed` tells whether the rows changed. None for a module that is not base data or whose
    // table could not be loaded.
    BaseDataTable *GetModuleTable(int moduleNo, bool refresh = false, bool *changed = nullptr);
    // Row of a key text in the module's table (loaded when needed); -1 when none.
    int findRecord(int moduleNo, QStringView keyText);
    // Newest edit date held (1970-01-01 00:00:00 for a table not loaded).
    QDateTime maxEditDate(int moduleNo) const;

    // The first load of a table: a system module's system-data packet, or a user module's rows
    // from the server (its table-1 SQLCondition, joined with `extraCondition` as
    // "(condition) and (extra)"). False when the rows could not be had (the entry stays closed).
    bool loadTable(int moduleNo, const QString &extraCondition = QString());
    // Record-level synchronisation of one user table (a closed table is loaded instead). Nothing
    // happens for system modules and for tables without an edit-date column. False when a call
    // failed or the answer could not be applied.
    bool syncTable(int moduleNo, bool *changed = nullptr);
    // Synchronises every user table that a module table refers to, in one round of
    // InterfaceSyncModuleRefTableList calls. False when a call failed.
    bool syncReferencedTables(int moduleNo, int tableNo);

    // Loads the table of every system base-data module, one progress step each (the module name).
    void loadSystemTables(LoadProgress *progress = nullptr);

    // Module data with the pending changes of the referenced tables (list windows and
    // documents). The module list is the module itself followed by its SyncRefModuleNoList for
    // base data, else its SyncRefModuleNoList; unloaded tables of the list are loaded first; the
    // edit dates go with the call. `orderNo` >= 0 asks a document's data
    // (InterfaceGetOrderModuleDataAndRefData).
    ModuleDataReply GetModuleDataAndRefData(int moduleNo, const QString &where, const QString &groupByField,
                                            const QString &fieldList, const QString &orderByField,
                                            qint64 orderNo = -1);
    // The module list of a combined read.
    QList<int> combinedReadModules(const TModuleClass &module) const;
    // Applies a decoded answer of a combined read: the leading data packets (none for base data;
    // table 1 otherwise; documents add table 2 and the third packet), then a pair of packets
    // (deletions, changes) per module of `modules`.
    ModuleDataReply applyCombinedReply(const DataSet &answer, bool baseData, bool document, const QList<int> &modules);

    // Called after a table was loaded or synchronised with changes (the user phrases extend the
    // phrase table this way).
    using TableHook = std::function<void(const BaseDataTable &table)>;
    void setAfterChangeHook(TableHook hook) { m_afterChange = std::move(hook); }

    // Listeners of row changes: called with the module number after a table's rows were loaded or
    // changed (rows may have moved: views of row numbers must be rebuilt), and with -1 when every
    // table is freed. Returns the listener's number for removeTableListener.
    using TableListener = std::function<void(int moduleNo)>;
    int addTableListener(TableListener listener);
    void removeTableListener(int id);

    // How long a write transaction of the server may last at most (seconds; default 600): a
    // synchronisation asks from the server time of the last one less this, so rows a long
    // transaction stamped early but committed late still arrive.
    void setLongestWriteSeconds(int seconds) { m_longestWriteSeconds = seconds < 0 ? 0 : seconds; }

private:
    const TModuleClass *moduleOf(int moduleNo) const;
    bool applyRows(BaseDataTable &table, const DataSet *deleted, const DataSet *changed, bool *wasChanged);
    void notify(const BaseDataTable &table);
    // The server's clock; invalid when the call failed.
    static QDateTime serverTime();

    const ModuleRegistry *m_registry = nullptr;
    SystemDataCache *m_systemData = nullptr;
    std::vector<std::unique_ptr<BaseDataTable>> m_entries;
    QHash<int, int> m_index;  // ModuleNo -> entry number
    TableHook m_afterChange;
    void callListeners(int moduleNo);

    std::vector<std::pair<int, TableListener>> m_listeners;
    int m_longestWriteSeconds = 600;
    int m_nextListener = 1;
};

// The process-wide library.
BaseDataLibrary &baseDataLibrary();

// "(a) and (b)"; one side alone when the other is blank.
QString joinConditions(const QString &a, const QString &b);

}
