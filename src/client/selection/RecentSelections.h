#pragma once

#include "core/data/DataSet.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace tessaro {

// When each record of a module was last chosen in a selection list: the file
// "RecentSelectedTime/" + module code + ".dataset" in the recent-log folder, a data packet
// (docs/packet-format.md) with the module's key fields and "SelectDatetime", one row per key.
// Written atomically. A file that cannot be read, or lacks a key field or "SelectDatetime", counts
// as empty and is replaced by the next save (it holds nothing but these times).
class RecentSelections
{
public:
    // `keyFields` from `keySource` (the module's rows) give the key columns' types.
    RecentSelections(const QString &moduleCode, const DataSet &keySource, const QString &keyFields);

    // The file; empty when the module code cannot name a file (anything but letters, digits and
    // "_").
    QString fileName() const;
    // Reads the file (missing or unusable: empty). False when there was a file it could not use.
    bool load();
    // Writes the file; an empty text or the reason.
    QString save() const;

    // Adds or updates the time of the key of `row` of the key source.
    void stamp(const DataSet &keySource, int row, const QDateTime &when);
    // Key text -> milliseconds of the wall clock.
    QHash<QString, qint64> times() const;
    const DataSet &dataSet() const { return m_data; }

private:
    void createEmpty();

    QString m_moduleCode;
    QList<FieldDef> m_keyDefs;
    QStringList m_keyNames;
    DataSet m_data;
};

// Whether a module code may be used as a file name stem: letters, digits and "_" only (module
// codes come from the account set's data and must never lead out of a folder).
bool isSafeModuleFileStem(const QString &moduleCode);

}
