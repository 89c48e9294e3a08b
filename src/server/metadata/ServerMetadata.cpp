#include "server/metadata/ServerMetadata.h"

#include "core/data/PackData.h"
#include "core/metadata/ModuleRegistryBuild.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/sql/ModuleQueryHooks.h"
#include "server/app/Log.h"
#include "server/systemdata/SystemDataStore.h"

#include <QHash>

namespace tessaro::server {

std::unique_ptr<ModuleRegistry> buildServerRegistry(SystemDataStore &systemData, const sql::SqlDialect &dialect)
{
    SystemTables tables;
    for (int i = 0; i < systemData.entryCount(); ++i) {
        DataSet rows;
        const QString error = unpackDataSet(systemData.packedEntry(i), rows);
        if (!error.isEmpty()) {
            logEvent(LogLevel::Warning, "metadata.entry_unreadable", {{"entry", systemData.entryName(i)}, {"reason", error}});
            continue;
        }
        tables.insert(systemData.entryName(i), std::move(rows));
    }
    sql::ModuleQueryHooks hooks(dialect);
    auto registry = BuildModuleRegistry(tables, &hooks);
    for (const QString &p : registry->problems())
        logEvent(LogLevel::Warning, "metadata.problem", {{"text", p}});
    return registry;
}

namespace {

// The data type of the i-th key of a referenced module; "int" when it cannot be told.
QString referencedKeyType(const ModuleRegistry &registry, int refModuleNo, int keyIndex)
{
    const TModuleClass *ref = registry.GetModuleByNo(refModuleNo);
    if (!ref)
        return QStringLiteral("int");
    const QStringList keys = ref->PrimaryKeyField.split(u',', Qt::SkipEmptyParts);
    if (keyIndex < keys.size())
        if (const TModuleFieldClass *k = registry.GetModuleField(ref->ModuleNo, 1, keys[keyIndex].trimmed()))
            if (!k->FieldDataTypeCode.isEmpty())
                return k->FieldDataTypeCode;
    return QStringLiteral("int");
}

void addColumns(TableSpec &spec, const ModuleRegistry &registry, int moduleNo, int tableNo)
{
    const QList<TModuleFieldClass *> fields = registry.moduleFields(moduleNo, tableNo);
    for (const TModuleFieldClass *f : fields) {
        if (!f->isTableColumn() || spec.column(f->FieldName))
            continue;
        spec.columns.append({f->FieldName, f->FieldDataTypeCode});
    }
    // A reference keeps its key in this table even when no field of that name is listed (the
    // SKU key of a detail line, a time unit, an invoice type ...).
    for (const TModuleFieldClass *f : fields) {
        if (f->RefModuleNo == 0 || f->KeyFieldName.isEmpty() || f->IsTempField || !f->KeyFieldNameTableAlias.isEmpty())
            continue;
        const QStringList keys = f->KeyFieldName.split(u',', Qt::SkipEmptyParts);
        for (int i = 0; i < keys.size(); ++i) {
            const QString key = keys[i].trimmed();
            if (!isPlainIdentifier(key) || spec.column(key))
                continue;
            if (registry.GetModuleField(moduleNo, tableNo, key))
                continue; // listed, but not stored (a reference of its own): nothing to add
            spec.columns.append({key, referencedKeyType(registry, f->RefModuleNo, i)});
        }
    }
}

QStringList splitKey(const QString &keys)
{
    QStringList out;
    for (const QString &k : keys.split(u',', Qt::SkipEmptyParts))
        out << k.trimmed();
    return out;
}

}

QList<TableSpec> businessTableSpecs(const ModuleRegistry &registry, QStringList *problems)
{
    QList<TableSpec> specs;
    QHash<QString, int> byName; // lower-cased table name -> index in specs
    auto specFor = [&](const QString &name) -> TableSpec * {
        if (!isPlainIdentifier(name))
            return nullptr;
        auto it = byName.constFind(name.toLower());
        if (it != byName.constEnd())
            return &specs[it.value()];
        byName.insert(name.toLower(), int(specs.size()));
        specs.append(TableSpec{name, {}, {}, {}});
        return &specs.last();
    };

    for (const TModuleClass *m : registry.modules()) {
        if (m->ModuleNo <= 9999 || !(isBaseDataModule(*m) || isOrderModule(*m)))
            continue;
        if (TableSpec *master = specFor(registry.TableNameOf(m->ModuleNo, 1))) {
            addColumns(*master, registry, m->ModuleNo, 1);
            if (master->keyColumns.isEmpty()) {
                const QStringList key = splitKey(isOrderModule(*m) ? m->OrderNoField : m->PrimaryKeyField);
                bool all = !key.isEmpty();
                for (const QString &k : key)
                    all = all && master->column(k);
                if (all)
                    master->keyColumns = key;
                else if (problems)
                    *problems << QStringLiteral("%1: key %2 is not a column of %3")
                                     .arg(m->ModuleCode, key.join(u','), master->name);
            }
        }
        if (!m->DetailTableName.isEmpty()) {
            if (TableSpec *detail = specFor(registry.TableNameOf(m->ModuleNo, 2))) {
                addColumns(*detail, registry, m->ModuleNo, 2);
                // A document's lines are read, written, audited and reported by its number.
                if (isOrderModule(*m)) {
                    const QString ref = m->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : m->DetailTableRefKeyField;
                    if (!detail->indexColumns.contains(ref))
                        detail->indexColumns << ref;
                }
                if (isOrderModule(*m) && !m->SourceOrderNoField.isEmpty() && !detail->indexColumns.contains(m->SourceOrderNoField))
                    detail->indexColumns << m->SourceOrderNoField;
            }
        }
        // Documents are found by their parent, their source and their partner (removal and
        // unaudit look for users, audits for a customer's documents), and listed by their date
        // (the list page searches a date range).
        if (isOrderModule(*m))
            if (TableSpec *master = specFor(registry.TableNameOf(m->ModuleNo, 1)))
                for (const QString &c : {m->ParentOrderNoField, m->SourceOrderNoField, m->CustomerNoField, m->SupplierNoField,
                                         m->OrderDateField})
                    if (!c.isEmpty() && !master->indexColumns.contains(c))
                        master->indexColumns << c;
    }
    // The approval steps and approval records of every kind of document that keeps them, keyed
    // by the document's number and the step's serial number.
    auto approvalTable = [&](const QString &name, const std::vector<std::unique_ptr<TModuleFieldClass>> &fields,
                             const QStringList &key) {
        TableSpec *spec = specFor(name);
        if (!spec)
            return;
        for (const auto &f : fields)
            if (f->isTableColumn() && !spec->column(f->FieldName))
                spec->columns.append({f->FieldName, f->FieldDataTypeCode});
        if (!spec->indexColumns.contains(QStringLiteral("AuditorNo")))
            spec->indexColumns << QStringLiteral("AuditorNo"); // the pending list
        bool all = !key.isEmpty();
        for (const QString &k : key)
            all = all && spec->column(k);
        if (all && spec->keyColumns.isEmpty())
            spec->keyColumns = key;
    };
    for (const TModuleClass *m : registry.modules()) {
        if (m->ModuleNo <= 9999 || !isOrderModule(*m))
            continue;
        if (!m->AuditProcedureTable.isEmpty())
            approvalTable(m->AuditProcedureTable, registry.approvalProcedureFields(),
                          {QStringLiteral("OrderNo"), QStringLiteral("SerialNo")});
        if (!m->AuditProcedureRecordTable.isEmpty())
            approvalTable(m->AuditProcedureRecordTable, registry.approvalRecordFields(), {}); // many per step
    }
    // A table without columns (every field is a reference or computed) cannot exist.
    specs.removeIf([](const TableSpec &t) { return t.columns.isEmpty(); });
    return specs;
}

}
