/*
 * Keeps allowed columns in insertion order with a lower-case name index of their positions, so
 * look-ups ignore case while the stored spelling is kept. find never consults the anyColumn flag,
 * so callers check allowsAnyColumn first.
 */
#include "core/sql/ColumnAllowList.h"

namespace tessaro::sql {

ColumnAllowList ColumnAllowList::anyColumn()
{
    ColumnAllowList list;
    list.m_any = true;
    return list;
}

void ColumnAllowList::add(const AllowedColumn &column)
{
    // The index is taken before the append, so it is the new column's position; a name repeated
    // under another alias gets a second index.
    m_byName[column.name.toLower()].append(int(m_columns.size()));
    m_columns.append(column);
}

void ColumnAllowList::add(const QString &alias, const QString &name, const QString &dataType,
                          const QString &expression)
{
    add(AllowedColumn{alias, name, dataType, expression});
}

bool ColumnAllowList::hasAlias(QStringView alias) const
{
    if (m_any)
        return true;
    for (const auto &c : m_columns) {
        if (!c.alias.isEmpty() && c.alias.compare(alias, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

ColumnAllowList::Match ColumnAllowList::find(QStringView qualifier, QStringView name,
                                             const AllowedColumn **found) const
{
    *found = nullptr;
    const auto it = m_byName.constFind(name.toString().toLower());
    if (it == m_byName.constEnd())
        return Match::Unknown;
    if (!qualifier.isEmpty()) {
        for (int i : *it) {
            if (m_columns[i].alias.compare(qualifier, Qt::CaseInsensitive) == 0) {
                *found = &m_columns[i];
                return Match::Found;
            }
        }
        return Match::Unknown;
    }
    const AllowedColumn *unaliased = nullptr;
    const AllowedColumn *first = nullptr;
    bool several = false;
    for (int i : *it) {
        const AllowedColumn &c = m_columns[i];
        if (c.alias.isEmpty() && !unaliased)
            unaliased = &c;
        if (!first)
            first = &c;
        else if (first->alias.compare(c.alias, Qt::CaseInsensitive) != 0)
            several = true;
    }
    // Example: a.GoodsNo and b.GoodsNo make GoodsNo ambiguous, an added unaliased GoodsNo wins,
    // and entries sharing one alias count as one table.
    if (unaliased) {
        *found = unaliased;
        return Match::Found;
    }
    if (several)
        return Match::Ambiguous;
    *found = first;
    return Match::Found;
}

}
