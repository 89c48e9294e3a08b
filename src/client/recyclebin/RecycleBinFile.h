#pragma once

#include "core/data/DataSet.h"

#include <QString>

namespace tessaro {

// One file of the data recycle bin: the deleted rows of one module table, named module code +
// "_" + table number + ".dataset" in the backup folder ("DataBackup/"), an unpacked data packet
// (docs/packet-format.md; the format is described in docs/recycle-bin.md). Writes are atomic
// (a temporary file, flushed to disk, renamed over the old one).
//
// Module codes come from the account set's data: only codes of letters, digits and "_" and table
// numbers 1 and 2 name a file, so a name can never lead out of the backup folder.
//
// A file that exists but cannot be read as a packet is never overwritten: load() renames it to
// "<name>.damaged-<yyyyMMdd-HHmmss>" (a counter is added when that name is taken) and reports it,
// and the bin goes on with an empty table.
class RecycleBinFile
{
public:
    enum class LoadState {
        Missing,  // no file: an empty bin
        Loaded,
        Damaged,  // unreadable; kept aside under damagedFileName()
        Refused,  // the module code or table number cannot name a file, or the file could not be
                  // read or kept aside; nothing is read or written
    };

    // `folder` defaults to the backup folder of the local folder tree.
    RecycleBinFile(const QString &moduleCode, int tableNo, const QString &folder = QString());

    // False when the module code or table number cannot name a file.
    bool isValid() const { return !m_fileName.isEmpty(); }
    QString fileName() const { return m_fileName; }
    QString damagedFileName() const { return m_damagedFileName; }

    // Reads the rows (empty for a missing or damaged file). `message`, when given, receives what
    // the user should be told: the refusal, or where a damaged file was kept.
    LoadState load(DataSet &rows, QString *message = nullptr);
    // Writes the rows; an empty text or the reason.
    QString save(const DataSet &rows) const;

private:
    QString m_moduleCode;
    QString m_fileName;
    QString m_damagedFileName;
};

// "<code>_<table>.dataset"; empty when the code is not letters, digits and "_" only or the
// table number is not 1 or 2.
QString recycleBinFileName(const QString &moduleCode, int tableNo);

}
