// Report compositions: the driver, reports over one document, unions of documents and the
// unfinished-parent reports.
#include "core/sql/ReportQuery.h"

#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"
#include "core/sql/ModuleQueryExpression.h"
#include "core/sql/ReportQueryComposer.h"

#include <QHash>
#include <QMap>

namespace tessaro::sql {

namespace report {

// Items are trimmed, and reading stops at the first empty item. "A, B" gives [A, B], "A,,B" gives
// only [A], and an empty text gives an empty list. Callers rely on each key's position to pair it
// with the referenced module's keys.
QStringList splitList(const QString &list)
{
    QStringList out;
    for (const QString &n : list.split(u',')) {
        const QString t = n.trimmed();
        if (t.isEmpty())
            break;
        out << t;
    }
    return out;
}

// Flips the sign of a column expression without stacking minus signs. "-a.X" gives "a.X", and
// "-(x)" gives "(x)". Anything else is wrapped, so "a.X" gives "-(a.X)".
QString negated(const QString &expression)
{
    const QString e = expression.trimmed();
    if (e.startsWith(u'-') && !e.startsWith(QLatin1String("-(")))
        return e.mid(1);
    if (e.startsWith(QLatin1String("-(")) && e.endsWith(u')')) {
        // "-(x)" back to "(x)" only when the parentheses enclose the whole rest.
        int depth = 0;
        bool whole = true;
        // For example, "-(a)+(b)" closes its first parenthesis at depth 0 before the end. whole
        // becomes false, and the result is "-(-(a)+(b))".
        for (qsizetype i = 1; i < e.size(); ++i) {
            if (e[i] == u'(')
                ++depth;
            else if (e[i] == u')' && --depth == 0 && i != e.size() - 1)
                whole = false;
        }
        if (whole)
            return e.mid(1);
    }
    return QStringLiteral("-(") + e + u')';
}

// Keeps the registry (r) and the dialect (d), plus a query composer built with the same options
// (q) for table names. lb is the statement line break placed between the clauses of every composed
// FROM text.
ReportComposer::ReportComposer(ModuleRegistry &registry, const SqlDialect &dialect, const ModuleQueryOptions &options)
    : r(registry), d(dialect), q(registry, dialect, options), lb(StatementLineBreak)
{
}

TModuleClass *ReportComposer::module(const char *code) const
{
    return r.GetModuleByCode(QString::fromLatin1(code));
}

bool ReportComposer::hasSql(const TModuleClass &report) const
{
    // A report that already has a table-1 SQL record counts as composed. The compose functions
    // test this first and leave such a report unchanged.
    return r.GetModuleSQL(report.ModuleNo, 1) != nullptr;
}

TModuleSQLClass *ReportComposer::newSql(TModuleClass &report, const QString &tableName)
{
    // Creates the report's table-1 SQL record and stores the composed FROM text as the table name
    // on both that record and the report.
    TModuleSQLClass *sql = r.AddModuleSQL(report.ModuleNo, 1);
    sql->TableName = tableName;
    report.TableName = tableName;
    return sql;
}

QString ReportComposer::table(const TModuleClass &m, int tableNo) const
{
    return q.moduleTable(m, r.TableNameOf(m.ModuleNo, tableNo));
}

QString ReportComposer::typedNull(const QString &type) const
{
    // With no type given, the null is typed nvarchar(3072). When the dialect has no typed form for
    // the type, a bare "null" is returned, so each branch of a union still emits the column.
    return d.typedNull(type.isEmpty() ? QStringLiteral("nvarchar(3072)") : type)
        .value_or(QStringLiteral("null"));
}

QString ReportComposer::castTo(const QString &expression, const QString &type) const
{
    // An unknown type code leaves the expression uncast.
    const auto t = SqlType::fromCode(type);
    if (!t)
        return expression;
    return d.cast(expression, t->valueType(), *t);
}

QString ReportComposer::expr(const QString &text, const QString &fallbackType) const
{
    // An expression that translates to nothing becomes a null typed by fallbackType. Otherwise the
    // translation is parenthesised so it can stand inside a larger select item.
    const QString sql = translateTrustedExpression(d, text, nullptr, false);
    return sql.isEmpty() ? typedNull(fallbackType) : u'(' + sql + u')';
}

const TModuleFieldClass *ReportComposer::field(const TModuleClass &m, int tableNo, const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    return r.GetModuleField(m.ModuleNo, tableNo, name);
}

bool ReportComposer::hasColumn(const TModuleClass &m, int tableNo, const QString &name) const
{
    return !columnType(m, tableNo, name).isEmpty();
}

// An empty result means the module table has no such column. A stored field gives its own type
// code; otherwise the name may be a key column that only a reference field names, and its type is
// taken from the referenced module's primary key.
QString ReportComposer::columnType(const TModuleClass &m, int tableNo, const QString &name) const
{
    if (name.isEmpty())
        return QString();
    if (const TModuleFieldClass *f = field(m, tableNo, name)) {
        if (f->isTableColumn())
            return f->FieldDataTypeCode;
    }
    for (const TModuleFieldClass *f : r.moduleFields(m.ModuleNo, tableNo)) {
        // Only reference fields of this table without an alias and not temporary count, since
        // their key fields are columns of this table itself.
        if (f->RefModuleNo <= 0 || f->IsTempField || !f->KeyFieldNameTableAlias.isEmpty())
            continue;
        const QStringList keys = splitList(f->KeyFieldName);
        const int i = int(keys.indexOf(name));
        if (i < 0)
            continue;
        if (const TModuleClass *ref = r.GetModuleByNo(f->RefModuleNo)) {
            const QStringList refKeys = splitList(ref->PrimaryKeyField);
            // For example, KeyFieldName "WarehouseNo" at index 0 paired with the referenced
            // PrimaryKeyField "WarehouseNo" yields that key field's type. A reference field that
            // lists the name but has no typed key at that position yields "int".
            if (i < refKeys.size())
                if (const TModuleFieldClass *k = r.GetModuleField(ref->ModuleNo, 1, refKeys[i]))
                    if (!k->FieldDataTypeCode.isEmpty())
                        return k->FieldDataTypeCode;
        }
        return QStringLiteral("int");
    }
    return QString();
}

TModuleFieldClass *ReportComposer::addColumn(TModuleClass &report, const TModuleFieldClass &source, const QString &name,
                                             const QString &alias, bool grouping, int sourceModuleNo)
{
    // A name already present in table 1 of the report is refused with null, so the first column
    // added under a name keeps it. Callers must check for null before touching the field.
    if (name.isEmpty() || r.GetModuleField(report.ModuleNo, 1, name))
        return nullptr;
    TModuleFieldClass *f = r.AppendModuleField(report.ModuleNo, 1, name);
    if (!f)
        return nullptr;
    // Field templates are recognised by ModuleNo 0. A template stays visible when either of its
    // visibility flags is set, while a module field is visible only when ReportVisibleFlag is set.
    const bool isTemplate = source.ModuleNo == 0;
    r.CopyModuleFieldProperties(source, *f);
    f->IsMainTableField = source.TableNo != 2;
    f->KeyFieldNameTableAlias = alias;
    // A renamed plain column reads its source name. For example, source "Quantity" added as "Qty"
    // gets OriFieldName "Quantity"; reference and expression columns keep what they had.
    if (name != source.FieldName && source.RefModuleNo == 0 && source.OriFieldName.isEmpty())
        f->OriFieldName = source.FieldName;
    f->ReadOnlyFlag = true;
    f->PrintFlag = true;
    f->RequiredFlag = false;
    f->VisibleFlag = isTemplate ? (source.VisibleFlag || source.ReportVisibleFlag) : source.ReportVisibleFlag;
    if (!grouping)
        f->GroupByFlag = false;
    // Sums are cleared for master-table sources; detail sources and templates keep their SumFlag.
    if (source.TableNo == 1)
        f->SumFlag = false;
    f->SourceModuleNo = sourceModuleNo;
    return f;
}

TModuleFieldClass *ReportComposer::addPlainColumn(TModuleClass &report, const QString &name, const QString &caption,
                                                  const QString &type, const QString &alias)
{
    // Unlike addColumn, no properties are copied, and only the given type, caption and alias are
    // set. A duplicate name returns null.
    if (r.GetModuleField(report.ModuleNo, 1, name))
        return nullptr;
    TModuleFieldClass *f = r.AppendModuleField(report.ModuleNo, 1, name);
    if (!f)
        return nullptr;
    f->FieldDataTypeCode = type;
    f->FieldCaption = caption;
    f->KeyFieldNameTableAlias = alias;
    f->ReadOnlyFlag = true;
    f->PrintFlag = true;
    f->VisibleFlag = true;
    f->ReportVisibleFlag = true;
    f->ColumnWidth = 80;
    f->IsMainTableField = true;
    return f;
}

QString ReportComposer::statisticExpression(const TModuleClass &m, ReportColumn::Statistic kind, const QString &alias,
                                            const TModuleFieldClass &f) const
{
    int flag = 0;
    // The statistic's sign comes from a module flag. For example, with UpdateInventoryFlag -1,
    // Quantity gives "-a.Qty" and Amount gives "a.Qty" unsigned. Invoice uses the parent's
    // UpdateAccountFlag negated, and 0 (unsigned) without a parent.
    switch (kind) {
    case ReportColumn::Statistic::None: return QString();
    case ReportColumn::Statistic::Quantity: flag = m.UpdateInventoryFlag; break;
    case ReportColumn::Statistic::Amount: flag = -m.UpdateInventoryFlag; break;
    case ReportColumn::Statistic::Payment: flag = m.UpdateAccountFlag; break;
    case ReportColumn::Statistic::Invoice: {
        const TModuleClass *p = r.parentOf(m);
        flag = p ? -p->UpdateAccountFlag : 0;
        break;
    }
    }
    const QString column = col(alias, f.FieldName);
    return flag < 0 ? u'-' + column : column;
}

// ---------------------------------------------------------------- A

namespace {

ReportColumn::Statistic statisticOf(const ModuleRegistry &r, const TModuleClass &m, const TModuleFieldClass &f)
{
    const QString &n = f.FieldName;
    // The checks run in this order, so a field that is both the quantity and the amount field
    // becomes a Quantity statistic.
    if (!m.QuantityField.isEmpty() && n == m.QuantityField)
        return ReportColumn::Statistic::Quantity;
    if (!m.AmountField.isEmpty() && n == m.AmountField)
        return ReportColumn::Statistic::Amount;
    if (!m.AccountPaymentAmountField.isEmpty() && n == m.AccountPaymentAmountField)
        return ReportColumn::Statistic::Payment;
    if (!m.InvoiceAmountField.isEmpty() && n == m.InvoiceAmountField) {
        const TModuleClass *p = r.parentOf(m);
        // An invoice statistic needs a parent that updates accounts; otherwise the field has no
        // statistic.
        if (p && p->UpdateAccountFlag != 0)
            return ReportColumn::Statistic::Invoice;
    }
    return ReportColumn::Statistic::None;
}

const char *statisticTemplate(ReportColumn::Statistic s)
{
    switch (s) {
    case ReportColumn::Statistic::Quantity: return "StatisticsQuantity";
    case ReportColumn::Statistic::Amount: return "StatisticsAmount";
    case ReportColumn::Statistic::Payment: return "StatisticsAccountPaymentAmount";
    case ReportColumn::Statistic::Invoice: return "StatisticsInvoiceAmountField";
    case ReportColumn::Statistic::None: break;
    }
    return "";
}

// The key that matches a column across the documents of a union: the use type, else the use
// type of the field its key names, else its key field names, else its name; a display column
// adds the name it reads in the referenced module.
QString unionKey(const ModuleRegistry &r, const TModuleClass &m, const TModuleFieldClass &f)
{
    // For example, use type 7 on a reference column whose referenced name is "GoodsName" gives
    // "u7|goodsname". Without any use type, KeyFieldName "A,B" gives "k:a,b" plus the reference
    // part, and a plain field "Remark" gives "n:remark".
    const QString ref = f.RefModuleNo > 0 ? u'|' + f.keyNameInReferencedModule().toLower() : QString();
    if (f.FieldUseTypeNo != 0)
        return u'u' + QString::number(f.FieldUseTypeNo) + ref;
    if (!f.KeyFieldName.isEmpty()) {
        const QString first = splitList(f.KeyFieldName).value(0);
        // The first key field is looked up in the master table and then the detail table; the
        // first match with a use type decides.
        for (int t = 1; t <= 2; ++t) {
            if (const TModuleFieldClass *k = r.GetModuleField(m.ModuleNo, t, first)) {
                if (k->FieldUseTypeNo != 0)
                    return u'u' + QString::number(k->FieldUseTypeNo) + ref;
            }
        }
        return QStringLiteral("k:") + f.KeyFieldName.toLower() + ref;
    }
    return QStringLiteral("n:") + f.FieldName.toLower();
}

}

QList<ReportColumn> ReportComposer::documentColumns(const TModuleClass &, const TModuleClass &m,
                                                    const DocumentReportOptions &o) const
{
    // Columns come out in this order: check, module name and period templates, then table-1 fields
    // (alias "a") and, with detail, table-2 fields (alias "b"). Each statistic follows right after
    // its source. take compares names case-insensitively, so the first column under a name wins.
    QList<ReportColumn> cols;
    QSet<QString> taken;
    auto take = [&](const QString &name) {
        if (taken.contains(name.toLower()))
            return false;
        taken.insert(name.toLower());
        return true;
    };
    auto templateColumn = [&](ReportColumn::Kind kind, const char *name) {
        const TModuleFieldClass *t = r.ReportFieldTemplate(QString::fromLatin1(name));
        if (!t || !take(t->FieldName))
            return;
        ReportColumn c;
        c.kind = kind;
        c.name = t->FieldName;
        c.source = t;
        c.expression = t->OriFieldName;
        cols << c;
    };
    if (o.check)
        templateColumn(ReportColumn::Kind::Check, "CheckedFlag");
    if (o.moduleName)
        templateColumn(ReportColumn::Kind::ModuleName, "ModuleName");
    if (o.period) {
        for (const char *p : {"OrderYear", "OrderMonth", "OrderDay"})
            templateColumn(ReportColumn::Kind::Period, p);
    }
    const bool detail = o.detail && !m.DetailTableName.isEmpty();
    QSet<QString> summedDetail;
    for (const TModuleFieldClass *f : r.moduleFields(m.ModuleNo, 2)) {
        if (f->SumFlag)
            summedDetail.insert(f->FieldName.toLower());
    }
    for (int t = 1; t <= (detail ? 2 : 1); ++t) {
        const QString alias = t == 1 ? QStringLiteral("a") : QStringLiteral("b");
        for (const TModuleFieldClass *f : r.moduleFields(m.ModuleNo, t)) {
            // Hidden fields are skipped in a detail report. In a master-only report, a hidden
            // field is kept only when it is "Sum" plus the name of a summed detail field, e.g.
            // "SumQuantity" when the detail field "Quantity" has SumFlag.
            if (!f->ReportVisibleFlag) {
                if (detail)
                    continue;
                const bool sumColumn = f->FieldName.startsWith(QLatin1String("Sum"))
                                       && summedDetail.contains(f->FieldName.mid(3).toLower());
                if (!sumColumn)
                    continue;
            }
            if (!take(f->FieldName))
                continue;
            ReportColumn c;
            c.kind = ReportColumn::Kind::Copy;
            c.name = f->FieldName;
            c.source = f;
            c.alias = alias;
            c.key = unionKey(r, m, *f);
            if (f->FieldName == m.ParentOrderNoField) {
                if (const TModuleFieldClass *tpl = r.ReportFieldTemplate(u"ParentOrderNo"))
                    c.statisticOf = tpl;  // properties come from the template (see materialize)
            }
            cols << c;
            if (!o.statistics)
                continue;
            const auto kind = statisticOf(r, m, *f);
            if (kind == ReportColumn::Statistic::None)
                continue;
            const TModuleFieldClass *tpl = r.ReportFieldTemplate(QString::fromLatin1(statisticTemplate(kind)));
            // A statistic whose template is missing or whose name is already taken is dropped,
            // while its copy column stays.
            if (!tpl || !take(tpl->FieldName))
                continue;
            ReportColumn s;
            s.kind = ReportColumn::Kind::Statistic;
            s.name = tpl->FieldName;
            s.source = tpl;
            s.alias = alias;
            s.statistic = kind;
            s.statisticOf = f;
            s.key = c.key;
            int flag = 0;
            switch (kind) {
            case ReportColumn::Statistic::Quantity: flag = m.UpdateInventoryFlag; break;
            case ReportColumn::Statistic::Amount: flag = -m.UpdateInventoryFlag; break;
            case ReportColumn::Statistic::Payment: flag = m.UpdateAccountFlag; break;
            case ReportColumn::Statistic::Invoice: flag = r.parentOf(m) ? -r.parentOf(m)->UpdateAccountFlag : 0; break;
            case ReportColumn::Statistic::None: break;
            }
            // For example, alias "b", field "Qty" and UpdateInventoryFlag -1 give "-b.Qty"; a flag
            // of 0 or above leaves the column unsigned.
            s.expression = (flag < 0 ? QStringLiteral("-") : QString()) + alias + u'.' + f->FieldName;
            cols << s;
        }
    }
    return cols;
}

void ReportComposer::materialize(TModuleClass &report, const TModuleClass &m, const QList<ReportColumn> &columns,
                                 bool grouping, bool unionForm)
{
    // Fields are added in list order, and addColumn refuses names already in the report, so
    // earlier columns take precedence.
    for (const ReportColumn &c : columns) {
        switch (c.kind) {
        case ReportColumn::Kind::Check:
            addColumn(report, *c.source, c.name, QString(), grouping, m.ModuleNo);
            break;
        case ReportColumn::Kind::ModuleName:
            addColumn(report, *c.source, c.name, QStringLiteral("a"), grouping, m.ModuleNo);
            break;
        case ReportColumn::Kind::Period:
        case ReportColumn::Kind::GoodsType:
        case ReportColumn::Kind::Statistic: {
            // In union form, every column is read from the union subquery aliased "a". Statistic
            // columns get a group-by flag only when grouping, while the other template columns
            // keep theirs.
            TModuleFieldClass *f = addColumn(report, *c.source, c.name, unionForm ? QStringLiteral("a") : QString(),
                                             grouping || c.kind != ReportColumn::Kind::Statistic, m.ModuleNo);
            if (!f)
                break;
            f->IsTempField = false;
            f->VisibleFlag = true;
            // The statistic takes the data type and finance flag of the field it is computed from,
            // not those of its template.
            if (c.kind == ReportColumn::Kind::Statistic && c.statisticOf) {
                f->FieldDataTypeCode = c.statisticOf->FieldDataTypeCode;
                f->FinanceFieldFlag = c.statisticOf->FinanceFieldFlag;
            }
            // In union form, the outer query reads the subquery's output columns by name, so the
            // stored expression is cleared. The document form writes the column's expression,
            // while goods-type columns keep the template's own expression.
            if (unionForm)
                f->OriFieldName.clear();
            else if (c.kind != ReportColumn::Kind::GoodsType)
                f->OriFieldName = c.expression;
            break;
        }
        case ReportColumn::Kind::Copy: {
            const bool parentNo = c.source->FieldName == m.ParentOrderNoField && c.statisticOf;
            TModuleFieldClass *f = addColumn(report, *c.source, c.name, unionForm ? QStringLiteral("a") : c.alias,
                                             grouping, m.ModuleNo);
            if (!f)
                break;
            if (parentNo) {
                // The template gives the properties; the column keeps its place and table.
                const QString alias = f->KeyFieldNameTableAlias;
                // Copying template properties overwrites the alias, so it is saved before and
                // restored after.
                r.CopyModuleFieldProperties(*c.statisticOf, *f);
                f->KeyFieldNameTableAlias = alias;
                f->ReadOnlyFlag = true;
                f->VisibleFlag = true;
                f->IsMainTableField = true;
                r.setFieldUseType(*f, QString());
                const TModuleClass *p = r.parentOf(m);
                // Walks up the ancestors to the first one with QuantityNeedToBeFinished; caption
                // and source module come from it. Without such an ancestor, the source stays the
                // document's own module.
                while (p && !p->QuantityNeedToBeFinished)
                    p = r.parentOf(*p);
                if (p) {
                    f->FieldCaption = p->ModuleName;
                    f->SourceModuleNo = p->ModuleNo;
                } else {
                    f->SourceModuleNo = m.ModuleNo;
                }
            }
            // In union form, plain copies read their column by name from the subquery, while
            // reference columns keep their OriFieldName.
            if (unionForm && f->RefModuleNo == 0)
                f->OriFieldName.clear();
            break;
        }
        }
    }
}

bool ReportComposer::composeDocumentReport(TModuleClass &report, const TModuleClass &m, const DocumentReportOptions &o)
{
    // Returns false, adding nothing, when the report already has SQL or the module has no master
    // table name.
    if (hasSql(report) || r.TableNameOf(m.ModuleNo, 1).isEmpty())
        return false;
    const bool detail = o.detail && !m.DetailTableName.isEmpty();
    // The FROM text is "<master> a", optionally followed by " left join <detail> b on
    // a.OrderNo=b.OrderNo".
    QString from = table(m, 1) + u' ' + id(QStringLiteral("a")) + lb;
    if (detail)
        from += QStringLiteral(" left join ") + table(m, 2) + u' ' + id(QStringLiteral("b")) + QStringLiteral(" on ")
                + col(QStringLiteral("a"), QStringLiteral("OrderNo")) + u'=' + col(QStringLiteral("b"), QStringLiteral("OrderNo"));
    // The effective detail setting is passed on, so the columns chosen match the tables actually
    // joined.
    DocumentReportOptions options = o;
    options.detail = detail;
    const QList<ReportColumn> columns = documentColumns(report, m, options);
    newSql(report, from);
    materialize(report, m, columns, o.grouping, false);
    return true;
}

// ---------------------------------------------------------------- B

bool ReportComposer::composeUnionReport(TModuleClass &report, QList<const TModuleClass *> sources)
{
    if (hasSql(report))
        return false;
    // Sources lacking a master table, a detail table or a detail table name are dropped; with none
    // left, nothing is composed.
    sources.removeIf([this](const TModuleClass *s) {
        return r.TableNameOf(s->ModuleNo, 1).isEmpty() || r.TableNameOf(s->ModuleNo, 2).isEmpty() || s->DetailTableName.isEmpty();
    });
    if (sources.isEmpty())
        return false;

    // 1. the columns every source has, keyed across the sources
    struct Keyed
    {
        const TModuleFieldClass *field;
        QString alias;
    };
    // keyed[i] maps each union key of source i to its first qualifying field, master before
    // detail, together with that field's table alias. A field qualifies when it is report-visible,
    // not temporary, and any OriFieldName it has is a plain name.
    QList<QHash<QString, Keyed>> keyed;
    for (const TModuleClass *s : sources) {
        QHash<QString, Keyed> map;
        for (int t = 1; t <= 2; ++t) {
            for (const TModuleFieldClass *f : r.moduleFields(s->ModuleNo, t)) {
                if (!f->ReportVisibleFlag || f->IsTempField)
                    continue;
                if (!f->OriFieldName.isEmpty() && !isPlainName(f->OriFieldName))
                    continue;
                const QString k = unionKey(r, *s, *f);
                if (!map.contains(k))
                    map.insert(k, {f, t == 1 ? QStringLiteral("a") : QStringLiteral("b")});
            }
        }
        keyed << map;
    }
    const TModuleClass &first = *sources.front();
    DocumentReportOptions o;
    o.moduleName = true;
    o.statistics = true;
    o.detail = true;
    o.period = true;
    o.grouping = true;
    // The column set comes from the first source with every option on; the other sources only need
    // to supply each column's key.
    QList<ReportColumn> all = documentColumns(report, first, o);
    QList<ReportColumn> columns;
    QSet<QString> keptKeys;
    for (const ReportColumn &c : all) {
        if (c.kind == ReportColumn::Kind::Copy) {
            if (c.source->IsTempField || (!c.source->OriFieldName.isEmpty() && !isPlainName(c.source->OriFieldName)))
                continue;
            bool everywhere = true;
            // A copy column is kept only when every source has a field under its key. The kept
            // keys then decide which statistic columns stay.
            for (const auto &map : keyed)
                everywhere = everywhere && map.contains(c.key);
            if (!everywhere)
                continue;
            keptKeys.insert(c.key);
            columns << c;
            // After GoodsName, the goods-type code and name template columns are added; each
            // branch fills them from the goods joins or with typed nulls.
            if (c.name == QLatin1String("GoodsName")) {
                for (const char *g : {"GoodsTypeCode", "GoodsTypeName"}) {
                    const TModuleFieldClass *t = r.ReportFieldTemplate(QString::fromLatin1(g));
                    if (!t)
                        continue;
                    ReportColumn gc;
                    gc.kind = ReportColumn::Kind::GoodsType;
                    gc.name = t->FieldName;
                    gc.source = t;
                    gc.expression = t->OriFieldName;
                    columns << gc;
                }
            }
        } else if (c.kind == ReportColumn::Kind::Statistic) {
            if (keptKeys.contains(c.key))
                columns << c;
        } else {
            columns << c;
        }
    }
    // Adjacent duplicates (a goods-type column that the document has itself) go.
    QSet<QString> names;
    // Every later column whose name matches an earlier one, case-insensitively, is removed.
    columns.removeIf([&names](const ReportColumn &c) {
        if (names.contains(c.name.toLower()))
            return true;
        names.insert(c.name.toLower());
        return false;
    });
    const bool goodsTypes = std::any_of(columns.cbegin(), columns.cend(),
                                        [](const ReportColumn &c) { return c.kind == ReportColumn::Kind::GoodsType; });
    const TModuleClass *goods = module("frmGoods");
    const TModuleClass *goodsType = module("frmGoodsType");

    // 3. one SELECT per source (two for account transfers)
    QStringList selects;
    for (int i = 0; i < sources.size(); ++i) {
        const TModuleClass &s = *sources[i];
        const auto &map = keyed[i];
        // A source gets the goods joins only when goods-type columns exist, both goods modules
        // exist, and its detail table has GoodsNo.
        const bool goodsJoin = goodsTypes && goods && goodsType && hasColumn(s, 2, QStringLiteral("GoodsNo"));
        // A source with a to-account column gets a second SELECT pass, in which the account column
        // reads ToAccountNoField instead.
        const bool hasTransfer = !s.ToAccountNoField.isEmpty() && !s.AccountNoField.isEmpty()
                                 && (hasColumn(s, 1, s.ToAccountNoField) || hasColumn(s, 2, s.ToAccountNoField));
        const int passes = hasTransfer ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const bool transfer = pass == 1;
            // negate starts false in each pass and turns true once the account copy column is
            // processed. Only statistic columns emitted after it in a transfer pass are negated.
            bool negate = false;
            QStringList items;
            QSet<QString> emitted;
            // Every branch walks the same column list and emits one item per name, using typed
            // nulls where the source lacks a value, so union all lines the branches up by
            // position.
            auto emitItem = [&](const QString &sql, const QString &name) {
                if (emitted.contains(name.toLower()))
                    return;
                emitted.insert(name.toLower());
                items << sql + QStringLiteral(" as ") + id(name);
            };
            for (const ReportColumn &c : columns) {
                switch (c.kind) {
                // Check columns emit no select item; materialize adds them to the report without
                // an alias.
                case ReportColumn::Kind::Check: break;
                case ReportColumn::Kind::ModuleName:
                    // Each row carries its source module number as an integer literal, named by
                    // the template's KeyFieldName or else "ModuleNo".
                    emitItem(d.integerLiteral(s.ModuleNo), c.source->KeyFieldName.isEmpty() ? QStringLiteral("ModuleNo") : c.source->KeyFieldName);
                    break;
                case ReportColumn::Kind::Period:
                    emitItem(expr(c.expression, c.source->FieldDataTypeCode), c.name);
                    break;
                case ReportColumn::Kind::GoodsType: {
                    const QString column = c.source->OriFieldName.section(u'.', 1);
                    emitItem(goodsJoin && !column.isEmpty() ? col(QStringLiteral("gt"), column) : typedNull(c.source->FieldDataTypeCode), c.name);
                    break;
                }
                case ReportColumn::Kind::Statistic: {
                    const TModuleFieldClass *sf = nullptr;
                    QString alias;
                    const QString fieldName = c.statistic == ReportColumn::Statistic::Quantity ? s.QuantityField
                                              : c.statistic == ReportColumn::Statistic::Amount ? s.AmountField
                                              : c.statistic == ReportColumn::Statistic::Payment ? s.AccountPaymentAmountField
                                                                                                : s.InvoiceAmountField;
                    // The source's statistic field is looked for in the detail table first, then
                    // in the master table.
                    for (int t = 2; t >= 1 && !sf; --t) {
                        if (hasColumn(s, t, fieldName)) {
                            sf = field(s, t, fieldName);
                            alias = t == 1 ? QStringLiteral("a") : QStringLiteral("b");
                        }
                    }
                    const QString type = c.statisticOf ? c.statisticOf->FieldDataTypeCode : c.source->FieldDataTypeCode;
                    // statisticExpression sets the sign from the source's own flags, and the
                    // transfer pass may flip it once more with negated.
                    QString sql = sf ? statisticExpression(s, c.statistic, alias, *sf) : QString();
                    if (sql.isEmpty())
                        sql = typedNull(type);
                    else if (transfer && negate)
                        sql = negated(sql);
                    emitItem(sql, c.name);
                    break;
                }
                case ReportColumn::Kind::Copy: {
                    const TModuleFieldClass &f1 = *c.source;
                    const Keyed k = map.value(c.key, Keyed{nullptr, QString()});
                    const TModuleFieldClass *fi = k.field;
                    const bool account = fi && (fi->FieldName == s.AccountNoField
                                                || splitList(fi->KeyFieldName).contains(s.AccountNoField));
                    if (account)
                        negate = true;
                    auto sourceColumn = [&](const QString &name) {
                        if (transfer && name == s.AccountNoField)
                            return col(hasColumn(s, 1, s.ToAccountNoField) ? QStringLiteral("a") : QStringLiteral("b"),
                                       s.ToAccountNoField);
                        return col(k.alias, name);
                    };
                    // The output key fields of the first source's column are paired by position
                    // with this source's key fields. A differing count, or a key this source's
                    // table lacks, yields a null typed by the first source's column type.
                    if (f1.RefModuleNo > 0) {
                        const QStringList outs = splitList(f1.KeyFieldName);
                        const QStringList ins = fi && fi->RefModuleNo > 0 ? splitList(fi->KeyFieldName) : QStringList();
                        const int f1Table = f1.TableNo;
                        for (int n = 0; n < outs.size(); ++n) {
                            if (ins.size() == outs.size() && hasColumn(s, fi->TableNo, ins[n]))
                                emitItem(sourceColumn(ins[n]), outs[n]);
                            else
                                emitItem(typedNull(columnType(first, f1Table, outs[n])), outs[n]);
                        }
                    } else {
                        QString sql;
                        if (fi && fi->RefModuleNo == 0) {
                            // A plain column reads its OriFieldName when set, else its name, and
                            // falls back to a typed null when that column is absent.
                            const QString name = fi->OriFieldName.isEmpty() ? fi->FieldName : fi->OriFieldName;
                            if (hasColumn(s, fi->TableNo, name))
                                sql = sourceColumn(name);
                        }
                        emitItem(sql.isEmpty() ? typedNull(f1.FieldDataTypeCode) : sql, c.name);
                    }
                    break;
                }
                }
            }
            QString joins;
            if (goodsJoin) {
                // The joins use the first primary key field of the goods and goods-type modules,
                // or the default names when none is set.
                const QString goodsKey = splitList(goods->PrimaryKeyField).value(0, QStringLiteral("GoodsNo"));
                const QString typeKey = splitList(goodsType->PrimaryKeyField).value(0, QStringLiteral("GoodsTypeNo"));
                joins = QStringLiteral(" left join ") + table(*goods, 1) + QStringLiteral(" \"g\" on ")
                        + col(QStringLiteral("b"), QStringLiteral("GoodsNo")) + u'=' + col(QStringLiteral("g"), goodsKey) + lb
                        + QStringLiteral(" left join ") + table(*goodsType, 1) + QStringLiteral(" \"gt\" on ")
                        + col(QStringLiteral("g"), typeKey) + u'=' + col(QStringLiteral("gt"), typeKey);
            }
            QStringList where;
            // Rows whose edit date is null are left out, and return modules also leave out detail
            // rows with zero quantity.
            if (!s.EditDateField.isEmpty() && hasColumn(s, 1, s.EditDateField))
                where << col(QStringLiteral("a"), s.EditDateField) + QStringLiteral(" is not null");
            if (s.IsReturnModule && hasColumn(s, 2, s.QuantityField))
                where << col(QStringLiteral("b"), s.QuantityField) + QStringLiteral("<>0");
            QString select = QStringLiteral("select ") + items.join(u',') + lb + QStringLiteral(" from ") + table(s, 1)
                             + u' ' + id(QStringLiteral("a")) + lb + QStringLiteral(" inner join ") + table(s, 2) + u' '
                             + id(QStringLiteral("b")) + QStringLiteral(" on ") + col(QStringLiteral("a"), QStringLiteral("OrderNo"))
                             + u'=' + col(QStringLiteral("b"), QStringLiteral("OrderNo"));
            if (!joins.isEmpty())
                select += lb + joins;
            if (!where.isEmpty())
                select += lb + QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
            selects << select;
        }
    }
    // The branches are wrapped as "( select ... union all select ... ) a", so the report reads
    // them as a single table aliased "a".
    const QString from = u'(' + lb + selects.join(lb + QStringLiteral(" union all ") + lb) + lb + QStringLiteral(") ")
                         + id(QStringLiteral("a"));
    newSql(report, from);
    // Report fields are built from the first source's columns in union form, with grouping on.
    materialize(report, first, columns, true, true);
    return true;
}

// ---------------------------------------------------------------- C

void ReportComposer::composeUnfinishedParentReports()
{
    // When several modules name the same unfinished-parent report, only the first composes it,
    // because hasSql skips it afterwards.
    for (TModuleClass *x : r.modules()) {
        TModuleClass *u = r.GetModuleByNo(x->UnfinishedParentReportModuleNo);
        const TModuleClass *p = r.parentOf(*x);
        if (!u || !p || hasSql(*u))
            continue;
        TModuleFieldClass *planFinish = nullptr;
        bool wasVisible = false;
        // The parent's plan-finish date field is made report-visible so the document columns
        // include it. Its flag is restored after composing, whether or not composing succeeded.
        for (int t = 1; t <= 2 && !planFinish; ++t) {
            if ((planFinish = r.GetModuleField(p->ModuleNo, t, p->PlanFinishDateField))) {
                wasVisible = planFinish->ReportVisibleFlag;
                planFinish->ReportVisibleFlag = true;
            }
        }
        DocumentReportOptions o;
        o.detail = true;
        const bool done = composeDocumentReport(*u, *p, o);
        if (planFinish)
            planFinish->ReportVisibleFlag = wasVisible;
        if (!done)
            continue;
        QStringList conditions;
        struct Flag
        {
            QString name;
            bool flagOne;
        };
        // The audit flag must equal 1, and the abandon and detail-finish flags must be null or 0;
        // a flag whose column the parent lacks in both tables adds no condition.
        const Flag flags[] = {{p->AuditFlagField, true}, {p->QuantityAbandonFinishFlagField, false},
                              {p->DetailQuantityFinishFlagField, false}};
        for (const Flag &fl : flags) {
            const QString &name = fl.name;
            QString alias;
            if (hasColumn(*p, 1, name))
                alias = QStringLiteral("a");
            else if (hasColumn(*p, 2, name))
                alias = QStringLiteral("b");
            else
                continue;
            // For example, an audit flag "Audited" on the master gives "a.Audited=1", and a detail
            // flag "Done" gives "coalesce(b.Done,0)=0".
            conditions << (fl.flagOne ? alias + u'.' + name + QStringLiteral("=1")
                                      : QStringLiteral("coalesce(") + alias + u'.' + name + QStringLiteral(",0)=0"));
            // These columns are already fixed by the condition, so they are removed from the
            // report's search.
            if (TModuleFieldClass *f = r.GetModuleField(u->ModuleNo, 1, name))
                f->SearchFlag = false;
        }
        // The joined conditions replace any condition the SQL record had.
        if (TModuleSQLClass *sql = r.GetModuleSQL(u->ModuleNo, 1))
            sql->SQLCondition = conditions.join(QStringLiteral(" and "));
    }
}

// ---------------------------------------------------------------- driver

void ReportComposer::run()
{
    // Per-document reports, in module order of the documents.
    QMap<int, QList<const TModuleClass *>> byReport;
    QList<int> order;
    // Order modules are grouped by their report, keeping the order in which each report is first
    // seen; modules whose report does not exist are skipped.
    for (const TModuleClass *m : r.modules()) {
        if (m->ReportModuleNo <= 0 || !isOrderModule(*m) || !r.GetModuleByNo(m->ReportModuleNo))
            continue;
        if (!byReport.contains(m->ReportModuleNo))
            order << m->ReportModuleNo;
        byReport[m->ReportModuleNo].append(m);
    }
    for (int reportNo : order) {
        TModuleClass *report = r.GetModuleByNo(reportNo);
        const QList<const TModuleClass *> docs = byReport.value(reportNo);
        const TModuleClass *firstDoc = docs.front();
        const TModuleClass *primary = r.GetModuleByNo(firstDoc->PrimarySubModuleNo);
        // A union is composed only when several documents share the report and the first
        // document's primary sub-module is not "Finish". Otherwise the report covers the first
        // document alone.
        const bool completion = primary && primary->PrefFieldName == QLatin1String("Finish");
        bool composed = false;
        if (docs.size() > 1 && !completion) {
            composed = composeUnionReport(*report, docs);
        } else {
            DocumentReportOptions o;
            o.detail = true;
            o.period = true;
            o.grouping = true;
            composed = composeDocumentReport(*report, *firstDoc, o);
        }
        // Progress subqueries are added only for these two document codes, and only when the
        // report was composed here.
        if (composed && (firstDoc->ModuleCode == QLatin1String("frmSalePlanOrder")
                         || firstDoc->ModuleCode == QLatin1String("frmGoodsManufactureOrder")))
            addProgressSubQueries(*report, *firstDoc);
    }
    composeUnfinishedParentReports();
    composeHistoricalInventory();
    composeQuantityDifferenceReports();

    // Collects the order modules matching take, in registry order, into one union report. Nothing
    // happens when the report module is missing or already has SQL.
    auto unionOf = [this](const char *code, const std::function<bool(const TModuleClass &)> &take) {
        TModuleClass *report = module(code);
        if (!report || hasSql(*report))
            return;
        QList<const TModuleClass *> docs;
        for (const TModuleClass *m : r.modules()) {
            if (isOrderModule(*m) && take(*m))
                docs << m;
        }
        composeUnionReport(*report, docs);
    };
    unionOf("frmReportWarehouse", [](const TModuleClass &m) {
        return m.UpdateInventoryFlag != 0 && m.ModuleUseTypeCode == ModuleUseTypeCode::Goods;
    });
    composeWarehouseProfit();
    unionOf("frmReportPaymentOrder", [](const TModuleClass &m) { return m.UpdateAccountFlag != 0; });
    unionOf("frmReportInvoiceOrder", [](const TModuleClass &m) { return m.ModuleUseTypeCode == ModuleUseTypeCode::Invoice; });
    unionOf("frmReportAllOrder", [](const TModuleClass &) { return true; });
    composeManufactureDayReport();
}

}

void ComposeReports(ModuleRegistry &registry, const SqlDialect &dialect, const ModuleQueryOptions &options)
{
    // Each call builds a fresh composer and runs every composition once.
    report::ReportComposer composer(registry, dialect, options);
    composer.run();
}

ColumnAllowList ConditionSlotColumns(const ModuleRegistry &registry, const SqlDialect &dialect, int moduleNo)
{
    const TModuleClass *m = registry.GetModuleByNo(moduleNo);
    // Only the historical-inventory report gets an allow list; any other module yields an empty
    // one.
    if (!m || m->ModuleCode != QLatin1String("frmReportHistoricalInventory"))
        return ColumnAllowList();
    report::ReportComposer composer(const_cast<ModuleRegistry &>(registry), dialect, {});
    ColumnAllowList columns = composer.movementColumns(ModuleUseTypeCode::Goods);
    if (const TModuleClass *sku = registry.GetModuleByCode(u"frmGoodsSKU")) {
        for (const TModuleFieldClass *f : registry.moduleFields(sku->ModuleNo, 1)) {
            // Every SKU table column except password-control fields is allowed under alias "u",
            // next to the goods movement columns.
            if (f->isTableColumn() && f->ControlTypeCode != ControlTypeCode::PasswordText)
                columns.add(QStringLiteral("u"), f->FieldName, f->FieldDataTypeCode);
        }
    }
    return columns;
}

}
