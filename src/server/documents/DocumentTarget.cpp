/*
 * Turns a module number into a DocumentTarget. It checks the module is a document with a single
 * integer key, resolves the master write target, and resolves the detail when the schema stores
 * one. It then maps each metadata role field to its stored column, left empty when the table lacks
 * it. Next it records the columns only the server may set, with their start values, the summed
 * detail fields with their master Sum columns, and the detail columns that may not be negative.
 * The document writer reads all of these.
 */
#include "server/documents/DocumentTarget.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/app/ServerContext.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/SqlIdentifier.h"

namespace tessaro::server {

QString quotedName(const QString &name)
{
    return quotedIdentifier(name);
}

DocumentTarget resolveDocumentTarget(ServerContext &server, Database &db, int moduleNo)
{
    const ModuleRegistry &r = server.registry();
    const TModuleClass *m = r.GetModuleByNo(moduleNo);
    if (!m)
        throw RpcRefusal::badRequest(QStringLiteral("模块不存在：") + QString::number(moduleNo));
    if (!isOrderModule(*m) || m->OrderNoField.isEmpty())
        throw RpcRefusal::badRequest(QStringLiteral("模块不是单据：") + m->ModuleCode);

    DocumentTarget t;
    t.module = m;
    t.master = resolveWriteTarget(server, db, moduleNo, 1);
    // New numbers are made as max + 1 and bound as 64-bit integers, so only a one-column integer
    // key fits.
    if (t.master.keyColumns.size() != 1 || t.master.keyTypes[0].cls != ColumnType::Integer)
        throw RpcRefusal::badRequest(QStringLiteral("单据编号不是整数：") + m->ModuleCode);
    t.orderNoColumn = t.master.keyColumns[0];
    // A detail is used only when the metadata names a detail table and the schema has the module's
    // table 2. Its first key column links to the master and its second is the serial; value()
    // gives an empty name when the key is shorter.
    if (!m->DetailTableName.isEmpty() && server.schema().table(r.TableNameOf(moduleNo, 2))) {
        t.detail = resolveWriteTarget(server, db, moduleNo, 2);
        t.detailRefColumn = t.detail->keyColumns.value(0);
        t.serialColumn = t.detail->keyColumns.value(1);
    }

    const WriteTarget &mt = t.master;
    // Both lambdas map an empty metadata field to an empty column, so a role the module lacks
    // stays empty and later checks skip it.
    auto masterColumn = [&](const QString &field) { return field.isEmpty() ? QString() : mt.columnOf(field); };
    auto detailColumn = [&](const QString &field) {
        return field.isEmpty() || !t.detail ? QString() : t.detail->columnOf(field);
    };

    t.orderDateColumn = masterColumn(m->OrderDateField);
    t.creatorColumn = masterColumn(m->CreatorNoField);
    t.createDateColumn = masterColumn(m->CreateDateField);
    t.editorColumn = masterColumn(m->EditorNoField);
    // The edit date column comes from the write target, not from the metadata field.
    t.editDateColumn = mt.editDateColumn;
    t.auditFlagColumn = masterColumn(m->AuditFlagField);
    t.auditorColumn = masterColumn(m->AuditorNoField);
    t.auditDateColumn = masterColumn(m->AuditDateField);
    t.printedCountColumn = masterColumn(m->PrintedCountField);
    // Business year and month are looked up by fixed names. The one-document-per-month rule
    // applies only when both exist.
    t.businessYearColumn = masterColumn(QStringLiteral("BusinessYear"));
    t.businessMonthColumn = masterColumn(QStringLiteral("BusinessMonth"));
    t.parentOrderNoColumn = masterColumn(m->ParentOrderNoField);

    // What the server stamps or what audit, completion and payment move: a client never sets it.
    auto serverMaster = [&](const QString &column, const QVariant &initial) {
        if (!column.isEmpty())
            t.serverMasterColumns.insert(column.toLower(), initial);
    };
    serverMaster(t.creatorColumn, {});
    serverMaster(t.createDateColumn, {});
    serverMaster(t.editorColumn, {});
    serverMaster(t.editDateColumn, {});
    serverMaster(t.auditFlagColumn, qint64(0));
    serverMaster(t.auditorColumn, {});
    serverMaster(t.auditDateColumn, {});
    serverMaster(t.printedCountColumn, qint64(0));
    // Completion flags start as integer 0. Completion figures start as the text "0".
    for (const QString &flag : {m->QuantityFinishFlagField, m->QuantityAbandonFinishFlagField, m->PaymentFinishFlagField})
        serverMaster(masterColumn(flag), qint64(0));
    for (const QString &figure : {m->SumTimelyFinishQuantityField, m->AvgTimelyFinishQuantityRateField,
                                  m->ParentOrderFinishAmountField})
        serverMaster(masterColumn(figure), QStringLiteral("0"));

    if (t.detail) {
        auto serverDetail = [&](const QString &column, const QVariant &initial) {
            if (!column.isEmpty())
                t.serverDetailColumns.insert(column.toLower(), initial);
        };
        for (const QString &flag : {m->DetailQuantityFinishFlagField, m->DetailFinishFlagField})
            serverDetail(detailColumn(flag), qint64(0));
        for (const QString &figure : {m->FinishQuantityField, m->TimelyFinishQuantityField, m->TimelyFinishQuantityRateField})
            serverDetail(detailColumn(figure), QStringLiteral("0"));
        t.quantityColumn = detailColumn(m->QuantityField);
        t.unFinishQuantityColumn = detailColumn(m->UnFinishQuantityField);
        // Its invalid start value tells the writer to fill it from the line's own quantity.
        serverDetail(t.unFinishQuantityColumn, {});
        // A document whose own quantity is a finished quantity (a finishing report) enters it.
        if (!t.quantityColumn.isEmpty())
            t.serverDetailColumns.remove(t.quantityColumn.toLower());
        // When quantity and unfinished quantity are one column, it was already removed from the
        // server columns above. Clearing the name keeps the writer from copying the quantity into
        // it a second time.
        if (t.unFinishQuantityColumn == t.quantityColumn)
            t.unFinishQuantityColumn.clear();

        // Each detail field with SumFlag is summed into the master column "Sum" plus its name,
        // when both tables store numeric columns; for example, Amount goes to SumAmount. A sum
        // over a server-filled detail column is marked server-owned, so the client's value for it
        // is not compared.
        for (const TModuleFieldClass *f : r.moduleFields(moduleNo, 2)) {
            if (!f->SumFlag)
                continue;
            const QString dc = t.detail->columnOf(f->FieldName);
            const QString mc = mt.columnOf(QStringLiteral("Sum") + f->FieldName);
            if (!dc.isEmpty() && !mc.isEmpty() && t.detail->typeOf(dc).isNumeric() && mt.typeOf(mc).isNumeric())
                t.sums.append({mc, dc, t.isServerDetailColumn(dc)});
        }
        // Quantity, price and amount are checked for negatives, each listed once and only when
        // numeric.
        for (const QString &field : {m->QuantityField, m->PriceField, m->AmountField}) {
            const QString dc = detailColumn(field);
            if (!dc.isEmpty() && t.detail->typeOf(dc).isNumeric() && !t.nonNegativeDetailColumns.contains(dc))
                t.nonNegativeDetailColumns << dc;
        }
    }
    // The four total columns. The writer computes the total only when both the total and the
    // amount sum exist.
    t.sumAmountColumn = masterColumn(m->SumAmountField);
    t.discountRateColumn = masterColumn(m->SumAmountDiscountRateField);
    t.otherExpenseColumn = masterColumn(m->OrderOtherExpenseField);
    t.totalColumn = masterColumn(m->OrderTotalAmountField);
    return t;
}

}
