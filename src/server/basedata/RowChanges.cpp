/*
 * Turns a save call's packets into RowChange records, either by matching loaded and edited rows by
 * key text or by reading a change-log packet, and supplies the key helpers both paths share. Keys
 * are compared as the text keyText builds, so duplicates are found with QSet and QHash look-ups.
 * Every failure throws a bad-request RpcRefusal through refuse, so a caller gets either the whole
 * list or none. The records hold pointers into the DataSets passed in, which must outlive the
 * list.
 */
#include "server/basedata/RowChanges.h"

#include "core/data/DataSet.h"
#include "server/basedata/WriteTarget.h"
#include "server/rpc/RpcRefusal.h"

#include <QHash>
#include <QSet>

namespace tessaro::server {

namespace {

[[noreturn]] void refuse(const QString &text)
{
    throw RpcRefusal::badRequest(text);
}

QList<StoredValue> requireKey(const WriteTarget &t, const DataSet &data, int row)
{
    QString error;
    const auto key = rowKey(t, data, row, false, &error);
    if (!key)
        refuse(error);
    return *key;
}

// Loaded rows by key text; empty when the packet has no rows.
QHash<QString, int> indexRows(const WriteTarget &t, const DataSet &data)
{
    // A key listed twice in one packet is refused, since the match needs one loaded row per key.
    QHash<QString, int> index;
    for (int r = 0; r < data.rowCount(); ++r) {
        const QString k = keyText(requireKey(t, data, r));
        if (index.contains(k))
            refuse(QStringLiteral("关键字段重复：") + k.left(64));
        index.insert(k, r);
    }
    return index;
}

bool rowDiffers(const WriteTarget &t, const DataSet &values, int row, const DataSet &before, int beforeRow)
{
    // Only stored, non-key columns are compared; a column absent from the before packet counts as
    // changed when the edited value is not null.
    for (int c = 0; c < values.fieldCount(); ++c) {
        const QString column = t.columnOf(values.field(c).name);
        if (column.isEmpty() || t.isKeyColumn(column))
            continue;
        const int bc = before.fieldIndex(values.field(c).name);
        if (bc < 0 ? !values.isNull(row, c) : !sameCellValue(values, row, c, before, beforeRow, bc))
            return true;
    }
    return false;
}

}

QString keyText(const QList<StoredValue> &key)
{
    // Key values 3 and 7 give "3,7", the form parseKeyText reads back.
    QStringList parts;
    for (const StoredValue &v : key)
        parts << storedKeyText(v);
    return parts.join(u',');
}

std::optional<QList<StoredValue>> rowKey(const WriteTarget &t, const DataSet &data, int row, bool allowNew,
                                         QString *error)
{
    QList<StoredValue> key;
    // Walks the key columns in order. With allowNew on a server-allocated key, a missing column or
    // an empty or non-positive value marks a new row and returns an empty list instead of an
    // error.
    for (int i = 0; i < t.keyColumns.size(); ++i) {
        const int c = data.fieldIndex(t.keyColumns[i]);
        if (c < 0) {
            if (allowNew && t.allocatesKey)
                return QList<StoredValue>();
            *error = QStringLiteral("缺少关键字段：") + t.keyColumns[i];
            return std::nullopt;
        }
        QString why;
        const auto v = storedValueOf(data, row, c, t.keyTypes[i], &why);
        if (!v) {
            *error = QStringLiteral("关键字段的值无效：") + t.keyColumns[i] + QStringLiteral("：") + why;
            return std::nullopt;
        }
        // Empty means invalid or a text that is blank after trimming; "  " is refused unless the
        // row may be new.
        const bool empty = !v->isValid() || (v->typeId() == QMetaType::QString && v->toString().trimmed().isEmpty());
        if (allowNew && t.allocatesKey && (empty || v->toLongLong() <= 0))
            return QList<StoredValue>();
        if (empty) {
            *error = QStringLiteral("关键字段为空：") + t.keyColumns[i];
            return std::nullopt;
        }
        key << *v;
    }
    return key;
}

QList<StoredValue> parseKeyText(const WriteTarget &t, const QString &text)
{
    // Splits on commas, so "3,7" gives two parts; the part count must equal the key column count.
    const QStringList parts = text.split(u',');
    if (parts.size() != t.keyColumns.size())
        refuse(QStringLiteral("关键字段的值无效：") + text.left(64));
    QList<StoredValue> key;
    for (int i = 0; i < parts.size(); ++i) {
        QString why;
        const auto v = storedValueOfText(parts[i], t.keyTypes[i], &why);
        if (!v || !v->isValid() || storedKeyText(*v).isEmpty())
            refuse(QStringLiteral("关键字段的值无效：") + text.left(64));
        key << *v;
    }
    return key;
}

QList<RowChange> changeLogRows(const WriteTarget &t, const DataSet &log, const DataSet *loaded)
{
    // Loaded rows are indexed only when given and non-empty; deletes and updates without a loaded
    // match use the packet's own rows as loaded.
    QHash<QString, int> loadedIndex;
    if (loaded && loaded->rowCount() > 0)
        loadedIndex = indexRows(t, *loaded);
    QList<RowChange> changes;
    QSet<QString> seen;
    // A key may appear in only one change of the packet, whether deleted, inserted or modified.
    auto once = [&](const QList<StoredValue> &key) {
        const QString k = keyText(key);
        if (seen.contains(k))
            refuse(QStringLiteral("关键字段重复：") + k.left(64));
        seen.insert(k);
    };
    const DataSet &deleted = log.deletedRows();
    for (int r = 0; r < deleted.rowCount(); ++r) {
        RowChange ch;
        ch.kind = RowChange::Delete;
        ch.key = requireKey(t, deleted, r);
        once(ch.key);
        const int lr = loadedIndex.value(keyText(ch.key), -1);
        ch.loaded = lr >= 0 ? loaded : &deleted;
        ch.loadedRow = lr >= 0 ? lr : r;
        changes << ch;
    }
    for (int r = 0; r < log.rowCount(); ++r) {
        RowChange ch;
        ch.values = &log;
        ch.row = r;
        switch (log.rowState(r)) {
        case RowState::Inserted: {
            QString error;
            const auto key = rowKey(t, log, r, true, &error);
            if (!key)
                refuse(error);
            ch.kind = RowChange::Insert;
            ch.key = *key;
            // A new row without a key is not checked for duplicates; it gets the next number.
            if (!ch.key.isEmpty())
                once(ch.key);
            break;
        }
        case RowState::Modified: {
            const DataSet &originals = log.originals();
            const int orow = log.originalRow(r);
            ch.kind = RowChange::Update;
            ch.key = requireKey(t, originals, orow);
            // The edited row's key must equal its original's, so an update cannot move a row to
            // another key.
            if (keyText(requireKey(t, log, r)) != keyText(ch.key))
                refuse(QStringLiteral("关键字段不允许修改：") + keyText(ch.key).left(64));
            once(ch.key);
            const int lr = loadedIndex.value(keyText(ch.key), -1);
            ch.loaded = lr >= 0 ? loaded : &originals;
            ch.loadedRow = lr >= 0 ? lr : orow;
            ch.before = &originals;
            ch.beforeRow = orow;
            break;
        }
        // Unchanged rows give no change.
        default: continue;
        }
        changes << ch;
    }
    return changes;
}

QList<RowChange> diffRows(const WriteTarget &t, const DataSet &loaded, const DataSet &edited)
{
    // Change-log packets carry their own states and are read as they are.
    if (edited.logChanges())
        return changeLogRows(t, edited, &loaded);
    const QHash<QString, int> loadedIndex = indexRows(t, loaded);
    QList<RowChange> changes;
    QSet<QString> seen;
    for (int r = 0; r < edited.rowCount(); ++r) {
        QString error;
        const auto key = rowKey(t, edited, r, true, &error);
        if (!key)
            refuse(error);
        RowChange ch;
        ch.values = &edited;
        ch.row = r;
        // A row with no usable key stays an Insert with an empty key (the struct defaults), so the
        // server numbers it.
        if (key->isEmpty()) {
            changes << ch;
            continue;
        }
        const QString k = keyText(*key);
        if (seen.contains(k))
            refuse(QStringLiteral("关键字段重复：") + k.left(64));
        seen.insert(k);
        const int lr = loadedIndex.value(k, -1);
        if (lr < 0) {
            // A row the client did not load is a new row; a number given to it by the client is
            // not used, the server gives the next one.
            if (!t.allocatesKey)
                ch.key = *key;
            changes << ch;
            continue;
        }
        // A loaded row with no changed values gives nothing.
        if (!rowDiffers(t, edited, r, loaded, lr))
            continue;
        ch.kind = RowChange::Update;
        ch.key = *key;
        ch.loaded = &loaded;
        ch.loadedRow = lr;
        ch.before = &loaded;
        ch.beforeRow = lr;
        changes << ch;
    }
    // Every loaded row whose key no edited row used is deleted; e.g. loaded keys 1, 2, 3 and
    // edited keys 1, 3 delete 2.
    for (int lr = 0; lr < loaded.rowCount(); ++lr) {
        RowChange ch;
        ch.kind = RowChange::Delete;
        ch.key = requireKey(t, loaded, lr);
        if (seen.contains(keyText(ch.key)))
            continue;
        ch.loaded = &loaded;
        ch.loadedRow = lr;
        changes << ch;
    }
    return changes;
}

}
