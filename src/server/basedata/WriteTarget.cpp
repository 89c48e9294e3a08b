/*
 * Resolves a module and table number into a WriteTarget: the stored table, its column names and
 * types, key columns, and the per-column rules a save must keep. resolveWriteTarget first refuses
 * modules and tables that cannot be saved, then reads the schema, the account set's user fields,
 * the module fields and the ReferenceMap in that order. Keys are resolved after the user fields
 * are added, so a key may name either kind of column. The member checks compare names without
 * case.
 */
#include "server/basedata/WriteTarget.h"

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/basedata/AccountSetExtras.h"
#include "server/basedata/ReferenceMap.h"
#include "server/rpc/RpcRefusal.h"

namespace tessaro::server {

namespace {

std::optional<qint64> integerText(const QString &text)
{
    // Blank or non-numeric text gives nullopt, so no bound is set from it.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

}

bool WriteTarget::isKeyColumn(const QString &column) const
{
    for (const QString &k : keyColumns)
        if (k.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool WriteTarget::isServerColumn(const QString &column) const
{
    // Unset slots are skipped, so an empty name never matches.
    for (const QString *c : {&createDateColumn, &editDateColumn, &creatorColumn, &editorColumn})
        if (!c->isEmpty() && c->compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void WriteTarget::checkFields(const DataSet &data) const
{
    // Each packet field must be a stored column or a display-only module field; the first unknown
    // name is refused, cut to 64 characters.
    for (const FieldDef &f : data.fields()) {
        const QString lower = f.name.toLower();
        if (!columnNames.contains(lower) && !displayFields.contains(lower))
            throw RpcRefusal::badRequest(QStringLiteral("字段不存在：") + f.name.left(64));
    }
}

WriteTarget resolveWriteTarget(ServerContext &server, Database &db, int moduleNo, int tableNo)
{
    const ModuleRegistry &r = server.registry();
    const TModuleClass *m = r.GetModuleByNo(moduleNo);
    if (!m)
        throw RpcRefusal::badRequest(QStringLiteral("模块不存在：") + QString::number(moduleNo));
    const bool order = isOrderModule(*m);
    if (m->ModuleNo <= MaxSystemModuleNo || !(isBaseDataModule(*m) || order))
        throw RpcRefusal::badRequest(QStringLiteral("该模块的数据不能在账套中保存：") + m->ModuleCode);
    // Table 2 is accepted only for documents.
    if (tableNo != 1 && !(order && tableNo == 2))
        throw RpcRefusal::badRequest(QStringLiteral("表序号不正确：") + QString::number(tableNo));
    const TableSpec *spec = server.schema().table(r.TableNameOf(m->ModuleNo, tableNo));
    if (!spec)
        throw RpcRefusal::badRequest(QStringLiteral("该模块没有数据表：") + m->ModuleCode);

    WriteTarget t;
    t.module = m;
    t.tableNo = tableNo;
    t.table = spec->name;
    // columnNames maps lowercase names to the schema's spelling, so a look-up in any case gives
    // the real name.
    for (const ColumnSpec &c : spec->columns) {
        t.columnNames.insert(c.name.toLower(), c.name);
        t.columnTypes.insert(c.name.toLower(), ColumnType::of(c.sqlType));
    }
    AccountSetExtras::ensure(db);
    // A user field named like a schema column is skipped, so the schema's type wins.
    for (const ColumnSpec &c : AccountSetExtras::userFields(db, spec->name)) {
        if (t.columnNames.contains(c.name.toLower()))
            continue;
        t.columnNames.insert(c.name.toLower(), c.name);
        t.columnTypes.insert(c.name.toLower(), ColumnType::of(c.sqlType));
    }

    QStringList keys;
    // Base data uses its primary key fields; a document master its order-number fields; a detail
    // its link field (OrderNo when unset) plus SerialNo.
    if (!order)
        keys = m->primaryKeyFields();
    else if (tableNo == 1)
        keys = splitFieldNames(m->OrderNoField);
    else
        keys = {m->DetailTableRefKeyField.isEmpty() ? QStringLiteral("OrderNo") : m->DetailTableRefKeyField,
                QStringLiteral("SerialNo")};
    for (const QString &k : keys) {
        const QString column = t.columnOf(k);
        if (column.isEmpty())
            throw RpcRefusal::badRequest(QStringLiteral("该模块没有关键字段：") + m->ModuleCode);
        t.keyColumns << column;
        t.keyTypes << t.typeOf(column);
    }
    if (t.keyColumns.isEmpty())
        throw RpcRefusal::badRequest(QStringLiteral("该模块没有关键字段：") + m->ModuleCode);
    // The server numbers rows only for base data with one integer key column; a base-data table
    // keyed by text or by two columns must supply its keys.
    t.allocatesKey = !order && t.keyColumns.size() == 1 && t.keyTypes[0].cls == ColumnType::Integer;

    const QList<TModuleFieldClass *> fields = r.moduleFields(m->ModuleNo, tableNo);
    // Module fields with no column become display fields, which checkFields lets through.
    for (const TModuleFieldClass *f : fields)
        if (!t.columnNames.contains(f->FieldName.toLower()))
            t.displayFields.insert(f->FieldName.toLower());

    auto columnIfAny = [&](const QString &name) { return name.isEmpty() ? QString() : t.columnOf(name); };
    if (tableNo == 1) {
        t.createDateColumn = columnIfAny(m->CreateDateField);
        t.editDateColumn = columnIfAny(m->EditDateField);
        t.creatorColumn = columnIfAny(m->CreatorNoField);
        t.editorColumn = columnIfAny(m->EditorNoField);
    }
    // EditDate is the fallback for detail tables as well, since the module's date fields are read
    // for the master only.
    if (t.editDateColumn.isEmpty())
        t.editDateColumn = t.columnOf(QStringLiteral("EditDate"));
    t.passwordColumn = t.columnOf(QStringLiteral("Password"));
    t.systemFlagColumn = t.columnOf(QStringLiteral("SystemFlag"));

    const ReferenceMap &refs = ReferenceMap::of(r, server.schema());
    // Code column, its read-only flag and the parent column are set only for single-key base data.
    if (!order && t.keyColumns.size() == 1) {
        t.codeColumn = columnIfAny(m->PrimaryCodeField);
        if (const TModuleFieldClass *code = r.GetModuleField(m->ModuleNo, 1, m->PrimaryCodeField))
            t.codeReadOnly = code->ReadOnlyFlag;
        t.parentColumn = refs.parentColumn(t.table);
    }
    t.componentItemTable = refs.componentsOver(t.table);

    for (const TModuleFieldClass *f : fields) {
        const QString column = t.columnOf(f->FieldName);
        const bool stored = !column.isEmpty() && f->isTableColumn();
        // A required stored field requires its own column; a required reference field that is not
        // stored requires its key columns in this table, flagged true.
        if (f->RequiredFlag) {
            if (stored) {
                t.required.append({{column}, false});
            } else if (f->RefModuleNo > 0 && !f->KeyFieldName.isEmpty() && f->KeyFieldNameTableAlias.isEmpty()
                       && !f->IsTempField) {
                WriteTarget::Required req{{}, true};
                for (const QString &k : f->keyFieldNames())
                    if (!t.columnOf(k).isEmpty())
                        req.columns << t.columnOf(k);
                if (!req.columns.isEmpty())
                    t.required.append(req);
            }
        }
        if (!stored)
            continue;
        // A bound is kept only when MinValue or MaxValue parses as an integer; either may be
        // missing.
        const auto min = integerText(f->MinValue);
        const auto max = integerText(f->MaxValue);
        if (min || max)
            t.ranges.append({column, min, max});
        // The code column is left out of uniqueColumns; it is kept in codeColumn.
        if (f->IsUnique && column.compare(t.codeColumn, Qt::CaseInsensitive) != 0)
            t.uniqueColumns << column;
    }

    if (order) {
        // Outside their own save, documents only take the supply-chain identifiers (master) and
        // the keys the code mapping resolves (detail).
        QSet<QString> changeable;
        if (tableNo == 1) {
            for (const QString &name : {m->GUIDField, QStringLiteral("ForeignOrderNo")})
                if (!columnIfAny(name).isEmpty())
                    changeable.insert(name.toLower());
        } else {
            // Detail tables may change the non-key columns that reference fields are keyed
            // through.
            for (const TModuleFieldClass *f : fields)
                if (f->RefModuleNo > 0 && f->KeyFieldNameTableAlias.isEmpty())
                    for (const QString &k : f->keyFieldNames())
                        if (!t.columnOf(k).isEmpty() && !t.isKeyColumn(k))
                            changeable.insert(k.toLower());
        }
        t.changeableColumns = changeable;
    }
    return t;
}

}
