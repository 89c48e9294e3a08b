/*
 * Picks the starting price of a new detail line by trying three lookups in order: the line in the
 * parent document, the partner's newest audited line, and the item's base-data record. The first
 * price found is returned together with the rule that found it. Each lookup takes its table and
 * columns from module metadata and gives up with no price when a column is missing, is hidden by
 * the visibility callback, or cannot match a key value. Otherwise it runs one prepared SELECT with
 * the key values bound by position. The constructor splits the key field names once, and price()
 * pairs them by position with the values of the caller's key text.
 */
#include "server/documents/PriceRule.h"

#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"
#include "server/app/ServerContext.h"
#include "server/basedata/WriteTarget.h"
#include "server/documents/DocumentTarget.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/Database.h"

namespace tessaro::server {

namespace {

// Whether a key value can name a row of its column: an integer column matches only numbers (a
// value that is no number matches nothing and is not sent to the database at all).
bool bindable(const WriteTarget &t, const QString &column, const QString &value)
{
    // Only integer columns are checked; a text column can match any value, so it is always
    // bindable.
    if (t.typeOf(column).cls != ColumnType::Integer)
        return true;
    bool ok = false;
    // The value is trimmed first, so " 12" counts as 12. An empty value, "abc" or "1.5" leaves ok
    // false.
    value.trimmed().toLongLong(&ok);
    return ok;
}

// Binds a key value as its column stores it (bindable() said yes).
void bindKey(Statement &q, int pos, const WriteTarget &t, const QString &column, const QString &value)
{
    // This trims and converts in the same way as bindable(), so an integer key is compared as a
    // number and not as text.
    if (t.typeOf(column).cls == ColumnType::Integer)
        q.bind(pos, std::int64_t(value.trimmed().toLongLong()));
    else
        q.bind(pos, value);
}

}

PriceRule::PriceRule(ServerContext &server, Database &db, const DocumentTarget &target, Visible visible)
    : m_server(server), m_db(db), m_target(target), m_visible(std::move(visible))
{
    // m_target is held by reference, so the DocumentTarget must outlive this rule.
    m_keyFields = splitFieldNames(target.module->DetailUseKeyField);
}

PriceRule::Result PriceRule::price(qint64 parentOrderNo, int partnerNo, const QString &keyText) const
{
    // The text is split without trimming: "12,3,4" gives three values, and an empty key text gives
    // one empty value.
    const QStringList keys = keyText.split(u',');
    // This test comes before the count check, so a module without key fields or detail table
    // returns Source::None even for malformed key text.
    if (m_keyFields.isEmpty() || !m_target.detail)
        return {};
    // For example, three key fields with "12,3" is refused; the message quotes at most 64
    // characters of the text.
    if (keys.size() != m_keyFields.size())
        throw RpcRefusal::badRequest(QStringLiteral("明细关键字段值的个数不对：") + keyText.left(64));
    // Each rule runs only when its number is positive. A rule that finds nothing falls through to
    // the next one, but a stored price of zero still wins here.
    if (parentOrderNo > 0)
        if (const auto p = parentPrice(parentOrderNo, keys))
            return {*p, Source::Parent};
    if (partnerNo > 0)
        if (const auto p = lastPrice(partnerNo, keys))
            return {*p, Source::LastPrice};
    if (const auto p = basePrice(keys))
        return {*p, Source::BasePrice};
    // Result is default-constructed here, with Source::None and a default Currency.
    return {};
}

std::optional<Currency> PriceRule::parentPrice(qint64 orderNo, const QStringList &keys) const
{
    const TModuleClass &m = *m_target.module;
    std::optional<DocumentTarget> parent;
    const DocumentTarget *source = &m_target;
    // A module whose parent is itself, or that has no parent, looks in its own documents. The
    // optional keeps the resolved parent alive while source points into it.
    if (m.ParentModuleNo > 0 && m.ParentModuleNo != m.ModuleNo) {
        parent = resolveDocumentTarget(m_server, m_db, m.ParentModuleNo);
        source = &*parent;
    }
    if (!source->detail)
        return std::nullopt;
    const WriteTarget &d = *source->detail;
    const QString price = d.columnOf(source->module->PriceField);
    // A missing or hidden price column gives no price at all, rather than an unseen value.
    if (price.isEmpty() || !m_visible(d.table, price))
        return std::nullopt;
    // Parameter 1 is the document number; the key columns follow as parameters 2, 3 and so on, in
    // the order of m_keyFields.
    QStringList where{quotedName(source->detailRefColumn) + QStringLiteral(" = ?")};
    QStringList columns;
    for (const QString &field : m_keyFields) {
        const QString column = d.columnOf(field);
        // columns.size() equals the index of the current field, because each earlier field
        // appended one column. This module's key field names are looked up in the source detail
        // table.
        if (column.isEmpty() || !bindable(d, column, keys[int(columns.size())]))
            return std::nullopt;
        columns << column;
        where << quotedName(column) + QStringLiteral(" = ?");
    }
    // Lines without a price are skipped, so an unpriced first line does not hide a priced later
    // one. The lowest serial number wins.
    auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %1 IS NOT NULL ORDER BY %4 LIMIT 1")
                              .arg(quotedName(price), quotedName(d.table), where.join(QStringLiteral(" AND ")),
                                   quotedName(source->serialColumn)));
    q.bind(1, std::int64_t(orderNo));
    for (int i = 0; i < columns.size(); ++i)
        bindKey(q, i + 2, d, columns[i], keys[i]);
    if (!q.step())
        return std::nullopt;
    return q.currency(0);
}

std::optional<Currency> PriceRule::lastPrice(int partnerNo, const QStringList &keys) const
{
    const TModuleClass &m = *m_target.module;
    const WriteTarget &d = *m_target.detail;
    // The supplier field is preferred; the customer field is used only when the module has no
    // supplier field. The partner column lives in the master table.
    const QString partnerField = !m.SupplierNoField.isEmpty() ? m.SupplierNoField : m.CustomerNoField;
    const QString partner = partnerField.isEmpty() ? QString() : m_target.master.columnOf(partnerField);
    const QString price = d.columnOf(m.PriceField);
    // Only audited documents count; a kind without an audit flag has no last price.
    if (partner.isEmpty() || price.isEmpty() || m_target.auditFlagColumn.isEmpty() || !m_visible(d.table, price))
        return std::nullopt;
    // The partner is bound as parameter 1. The audit flag and the null test are literal conditions
    // with no parameter.
    QStringList where{QStringLiteral("m.") + quotedName(partner) + QStringLiteral(" = ?"),
                      QStringLiteral("m.") + quotedName(m_target.auditFlagColumn) + QStringLiteral(" = 1"),
                      QStringLiteral("d.") + quotedName(price) + QStringLiteral(" IS NOT NULL")};
    QStringList columns;
    for (const QString &field : m_keyFields) {
        const QString column = d.columnOf(field);
        if (column.isEmpty() || !bindable(d, column, keys[int(columns.size())]))
            return std::nullopt;
        columns << column;
        where << QStringLiteral("d.") + quotedName(column) + QStringLiteral(" = ?");
    }
    // Newest first: by date when the document has a date column, then by the higher document
    // number, then by the later line. So on one date the higher-numbered document wins.
    QStringList order;
    if (!m_target.orderDateColumn.isEmpty())
        order << QStringLiteral("m.") + quotedName(m_target.orderDateColumn) + QStringLiteral(" DESC");
    order << QStringLiteral("m.") + quotedName(m_target.orderNoColumn) + QStringLiteral(" DESC")
          << QStringLiteral("d.") + quotedName(m_target.serialColumn) + QStringLiteral(" DESC");
    // Detail rows are joined to their document by detail reference = master document number.
    auto q = m_db.prepare(QStringLiteral("SELECT d.%1 FROM %2 d JOIN %3 m ON m.%4 = d.%5 WHERE %6 ORDER BY %7 LIMIT 1")
                              .arg(quotedName(price), quotedName(d.table), quotedName(m_target.master.table),
                                   quotedName(m_target.orderNoColumn), quotedName(m_target.detailRefColumn),
                                   where.join(QStringLiteral(" AND ")), order.join(u',')));
    q.bind(1, std::int64_t(partnerNo));
    for (int i = 0; i < columns.size(); ++i)
        bindKey(q, i + 2, d, columns[i], keys[i]);
    if (!q.step())
        return std::nullopt;
    return q.currency(0);
}

std::optional<Currency> PriceRule::basePrice(const QStringList &keys) const
{
    const TModuleClass &m = *m_target.module;
    const ModuleRegistry &r = m_server.registry();
    // The use type decides which record is read and which price column is used.
    const QString use = m.ModuleUseTypeCode;
    if (use == ModuleUseTypeCode::Goods) {
        const TModuleClass *goods = r.GetModuleByCode(u"frmGoods");
        if (!goods)
            return std::nullopt;
        // This is the key value at the position of the goods primary key among the key fields. If
        // that field is not a key field, indexOf gives -1 and value() gives an empty string, which
        // an integer key cannot bind.
        const QString goodsNo = keys.value(m_keyFields.indexOf(goods->PrimaryKeyField));
        if (m.ModuleCode.startsWith(QLatin1String("frmRetail"))) {
            // The SKU's own retail price first, when the lines are SKUs and it has one.
            if (m.DetailUseKeyModuleNo > 0)
                if (const auto p = recordPrice(m.DetailUseKeyModuleNo, keys, QStringLiteral("RetailPrice")); p && !p->isZero())
                    return p;
            return recordPrice(goods->ModuleNo, {goodsNo}, QStringLiteral("RetailPrice"));
        }
        // Only a module with a customer field and no supplier field sells. Modules with a
        // supplier, or with neither field, read the purchase price.
        const bool sale = m.SupplierNoField.isEmpty() && !m.CustomerNoField.isEmpty();
        return recordPrice(goods->ModuleNo, {goodsNo}, sale ? QStringLiteral("WholesalePrice") : QStringLiteral("PurchasePrice"));
    }
    // Materials and processes are looked up in the detail-use module by the first key value only.
    if (isMaterialUseType(use))
        return recordPrice(m.DetailUseModuleNo, {keys.value(0)}, QStringLiteral("Price"));
    if (use == ModuleUseTypeCode::ManufactureProcess || use == ModuleUseTypeCode::EmployeeManufactureProcess)
        return recordPrice(m.DetailUseModuleNo, {keys.value(0)}, QStringLiteral("ProcessPrice"));
    return std::nullopt;
}

std::optional<Currency> PriceRule::recordPrice(int moduleNo, const QStringList &keyValues, const QString &priceField) const
{
    // Module number 0 or an unknown module means no record to read.
    if (moduleNo <= 0 || !m_server.registry().GetModuleByNo(moduleNo))
        return std::nullopt;
    // The record is read from table 1 of the module.
    const WriteTarget t = resolveWriteTarget(m_server, m_db, moduleNo, 1);
    const QString price = t.columnOf(priceField);
    // The number of key values must equal the record's key columns; for example, goods with one
    // key column take {goodsNo}. Otherwise nothing is looked up.
    if (price.isEmpty() || t.keyColumns.size() != keyValues.size() || !m_visible(t.table, price))
        return std::nullopt;
    QStringList where;
    for (int i = 0; i < t.keyColumns.size(); ++i) {
        if (!bindable(t, t.keyColumns[i], keyValues[i]))
            return std::nullopt;
        where << quotedName(t.keyColumns[i]) + QStringLiteral(" = ?");
    }
    // There is no LIMIT; step() reads only the first row returned.
    auto q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(quotedName(price), quotedName(t.table),
                                                                           where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < keyValues.size(); ++i)
        bindKey(q, i + 1, t, t.keyColumns[i], keyValues[i]);
    if (!q.step())
        return std::nullopt;
    return q.currency(0);
}

}
