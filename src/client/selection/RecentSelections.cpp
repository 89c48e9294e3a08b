/*
 * Keeps, for one module, the last time each record was chosen. The times are held in a DataSet
 * whose columns are the module's key fields followed by a DateTime column. The constructor fixes
 * that layout from the module's rows, and load replaces the contents with the matching columns of
 * the packet file. stamp adds or updates one key, times turns the rows into a key-text map, and
 * save writes the packet atomically through QSaveFile. Calling load before stamp and save keeps
 * the times of the other keys.
 */
#include "client/selection/RecentSelections.h"

#include "core/data/DateTimeValue.h"
#include "core/data/Packet.h"
#include "client/app/LocalFolders.h"
#include "core/util/TextPredicates.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tessaro {

namespace {

const QString TimeField = QStringLiteral("SelectDatetime");

}

// Only identifier text passes, so separators, dots and empty codes cannot reach a path.
bool isSafeModuleFileStem(const QString &moduleCode)
{
    return IsIdentifierText(moduleCode);
}

RecentSelections::RecentSelections(const QString &moduleCode, const DataSet &keySource, const QString &keyFields)
    : m_moduleCode(moduleCode)
{
    // Any key field missing from `keySource` clears m_keyDefs. That leaves the store keyless: load
    // returns false, and stamp and times do nothing.
    for (const QString &name : keyFields.split(u',', Qt::SkipEmptyParts)) {
        const int c = keySource.fieldIndex(name.trimmed());
        if (c < 0) {
            m_keyDefs.clear();
            break;
        }
        FieldDef def = keySource.field(c);
        // Source flags such as FieldKey are dropped. The key is set through setKeyColumns in
        // createEmpty instead.
        def.flags = 0;
        m_keyDefs.append(def);
        m_keyNames.append(def.name);
    }
    createEmpty();
}

// Column i holds key field i and column n holds the time. For example, keyFields "GoodsNo" gives
// the columns GoodsNo and SelectDatetime, with key {0}, which findKey needs.
void RecentSelections::createEmpty()
{
    QList<FieldDef> fields = m_keyDefs;
    fields.append(FieldDef::make(TimeField, FieldKind::DateTime));
    m_data = DataSet(fields);
    QList<int> keys;
    for (int i = 0; i < m_keyDefs.size(); ++i)
        keys.append(i);
    m_data.setKeyColumns(keys);
}

QString RecentSelections::fileName() const
{
    if (!isSafeModuleFileStem(m_moduleCode))
        return QString();
    return LocalFolders::instance().recentSelectedTimeFolder() + m_moduleCode + QStringLiteral(".dataset");
}

bool RecentSelections::load()
{
    // Resets first, so every failing path below leaves an empty store.
    createEmpty();
    const QString path = fileName();
    if (path.isEmpty() || m_keyDefs.isEmpty())
        return false;
    QFile file(path);
    // A missing file is the normal first use: the store stays empty and this counts as success.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    DataSet read;
    // A non-empty return from decodePacket is an error text.
    if (!decodePacket(file.readAll(), read).isEmpty())
        return false;
    // Keep the rows only when every key field and the time are there with the same kinds.
    QList<int> columns;
    // Columns are matched by name, so the file's column order may differ and extra columns are
    // ignored.
    for (const FieldDef &def : std::as_const(m_keyDefs)) {
        const int c = read.fieldIndex(def.name);
        if (c < 0 || read.kind(c) != def.kind)
            return false;
        columns.append(c);
    }
    const int time = read.fieldIndex(TimeField);
    if (time < 0 || read.kind(time) != FieldKind::DateTime)
        return false;
    columns.append(time);
    for (int r = 0; r < read.rowCount(); ++r) {
        const int row = m_data.appendRow();
        for (int i = 0; i < columns.size(); ++i) {
            // Null values stay null in the copied row.
            if (!read.isNull(r, columns[i]))
                m_data.setValue(row, i, read.value(r, columns[i]));
        }
    }
    return true;
}

QString RecentSelections::save() const
{
    const QString path = fileName();
    if (path.isEmpty())
        return QStringLiteral("模块编码不能用作文件名：") + m_moduleCode;
    // The folder is created on the first save.
    if (!QDir().mkpath(LocalFolders::instance().recentSelectedTimeFolder()))
        return path + QStringLiteral(": 无法创建文件夹");
    const QByteArray packet = encodePacket(m_data);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it only on commit, so a short write or a
    // failed commit leaves the previous file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(packet) != packet.size() || !file.commit())
        return path + QStringLiteral(": ") + file.errorString();
    return QString();
}

void RecentSelections::stamp(const DataSet &keySource, int row, const QDateTime &when)
{
    if (m_keyDefs.isEmpty() || row < 0 || row >= keySource.rowCount())
        return;
    QList<int> sourceColumns;
    for (const QString &name : std::as_const(m_keyNames))
        sourceColumns.append(keySource.fieldIndex(name));
    // Relies on keyText over the source's key columns, taken in stored key order, giving the same
    // text that m_data keeps for its key.
    const QString key = keySource.keyText(row, sourceColumns);
    int target = m_data.findKey(key);
    if (target < 0) {
        target = m_data.appendRow();
        for (int i = 0; i < sourceColumns.size(); ++i) {
            if (!keySource.isNull(row, sourceColumns[i]))
                m_data.setValue(target, i, keySource.value(row, sourceColumns[i]));
        }
    }
    // The time column's index equals the number of key fields.
    m_data.setDateTime(target, int(m_keyDefs.size()), when);
}

QHash<QString, qint64> RecentSelections::times() const
{
    QHash<QString, qint64> result;
    const int time = int(m_keyDefs.size());
    QList<int> keys;
    for (int i = 0; i < time; ++i)
        keys.append(i);
    if (keys.isEmpty())
        return result;
    result.reserve(m_data.rowCount());
    for (int r = 0; r < m_data.rowCount(); ++r) {
        // Rows without a time are left out of the map.
        if (!m_data.isNull(r, time))
            result.insert(m_data.keyText(r, keys), m_data.dateTimeMs(r, time));
    }
    return result;
}

}
