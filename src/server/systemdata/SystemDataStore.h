#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <mutex>

namespace tessaro::server {

class DataFolder;

// The system data as the server serves it. At start the authored folder is read and checked;
// when its content differs from what system.db holds, every system table is rewritten in one
// transaction and the edit count rises by one. Clients fetch the tables by position in the
// system-data list: five fixed entries, then every base-data module numbered 9999 or below in
// module order (the list ends at the first base-data module above 9999).
class SystemDataStore
{
public:
    explicit SystemDataStore(const DataFolder &folder);

    // Loads `sourceFolder` into system.db when it changed. Returns an error text naming file and
    // line when the folder is not valid; system.db then stays as it was.
    QString load(const QString &sourceFolder);

    int editCount() const;
    int entryCount() const;
    QString entryName(int index) const;
    // The packed packet of an entry; null for an index outside the list. Built on first use and
    // kept until the next load.
    QByteArray packedEntry(int index);

private:
    void buildEntryList();

    QString m_dbPath;
    mutable std::mutex m_mutex;
    int m_editCount = 0;
    struct Entry
    {
        QString name;
        QString statement;
    };
    QList<Entry> m_entries;
    QHash<int, QByteArray> m_packed;
};

// Where the authored system data is: the setting when given, else the folder installed beside
// the program, else the source tree's folder of this build.
QString defaultSystemDataFolder();

}
