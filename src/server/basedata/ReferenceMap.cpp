/*
 * Builds, from the module metadata and the account-set schema, an index of which stored columns
 * hold the keys or unique codes of which tables, and uses it to find a row that still uses another
 * row and to delete a row's owned rows. The constructor fills the key references first and the
 * code references second, then derives parents, owned tables and component lists from the key
 * references alone. ReferenceMap::of keeps one map per registry, schema and module count behind a
 * mutex. findUsage runs one LIMIT 1 query per candidate reference and returns at the first hit;
 * all map keys are lowercased table names.
 */
#include "server/basedata/ReferenceMap.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/storage/Database.h"
#include "server/storage/SqlIdentifier.h"

#include <QMutex>
#include <QSet>

#include <map>
#include <memory>
#include <tuple>

namespace tessaro::server {

namespace {

// Names are compared without case, matching the lowercased hash keys the map uses.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "a = ? AND b = ?" over the columns.
QString equalsAll(const QStringList &columns)
{
    // For columns A and B this gives quoted A = ? AND quoted B = ?, and values are bound by
    // position in that same column order.
    QStringList parts;
    for (const QString &c : columns)
        parts << quotedIdentifier(c) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

}

ReferenceMap::ReferenceMap(const ModuleRegistry &registry, const AccountSetSchema &schema)
{
    // Holds "referred|referring|columns" ids in lowercase, so a field repeated across modules or
    // tables gives one Reference, credited to the first module in registry order.
    QSet<QString> seen;
    for (const TModuleClass *x : registry.modules()) {
        // Only business modules count: base data and documents numbered above the system range.
        if (x->ModuleNo <= MaxSystemModuleNo || !(isBaseDataModule(*x) || isOrderModule(*x)))
            continue;
        // Table 1 is the master table; table 2, the detail table, is looked at only for documents.
        for (int tableNo = 1; tableNo <= 2; ++tableNo) {
            if (tableNo == 2 && !isOrderModule(*x))
                continue;
            const TableSpec *spec = schema.table(registry.TableNameOf(x->ModuleNo, tableNo));
            if (!spec)
                continue;
            // The columns reported for a referring row: a document master's order-number field, a
            // detail's link-to-master field (OrderNo when unset), otherwise the table's own key.
            QStringList usingKey;
            if (isOrderModule(*x))
                usingKey = splitFieldNames(tableNo == 1 ? x->OrderNoField
                                                   : (x->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo")
                                                                                          : x->DetailTableRefKeyField));
            else
                usingKey = spec->keyColumns;
            for (const QString &k : usingKey)
                if (!spec->column(k))
                    usingKey.clear();
            for (const TModuleFieldClass *f : registry.moduleFields(x->ModuleNo, tableNo)) {
                // Only fields whose key columns lie in this table itself are kept; fields without
                // a referred module or key field, temporary fields and fields keyed through
                // another table alias are skipped.
                if (f->RefModuleNo == 0 || f->KeyFieldName.isEmpty() || f->IsTempField || !f->KeyFieldNameTableAlias.isEmpty())
                    continue;
                const TModuleClass *ref = registry.GetModuleByNo(f->RefModuleNo);
                if (!ref || ref->ModuleNo <= MaxSystemModuleNo)
                    continue;
                const TableSpec *target = schema.table(registry.TableNameOf(ref->ModuleNo, 1));
                // The referred table must have a key, and the field must name exactly as many
                // columns, e.g. two key fields for a two-column key.
                if (!target || target->keyColumns.isEmpty())
                    continue;
                const QStringList cols = f->keyFieldNames();
                if (cols.size() != target->keyColumns.size())
                    continue;
                // Every named column must be stored in the referring table; names takes the
                // schema's spelling so the SQL built later uses the real column names.
                bool stored = true;
                QStringList names;
                for (const QString &c : cols) {
                    const ColumnSpec *cs = spec->column(c);
                    stored = stored && cs;
                    if (cs)
                        names << cs->name;
                }
                if (!stored)
                    continue;
                const QString id = target->name.toLower() + u'|' + spec->name.toLower() + u'|' + names.join(u',').toLower();
                if (seen.contains(id))
                    continue;
                seen.insert(id);
                // Filed under the lowercased referred table name, which referencesTo looks up.
                m_refs[target->name.toLower()].append(Reference{x->ModuleNo, spec->name, names, usingKey});
            }
        }
    }

    // Unique codes kept in other tables under the code's own name.
    for (const TModuleClass *m : registry.modules()) {
        // Code references need a base-data module with a primary code field that is unique and
        // stored in a single-key table; the first module seen for a table wins.
        if (m->ModuleNo <= MaxSystemModuleNo || !isBaseDataModule(*m) || m->PrimaryCodeField.isEmpty())
            continue;
        const TableSpec *target = schema.table(registry.TableNameOf(m->ModuleNo, 1));
        const TModuleFieldClass *code = registry.GetModuleField(m->ModuleNo, 1, m->PrimaryCodeField);
        if (!target || target->keyColumns.size() != 1 || !code || !code->IsUnique || !target->column(code->FieldName)
            || m_codeColumn.contains(target->name.toLower()))
            continue;
        m_codeColumn.insert(target->name.toLower(), target->column(code->FieldName)->name);
        QSet<QString> tables;
        // Any other business table that stores a field named like the code field counts, at most
        // one Reference per referring table.
        for (const TModuleClass *x : registry.modules()) {
            if (x->ModuleNo <= MaxSystemModuleNo || !(isBaseDataModule(*x) || isOrderModule(*x)))
                continue;
            for (int tableNo = 1; tableNo <= (isOrderModule(*x) ? 2 : 1); ++tableNo) {
                const TableSpec *spec = schema.table(registry.TableNameOf(x->ModuleNo, tableNo));
                const TModuleFieldClass *f = registry.GetModuleField(x->ModuleNo, tableNo, code->FieldName);
                if (!spec || sameName(spec->name, target->name) || tables.contains(spec->name.toLower()) || !f
                    || !f->isTableColumn() || !spec->column(f->FieldName))
                    continue;
                tables.insert(spec->name.toLower());
                QStringList usingKey = isOrderModule(*x)
                    ? splitFieldNames(tableNo == 1 ? x->OrderNoField
                                              : (x->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : x->DetailTableRefKeyField))
                    : spec->keyColumns;
                for (const QString &k : usingKey)
                    if (!spec->column(k))
                        usingKey.clear();
                m_codeRefs[target->name.toLower()].append(Reference{x->ModuleNo, spec->name, {spec->column(f->FieldName)->name}, usingKey});
            }
        }
    }

    // Owned rows, parents and component lists follow from the references of base-data tables.
    QHash<QString, QStringList> refersTo; // "table|column" -> referred tables (single-column references)
    // Inverts the single-column references, e.g. "t|c" -> every table that t.c refers to, so the
    // component pass can ask what a key column points at.
    for (auto it = m_refs.constBegin(); it != m_refs.constEnd(); ++it)
        for (const Reference &r : it.value())
            if (r.columns.size() == 1)
                refersTo[r.table.toLower() + u'|' + r.columns[0].toLower()] << it.key();
    for (auto it = m_refs.constBegin(); it != m_refs.constEnd(); ++it) {
        const TableSpec *target = schema.table(it.key());
        if (!target || target->keyColumns.size() != 1)
            continue;
        for (const Reference &r : it.value()) {
            if (r.columns.size() != 1)
                continue;
            // A table referring to itself through a column other than its key names a parent;
            // QHash::insert replaces, so the last such column found wins.
            if (sameName(r.table, target->name)) {
                if (!sameName(r.columns[0], target->keyColumns[0]))
                    m_parent.insert(it.key(), r.columns[0]);
                continue;
            }
            const TableSpec *owner = schema.table(r.table);
            // Owned when the referring table has a composite key whose first column is the
            // reference and the table is a base-data master table, e.g. a table keyed (OwnerNo,
            // ItemNo) whose OwnerNo refers to this table.
            if (owner && owner->keyColumns.size() >= 2 && sameName(owner->keyColumns[0], r.columns[0])) {
                bool baseData = false;
                for (const TModuleClass *m : registry.modules())
                    if (m->ModuleNo > MaxSystemModuleNo && isBaseDataModule(*m)
                        && sameName(registry.TableNameOf(m->ModuleNo, 1), owner->name))
                        baseData = true;
                if (baseData)
                    m_owned[it.key()].append(OwnedTable{owner->name, owner->keyColumns[0]});
            }
        }
    }
    // A two-key table whose key columns both refer to the same other table is a component list of
    // that table; only the first shared table is taken, and a table never counts as its own
    // component list.
    for (const TableSpec &t : schema.tables()) {
        if (t.keyColumns.size() != 2)
            continue;
        const QStringList first = refersTo.value(t.name.toLower() + u'|' + t.keyColumns[0].toLower());
        const QStringList second = refersTo.value(t.name.toLower() + u'|' + t.keyColumns[1].toLower());
        for (const QString &item : first)
            if (second.contains(item) && !sameName(item, t.name)) {
                m_componentOf.insert(t.name.toLower(), item);
                m_components[item].append(ComponentTable{t.name, t.keyColumns[0], t.keyColumns[1]});
                break;
            }
    }
}

// The cache key includes the module count, so a registry that gains modules gets a newly built
// map. Entries are never removed, so returned references stay valid, and building under the lock
// means no map is built twice.
const ReferenceMap &ReferenceMap::of(const ModuleRegistry &registry, const AccountSetSchema &schema)
{
    static QMutex mutex;
    static std::map<std::tuple<const void *, const void *, int>, std::unique_ptr<ReferenceMap>> maps;
    QMutexLocker lock(&mutex);
    auto &slot = maps[{&registry, &schema, registry.moduleCount()}];
    if (!slot)
        slot = std::make_unique<ReferenceMap>(registry, schema);
    return *slot;
}

Usage findUsage(Database &db, const ReferenceMap &map, const QString &table, const QStringList &keyColumns,
                const QList<StoredValue> &key)
{
    // Owned tables apply only to single-key rows; a composite-key row checks plain references
    // only.
    const QList<ReferenceMap::OwnedTable> owned = keyColumns.size() == 1 ? map.ownedBy(table) : QList<ReferenceMap::OwnedTable>();
    auto isOwned = [&](const QString &t) {
        for (const auto &o : owned)
            if (sameName(o.table, t))
                return true;
        return false;
    };
    // One look-up: rows of `r.table` whose first reference columns hold the values.
    auto lookUpIn = [&](const ReferenceMap::Reference &r, const QList<StoredValue> &values) -> Usage {
        const int n = int(values.size());
        const QStringList cols = r.columns.mid(0, n);
        QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                          .arg(r.usingKeyColumns.isEmpty() ? QStringLiteral("NULL") : [&] {
                              QStringList q;
                              for (const QString &c : r.usingKeyColumns)
                                  q << quotedIdentifier(c);
                              return q.join(u',');
                          }(),
                               quotedIdentifier(r.table), equalsAll(cols));
        // A reference from the row's own table (a parent column) must not report the row itself;
        // its key values are bound after the reference values, matching the order of the
        // placeholders.
        const bool sameTable = sameName(r.table, table);
        if (sameTable)
            sql += QStringLiteral(" AND NOT (%1)").arg(equalsAll(keyColumns));
        sql += QStringLiteral(" LIMIT 1");
        auto q = db.prepare(sql);
        int pos = 1;
        for (int i = 0; i < n; ++i)
            bindStored(q, pos++, values[i]);
        if (sameTable)
            for (const StoredValue &v : key)
                bindStored(q, pos++, v);
        // No row gives a default Usage, module 0, which found() reads as unused.
        if (!q.step())
            return {};
        // The reported key joins the text of each reporting column, e.g. "17,3"; it is empty when
        // the reference has no reporting columns.
        QStringList parts;
        for (int i = 0; i < r.usingKeyColumns.size(); ++i)
            parts << q.text(i);
        return Usage{r.moduleNo, parts.join(u',')};
    };
    auto lookUp = [&](const ReferenceMap::Reference &r, int n) { return lookUpIn(r, key.mid(0, n)); };

    for (const ReferenceMap::Reference &r : map.referencesTo(table)) {
        // Only references with as many columns as the row's key can match it.
        if (r.columns.size() != key.size())
            continue;
        // The column through which an owned table links to its owner is skipped, since those rows
        // are deleted with the owner; other single-column references from the same table are still
        // checked.
        if (r.columns.size() == 1 && isOwned(r.table)) {
            bool ownerLink = false;
            for (const auto &o : owned)
                ownerLink = ownerLink || (sameName(o.table, r.table) && sameName(o.ownerColumn, r.columns[0]));
            if (ownerLink)
                continue;
        }
        const Usage u = lookUp(r, int(r.columns.size()));
        if (u.found())
            return u;
    }
    // Rows that hold the row's unique code.
    const QList<ReferenceMap::Reference> byCode = keyColumns.size() == 1 ? map.codeReferencesTo(table) : QList<ReferenceMap::Reference>();
    if (!byCode.isEmpty()) {
        // Reads the row's current code; a missing row or a NULL or blank code skips the code
        // search. key[0] is the whole key here because byCode is only filled for single-key rows.
        auto q = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quotedIdentifier(map.codeColumn(table)), quotedIdentifier(table), equalsAll(keyColumns)));
        bindStored(q, 1, key[0]);
        const QString code = q.step() && !q.isNull(0) ? q.text(0) : QString();
        if (!code.trimmed().isEmpty()) {
            const QList<StoredValue> codeKey{StoredValue(code)};
            for (const ReferenceMap::Reference &r : byCode) {
                const Usage u = lookUpIn(r, codeKey);
                if (u.found())
                    return u;
            }
        }
    }
    // Rows that refer to the rows belonging to this one (documents using a goods' SKU).
    for (const auto &o : owned) {
        // References to an owned row are matched on their first column against this row's key,
        // which is what the owned table's first key column holds; references from the owned table
        // itself or from other owned tables are skipped.
        for (const ReferenceMap::Reference &r : map.referencesTo(o.table)) {
            if (sameName(r.table, o.table) || isOwned(r.table) || r.columns.isEmpty())
                continue;
            const Usage u = lookUp(r, 1);
            if (u.found())
                return u;
        }
    }
    return {};
}

void deleteOwnedRows(Database &db, const ReferenceMap &map, const QString &table, const StoredValue &key)
{
    // Removes every owned-table row whose owner column equals the key, one DELETE per owned table;
    // references to those rows are not checked here, findUsage covers them.
    for (const auto &o : map.ownedBy(table)) {
        auto st = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedIdentifier(o.table), quotedIdentifier(o.ownerColumn)));
        bindStored(st, 1, key);
        st.run();
    }
}

}
