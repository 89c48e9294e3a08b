/*
 * Maps a module code and table number to a file in the backup folder, reads that file as a data
 * packet and writes rows back to it. The constructor builds the path once. An invalid code or
 * table number leaves the path empty, and both load() and save() treat an empty path as a refusal.
 * load() renames an undecodable file aside and reports an empty bin, so a later save() does not
 * write over the damaged file.
 */
#include "client/recyclebin/RecycleBinFile.h"

#include "client/windows/base/TranslateText.h"
#include "core/data/DataSetFile.h"
#include "core/data/Packet.h"
#include "client/app/LocalFolders.h"
#include "core/util/TextPredicates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaro {

QString recycleBinFileName(const QString &moduleCode, int tableNo)
{
    // Module code Goods with table 2 gives Goods_2.dataset. A code that fails IsIdentifierText, or
    // a table number such as 0 or 3, gives an empty name.
    if (!IsIdentifierText(moduleCode) || (tableNo != 1 && tableNo != 2))
        return QString();
    return moduleCode + u'_' + QString::number(tableNo) + QStringLiteral(".dataset");
}

RecycleBinFile::RecycleBinFile(const QString &moduleCode, int tableNo, const QString &folder)
    : m_moduleCode(moduleCode)
{
    const QString name = recycleBinFileName(moduleCode, tableNo);
    if (name.isEmpty())
        return;
    // An empty folder means the backup folder. The slash is added only when it is missing, so
    // "a/b" and "a/b/" give the same path.
    QString dir = folder.isEmpty() ? LocalFolders::instance().backupFolder() : folder;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    m_fileName = dir + name;
}

RecycleBinFile::LoadState RecycleBinFile::load(DataSet &rows, QString *message)
{
    // The output rows and any earlier damaged name are cleared first, so every return path leaves
    // empty rows unless the file decoded.
    rows = DataSet();
    m_damagedFileName.clear();
    if (!isValid()) {
        if (message)
            *message = TranslateText("模块编码不能用作回收站的文件名：") + m_moduleCode;
        return LoadState::Refused;
    }
    QFile file(m_fileName);
    // A missing file is not an error: there is no message and the rows stay empty.
    if (!file.exists())
        return LoadState::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (message)
            *message = TranslateText("无法读取回收站文件：") + m_fileName + u' ' + file.errorString();
        return LoadState::Refused;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    DataSet read;
    // decodePacket reports failure as a non-empty text. The rows are replaced only when that text
    // is empty.
    const QString error = decodePacket(bytes, read);
    if (error.isEmpty()) {
        rows = std::move(read);
        return LoadState::Loaded;
    }
    // Keep the damaged file where the user can find it; the bin starts again empty.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_fileName + QStringLiteral(".damaged-") + stamp;
    // The counter starts at 2. With stamp S the names tried are name.damaged-S, then
    // name.damaged-S-2, name.damaged-S-3 and so on, until one is free.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = m_fileName + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    // If the rename fails, the damaged file stays under its own name and Refused is returned.
    if (!QFile::rename(m_fileName, aside)) {
        if (message)
            *message = TranslateText("回收站文件已损坏，且无法改名保存：") + m_fileName;
        return LoadState::Refused;
    }
    m_damagedFileName = aside;
    if (message) {
        *message = TranslateText("回收站文件已损坏，已改名保存为：") + QDir::toNativeSeparators(aside) + u'\n'
            + TranslateText("原因：") + error;
    }
    return LoadState::Damaged;
}

QString RecycleBinFile::save(const DataSet &rows) const
{
    if (!isValid())
        return TranslateText("模块编码不能用作回收站的文件名：") + m_moduleCode;
    const QString dir = QFileInfo(m_fileName).absolutePath();
    // mkpath creates every missing folder in the chain and also succeeds when the folder already
    // exists. writeDataSetFile's text then becomes the result.
    if (!QDir().mkpath(dir))
        return dir + QStringLiteral(": ") + TranslateText("无法创建文件夹");
    return writeDataSetFile(m_fileName, rows);
}

}
