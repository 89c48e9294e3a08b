#pragma once

#include "core/metadata/ModuleFieldClass.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace tessaro {

// The store of every field record. The fields of one module table stand together in SerialNo
// order; the tables follow each other in the order they were first added to. A hash finds a
// field by (ModuleNo, TableNo, FieldName); names are compared exactly.
//
// A module table never holds two fields of the same name: adding or inserting a name the table
// already has adds nothing and gives no field.
class ModuleFieldList
{
public:
    ModuleFieldList();
    ~ModuleFieldList();
    ModuleFieldList(const ModuleFieldList &) = delete;
    ModuleFieldList &operator=(const ModuleFieldList &) = delete;

    TModuleFieldClass *get(int moduleNo, int tableNo, QStringView fieldName) const;

    // Walk with a cursor that starts at 0: the first call gives the first field of the module
    // table, each later call the next one, then none. ModuleNo or TableNo of 0 or less walks
    // every field of every table.
    TModuleFieldClass *next(int moduleNo, int tableNo, int &cursor) const;

    // Appends a field to the module table; the caller's counter is incremented and becomes the
    // field's SerialNo. None (and the counter unchanged) when the table has the name already.
    TModuleFieldClass *add(int moduleNo, int tableNo, const QString &fieldName, int &counter);
    // Inserts a field directly after `after` (a field of the same module table; none = at the
    // front). Every later field of the table moves one place and gets SerialNo + 1; the new
    // field gets after's SerialNo + 1 (1 at the front). None when the table has the name already
    // or `after` is not a field of that table.
    TModuleFieldClass *insertAfter(int moduleNo, int tableNo, const QString &fieldName,
                                   const TModuleFieldClass *after);

    // The fields of a module table in order.
    QList<TModuleFieldClass *> fields(int moduleNo, int tableNo) const;
    int count(int moduleNo, int tableNo) const;
    TModuleFieldClass *last(int moduleNo, int tableNo) const;
    int indexOf(const TModuleFieldClass *field) const;   // position in its table, -1 when unknown
    int totalCount() const { return m_total; }
    // (ModuleNo, TableNo) of every table in store order.
    QList<QPair<int, int>> tables() const;

private:
    struct Table
    {
        int moduleNo = 0;
        int tableNo = 0;
        std::vector<std::unique_ptr<TModuleFieldClass>> fields;
    };
    Table *table(int moduleNo, int tableNo) const;
    Table *tableForAdd(int moduleNo, int tableNo);
    static QString key(int moduleNo, int tableNo, QStringView fieldName);

    std::vector<std::unique_ptr<Table>> m_tables;
    QHash<qint64, Table *> m_tableIndex;
    QHash<QString, TModuleFieldClass *> m_index;
    int m_total = 0;
};

}
