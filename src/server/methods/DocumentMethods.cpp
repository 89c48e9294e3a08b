// Documents: saving and removing them, finding them by number, the print counter and the scan
// default. Every write takes the acting employee from the session and checks the employee's
// right and the module's permission for the operation; numbers of employees on the wire must be
// the logged-in employee's.
#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/audit/AuditEngine.h"
#include "server/documents/DocumentNavigation.h"
#include "server/documents/DocumentTarget.h"
#include "server/documents/DocumentWriter.h"
#include "server/documents/PriceRule.h"
#include "server/methods/MethodHelpers.h"
#include "server/reads/ReadAccess.h"
#include "server/methods/Methods.h"
#include "server/rights/Rights.h"
#include "server/rpc/MethodTable.h"
#include "server/rpc/WriteTransaction.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"


namespace tessaro::server {

using protocol::Value;

namespace {

// The module's permission and the employee's right for an operation.
void requireDocumentOperation(CallContext &c, const DocumentTarget &t, const QString &op)
{
    // The module's own flag is checked before the employee's right. Only "add", "edit" and
    // "delete" have a flag; any other operation passes this first check and rests on
    // Rights::requireOperation alone.
    const TModuleClass &m = *t.module;
    const bool allowed = op == QLatin1String("add")      ? m.CanAdd
                       : op == QLatin1String("edit")     ? m.CanEdit
                       : op == QLatin1String("delete")   ? m.CanDelete
                       : true;
    if (!allowed)
        throw RpcRefusal::forbidden(QStringLiteral("该单据不允许此操作：") + op);
    Rights::requireOperation(c, m.ModuleNo, op);
}

// Reading numbers of a kind of document needs the right to open it.
DocumentTarget readableTarget(CallContext &c)
{
    // The employee is required before anything is resolved. The target is resolved before the
    // right is tested, because the refusal message names the module's code.
    Rights::requireEmployee(c);
    const int moduleNo = c.integer(u"intModuleNo");
    DocumentTarget t = resolveDocumentTarget(c.server(), accountDb(c), moduleNo);
    if (!Rights::hasModuleRight(c, moduleNo))
        throw RpcRefusal::forbidden(QStringLiteral("没有打开该模块的权限：") + t.module->ModuleCode);
    return t;
}

// Successful outcomes (code 0) are logged at Info and failures at Debug, so refused saves and
// deletions do not fill the normal log. The order number and column come from the outcome,
// whatever its code.
void logDocument(CallContext &c, const char *event, int moduleNo, const DocumentOutcome &out)
{
    logEvent(out.code == 0 ? LogLevel::Info : LogLevel::Debug, event,
             {{"account_set", c.requireSession().accountSet},
              {"employee", QString::number(c.requireSession().employeeNo)},
              {"module", QString::number(moduleNo)},
              {"order", QString::number(out.orderNo)},
              {"result", QString::number(out.code)},
              {"column", out.column}});
}

}

void registerDocumentMethods(MethodTable &t)
{
    // Saves one document from four packets: master and detail, each with the rows as loaded and as
    // edited. The employee comes from the session, not from the wire.
    t.add(QLatin1StringView("InterfaceApplyUpdateOrder"), [](CallContext &c) {
        const int employeeNo = Rights::requireEmployee(c);
        const int moduleNo = c.integer(u"intModuleNo");
        Database &db = accountDb(c);
        const DocumentTarget target = resolveDocumentTarget(c.server(), db, moduleNo);
        // The raw packet is tested for null before decoding, so a missing master is refused
        // outright rather than saved as an empty data set.
        if (c.packet(u"oleMainData").isNull())
            throw RpcRefusal::badRequest(QStringLiteral("数据包为空：oleMainData"));
        const DataSet masterLoaded = decodedParameter(c, u"oleMainOriginalData");
        const DataSet master = decodedParameter(c, u"oleMainData");
        const DataSet detailLoaded = decodedParameter(c, u"oleDetailOriginalData");
        const DataSet detail = decodedParameter(c, u"oleDetailData");
        // Whether the document is new decides two things: which permission is checked ("add" or
        // "edit") and which event is logged.
        const bool isNew = DocumentWriter::isNewDocument(target, master);
        requireDocumentOperation(c, target, isNew ? QStringLiteral("add") : QStringLiteral("edit"));
        const DocumentOutcome out = DocumentWriter(c.server(), db, target, employeeNo).save(masterLoaded, master, detailLoaded, detail);
        logDocument(c, isNew ? "document.add" : "document.edit", moduleNo, out);
        // The new number is reported only on success. For example, code 0 with order 1024 gives
        // 1024, while any non-zero code gives 0 whatever orderNo holds.
        c.setOut(u"intNewOrderNo", Value::fromInt64(out.code == 0 ? out.orderNo : 0));
        return Value::fromInteger(out.code);
    });

    t.add(QLatin1StringView("ServerDeleteOrder"), [](CallContext &c) {
        const int employeeNo = actingEmployee(c, u"intOperatorNo");
        const int moduleNo = c.integer(u"intModuleNo");
        bool ok = false;
        // The number arrives as text and is trimmed. " 42 " gives 42, while "abc", "0" or "-5" are
        // refused. The refusal echoes at most 32 characters of the input.
        const qint64 orderNo = c.text(u"strOrderNo").trimmed().toLongLong(&ok);
        if (!ok || orderNo <= 0)
            throw RpcRefusal::badRequest(QStringLiteral("单据编号无效：") + c.text(u"strOrderNo").left(32));
        Database &db = accountDb(c);
        const DocumentTarget target = resolveDocumentTarget(c.server(), db, moduleNo);
        requireDocumentOperation(c, target, QStringLiteral("delete"));
        const DocumentOutcome out = DocumentWriter(c.server(), db, target, employeeNo).remove(orderNo);
        logDocument(c, "document.delete", moduleNo, out);
        // The module number and key value from the outcome go back to the client with the result
        // code.
        c.setOut(u"intUseModuleNo", Value::fromInteger(out.useModuleNo));
        c.setOut(u"strKeyFieldValue", Value::fromString(out.useKey));
        return Value::fromInteger(out.code);
    });

    t.add(QLatin1StringView("ServerGetNavigateOrderNo"), [](CallContext &c) {
        const DocumentTarget target = readableTarget(c);
        const int filter = c.integer(u"intAuditFlag");
        const int direction = c.integer(u"intNavigateFlag");
        // The audit filter must be 0, 1 or 2 and the direction 1 to 4. Only these values are cast
        // to the navigation enums.
        if (filter < 0 || filter > 2)
            throw RpcRefusal::badRequest(QStringLiteral("审核条件无效：") + QString::number(filter));
        if (direction < 1 || direction > 4)
            throw RpcRefusal::badRequest(QStringLiteral("方向无效：") + QString::number(direction));
        // Conditions reach the server through the module reads only.
        if (!c.text(u"strOtherWhere").trimmed().isEmpty())
            throw RpcRefusal::badRequest(QStringLiteral("不支持附加条件。"));
        // The creator filter is the client's, except in the retail case below.
        int creatorNo = c.integer(u"intCreatorNo");
        // Retail clerks see only their own documents, whatever the client asks.
        if (target.module->ModuleCode == QLatin1String("frmRetailOrder") && !Rights::isAdministrator(c))
            creatorNo = c.requireSession().employeeNo;
        return Value::fromInt64(DocumentNavigation::navigate(accountDb(c), target, DocumentNavigation::AuditFilter(filter),
                                                             DocumentNavigation::Direction(direction), c.int64(u"intOrderNo"),
                                                             creatorNo));
    });

    // The highest document number of the module, after the same employee and module-right checks
    // as every read here.
    t.add(QLatin1StringView("ServerGetMaxOrderNo"), [](CallContext &c) {
        const DocumentTarget target = readableTarget(c);
        return Value::fromInt64(DocumentNavigation::maxOrderNo(accountDb(c), target));
    });

    t.add(QLatin1StringView("ServerGetAnotherOrderOfThisYearMonth"), [](CallContext &c) {
        const DocumentTarget target = readableTarget(c);
        const qint64 another = DocumentNavigation::anotherOfYearMonth(accountDb(c), target, c.integer(u"intBusinessYear"),
                                                                      c.integer(u"intBusinessMonth"), c.int64(u"intOrderNo"));
        // The answer travels in the out parameter; the return value is always 0.
        c.setOut(u"intAnotherOrderNo", Value::fromInt64(another));
        return Value::fromInt64(0);
    });

    t.add(QLatin1StringView("GetUnAuditOrderCount"), [](CallContext &c) {
        const DocumentTarget target = readableTarget(c);
        return Value::fromInteger(DocumentNavigation::unauditedCount(accountDb(c), target));
    });

    // Needs the module right and the "print" right. The increment runs in its own write
    // transaction, and commit is reached only if the increment returns.
    t.add(QLatin1StringView("ServerIncPrintedCount"), [](CallContext &c) {
        const DocumentTarget target = readableTarget(c);
        Rights::requireOperation(c, target.module->ModuleNo, QStringLiteral("print"));
        Database &db = accountDb(c);
        WriteTransaction tx(db);
        DocumentNavigation::incrementPrintedCount(db, target, c.int64(u"intOrderNo"));
        tx.commit();
        // An empty value: the client gets no result beyond success or a refusal.
        return Value();
    });

    // Audit and unaudit: the stock, balances and completion a document moves (AuditEngine).
    t.add(QLatin1StringView("InterfaceAuditOrder"), [](CallContext &c) {
        const int employeeNo = actingEmployee(c, u"intAuditorNo");
        const int moduleNo = c.integer(u"intModuleNo");
        const qint64 orderNo = c.int64(u"intOrderNo");
        const bool isAudit = c.boolean(u"IsAudit");
        Database &db = accountDb(c);
        const DocumentTarget target = resolveDocumentTarget(c.server(), db, moduleNo);
        // The module must allow auditing for both audit and unaudit. Only then is the matching
        // right ("audit" or "unaudit") checked.
        if (!target.module->CanAudit)
            throw RpcRefusal::forbidden(QStringLiteral("该单据不需要审核：") + target.module->ModuleCode);
        Rights::requireOperation(c, moduleNo, isAudit ? QStringLiteral("audit") : QStringLiteral("unaudit"));
        AuditEngine engine(c.server(), db, target, employeeNo);
        const AuditOutcome out = isAudit ? engine.audit(orderNo) : engine.unaudit(orderNo);
        logEvent(out.code == 0 ? LogLevel::Info : LogLevel::Debug, isAudit ? "document.audit" : "document.unaudit",
                 {{"account_set", c.requireSession().accountSet},
                  {"employee", QString::number(employeeNo)},
                  {"module", QString::number(moduleNo)},
                  {"order", QString::number(orderNo)},
                  {"result", QString::number(out.code)}});
        c.setOut(u"intUseModuleNo", Value::fromInteger(out.useModuleNo));
        c.setOut(u"strKeyFieldValue", Value::fromString(out.useKey));
        c.setOut(u"strField", Value::fromString(out.field));
        // One row per change the engine made, written into "dataChangedField": the module, the
        // field and the amount.
        PacketWriter w({FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32),
                        FieldDef::make(QStringLiteral("FieldName"), FieldKind::Text),
                        FieldDef::make(QStringLiteral("Value"), FieldKind::Currency)});
        // Amounts the employee may not see (finance fields) are left out, as in every read.
        const ModuleRegistry &registry = c.server().registry();
        for (const AuditOutcome::Change &ch : out.changes) {
            // Hidden columns are looked up on table number 1 of the changed module and matched
            // against the lower-cased field name. Zero changes are dropped too.
            const QString table = registry.TableNameOf(ch.moduleNo, 1);
            if (ch.value.isZero() || hiddenColumnsOf(c, table).contains(ch.field.toLower()))
                continue;
            w.beginRow();
            w.addInt32(ch.moduleNo);
            w.addText(ch.field);
            w.addCurrency(ch.value);
            w.endRow();
        }
        c.setOut(u"dataChangedField", Value::fromPacket(c.server().pack(w.finish())));
        return Value::fromInteger(out.code);
    });

    // The lines of one document whose summed quantity is above another's (a child against its
    // parent, by the first module's line keys): the keys, "Quantity1" and "Quantity2".
    t.add(QLatin1StringView("GetDifferenceQuantityBetweenTwoOrderDetail"), [](CallContext &c) {
        // The employee needs the module right on both kinds of document, and both must have a
        // detail table.
        Rights::requireEmployee(c);
        Database &db = accountDb(c);
        const DocumentTarget first = resolveDocumentTarget(c.server(), db, c.integer(u"intModuleNo"));
        const DocumentTarget second = resolveDocumentTarget(c.server(), db, c.integer(u"intModuleNo2"));
        for (const DocumentTarget *x : {&first, &second})
            if (!Rights::hasModuleRight(c, x->module->ModuleNo))
                throw RpcRefusal::forbidden(QStringLiteral("没有打开该模块的权限：") + x->module->ModuleCode);
        if (!first.detail || !second.detail)
            throw RpcRefusal::badRequest(QStringLiteral("单据没有明细表。"));
        QStringList keys;
        // Keys come from the first module's DetailUseKeyField, split on commas with empty parts
        // skipped. Each key must map to a column in both detail tables, but the first table's
        // column name is the one kept. A list of "" or "," leaves no keys and is refused below.
        for (const QString &k : first.module->DetailUseKeyField.split(u',', Qt::SkipEmptyParts)) {
            const QString a = first.detail->columnOf(k.trimmed()), b = second.detail->columnOf(k.trimmed());
            if (a.isEmpty() || b.isEmpty())
                throw RpcRefusal::badRequest(QStringLiteral("两个单据的明细关键字段不一致。"));
            keys << a;
        }
        const QString q1 = first.detail->columnOf(first.module->QuantityField);
        const QString q2 = second.detail->columnOf(second.module->QuantityField);
        if (keys.isEmpty() || q1.isEmpty() || q2.isEmpty())
            throw RpcRefusal::badRequest(QStringLiteral("单据没有数量字段。"));
        QStringList cols, joins, quotedKeys;
        for (const QString &k : keys) {
            quotedKeys << quotedName(k);
            cols << QStringLiteral("x.") + quotedName(k);
            joins << QStringLiteral("y.%1 = x.%1").arg(quotedName(k));
        }
        // One subquery per document groups its detail lines by the keys and sums the quantity,
        // counting null as 0. Lines are restricted by the document's reference column, bound
        // below.
        auto sums = [&](const DocumentTarget &d, const QString &q) {
            return QStringLiteral("(SELECT %1, sum(coalesce(%2, 0)) AS q FROM %3 WHERE %4 = ? GROUP BY %1)")
                .arg(quotedKeys.join(u','),
                     quotedName(q), quotedName(d.detail->table), quotedName(d.detailRefColumn));
        };
        // The left join keeps key groups that exist only in the first document, with 0 as the
        // second quantity. For example, key A summing 10 against 6 gives "A, 10, 6", key B with 5
        // in the first only gives "B, 5, 0", and equal sums are left out.
        auto st = db.prepare(QStringLiteral("SELECT %1, x.q AS \"Quantity1\", coalesce(y.q, 0) AS \"Quantity2\" FROM %2 x "
                                            "LEFT JOIN %3 y ON %4 WHERE x.q > coalesce(y.q, 0) ORDER BY %1")
                                 .arg(cols.join(u','), sums(first, q1), sums(second, q2), joins.join(QStringLiteral(" AND "))));
        // The first subquery's placeholder comes first in the statement text, so 1 binds the first
        // document's number and 2 the second's.
        st.bind(1, std::int64_t(c.int64(u"intOrderNo"))).bind(2, std::int64_t(c.int64(u"intOrderNo2")));
        return Value::fromPacket(c.server().pack(queryToPacket(st).packet));
    });

    // The newest manufacturing document of a product: its number, quantity and planned days.
    t.add(QLatin1StringView("InterfaceGetLastManufactureOrder_PlanFinishDays"), [](CallContext &c) {
        const DocumentTarget target = readableTarget(c);
        const TModuleClass &m = *target.module;
        const QString product = target.master.columnOf(m.ManufactureProductNoField);
        const QString plan = target.master.columnOf(m.PlanFinishDateField);
        const QString sum = target.master.columnOf(m.SumQuantityField);
        // Without a product, planned-date or order-date column the method answers false and sets
        // no out parameters. A missing sum column is read as the constant 0 instead.
        if (product.isEmpty() || plan.isEmpty() || target.orderDateColumn.isEmpty())
            return Value::fromBoolean(false);
        Database &db = accountDb(c);
        // "Newest" means the highest document number for the product, since rows are ordered by
        // number descending and only one is taken.
        auto q = db.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY %1 DESC LIMIT 1")
                                .arg(quotedName(target.orderNoColumn), sum.isEmpty() ? QStringLiteral("0") : quotedName(sum),
                                     db.dialect().daysBetween(quotedName(target.orderDateColumn), quotedName(plan)),
                                     quotedName(target.master.table), quotedName(product)));
        q.bind(1, c.integer(u"intManufactureProductNo"));
        if (!q.step())
            return Value::fromBoolean(false);
        c.setOut(u"intOrderNo", Value::fromInt64(q.int64(0)));
        // An empty quantity reads as "0". Text that does not parse gives a default Currency.
        c.setOut(u"crcQuantity", Value::fromCurrency(Currency::parse(q.text(1).isEmpty() ? QStringLiteral("0") : q.text(1)).value_or(Currency())));
        // A null day difference, such as a document with no planned date, reports 0 days.
        c.setOut(u"intDays", Value::fromInteger(q.isNull(2) ? 0 : int(q.int64(2))));
        return Value::fromBoolean(true);
    });

    // The price a new detail line starts with (PriceRule): the parent document's, this partner's
    // last audited one, the item's own for the direction, else 0. Columns the employee may not see
    // give no price.
    t.add(QLatin1StringView("InterfaceOrderDetailSetPrice"), [](CallContext &c) {
        const DocumentTarget target = readableTarget(c);
        // The predicate lets PriceRule take a price only from columns the employee may see. Column
        // names are lower-cased to match the hidden list.
        const PriceRule rule(c.server(), accountDb(c), target, [&c](const QString &table, const QString &column) {
            return !hiddenColumnsOf(c, table).contains(column.toLower());
        });
        const PriceRule::Result r = rule.price(c.int64(u"intParentOrderNo"), c.integer(u"intSupplierOrCustomerNo"),
                                               c.text(u"strDetailUseKeyFieldValue"));
        return Value::fromCurrency(r.price);
    });

    // No kind of document asks for scanning unless the company says so; no such setting yet.
    t.add(QLatin1StringView("ServerOrderModuleDefaultNeedScanFlag"), [](CallContext &c) {
        // Called only for its employee and module-right checks; the target itself is not used.
        readableTarget(c);
        return Value::fromBoolean(false);
    });
}

}
