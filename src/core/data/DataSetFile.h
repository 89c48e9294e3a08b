#pragma once

#include <QByteArrayView>
#include <QString>

namespace tessaro {

class DataSet;

// Files that hold one dataset as a packet (docs/packet-format.md): the client's cache files, its
// recycle bin and its per-user settings. Written atomically: the bytes go to a temporary file
// beside the target, which is renamed over it only when complete, so a crash or a full disk
// leaves the old file or the new one, never a part.

// Writes the bytes so. Empty text on success, else "<path>: <reason>". The folder must exist.
QString writeFileAtomically(const QString &path, QByteArrayView bytes);
// Encodes the dataset as a packet and writes it so.
QString writeDataSetFile(const QString &path, const DataSet &rows);

}
