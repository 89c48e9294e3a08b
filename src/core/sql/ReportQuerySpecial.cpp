// Report compositions with a fixed shape: manufacture progress columns, quantity differences
// and the manufacture day report.
#include "core/metadata/ModuleTypeTests.h"
#include "core/sql/ReportQueryComposer.h"

namespace tessaro::sql::report {

// ---------------------------------------------------------------- D

void ReportComposer::addProgressSubQueries(TModuleClass &report, const TModuleClass &m)
{
    // An aggregate function name paired with a field name. The field name may be empty when the
    // module does not configure it, and such items are skipped below.
    struct Item
    {
        const char *aggregate;
        QString field;
    };
    struct Source
    {
        const TModuleClass *module;
        QList<Item> items;
    };
    // Documents directly below the report's document whose per-order totals become extra report
    // columns. Only the two module codes tested below fill this list; any other report leaves it
    // empty, and the loop adds nothing.
    QList<Source> sources;
    if (m.ModuleCode == QLatin1String("frmSalePlanOrder")) {
        if (const TModuleClass *x = module("frmGoodsManufactureOrder"))
            sources << Source{x, {{"min", QStringLiteral("OrderNo")}, {"min", x->OrderDateField}, {"max", x->PlanFinishDateField},
                                  {"sum", x->QuantityField}, {"min", x->DetailQuantityFinishFlagField},
                                  {"avg", x->AvgTimelyFinishQuantityRateField}}};
    } else if (m.ModuleCode == QLatin1String("frmGoodsManufactureOrder")) {
        if (const TModuleClass *x = module("frmGoodsManufactureOrderProcess"))
            sources << Source{x, {{"min", QStringLiteral("OrderNo")}, {"max", x->PlanFinishDateField},
                                  {"min", x->ManufactureCurrentProcessNoField}, {"sum", x->QuantityField},
                                  {"sum", x->FinishQuantityField}, {"sum", x->UnFinishQuantityField},
                                  {"avg", x->AvgTimelyFinishQuantityRateField}}};
    }
    // The joins are appended to the TableName of the report's first SQL entry. If that entry is
    // missing, the report is left unchanged.
    TModuleSQLClass *sql = r.GetModuleSQL(report.ModuleNo, 1);
    if (!sql)
        return;
    // n counts only the sources that pass the checks, so each accepted source gets its own alias
    // pair (o1/od1, o2/od2) inside the one statement.
    int n = 0;
    for (const Source &source : sources) {
        const TModuleClass &x = *source.module;
        // Only a document directly below the report's document links to it by its parent number.
        if (r.parentOf(x) != &m || x.ParentOrderNoField.isEmpty() || !hasColumn(x, 1, x.ParentOrderNoField)
            || r.TableNameOf(x.ModuleNo, 1).isEmpty() || x.DetailTableName.isEmpty())
            continue;
        ++n;
        const QString master = QStringLiteral("o%1").arg(n);
        const QString detail = QStringLiteral("od%1").arg(n);
        QStringList keys;
        // Detail keys are used only when both documents name exactly the same key list, and only
        // for keys that are detail columns of both. They split each source's totals per key
        // combination, so that a report detail row meets its own totals rather than the whole
        // order's.
        if (!m.DetailUseKeyField.isEmpty() && m.DetailUseKeyField == x.DetailUseKeyField) {
            for (const QString &k : splitList(x.DetailUseKeyField)) {
                if (hasColumn(x, 2, k) && hasColumn(m, 2, k))
                    keys << k;
            }
        }
        // The parent-number column comes first in both the grouping and the selection, because the
        // outer join below matches it against the report's a.OrderNo.
        QStringList group{col(master, x.ParentOrderNoField)};
        for (const QString &k : keys)
            group << col(detail, k);
        QStringList items{col(master, x.ParentOrderNoField) + QStringLiteral(" as ") + id(x.ParentOrderNoField)};
        for (const QString &k : keys)
            items << col(detail, k) + QStringLiteral(" as ") + id(k);
        struct NewColumn
        {
            QString name;
            const TModuleFieldClass *source;
        };
        QList<NewColumn> added;
        // Each field is looked for in the detail table (2) first and then in the master (1). A
        // field found in neither, or whose generated column name the report already has, adds
        // nothing.
        for (const Item &item : source.items) {
            if (item.field.isEmpty())
                continue;
            int tableNo = 0;
            for (int t = 2; t >= 1 && !tableNo; --t) {
                if (hasColumn(x, t, item.field))
                    tableNo = t;
            }
            const TModuleFieldClass *f = tableNo ? field(x, tableNo, item.field) : nullptr;
            if (!f)
                continue;
            // The new column name is the source's master table name, an underscore, then the field
            // name. Checking that name on the report keeps a repeated composition from adding the
            // same column twice.
            const QString name = r.TableNameOf(x.ModuleNo, 1) + u'_' + item.field;
            if (r.GetModuleField(report.ModuleNo, 1, name))
                continue;
            QString value = col(tableNo == 1 ? master : detail, item.field);
            const QString type = f->FieldDataTypeCode;
            // Bit values are cast to int before they are aggregated, and the result is cast to
            // int, so min and sum work on a bit flag.
            if (type.compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0)
                value = castTo(value, QStringLiteral("int"));
            items << castTo(QLatin1String(item.aggregate) + u'(' + value + u')', type == QLatin1String("bit") ? QStringLiteral("int") : type)
                         + QStringLiteral(" as ") + id(name);
            added << NewColumn{name, f};
        }
        // A source whose items all dropped out adds no join, though its aliases still used up a
        // number n.
        if (added.isEmpty())
            continue;
        // The subquery groups the source's master (o<n>) left-joined to its detail (od<n>) by
        // OrderNo. It yields one row per parent order number and key combination.
        const QString sub = QStringLiteral(" select ") + items.join(u',') + lb + QStringLiteral(" from ") + table(x, 1) + u' '
                            + id(master) + lb + QStringLiteral(" Left join ") + table(x, 2) + u' ' + id(detail) + QStringLiteral(" on ")
                            + col(master, QStringLiteral("OrderNo")) + u'=' + col(detail, QStringLiteral("OrderNo")) + lb
                            + QStringLiteral(" group by ") + group.join(u',');
        // A left join keeps every report row even when no follow-up document exists, in which case
        // the new columns are null. The condition assumes the report SQL names its master a and
        // its detail b.
        QString join = lb + QStringLiteral(" left join (") + lb + sub + lb + QStringLiteral(" ) ") + id(master) + QStringLiteral(" on ")
                       + col(QStringLiteral("a"), QStringLiteral("OrderNo")) + u'=' + col(master, x.ParentOrderNoField);
        for (const QString &k : keys)
            join += QStringLiteral(" and ") + col(QStringLiteral("b"), k) + u'=' + col(master, k);
        // The SQL entry and the report keep the same TableName text, so both carry every appended
        // join.
        sql->TableName += join;
        report.TableName = sql->TableName;
        // Each new column reads from the subquery alias and copies its display settings from the
        // source field. The caption is the source module name, a bar, then the field caption, and
        // bit is shown as int.
        for (const NewColumn &c : added) {
            TModuleFieldClass *f = addPlainColumn(report, c.name, x.ModuleName + u'|' + c.source->FieldCaption,
                                                  c.source->FieldDataTypeCode == QLatin1String("bit") ? QStringLiteral("int")
                                                                                                      : c.source->FieldDataTypeCode,
                                                  master);
            if (!f)
                continue;
            f->ColumnWidth = c.source->ColumnWidth;
            f->SumFlag = c.source->SumFlag;
            f->ControlTypeCode = c.source->ControlTypeCode;
            f->OperatorTypeCode = c.source->OperatorTypeCode;
            f->FinanceFieldFlag = c.source->FinanceFieldFlag;
            f->IsPercentageField = c.source->IsPercentageField;
            // Every column from one source points to the first column added for that source, as
            // its key to the source module.
            f->KeyFieldToSourceModule = added.front().name;
            f->SourceModuleNo = x.ModuleNo;
        }
    }
}

// ---------------------------------------------------------------- E

namespace {

// The result of quantityJoin(). An empty text means x could not be linked to the plan, and the
// caller then skips the whole report.
struct QuantityJoin
{
    QString text;   // "join (...) x on ..."
    QString type;   // data type of the summed quantity
};

}

// Builds a subquery that sums x's detail quantity per plan order number, by walking up x's chain
// of parents until the next step reaches the plan. Each step joins the parent's master table as
// p1, p2 and so on. If x's parent is the plan itself, the loop never runs, k stays 0, and the link
// is p0.<x's parent field>. For x → y → plan, p1 is y's master, and the link is p1.<y's parent
// field>.
static QuantityJoin quantityJoin(const ReportComposer &c, const TModuleClass &x, const TModuleClass &plan, const QString &alias)
{
    QuantityJoin out;
    const ModuleRegistry &r = c.r;
    const QString lb = c.lb;
    QString joins;
    const TModuleClass *cur = &x;
    int k = 0;
    // The check before the increment caps the chain at nine parent joins. A missing parent, or a
    // level without a parent-number field, returns the empty result.
    while (r.parentOf(*cur) != &plan) {
        const TModuleClass *parent = r.parentOf(*cur);
        if (!parent || k > 8 || cur->ParentOrderNoField.isEmpty())
            return out;
        ++k;
        joins += QStringLiteral(" \tleft join ") + c.table(*parent, 1) + u' ' + c.id(QStringLiteral("p%1").arg(k)) + QStringLiteral(" on ")
                 + c.col(QStringLiteral("p%1").arg(k - 1), cur->ParentOrderNoField) + u'='
                 + c.col(QStringLiteral("p%1").arg(k), QStringLiteral("OrderNo")) + lb;
        cur = parent;
    }
    // cur is now the document directly below the plan. Its parent field must exist in its master
    // table, and x's detail table must hold the quantity column.
    if (cur->ParentOrderNoField.isEmpty() || !c.hasColumn(*cur, 1, cur->ParentOrderNoField) || x.DetailTableName.isEmpty()
        || !c.hasColumn(x, 2, x.QuantityField))
        return out;
    const QString last = QStringLiteral("p%1").arg(k);
    const QString b = QStringLiteral("b");
    QStringList keys;
    // Only plan detail keys that x's detail also has are used. Inside the subquery b names x's
    // detail. In the equalities, the caller's outer b (the plan detail) is compared with
    // alias.<key>.
    for (const QString &key : splitList(plan.DetailUseKeyField)) {
        if (c.hasColumn(x, 2, key))
            keys << key;
    }
    out.type = c.columnType(x, 2, x.QuantityField);
    const QString link = c.col(last, cur->ParentOrderNoField);
    QStringList select{link + QStringLiteral(" as ") + c.id(QStringLiteral("OrderNo"))};
    QStringList group{link};
    QStringList equalities;
    for (const QString &key : keys) {
        select << c.col(b, key) + QStringLiteral(" as ") + c.id(key);
        group << c.col(b, key);
        equalities << c.col(b, key) + u'=' + c.col(alias, key);
    }
    const QString from = u' ' + c.table(x, 1) + u' ' + c.id(QStringLiteral("p0")) + lb + joins + QStringLiteral(" \tleft join ")
                         + c.table(x, 2) + u' ' + c.id(b) + QStringLiteral(" on ") + c.col(QStringLiteral("p0"), QStringLiteral("OrderNo"))
                         + u'=' + c.col(b, QStringLiteral("OrderNo")) + lb;
    // The where clause keeps only rows whose link to the plan order number is greater than zero.
    const QString sub = QStringLiteral("  select ") + select.join(u',') + lb + QStringLiteral("   ,")
                        + c.castTo(QStringLiteral("sum(") + c.col(b, x.QuantityField) + u')', out.type) + QStringLiteral(" as ")
                        + c.id(QStringLiteral("Quantity")) + lb + QStringLiteral("  from ") + from + QStringLiteral("  where ") + link
                        + QStringLiteral(">0 ") + lb + QStringLiteral("  group by ") + group.join(u',');
    // The text starts with "join" so the caller can prefix "left ". A plan order with no matching
    // rows then gets a null Quantity.
    out.text = QStringLiteral("join (") + lb + sub + lb + QStringLiteral(" ) ") + c.id(alias) + QStringLiteral(" on ")
               + c.col(QStringLiteral("a"), QStringLiteral("OrderNo")) + u'=' + c.col(alias, QStringLiteral("OrderNo"));
    if (!equalities.isEmpty())
        out.text += lb + QStringLiteral("   and ") + equalities.join(QStringLiteral(" and "));
    return out;
}

// For each report/plan/first/second group, builds a report of plan detail rows whose quantity
// differs from the quantity summed on either follow-up document. A report that already has SQL is
// left as it is.
void ReportComposer::composeQuantityDifferenceReports()
{
    const char *const triples[][4] = {
        {"frmReportPurchaseQuantityDifference", "frmPurchasePlanOrder", "frmSupplierSaleOrder", "frmPurchaseOrder"},
        {"frmReportCustomerPurchaseQuantityDifference", "frmCustomerPurchasePlanOrder", "frmSaleOrder", "frmCustomerPurchaseOrder"},
        {"frmReportPurchaseMaterialQuantityDifference", "frmPurchaseMaterialPlanOrder", "frmSupplierSaleMaterialOrder",
         "frmPurchaseMaterialOrder"},
    };
    for (const auto &t : triples) {
        TModuleClass *report = module(t[0]);
        const TModuleClass *plan = module(t[1]);
        const TModuleClass *first = module(t[2]);
        const TModuleClass *second = module(t[3]);
        if (!report || !plan || !first || !second || hasSql(*report) || plan->DetailTableName.isEmpty()
            || !hasColumn(*plan, 2, plan->QuantityField))
            continue;
        const QuantityJoin cj = quantityJoin(*this, *first, *plan, QStringLiteral("c"));
        const QuantityJoin dj = quantityJoin(*this, *second, *plan, QStringLiteral("d"));
        if (cj.text.isEmpty() || dj.text.isEmpty())
            continue;
        // Plan master a is inner-joined to its detail b, so only plans with detail rows appear.
        // The two quantity subqueries c and d are then left-joined to it.
        const QString from = table(*plan, 1) + u' ' + id(QStringLiteral("a")) + lb + QStringLiteral(" inner join ") + table(*plan, 2)
                             + u' ' + id(QStringLiteral("b")) + QStringLiteral(" on ") + col(QStringLiteral("a"), QStringLiteral("OrderNo"))
                             + QStringLiteral("= ") + col(QStringLiteral("b"), QStringLiteral("OrderNo")) + lb + QStringLiteral(" left ")
                             + cj.text + lb + QStringLiteral(" left ") + dj.text + lb;
        TModuleSQLClass *sql = newSql(*report, from);
        const QString q = plan->QuantityField;
        // A missing quantity counts as 0. A plan row with quantity 5 and no follow-ups is listed,
        // while one where 5 matches both c and d is not.
        sql->SQLCondition = QStringLiteral("(coalesce(b.%1,0)<>coalesce(c.Quantity,0) or coalesce(b.%1,0)<>coalesce(d.Quantity,0))").arg(q);

        // Copies a plan field read from the given alias. Fields that are not found (null) are
        // ignored.
        auto copy = [&](const TModuleFieldClass *f, const QString &alias) {
            if (f)
                addColumn(*report, *f, f->FieldName, alias, true, plan->ModuleNo);
        };
        copy(field(*plan, 1, QStringLiteral("OrderDate")), QStringLiteral("a"));
        copy(field(*plan, 1, QStringLiteral("OrderNo")), QStringLiteral("a"));
        // Supplier, customer and warehouse columns are added only when the plan configures that
        // key field.
        for (const QString *key : {&plan->SupplierNoField, &plan->CustomerNoField, &plan->WarehouseNoField}) {
            if (!key->isEmpty())
                copy(r.FindFieldByKeyFieldName(plan->ModuleNo, 1, *key), QStringLiteral("a"));
        }
        copy(field(*plan, 1, plan->AuditFlagField), QStringLiteral("a"));
        // Each plan detail field whose key field name is in the plan's detail key list is read
        // from b.
        for (const QString &key : splitList(plan->DetailUseKeyField)) {
            for (const TModuleFieldClass *f : r.moduleFields(plan->ModuleNo, 2)) {
                if (f->KeyFieldName == key)
                    copy(f, QStringLiteral("b"));
            }
        }
        copy(field(*plan, 2, q), QStringLiteral("b"));
        const TModuleFieldClass *planQuantity = field(*plan, 2, q);
        // Differences are chained: the first is c minus the plan, the second is d minus c. With
        // plan 10, c 8 and d 8, they are -2 and 0.
        QString previous = QStringLiteral("b.") + q;
        const struct
        {
            const TModuleClass *doc;
            const QuantityJoin *join;
            const char *alias;
            const char *difference;
            const char *caption;
        } followUps[] = {{first, &cj, "c", "QuantityDifference1", "差异数1"}, {second, &dj, "d", "QuantityDifference2", "差异数2"}};
        for (const auto &fu : followUps) {
            const TModuleFieldClass *source = field(*fu.doc, 2, fu.doc->QuantityField);
            // This column name joins the master table name and the quantity field with no
            // separator, unlike the progress columns above.
            const QString name = r.TableNameOf(fu.doc->ModuleNo, 1) + fu.doc->QuantityField;
            const QString current = QLatin1String(fu.alias) + QStringLiteral(".Quantity");
            // When no column type was found for the quantity, it falls back to numeric(18,3).
            const QString type = fu.join->type.isEmpty() ? QStringLiteral("numeric(18,3)") : fu.join->type;
            // If the document's quantity field exists, its settings are copied. Otherwise a plain
            // column of the chosen type is created.
            TModuleFieldClass *f = source ? addColumn(*report, *source, name, QString(), true, fu.doc->ModuleNo)
                                          : addPlainColumn(*report, name, QString(), type, QString());
            if (f) {
                // Whatever was copied, the column is repointed to the subquery's Quantity, and its
                // caption and type are reset.
                f->OriFieldName = current;
                f->FieldCaption = fu.doc->ModuleName + u'|' + (source ? source->FieldCaption : QString());
                f->FieldDataTypeCode = type;
                r.setFieldUseType(*f, QString());
            }
            const QString e = QStringLiteral("coalesce(%1,0)-coalesce(%2,0)").arg(current, previous);
            if (TModuleFieldClass *diff = addPlainColumn(*report, QString::fromLatin1(fu.difference), QString::fromUtf8(fu.caption),
                                                         planQuantity ? planQuantity->FieldDataTypeCode : type, QString())) {
                // A zero difference becomes null, so rows that agree show an empty cell. The
                // difference is cast to the plan quantity's type when that field exists.
                diff->OriFieldName = QStringLiteral("cast((case when %1=0 then null else %1 end) as %2)").arg(e, diff->FieldDataTypeCode);
                diff->SumFlag = true;
                if (planQuantity)
                    diff->ColumnWidth = planQuantity->ColumnWidth;
            }
            previous = current;
        }
    }
}

// ---------------------------------------------------------------- I

void ReportComposer::composeManufactureDayReport()
{
    // Builds the manufacture day report once, from quality-checked (QC) documents joined to their
    // manufacture order, the order's detail, and the sale plan.
    TModuleClass *report = module("frmReportGoodsManufactureOrderDay");
    const TModuleClass *qc = module("frmGoodsManufactureOrderQCQualified");
    const TModuleClass *plan = module("frmSalePlanOrder");
    // The manufacture document is the QC document's parent. It needs its own parent-number field
    // to reach the plan.
    const TModuleClass *manufacture = qc ? r.parentOf(*qc) : nullptr;
    if (!report || !qc || !plan || !manufacture || hasSql(*report) || qc->DetailTableName.isEmpty()
        || manufacture->DetailTableName.isEmpty() || manufacture->ParentOrderNoField.isEmpty())
        return;
    // When the QC document names no parent field, q.OrderNo itself is matched against m.OrderNo.
    const QString qLink = qc->ParentOrderNoField.isEmpty() ? QStringLiteral("OrderNo") : qc->ParentOrderNoField;
    QStringList keys;
    // Keys found in both detail tables narrow the join to n, so each QC detail row meets only the
    // matching manufacture detail row.
    for (const QString &k : splitList(manufacture->DetailUseKeyField)) {
        if (hasColumn(*qc, 2, k) && hasColumn(*manufacture, 2, k))
            keys << k;
    }
    QStringList equalities;
    for (const QString &k : keys)
        equalities << col(QStringLiteral("r"), k) + u'=' + col(QStringLiteral("n"), k);
    // The aliases are q/r for the QC master and detail, m/n for the manufacture master and detail,
    // and s for the plan master.
    QString from = u' ' + table(*qc, 1) + u' ' + id(QStringLiteral("q")) + lb + QStringLiteral(" Left join ") + table(*qc, 2) + u' '
                   + id(QStringLiteral("r")) + QStringLiteral(" on ") + col(QStringLiteral("q"), QStringLiteral("OrderNo")) + u'='
                   + col(QStringLiteral("r"), QStringLiteral("OrderNo")) + lb + QStringLiteral(" Left join ") + table(*manufacture, 1)
                   + u' ' + id(QStringLiteral("m")) + QStringLiteral(" on ") + col(QStringLiteral("q"), qLink) + u'='
                   + col(QStringLiteral("m"), QStringLiteral("OrderNo")) + lb + QStringLiteral(" Left join ") + table(*plan, 1) + u' '
                   + id(QStringLiteral("s")) + QStringLiteral(" on ") + col(QStringLiteral("m"), manufacture->ParentOrderNoField) + u'='
                   + col(QStringLiteral("s"), QStringLiteral("OrderNo")) + lb + QStringLiteral(" Left join ") + table(*manufacture, 2)
                   + u' ' + id(QStringLiteral("n")) + QStringLiteral(" on ") + col(QStringLiteral("m"), QStringLiteral("OrderNo")) + u'='
                   + col(QStringLiteral("n"), QStringLiteral("OrderNo"));
    // The key equalities extend the last join's on-clause, the one for n.
    if (!equalities.isEmpty())
        from += lb + QStringLiteral(" and ") + equalities.join(QStringLiteral(" and "));
    newSql(*report, from);

    if (const TModuleFieldClass *f = field(*qc, 1, QStringLiteral("OrderDate")))
        addColumn(*report, *f, f->FieldName, QStringLiteral("q"), true, qc->ModuleNo);
    // The plan order number column takes the plan module's name as its caption and is always
    // visible.
    if (const TModuleFieldClass *f = field(*plan, 1, QStringLiteral("OrderNo"))) {
        if (TModuleFieldClass *c = addColumn(*report, *f, f->FieldName, QStringLiteral("s"), true, plan->ModuleNo)) {
            c->FieldCaption = plan->ModuleName;
            c->VisibleFlag = true;
        }
    }
    if (const TModuleFieldClass *f = field(*plan, 1, plan->PlanFinishDateField))
        addColumn(*report, *f, f->FieldName, QStringLiteral("s"), true, plan->ModuleNo);
    if (!plan->CustomerNoField.isEmpty()) {
        if (const TModuleFieldClass *f = r.FindFieldByKeyFieldName(plan->ModuleNo, 1, plan->CustomerNoField))
            addColumn(*report, *f, f->FieldName, QStringLiteral("s"), true, plan->ModuleNo);
    }
    const QStringList useKeys = splitList(manufacture->DetailUseKeyField);
    // From the QC detail, this keeps report-visible fields keyed by a single key in the
    // manufacture key list, plus the quantity and remark fields.
    for (const TModuleFieldClass *f : r.moduleFields(qc->ModuleNo, 2)) {
        const bool keyed = f->ReportVisibleFlag && !f->KeyFieldName.isEmpty() && !f->KeyFieldName.contains(u',')
                           && useKeys.contains(f->KeyFieldName);
        const bool quantity = f->FieldName == qc->QuantityField;
        if (!keyed && !quantity && f->FieldName != qc->DetailRemarkField)
            continue;
        TModuleFieldClass *c = addColumn(*report, *f, f->FieldName, QStringLiteral("r"), true, qc->ModuleNo);
        if (!c)
            continue;
        c->VisibleFlag = true;
        // A column is searchable only when it references the QC detail's use module. Only the QC
        // quantity gets totalled.
        c->SearchFlag = f->RefModuleNo > 0 && f->RefModuleNo == qc->DetailUseModuleNo;
        c->SumFlag = quantity;
    }
    if (const TModuleFieldClass *f = field(*manufacture, 2, manufacture->QuantityField)) {
        // The manufacture quantity comes from n and is not summed, since one manufacture detail
        // row can meet several QC rows and would be counted once per row.
        if (TModuleFieldClass *c = addColumn(*report, *f, QStringLiteral("ManuQuantity"), QStringLiteral("n"), false, manufacture->ModuleNo)) {
            c->FieldCaption = manufacture->ModuleName + u'|' + f->FieldCaption;
            c->SumFlag = false;
            c->VisibleFlag = true;
            r.setFieldUseType(*c, QString());
        }
    }
}

}
