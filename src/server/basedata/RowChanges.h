#pragma once

#include "server/basedata/ColumnValue.h"

#include <QList>

namespace tessaro {
class DataSet;
}

namespace tessaro::server {

struct WriteTarget;

// One row to add, change or remove, pointing into the decoded packets of the call.
struct RowChange
{
    enum Kind { Insert, Update, Delete };
    Kind kind = Insert;
    // Insert and Update: the row as edited.
    const DataSet *values = nullptr;
    int row = -1;
    // Update and Delete: the row as the client loaded it (compared with what is stored).
    const DataSet *loaded = nullptr;
    int loadedRow = -1;
    // Update: the values the edit started from; a column whose edited value differs is written.
    const DataSet *before = nullptr;
    int beforeRow = -1;
    // Update and Delete: the stored key. Insert: the key to use, empty to give the next number.
    QList<StoredValue> key;
};

// The rows of a save: the packet of the rows as loaded against the packet of the rows as edited,
// matched by key. Edited rows without a stored match are added, loaded rows missing from the
// edit are removed, rows whose values differ are changed; unchanged rows are left alone. When
// `edited` is a change-log packet, its inserted, modified and deleted rows are taken as they are
// (their originals standing in for loaded rows missing from `loaded`). Refuses (400) rows without
// a usable key, a key given twice and a changed key.
QList<RowChange> diffRows(const WriteTarget &target, const DataSet &loaded, const DataSet &edited);

// The rows of a change-log packet (a grid's delta).
QList<RowChange> changeLogRows(const WriteTarget &target, const DataSet &log, const DataSet *loaded = nullptr);

// The stored key of a row; nullopt with `error` when a key column is missing or its value does
// not fit; with `allowNew` an empty or non-positive single integer key gives an empty list.
std::optional<QList<StoredValue>> rowKey(const WriteTarget &target, const DataSet &data, int row, bool allowNew,
                                         QString *error);

// Key parts joined with "," as clients write keys.
QString keyText(const QList<StoredValue> &key);

// The stored key of a key text ("12" or "3,7"); refuses (400) a text that does not fit the key.
QList<StoredValue> parseKeyText(const WriteTarget &target, const QString &text);

}
