/*
 * Writes bytes, or a dataset encoded as a packet, through QSaveFile, which writes a temporary file
 * and replaces the target only on commit.
 */
#include "core/data/DataSetFile.h"

#include "core/data/Packet.h"

#include <QSaveFile>

namespace tessaro {

QString writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return QString();
}

QString writeDataSetFile(const QString &path, const DataSet &rows)
{
    return writeFileAtomically(path, encodePacket(rows));
}

}
