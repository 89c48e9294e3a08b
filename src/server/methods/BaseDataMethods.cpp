// Base-data writes: saving and deleting records, usage checks, grid change logs, user-defined
// fields, record identifiers and the operation log. Every write takes the acting employee from
// the session and checks the employee's rights on the module.
#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/basedata/AccountSetExtras.h"
#include "server/basedata/BaseDataWriter.h"
#include "server/basedata/ReferenceMap.h"
#include "server/basedata/RowChanges.h"
#include "server/basedata/WriteTarget.h"
#include "server/methods/MethodHelpers.h"
#include "server/methods/Methods.h"
#include "server/rights/Rights.h"
#include "server/reads/ReadAccess.h"
#include "server/rpc/MethodTable.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/rpc/WriteTransaction.h"

#include <QUuid>

namespace tessaro::server {

using protocol::Value;

namespace {

// An operation log text longer than this many characters is cut to this length before it is
// stored.
constexpr int MaxOperationLogLength = 2000;

// Lists whose records are added and edited in another module's window: their rows are written
// as part of that module's record.
int editedInModule(CallContext &c, int moduleNo)
{
    const ModuleRegistry &r = c.server().registry();
    if (r.ModuleCodeOf(moduleNo) == QLatin1String("frmGoodsSKU"))
        return r.ModuleNoOfCode(u"frmGoods");
    return 0;
}

void requireOperation(CallContext &c, int moduleNo, const QString &op)
{
    // SKUs are edited in the goods window: adding one needs the goods' add or edit right,
    // changing or removing one the goods' edit right.
    if (const int owner = editedInModule(c, moduleNo)) {
        // Any one of these is enough: the SKU module's own right for op, the goods edit right, or
        // the goods add right when op is "add".
        if (Rights::hasOperationRight(c, moduleNo, op) || Rights::hasOperationRight(c, owner, QStringLiteral("edit"))
            || (op == QLatin1String("add") && Rights::hasOperationRight(c, owner, QStringLiteral("add"))))
            return;
    }
    // This check is reached for every module without an owner, and for SKUs when none of the
    // rights above is held.
    Rights::requireOperation(c, moduleNo, op);
}

void requireOperations(CallContext &c, int moduleNo, const QList<RowChange> &changes)
{
    // Every operation the changes need must be allowed before anything is written.
    for (const QString &op : BaseDataWriter::operationsOf(changes))
        requireOperation(c, moduleNo, op);
}

void logWrite(CallContext &c, const char *event, int moduleNo, int rows, int code)
{
    logEvent(code == 0 ? LogLevel::Info : LogLevel::Debug, event,
             {{"account_set", c.requireSession().accountSet},
              {"employee", QString::number(c.requireSession().employeeNo)},
              {"module", QString::number(moduleNo)},
              {"rows", QString::number(rows)},
              {"result", QString::number(code)}});
}

}

namespace {

// A writer for the session's employee: finance columns they cannot see stay as stored; the
// employee table's password, login and rights flags are the administrators'.
WriteOutcome applyAs(CallContext &c, Database &db, const WriteTarget &target, int employeeNo,
                     const QList<RowChange> &changes)
{
    // The writer is given the acting employee number and whether the session's employee is an
    // administrator.
    BaseDataWriter writer(c.server(), db, target, employeeNo, Rights::isAdministrator(c));
    writer.setHiddenColumns(hiddenColumnsOf(c, target.table));
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *employees = r.GetModuleByCode(u"frmEmployee");
    // The table names are compared without regard to case, against table 1 of the employee module.
    const bool employeeTable = employees && target.table.compare(r.TableNameOf(employees->ModuleNo, 1), Qt::CaseInsensitive) == 0;
    if (employeeTable)
        // (SystemFlag has its own rule: "SaveHint_SystemRecord".)
        writer.setAdministratorColumns({QStringLiteral("password"), QStringLiteral("canloginsystem"),
                                        QStringLiteral("canviewfinancefield")});
    WriteOutcome out = writer.apply(changes);
    // A password set by someone else ends that employee's sessions.
    if (out.code == 0 && employeeTable)
        for (const QString &key : out.passwordChanged)
            c.server().sessions().closeEmployee(c.requireSession().accountSet, key.toInt(), c.requireSession().code);
    return out;
}

}

void registerBaseDataMethods(MethodTable &t)
{
    // One record (or the rows of a two-key list) as loaded against the same as edited.
    t.add(QLatin1StringView("SaveBaseData"), [](CallContext &c) {
        const int employeeNo = actingEmployee(c, u"intEmployeeNo");
        const int moduleNo = c.integer(u"intModuleNo");
        Database &db = accountDb(c);
        const WriteTarget target = resolveWriteTarget(c.server(), db, moduleNo, 1);
        // changeableColumns marks a document target, which must go through the document methods
        // instead.
        if (target.changeableColumns)
            throw RpcRefusal::badRequest(QStringLiteral("单据不能作为基础资料保存。"));
        // A null edit is a client fault, not "remove every loaded row" (an empty list is).
        if (c.packet(u"DataSetData").isNull())
            throw RpcRefusal::badRequest(QStringLiteral("数据包为空：DataSetData"));
        // Both packets are checked against the target's fields before diffing, so an unknown field
        // refuses the call before any rights check.
        const DataSet loaded = decodedParameter(c, u"oleOriginalData");
        const DataSet edited = decodedParameter(c, u"DataSetData");
        target.checkFields(loaded);
        target.checkFields(edited);
        // The rights are checked on the diff, so an unchanged record needs no add, edit or delete
        // right.
        const QList<RowChange> changes = diffRows(target, loaded, edited);
        requireOperations(c, moduleNo, changes);
        const QString givenKey = c.text(u"strKeyFieldValue");
        WriteOutcome out;
        // With no changes nothing is written, and out stays default-constructed.
        if (!changes.isEmpty())
            out = applyAs(c, db, target, employeeNo, changes);
        logWrite(c, "basedata.save", moduleNo, int(changes.size()), out.code);
        // The saved key is returned only on success when the writer produced one; otherwise the
        // client's own key is echoed back.
        c.setOut(u"strKeyFieldValue", Value::fromString(out.code == 0 && !out.savedKey.isEmpty() ? out.savedKey : givenKey));
        // A conflicting key is reported only when the save failed.
        c.setOut(u"strAnotherKeyFieldValue", Value::fromString(out.code == 0 ? QString() : out.conflictKey));
        return Value::fromInteger(out.code);
    });

    t.add(QLatin1StringView("InterfaceDeleteBaseData"), [](CallContext &c) {
        const int employeeNo = actingEmployee(c, u"intEmployeeNo");
        const int moduleNo = c.integer(u"intModuleNo");
        Database &db = accountDb(c);
        const WriteTarget target = resolveWriteTarget(c.server(), db, moduleNo, 1);
        if (target.changeableColumns)
            throw RpcRefusal::badRequest(QStringLiteral("单据不能作为基础资料删除。"));
        requireOperation(c, moduleNo, QStringLiteral("delete"));
        // The key text is parsed against the target's key columns before the writer removes the
        // record.
        const QList<StoredValue> key = parseKeyText(target, c.text(u"strKeyFieldValue"));
        const WriteOutcome out = BaseDataWriter(c.server(), db, target, employeeNo, Rights::isAdministrator(c)).remove(key);
        logWrite(c, "basedata.delete", moduleNo, 1, out.code);
        // On a blocked delete these outputs name the module and the key of the record that uses
        // it.
        c.setOut(u"intUseModuleNo", Value::fromInteger(out.usage.moduleNo));
        c.setOut(u"strUsedKeyFieldValue", Value::fromString(out.usage.key));
        return Value::fromInteger(out.code);
    });

    // Usage probes tell about other modules' rows: the employee must be able to open the module.
    t.add(QLatin1StringView("CheckDataUsage"), [](CallContext &c) {
        Rights::requireEmployee(c);
        if (!Rights::hasModuleRight(c, c.integer(u"intModuleNo")))
            throw RpcRefusal::forbidden(QStringLiteral("您没有打开该模块的权限。"));
        Database &db = accountDb(c);
        const WriteTarget target = resolveWriteTarget(c.server(), db, c.integer(u"intModuleNo"), 1);
        const QList<StoredValue> key = parseKeyText(target, c.text(u"strFieldValue"));
        // References to this key are looked for through the reference map built from the registry
        // and the schema.
        const Usage usage = findUsage(db, ReferenceMap::of(c.server().registry(), c.server().schema()), target.table,
                                      target.keyColumns, key);
        c.setOut(u"intUseModuleNo", Value::fromInteger(usage.moduleNo));
        c.setOut(u"strKeyFieldValue", Value::fromString(usage.key));
        // A found usage returns the hint code of SaveHint_UsedCanNotDelete; no usage returns 0.
        return Value::fromInteger(usage.found() ? c.server().hintCode(QStringLiteral("SaveHint_UsedCanNotDelete")) : 0);
    });

    // The SKUs of one goods (edited, not saved yet) against the SKUs of every other goods;
    // letter case does not tell SKUs apart.
    t.add(QLatin1StringView("CheckEditedGoodsSKU"), [](CallContext &c) {
        Rights::requireEmployee(c);
        const ModuleRegistry &r = c.server().registry();
        const TModuleClass *sku = r.GetModuleByCode(u"frmGoodsSKU");
        const TModuleClass *goods = r.GetModuleByCode(u"frmGoods");
        // A missing goods module is a metadata fault, thrown as logic_error rather than refused as
        // a bad request.
        if (!sku || !goods)
            throw std::logic_error("goods modules missing");
        if (!Rights::hasModuleRight(c, goods->ModuleNo))
            throw RpcRefusal::forbidden(QStringLiteral("您没有打开该模块的权限。"));
        const DataSet rows = decodedParameter(c, u"DataSetData");
        const int skuCol = rows.fieldIndex(u"SKU");
        const int goodsCol = rows.fieldIndex(u"GoodsNo");
        // A packet with no rows may lack the SKU column; a packet with rows may not.
        if (rows.rowCount() > 0 && skuCol < 0)
            throw RpcRefusal::badRequest(QStringLiteral("缺少字段：SKU"));
        Database &db = accountDb(c);
        // The statement is prepared once and reset for each row. It finds an SKU with the same
        // text, ignoring case, owned by another goods. The LEFT JOIN keeps an SKU whose goods row
        // is missing, in which case the goods code reads as null.
        auto q = db.prepare(
            QStringLiteral("SELECT g.\"%1\" FROM \"%2\" s LEFT JOIN \"%3\" g ON g.\"%4\" = s.GoodsNo "
                           "WHERE %5 AND coalesce(s.GoodsNo, 0) <> ? LIMIT 1")
                .arg(goods->PrimaryCodeField, r.TableNameOf(sku->ModuleNo, 1), r.TableNameOf(goods->ModuleNo, 1),
                     goods->PrimaryKeyField, db.dialect().equalsIgnoringCase(QStringLiteral("s.SKU"), QStringLiteral("?"))));
        for (int row = 0; row < rows.rowCount(); ++row) {
            // Null and blank SKUs are skipped, and the rest are trimmed. For example, " ab1 " is
            // checked as "ab1".
            const QString value = rows.isNull(row, skuCol) ? QString() : rows.keyText(row, skuCol).trimmed();
            if (value.isEmpty())
                continue;
            // A goods number of 0 means the goods has no number yet. Because of coalesce, SKUs
            // without a goods number then also count as its own.
            const qint64 goodsNo = goodsCol < 0 || rows.isNull(row, goodsCol) ? 0 : keyPartText(rows, row, goodsCol).toLongLong();
            q.reset();
            q.bind(1, value).bind(2, std::int64_t(goodsNo));
            // The first conflict ends the check with false and names the SKU and the other goods'
            // code. If there is no conflict, true is returned with both outputs empty.
            if (q.step()) {
                c.setOut(u"strSKU", Value::fromString(value));
                c.setOut(u"strGoodsCode", Value::fromString(q.text(0)));
                return Value::fromBoolean(false);
            }
        }
        c.setOut(u"strSKU", Value::fromString(QString()));
        c.setOut(u"strGoodsCode", Value::fromString(QString()));
        return Value::fromBoolean(true);
    });

    // The change log of an edited grid; a log without changes saves nothing.
    t.add(QLatin1StringView("InterfaceApplyUpdates"), [](CallContext &c) {
        const int employeeNo = Rights::requireEmployee(c);
        const int moduleNo = c.integer(u"intModuleNo");
        Database &db = accountDb(c);
        const WriteTarget target = resolveWriteTarget(c.server(), db, moduleNo, c.integer(u"intTableNo"));
        const DataSet delta = decodedParameter(c, u"OleDelta");
        // A packet with fields must be a change log; a packet with no fields passes this test.
        if (delta.fieldCount() > 0 && !delta.logChanges())
            throw RpcRefusal::badRequest(QStringLiteral("数据包不是变更记录：OleDelta"));
        target.checkFields(delta);
        const QList<RowChange> changes = changeLogRows(target, delta);
        requireOperations(c, moduleNo, changes);
        WriteOutcome out;
        if (!changes.isEmpty())
            out = applyAs(c, db, target, employeeNo, changes);
        logWrite(c, "basedata.apply_updates", moduleNo, int(changes.size()), out.code);
        return Value::fromInteger(out.code);
    });

    // A user-defined text field of a module table. The column stays through every upgrade (an
    // upgrade only adds columns) and saves write it like any other column.
    t.add(QLatin1StringView("ServerModuleTableAddField"), [](CallContext &c) {
        Rights::requireAdministrator(c);
        const QString name = c.text(u"strFieldName").trimmed();
        // Only plain identifiers of at most 64 characters are accepted; the name is spliced quoted
        // into the ALTER TABLE below.
        if (!isPlainIdentifier(name) || name.size() > 64)
            throw RpcRefusal::badRequest(QStringLiteral("字段名只能由字母、数字和下划线组成，且不能以数字开头：") + name.left(64));
        Database &db = accountDb(c);
        const int tableNo = c.integer(u"intTableNo");
        const WriteTarget target = resolveWriteTarget(c.server(), db, c.integer(u"intModuleNo"), tableNo);
        // A user field of this name that already exists, ignoring case, answers true without
        // changing anything.
        for (const ColumnSpec &f : AccountSetExtras::userFields(db, target.table))
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return Value::fromBoolean(true);
        const ModuleRegistry &r = c.server().registry();
        // A name is taken when it is a column of the target, a field listed by any module for
        // table 1 or 2 on this table, or an existing database column.
        bool taken = !target.columnOf(name).isEmpty();
        for (const TModuleClass *m : r.modules())
            for (int n = 1; n <= 2 && !taken; ++n)
                if (r.TableNameOf(m->ModuleNo, n).compare(target.table, Qt::CaseInsensitive) == 0)
                    taken = r.GetModuleField(m->ModuleNo, n, name) != nullptr;
        {
            // The database's own column list catches columns that no metadata describes.
            auto q = db.prepare(db.dialect().columnNamesQuery());
            q.bind(1, target.table);
            while (!taken && q.step())
                taken = q.text(0).compare(name, Qt::CaseInsensitive) == 0;
        }
        if (taken)
            throw RpcRefusal::badRequest(QStringLiteral("字段名已被使用：") + name);
        // The column and its UserTableField row are written in one transaction, which commits only
        // after both statements succeed.
        WriteTransaction tx(db);
        db.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(target.table, name, db.dialect().columnType(AccountSetExtras::userFieldType())));
        auto ins = db.prepare("INSERT INTO UserTableField (TableName, FieldName, FieldDataType, CreatorNo, CreateDate) VALUES (?,?,?,?,?)");
        ins.bind(1, target.table).bind(2, name).bind(3, AccountSetExtras::userFieldType())
            .bind(4, c.requireSession().employeeNo).bind(5, storedNow()).run();
        tx.commit();
        logEvent(LogLevel::Info, "basedata.user_field_added",
                 {{"account_set", c.requireSession().accountSet}, {"table", target.table}, {"field", name}});
        return Value::fromBoolean(true);
    });

    // The identifier a record travels under to a partner's server; made and stored on first use.
    t.add(QLatin1StringView("InterfaceModuleRecordSaveGUID"), [](CallContext &c) {
        Rights::requireEmployee(c);
        const int moduleNo = c.integer(u"intModuleNo");
        // Stored right after an audit, so either right allows it.
        if (!Rights::hasOperationRight(c, moduleNo, QStringLiteral("edit"))
            && !Rights::hasOperationRight(c, moduleNo, QStringLiteral("audit")))
            throw RpcRefusal::forbidden(QStringLiteral("您没有该操作的权限。"));
        Database &db = accountDb(c);
        const WriteTarget target = resolveWriteTarget(c.server(), db, moduleNo, c.integer(u"intTableNo"));
        // The column named by the module's GUIDField is used, or "GUID" when that field is empty.
        QString guidColumn = target.columnOf(target.module->GUIDField.isEmpty() ? QStringLiteral("GUID") : target.module->GUIDField);
        if (guidColumn.isEmpty())
            throw RpcRefusal::badRequest(QStringLiteral("【%1】未找到GUID字段。").arg(target.module->ModuleName));
        const QList<StoredValue> key = parseKeyText(target, c.text(u"strKeyFieldValue"));
        QStringList where;
        for (const QString &k : target.keyColumns)
            where << u'"' + k + QStringLiteral("\" = ?");
        // The read and any update run in the same write transaction.
        WriteTransaction tx(db);
        auto q = db.prepare(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3").arg(guidColumn, target.table, where.join(QStringLiteral(" AND "))));
        for (int i = 0; i < key.size(); ++i)
            bindStored(q, i + 1, key[i]);
        // No record with this key gives an empty string, and nothing is written.
        if (!q.step())
            return Value::fromString(QString());
        // A stored identifier is returned trimmed and is never replaced.
        if (!q.text(0).trimmed().isEmpty())
            return Value::fromString(q.text(0).trimmed());
        // A new identifier is an upper-case UUID without braces.
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        auto u = db.prepare(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE %3").arg(target.table, guidColumn, where.join(QStringLiteral(" AND "))));
        u.bind(1, guid);
        // The key values follow the identifier, at parameters 2 and up.
        for (int i = 0; i < key.size(); ++i)
            bindStored(u, i + 2, key[i]);
        u.run();
        tx.commit();
        return Value::fromString(guid);
    });

    // One line of the account set's operation log. The text is kept in the account set only,
    // never in the server's own log.
    t.add(QLatin1StringView("ServerSaveOperationLog"), [](CallContext &c) {
        const int employeeNo = actingEmployee(c, u"intEmployeeNo");
        const int moduleNo = c.integer(u"intModuleNo");
        // Module 0 is accepted; any other number must name a known module.
        if (moduleNo != 0 && !c.server().registry().GetModuleByNo(moduleNo))
            throw RpcRefusal::badRequest(QStringLiteral("模块不存在：") + QString::number(moduleNo));
        // The text is trimmed and then cut to MaxOperationLogLength. Empty content writes nothing
        // and still returns 0.
        const QString content = c.text(u"strOperationContent").trimmed().left(MaxOperationLogLength);
        if (content.isEmpty())
            return Value::fromInteger(0);
        Database &db = accountDb(c);
        // AccountSetExtras::ensure runs before the insert into OperationLog.
        AccountSetExtras::ensure(db);
        WriteTransaction tx(db);
        auto st = db.prepare("INSERT INTO OperationLog (LogDate, EmployeeNo, ModuleNo, OperationContent, Peer) VALUES (?,?,?,?,?)");
        st.bind(1, storedNow()).bind(2, employeeNo).bind(3, moduleNo).bind(4, content).bind(5, c.peer()).run();
        tx.commit();
        return Value::fromInteger(0);
    });
}

}
