// Report compositions over stock movements: historical inventory and warehouse profit.
#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"
#include "core/sql/ReportQueryComposer.h"

namespace tessaro::sql::report {

namespace {

// Builds the FROM clauses of two reports over stock movements, historical inventory and warehouse
// profit, and gives each report its columns. movementSelect turns one document module's header
// (alias "a") and detail (alias "b") into a select with fixed column names and types, signing
// quantity and amount by the module's UpdateInventoryFlag. movementUnion joins such selects for
// every usable document of a use type with "union all". The compose methods wrap that union in
// grouping queries, store the text with newSql, and then append the report fields. movementColumns
// lists the same fixed columns under alias "a" for conditions written against the union.
struct MovementColumn
{
    const char *name;
    const char *type;
};

// Read only by movementColumns; movementSelect writes these three columns itself, and the types
// here must match what it produces.
const MovementColumn kCommonColumns[] = {
    {"ModuleNo", "int"}, {"OrderNo", "bigint"}, {"OrderDate", "date"},
};
// Indexed in step with the `party` array in movementSelect: entry i names and types the column
// filled from the i-th module field, so both must keep the order department, employee, audit flag,
// audit date, remark.
const MovementColumn kPartyColumns[] = {
    {"DepartmentNo", "int"}, {"EmployeeNo", "int"}, {"AuditFlag", "bit"}, {"AuditDate", "datetime"},
    {"Remark", "nvarchar(3072)"},
};
// Read from the detail table under these same names, and only for goods documents; other use types
// give a single MaterialNo column instead.
const MovementColumn kGoodsColumns[] = {
    {"GoodsNo", "int"}, {"ColorNo", "int"}, {"SizeNo", "int"}, {"UniqueCode", "varchar(255)"}, {"ProductionDate", "date"},
};
// Read only by movementColumns; movementSelect writes these types inline, so a change here must be
// made there too.
const MovementColumn kValueColumns[] = {
    {"Quantity", "numeric(18,3)"}, {"Price", "numeric(18,2)"}, {"Amount", "numeric(18,2)"}, {"UpdateInventoryFlag", "int"},
};

// Chooses between the goods layout (WarehouseNo and goods, colour and size columns) and the
// material layout (MaterialWarehouseNo and MaterialNo).
bool isGoodsUse(const QString &useType)
{
    return useType == ModuleUseTypeCode::Goods;
}

}

QString ReportComposer::partnerKey(const TModuleClass &m, const QString &key, const QString &alias) const
{
    // An empty string when the query composer finds no expression for the key.
    return q.partnerKeyExpression(m, key, alias).value_or(QString());
}

QString ReportComposer::movementSelect(const TModuleClass &m, bool auditedOnly, bool warehouseFilter,
                                       const QString &extraCondition, const QStringList &partnerKeys) const
{
    const bool goods = isGoodsUse(m.ModuleUseTypeCode);
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    QStringList items;
    // Each item is written as "expression as quoted name", so every union member exposes identical
    // column names.
    auto item = [&](const QString &sql, const QString &name) { items << sql + QStringLiteral(" as ") + id(name); };
    // A missing column becomes a NULL of the expected type, which keeps column positions and types
    // aligned across the selects joined by movementUnion.
    auto columnOr = [&](const QString &alias, int tableNo, const QString &name, const QString &type) {
        return hasColumn(m, tableNo, name) ? col(alias, name) : typedNull(type);
    };
    item(d.integerLiteral(m.ModuleNo), QStringLiteral("ModuleNo"));
    item(col(a, QStringLiteral("OrderNo")), QStringLiteral("OrderNo"));
    // A module without an OrderDateField falls back to a header column literally named OrderDate.
    item(columnOr(a, 1, m.OrderDateField.isEmpty() ? QStringLiteral("OrderDate") : m.OrderDateField, QStringLiteral("date")),
         QStringLiteral("OrderDate"));
    // Not guarded by hasColumn: movementUnion only admits modules whose warehouse field is a
    // header column.
    item(col(a, m.WarehouseNoField), goods ? QStringLiteral("WarehouseNo") : QStringLiteral("MaterialWarehouseNo"));
    for (const QString &key : partnerKeys)
        item(partnerKey(m, key, a), key);
    const QString *party[] = {&m.DepartmentNoField, &m.EmployeeNoField, &m.AuditFlagField, &m.AuditDateField, &m.RemarkField};
    for (int i = 0; i < 5; ++i)
        item(columnOr(a, 1, *party[i], QString::fromLatin1(kPartyColumns[i].type)), QString::fromLatin1(kPartyColumns[i].name));
    if (goods) {
        for (const auto &c : kGoodsColumns)
            item(columnOr(b, 2, QString::fromLatin1(c.name), QString::fromLatin1(c.type)), QString::fromLatin1(c.name));
    } else {
        item(columnOr(b, 2, QStringLiteral("MaterialNo"), QStringLiteral("int")), QStringLiteral("MaterialNo"));
    }
    // Only a flag of exactly 1 keeps detail signs; any other value negates them. For example, flag
    // -1 with a detail quantity of 5 gives Quantity -5.
    const bool plus = m.UpdateInventoryFlag == 1;
    auto signedColumn = [&](const QString &name, const QString &type) {
        if (!hasColumn(m, 2, name))
            return typedNull(type);
        return plus ? col(b, name) : u'-' + col(b, name);
    };
    item(signedColumn(m.QuantityField, QStringLiteral("numeric(18,3)")), QStringLiteral("Quantity"));
    item(columnOr(b, 2, m.PriceField, QStringLiteral("numeric(18,2)")), QStringLiteral("Price"));
    item(signedColumn(m.AmountField, QStringLiteral("numeric(18,2)")), QStringLiteral("Amount"));
    // The flag is also carried as a literal, so outer queries can re-sign rows (warehouse profit
    // multiplies by it).
    item(d.integerLiteral(m.UpdateInventoryFlag), QStringLiteral("UpdateInventoryFlag"));

    QStringList conditions;
    // A module without an audit flag column is not filtered, so all of its rows count as audited.
    if (auditedOnly && hasColumn(m, 1, m.AuditFlagField))
        conditions << col(a, m.AuditFlagField) + QStringLiteral("=1");
    if (!extraCondition.isEmpty())
        conditions << extraCondition;
    QString warehouseJoin;
    // Without warehouseFilter, rows in scrap warehouses are dropped; coalesce makes a warehouse
    // with no matching record or a NULL flag count as non-scrap. The join is added only when the
    // use type's warehouse module has the IsScrapWarehouse column and a primary key.
    if (!warehouseFilter) {
        const TModuleClass *w = r.WarehouseModuleOfUseType(m.ModuleUseTypeCode);
        const QString wKey = w ? splitList(w->PrimaryKeyField).value(0) : QString();
        if (w && !wKey.isEmpty() && hasColumn(*w, 1, QStringLiteral("IsScrapWarehouse"))) {
            warehouseJoin = QStringLiteral(" left join ") + table(*w, 1) + QStringLiteral(" \"w\" on ") + col(a, m.WarehouseNoField)
                            + u'=' + col(QStringLiteral("w"), wKey);
            conditions << d.coalesce({col(QStringLiteral("w"), QStringLiteral("IsScrapWarehouse")), QStringLiteral("0")})
                              + QStringLiteral("=0");
        }
    }
    // The inner join on OrderNo means that a header with no detail rows contributes nothing.
    QString sql = QStringLiteral("select ") + items.join(u',') + lb + QStringLiteral(" from ") + table(m, 1) + u' ' + id(a)
                  + lb + QStringLiteral(" inner join ") + table(m, 2) + u' ' + id(b) + QStringLiteral(" on ")
                  + col(a, QStringLiteral("OrderNo")) + u'=' + col(b, QStringLiteral("OrderNo"));
    if (!warehouseJoin.isEmpty())
        sql += lb + warehouseJoin;
    if (!conditions.isEmpty())
        sql += lb + QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    return sql;
}

// Collects the usable document modules of a use type and unions their audited movement selects.
// Direction 0 takes every module that changes inventory (flag not 0), 1 takes positive flags and
// -1 takes negative ones.
QString ReportComposer::movementUnion(const QString &useType, int direction, const QStringList &partnerKeys) const
{
    QList<const TModuleClass *> taken;
    auto usable = [&](const TModuleClass &m) {
        return isOrderModule(m) && m.ModuleUseTypeCode == useType && !m.WarehouseNoField.isEmpty()
               && hasColumn(m, 1, m.WarehouseNoField) && !r.TableNameOf(m.ModuleNo, 1).isEmpty()
               && !m.DetailTableName.isEmpty() && hasColumn(m, 2, m.QuantityField);
    };
    for (const TModuleClass *m : r.modules()) {
        if (!usable(*m))
            continue;
        if (direction == 0 ? m->UpdateInventoryFlag != 0 : m->UpdateInventoryFlag * direction > 0)
            taken << m;
    }
    // Second pass for a signed direction: a module of the opposite or zero sign joins when its
    // direct parent was taken in the first pass, so a document derived from a taken document is
    // included with its own signs.
    if (direction != 0) {
        for (const TModuleClass *m : r.modules()) {
            if (!usable(*m) || m->UpdateInventoryFlag * direction >= 0 || taken.contains(m))
                continue;
            const TModuleClass *p = r.parentOf(*m);
            if (p && taken.contains(p))
                taken << m;
        }
    }
    QStringList selects;
    for (const TModuleClass *m : taken)
        selects << movementSelect(*m, true, false, QString(), partnerKeys);
    // Empty when no module qualifies; each caller then gives up on the report.
    return selects.join(lb + QStringLiteral(" union all ") + lb);
}

// The allow-list for conditions on the union: the names and types movementSelect produces, seen
// under the outer alias "a". Partner keys are not included.
ColumnAllowList ReportComposer::movementColumns(const QString &useType) const
{
    ColumnAllowList columns;
    const QString a = QStringLiteral("a");
    for (const auto &c : kCommonColumns)
        columns.add(a, QString::fromLatin1(c.name), QString::fromLatin1(c.type));
    columns.add(a, isGoodsUse(useType) ? QStringLiteral("WarehouseNo") : QStringLiteral("MaterialWarehouseNo"), QStringLiteral("int"));
    for (const auto &c : kPartyColumns)
        columns.add(a, QString::fromLatin1(c.name), QString::fromLatin1(c.type));
    if (isGoodsUse(useType)) {
        for (const auto &c : kGoodsColumns)
            columns.add(a, QString::fromLatin1(c.name), QString::fromLatin1(c.type));
    } else {
        columns.add(a, QStringLiteral("MaterialNo"), QStringLiteral("int"));
    }
    for (const auto &c : kValueColumns)
        columns.add(a, QString::fromLatin1(c.name), QString::fromLatin1(c.type));
    return columns;
}

// Copies the wanted fields of the use type's inventory module (table 1) in that module's field
// order, not in the order of `wanted`, as grouping columns over alias "a". Nothing is added when
// the use type has no inventory module.
void ReportComposer::addInventoryColumns(TModuleClass &report, const QString &useType, bool skuColumn)
{
    const TModuleClass *inventory = r.InventoryModuleOfUseType(useType);
    if (!inventory)
        return;
    const QStringList wanted = {QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseName"), QStringLiteral("SKU"),
                                QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                                QStringLiteral("ColorNo"), QStringLiteral("ColorName"), QStringLiteral("SizeNo"),
                                QStringLiteral("SizeName")};
    for (const TModuleFieldClass *f : r.moduleFields(inventory->ModuleNo, 1)) {
        if (!wanted.contains(f->FieldName))
            continue;
        TModuleFieldClass *c = addColumn(report, *f, f->FieldName, QStringLiteral("a"), true, inventory->ModuleNo);
        if (!c)
            continue;
        // Inventory descriptors are grouped on, never summed.
        c->SumFlag = false;
        if (skuColumn && f->FieldName == QLatin1String("SKU")) {
            // The SKU text is a column of the FROM clause here.
            c->RefModuleNo = 0;
            c->KeyFieldName.clear();
            c->OriFieldName.clear();
            if (c->FieldDataTypeCode.isEmpty())
                c->FieldDataTypeCode = QStringLiteral("varchar(255)");
        }
    }
}

// Sums every audited inventory movement of goods (direction 0, signs already applied) per
// warehouse, SKU key and SKU name, so each row is the quantity and amount on hand from the whole
// history. The report is skipped when the SKU module has no key or name field, or when no document
// qualifies.
void ReportComposer::composeHistoricalInventory()
{
    TModuleClass *report = module("frmReportHistoricalInventory");
    const TModuleClass *sku = module("frmGoodsSKU");
    if (!report || !sku || hasSql(*report))
        return;
    const QStringList keys = splitList(sku->PrimaryKeyField);
    const QString union_ = movementUnion(ModuleUseTypeCode::Goods, 0, {});
    if (keys.isEmpty() || union_.isEmpty() || sku->PrimaryNameField.isEmpty())
        return;
    const QString a = QStringLiteral("a");
    const QString u = QStringLiteral("u");
    QStringList group{col(a, QStringLiteral("WarehouseNo"))};
    QStringList equalities;
    // Each SKU key column is grouped on and also joins the SKU table; a key list of two names
    // gives a group of warehouse, both keys and the name.
    for (const QString &k : keys) {
        group << col(a, k);
        equalities << col(a, k) + u'=' + col(u, k);
    }
    group << col(u, sku->PrimaryNameField);
    // Only the SKU name column needs an alias, because the "a" columns keep their own names in the
    // select.
    QStringList named = group;
    named.last() += QStringLiteral(" as ") + id(sku->PrimaryNameField);
    // The "%s" in the where clause is the condition slot, which ConditionSlotColumns describes as
    // columns under "a" and "u".
    const QString inner = QStringLiteral("  select ") + named.join(u',') + u',' + lb + QStringLiteral("  ")
                          + castTo(QStringLiteral("sum(") + col(a, QStringLiteral("Quantity")) + u')', QStringLiteral("numeric(18,3)"))
                          + QStringLiteral(" as ") + id(QStringLiteral("Quantity")) + QStringLiteral(", ") + lb + QStringLiteral("  ")
                          + castTo(QStringLiteral("sum(") + col(a, QStringLiteral("Amount")) + u')', QStringLiteral("numeric(18,2)"))
                          + QStringLiteral(" as ") + id(QStringLiteral("Amount")) + lb + QStringLiteral("  from (") + lb + union_ + lb
                          + QStringLiteral(") ") + id(a) + lb + QStringLiteral("   left join ") + table(*sku, 1) + u' ' + id(u)
                          + QStringLiteral(" on ") + equalities.join(QStringLiteral(" and ")) + lb + QStringLiteral("  where %s")
                          + lb + QStringLiteral(" \tgroup by ") + group.join(u',') + lb;
    newSql(*report, u'(' + lb + inner + QStringLiteral(" ) ") + id(a));
    // The SKU is passed as true because the inner query selects the SKU name under its own field
    // name, so the report reads it from the FROM clause.
    addInventoryColumns(*report, ModuleUseTypeCode::Goods, true);
    if (TModuleFieldClass *f = addPlainColumn(*report, QStringLiteral("Quantity"), QStringLiteral("数量"), QStringLiteral("numeric(18,3)"), a))
        f->SumFlag = true;
    if (TModuleFieldClass *f = addPlainColumn(*report, QStringLiteral("Amount"), QStringLiteral("金额"), QStringLiteral("numeric(18,2)"), a)) {
        f->SumFlag = true;
        f->FinanceFieldFlag = true;
    }
}

// Per year, month, warehouse, goods, colour and size, this sums outbound movements (direction -1)
// as Off and inbound movements (direction 1) as To, multiplying each row by its flag. ProfitAmount
// is the Off amount minus the To amount, with a missing side counted as 0.
void ReportComposer::composeWarehouseProfit()
{
    TModuleClass *report = module("frmReportWarehouseProfit");
    if (!report || hasSql(*report))
        return;
    // The year and month expressions come from the report field templates' OriFieldName, as
    // grammar text translated by expr; an unusable expression falls back to a typed int NULL.
    const TModuleFieldClass *year = r.ReportFieldTemplate(u"OrderYear");
    const TModuleFieldClass *month = r.ReportFieldTemplate(u"OrderMonth");
    if (!year || !month || year->OriFieldName.isEmpty() || month->OriFieldName.isEmpty())
        return;
    const QString off = movementUnion(ModuleUseTypeCode::Goods, -1, {});
    const QString to = movementUnion(ModuleUseTypeCode::Goods, 1, {});
    if (off.isEmpty() || to.isEmpty())
        return;
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    const QStringList names{QStringLiteral("OrderYear"), QStringLiteral("OrderMonth"), QStringLiteral("WarehouseNo"),
                            QStringLiteral("GoodsNo"), QStringLiteral("ColorNo"), QStringLiteral("SizeNo")};
    const QStringList values{castTo(expr(year->OriFieldName, QStringLiteral("int")), QStringLiteral("int")),
                             castTo(expr(month->OriFieldName, QStringLiteral("int")), QStringLiteral("int")),
                             col(a, names[2]), col(a, names[3]), col(a, names[4]), col(a, names[5])};
    QStringList y;
    for (int i = 0; i < names.size(); ++i)
        y << values[i] + QStringLiteral(" as ") + id(names[i]);
    // The group by repeats the value expressions instead of the output names, so the text does not
    // rely on the dialect accepting select aliases in group by.
    auto side = [&](const QString &movements, const QString &quantity, const QString &amount) {
        const QString flag = col(a, QStringLiteral("UpdateInventoryFlag"));
        return QStringLiteral("select ") + y.join(u',') + u','
               + castTo(QStringLiteral("sum(") + flag + u'*' + col(a, QStringLiteral("Quantity")) + u')', QStringLiteral("numeric(18,3)"))
               + QStringLiteral(" as ") + id(quantity) + u','
               + castTo(QStringLiteral("sum(") + flag + u'*' + col(a, QStringLiteral("Amount")) + u')', QStringLiteral("numeric(18,2)"))
               + QStringLiteral(" as ") + id(amount) + QStringLiteral(" from (") + lb + movements + lb + QStringLiteral(") ") + id(a)
               + lb + QStringLiteral(" group by ") + values.join(u',');
    };
    QStringList equalities;
    for (const QString &n : names)
        equalities << col(a, n) + u'=' + col(b, n);
    // The integer division maps month to quarter: month 5 gives (5 + 2) / 3 = 2, and month 12
    // gives 14 / 3 = 4. The result is cast to text.
    const QString quarter = castTo(u'(' + castTo(col(a, QStringLiteral("OrderMonth")), QStringLiteral("int")) + QStringLiteral(" + 2) / 3"),
                                   QStringLiteral("varchar(8)"));
    // The outbound side is the left side of the join, so a group with inbound but no outbound
    // movements gets no row.
    const QString from = u'(' + lb + QStringLiteral(" select ") + id(a) + QStringLiteral(".*, ") + lb + u' ' + quarter
                         + QStringLiteral(" as ") + id(QStringLiteral("OrderQuarter")) + u',' + lb + u' '
                         + col(b, QStringLiteral("ToQuantity")) + QStringLiteral(", ") + col(b, QStringLiteral("ToAmount")) + QStringLiteral(", ")
                         + d.coalesce({col(a, QStringLiteral("OffAmount")), QStringLiteral("0")}) + QStringLiteral(" - ")
                         + d.coalesce({col(b, QStringLiteral("ToAmount")), QStringLiteral("0")}) + QStringLiteral(" as ")
                         + id(QStringLiteral("ProfitAmount")) + lb + QStringLiteral(" from (") + lb
                         + side(off, QStringLiteral("OffQuantity"), QStringLiteral("OffAmount")) + lb + QStringLiteral(" ) ") + id(a) + lb
                         + QStringLiteral(" left join (") + lb + side(to, QStringLiteral("ToQuantity"), QStringLiteral("ToAmount")) + lb
                         + QStringLiteral(" ) ") + id(b) + QStringLiteral(" on ") + equalities.join(QStringLiteral(" and ")) + lb
                         + QStringLiteral(" ) ") + id(a);
    newSql(*report, from);
    // The year and month become stored columns of the FROM clause. OriFieldName is cleared so the
    // expression is not evaluated again over the computed value.
    for (const TModuleFieldClass *tpl : {year, month}) {
        if (TModuleFieldClass *f = addColumn(*report, *tpl, tpl->FieldName, a, true, 0)) {
            f->IsTempField = false;
            f->OriFieldName.clear();
            f->VisibleFlag = true;
        }
    }
    if (TModuleFieldClass *f = addPlainColumn(*report, QStringLiteral("OrderQuarter"), QStringLiteral("季度"), QStringLiteral("varchar(8)"), a))
        f->GroupByFlag = true;
    // The SKU is passed as false because this FROM clause has no SKU text, so the client fills it
    // in.
    addInventoryColumns(*report, ModuleUseTypeCode::Goods, false);
    const struct
    {
        const char *name;
        const char *caption;
        const char *type;
        bool finance;
    } values2[] = {{"OffQuantity", "出库数量", "numeric(18,3)", false}, {"OffAmount", "出库金额", "numeric(18,2)", true},
                   {"ToQuantity", "入库数量", "numeric(18,3)", false}, {"ToAmount", "入库金额", "numeric(18,2)", true},
                   {"ProfitAmount", "毛利", "numeric(18,2)", true}};
    // Every value column is summed; only the amounts, including profit, are flagged as finance
    // fields.
    for (const auto &v : values2) {
        if (TModuleFieldClass *f = addPlainColumn(*report, QString::fromLatin1(v.name), QString::fromUtf8(v.caption),
                                                  QString::fromLatin1(v.type), a)) {
            f->SumFlag = true;
            f->FinanceFieldFlag = v.finance;
        }
    }
}

}
