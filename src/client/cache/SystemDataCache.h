#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/CodeList.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace tessaro {
class MetadataBuildHooks;
class ModuleRegistry;
}

namespace tessaro::cache {

class LoadProgress;

// One entry of the system-data list: a name, the statement the server runs for it (informational:
// only the position travels), its packet and dataset, and its number=code list.
struct SystemDataEntry
{
    QString name;
    QString statement;
    QByteArray packet;   // the unpacked packet; null when the entry has none
    DataSet dataSet;     // the packet decoded
    CodeList codes;      // number=code from the columns X+"No" and X+"Code" ("frm" + X)
    int editCount = 0;   // the server's edit count the packet belongs to
    bool fromServer = false;
};

// What a start-up load did.
struct SystemDataLoadReport
{
    int localEditCount = 0;   // read from SystemDataConfig.ini at the start
    int editCount = 0;        // the count every entry belongs to (when consistent)
    int entries = 0;
    int fetched = 0;          // packets that came from the server
    int fromCache = 0;        // entries read from their cache files
    int repaired = 0;         // missing or damaged cache files fetched again
    int missing = 0;          // entries left without a packet
    bool serverReached = false;
    bool complete = false;    // every entry has a packet, all of one edit count
    bool cacheWritten = false;  // fetched files written and the count stored
    bool versionMismatch = false;
    QStringList problems;     // one readable line per problem met
    QString error;            // set when no metadata could be built
};

// The client's copy of the system data and its cache folder ("SystemData/"):
//
// - one file per system-data name, name + ".dataset", holding the unpacked packet of the entry
//   (docs/packet-format.md); names from the server are used for files only when they are plain
//   names ([A-Za-z0-9_], at most 128 characters), so a file never lands outside the folder;
// - "SystemDataConfig.ini", section "SystemData", key "EditCount": the server's edit count the
//   files belong to (missing or not a number: 0).
//
// The start-up load asks the server for every entry by position with the local count: an
// unchanged count brings no packet and the file is read; a changed count brings the packet.
// Files are replaced (atomically, one by one) and the count stored only after every entry of
// the load arrived, decoded and belongs to the same count: a load that breaks off leaves the
// old files and count, and the next start fetches everything again. A missing or damaged file
// while the count is unchanged is fetched again. After the first failed call the load goes on
// from the files without calling the server again.
class SystemDataCache
{
public:
    static constexpr int FixedEntryCount = 5;
    static constexpr int MaxSystemModuleNo = 9999;

    // `folder` is the cache folder (ends with "/"); empty means the process-wide local folders.
    explicit SystemDataCache(const QString &folder = QString());

    QString folder() const { return m_folder; }
    // Points the cache at another folder (a login with another data root, tests); forgets the
    // entries.
    void setFolder(const QString &folder);
    QString configIniFile() const;
    // A name usable as a file name: [A-Za-z0-9_]+, at most 128 characters.
    static bool isSafeEntryName(QStringView name);
    // Cache file of a name; empty for a name that is not safe.
    QString cacheFilePath(QStringView name) const;

    // The stored edit count (0 when missing or not a number).
    int readLocalEditCount() const;

    // The start-up load. Builds the entry list, loads every entry, then builds the module
    // registry from the tables (hooks: the statement composition) and installs it, fills the
    // hint table from "frmInterfaceHint" and rebuilds the phrase table from
    // "frmSystemLanguage". Nothing is installed when no module list could be read (`error`).
    SystemDataLoadReport LoadSystemData(LoadProgress *progress = nullptr, MetadataBuildHooks *hooks = nullptr);

    // The entries as loaded (empty before the load).
    int entryCount() const { return int(m_entries.size()); }
    const SystemDataEntry &entry(int index) const { return m_entries[index]; }
    int indexOf(QStringView name) const;

    // The packet of a listed name as loaded (null when it has none). A name outside the list is
    // read from its cache file; when that fails the message "安装包不正确。" + line break + the
    // reason is shown and null returned.
    QByteArray GetSystemData(const QString &name);
    // The dataset of a listed name; none when the name is not listed or has no packet.
    const DataSet *systemDataSet(QStringView name) const;

    // number=code lists of an entry.
    QString codeOf(QStringView name, int number) const;
    int numberOf(QStringView name, QStringView code) const;

    // Reads a cache file into a dataset; empty text on success, else the reason.
    QString readCacheFile(QStringView name, QByteArray &packet, DataSet &dataSet) const;
    // Writes a packet to the cache file of a name, atomically; empty text or the reason.
    QString writeCacheFile(QStringView name, const QByteArray &packet) const;

    // Where messages for the user go (default: the server-call layer's message sink).
    void setErrorSink(std::function<void(const QString &)> sink) { m_errorSink = std::move(sink); }

    // Forgets the entries.
    void clear();

private:
    enum class Fetch { FromServer, FromCache, Missing, Abort };
    Fetch fetchEntry(int index, int localCount, bool &online, SystemDataLoadReport &report);
    void appendBaseDataEntries();
    void finishEntries(const ModuleRegistry &registry);

    QString m_folder;
    QList<SystemDataEntry> m_entries;
    QHash<QString, int> m_index;
    std::function<void(const QString &)> m_errorSink;
};

// The process-wide system data of the client.
SystemDataCache &systemDataCache();
// systemDataCache().GetSystemData(name).
QByteArray GetSystemData(const QString &name);

}
