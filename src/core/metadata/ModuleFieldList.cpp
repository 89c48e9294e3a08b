/*
 * Stores field records grouped into per-module tables. Two hash indexes are kept alongside: one
 * from a packed (module, table) key to its table, and one from a "module,table,name" string to the
 * field. Each add updates the owning vectors and both hashes together, and the hashes hold raw
 * pointers into records owned by unique_ptr vectors. The walk uses an int cursor whose form
 * depends on the mode: a plain position within one table, or a packed table-and-position value
 * over the whole store.
 */
#include "core/metadata/ModuleFieldList.h"

namespace tessaro {

namespace {
qint64 tableKey(int moduleNo, int tableNo)
{
    // The module number fills the high 32 bits and the table number the low 32, so module 3, table
    // 2 gives 3 << 32 | 2. The quint32 cast keeps a negative table number from spreading sign bits
    // into the module half.
    return (qint64(moduleNo) << 32) | quint32(tableNo);
}
// Returning position 4 of the table at index 1 stores 1 << 16 | 5 = 65541, so the next call
// resumes at position 5.
constexpr int CursorTableShift = 16;   // whole-list cursors: table index << 16 | position + 1
constexpr int CursorPositionMask = (1 << CursorTableShift) - 1;
}

ModuleFieldList::ModuleFieldList() = default;
ModuleFieldList::~ModuleFieldList() = default;

QString ModuleFieldList::key(int moduleNo, int tableNo, QStringView fieldName)
{
    // Module 12, table 1 and field "Name" give "12,1,Name"; names are kept exactly as given, so
    // lookups are case-sensitive.
    return QString::number(moduleNo) + QLatin1Char(',') + QString::number(tableNo) + QLatin1Char(',') + fieldName.toString();
}

ModuleFieldList::Table *ModuleFieldList::table(int moduleNo, int tableNo) const
{
    return m_tableIndex.value(tableKey(moduleNo, tableNo), nullptr);
}

ModuleFieldList::Table *ModuleFieldList::tableForAdd(int moduleNo, int tableNo)
{
    if (Table *t = table(moduleNo, tableNo))
        return t;
    auto t = std::make_unique<Table>();
    t->moduleNo = moduleNo;
    t->tableNo = tableNo;
    Table *raw = t.get();
    m_tables.push_back(std::move(t));
    m_tableIndex.insert(tableKey(moduleNo, tableNo), raw);
    return raw;
}

TModuleFieldClass *ModuleFieldList::get(int moduleNo, int tableNo, QStringView fieldName) const
{
    return m_index.value(key(moduleNo, tableNo, fieldName), nullptr);
}

TModuleFieldClass *ModuleFieldList::next(int moduleNo, int tableNo, int &cursor) const
{
    if (moduleNo <= 0 || tableNo <= 0) {
        // In whole-store mode the cursor is decoded into a table index and the next position; a
        // starting cursor of 0 means table 0, position 0.
        std::size_t t = std::size_t(cursor) >> CursorTableShift;
        std::size_t pos = std::size_t(cursor & CursorPositionMask);
        while (t < m_tables.size()) {
            if (pos < m_tables[t]->fields.size()) {
                cursor = int((t << CursorTableShift) | (pos + 1));
                return m_tables[t]->fields[pos].get();
            }
            ++t;
            pos = 0;
        }
        // At the end the cursor is parked past the last table, so further calls keep returning
        // null.
        cursor = int(m_tables.size() << CursorTableShift);
        return nullptr;
    }
    const Table *t = table(moduleNo, tableNo);
    // In per-table mode the cursor is a plain index advanced after each read; the two cursor forms
    // are not interchangeable.
    if (!t || cursor < 0 || std::size_t(cursor) >= t->fields.size())
        return nullptr;
    return t->fields[std::size_t(cursor++)].get();
}

TModuleFieldClass *ModuleFieldList::add(int moduleNo, int tableNo, const QString &fieldName, int &counter)
{
    const QString k = key(moduleNo, tableNo, fieldName);
    // The duplicate check comes before tableForAdd, so a rejected name neither creates an empty
    // table nor changes the counter.
    if (m_index.contains(k))
        return nullptr;
    Table *t = tableForAdd(moduleNo, tableNo);
    auto f = std::make_unique<TModuleFieldClass>();
    f->ModuleNo = moduleNo;
    f->TableNo = tableNo;
    f->FieldName = fieldName;
    // The increment happens first: a counter of 0 gives this field SerialNo 1 and leaves the
    // counter at 1.
    f->SerialNo = ++counter;
    TModuleFieldClass *raw = f.get();
    t->fields.push_back(std::move(f));
    m_index.insert(k, raw);
    ++m_total;
    return raw;
}

TModuleFieldClass *ModuleFieldList::insertAfter(int moduleNo, int tableNo, const QString &fieldName,
                                                const TModuleFieldClass *after)
{
    const QString k = key(moduleNo, tableNo, fieldName);
    if (m_index.contains(k))
        return nullptr;
    std::size_t pos = 0;
    int serial = 1;
    if (after) {
        const Table *existing = table(moduleNo, tableNo);
        // A non-null after must already sit in this same table; otherwise nothing is inserted and
        // no table is created.
        if (!existing || after->ModuleNo != moduleNo || after->TableNo != tableNo)
            return nullptr;
        const int i = indexOf(after);
        if (i < 0)
            return nullptr;
        pos = std::size_t(i) + 1;
        serial = after->SerialNo + 1;
    }
    Table *t = tableForAdd(moduleNo, tableNo);
    // Renumbers the fields from the insertion point on: serials 1, 2, 3 with an insert after the
    // first become 1, 3, 4, and the new field takes 2.
    for (std::size_t i = pos; i < t->fields.size(); ++i)
        ++t->fields[i]->SerialNo;
    auto f = std::make_unique<TModuleFieldClass>();
    f->ModuleNo = moduleNo;
    f->TableNo = tableNo;
    f->FieldName = fieldName;
    f->SerialNo = serial;
    TModuleFieldClass *raw = f.get();
    t->fields.insert(t->fields.begin() + std::ptrdiff_t(pos), std::move(f));
    m_index.insert(k, raw);
    ++m_total;
    return raw;
}

QList<TModuleFieldClass *> ModuleFieldList::fields(int moduleNo, int tableNo) const
{
    QList<TModuleFieldClass *> result;
    if (const Table *t = table(moduleNo, tableNo)) {
        result.reserve(qsizetype(t->fields.size()));
        for (const auto &f : t->fields)
            result.append(f.get());
    }
    return result;
}

int ModuleFieldList::count(int moduleNo, int tableNo) const
{
    const Table *t = table(moduleNo, tableNo);
    return t ? int(t->fields.size()) : 0;
}

TModuleFieldClass *ModuleFieldList::last(int moduleNo, int tableNo) const
{
    const Table *t = table(moduleNo, tableNo);
    return t && !t->fields.empty() ? t->fields.back().get() : nullptr;
}

int ModuleFieldList::indexOf(const TModuleFieldClass *field) const
{
    if (!field)
        return -1;
    const Table *t = table(field->ModuleNo, field->TableNo);
    if (!t)
        return -1;
    // Linear search by pointer identity, so an equal copy of a stored record is not found.
    for (std::size_t i = 0; i < t->fields.size(); ++i) {
        if (t->fields[i].get() == field)
            return int(i);
    }
    return -1;
}

QList<QPair<int, int>> ModuleFieldList::tables() const
{
    QList<QPair<int, int>> result;
    for (const auto &t : m_tables)
        result.append({t->moduleNo, t->tableNo});
    return result;
}

}
