/*
 * Turns a client's read request for a module table into one parameterised SQL statement.
 * composeModuleRead finds the module, refuses "*" on joined tables, then tries the cached
 * null-reference statement and, when the texts name columns only the reference form joins, the
 * reference form. The parsed field list, condition and ordering come back as SQL pieces with bound
 * parameters. groupingOf adds grouped fields and sums, and the statement is assembled with the
 * fixed condition and a row limit. Every refusal here is a 422.
 */
#include "server/reads/ModuleReadQuery.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/sql/ConditionSql.h"
#include "server/reads/ModuleStatements.h"
#include "server/rpc/RpcRefusal.h"

namespace tessaro::server {

using sql::ComposedStatement;
using sql::ConditionError;
using sql::ConditionErrorCode;
using sql::StatementForm;

namespace {

// The status of every refusal composed here.
constexpr int Unprocessable = 422;

[[noreturn]] void refuse(const QString &text)
{
    throw RpcRefusal(Unprocessable, text);
}

// Only these two errors send composition on to the reference form; any other error is reported at
// once.
bool isColumnProblem(const ConditionError &e)
{
    return e.code == ConditionErrorCode::UnknownColumn || e.code == ConditionErrorCode::AmbiguousColumn;
}

// Exact lookup first, then a case-insensitive scan, so "customerno" still finds "CustomerNo".
const TModuleFieldClass *findField(const ModuleRegistry &r, int moduleNo, int tableNo, const QString &name)
{
    if (const TModuleFieldClass *f = r.GetModuleField(moduleNo, tableNo, name))
        return f;
    for (const TModuleFieldClass *f : r.moduleFields(moduleNo, tableNo)) {
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    }
    return nullptr;
}

// Types maps a lower-cased result name to its data type; composeModuleRead merges it into the
// read's result types.
struct Grouping
{
    QString selectList;
    QString groupBy;
    QHash<QString, QString> types;
};

// The select list and GROUP BY of a grouped read: each grouped field under its name (a
// reference field with its key columns, so the client can complete the rows), then the sum of
// every summed field.
Grouping groupingOf(const ModuleRegistry &r, const sql::SqlDialect &d, const ComposedStatement &s,
                    const sql::GroupList &groups)
{
    Grouping g;
    QStringList items;
    QStringList by;
    QSet<QString> named;
    QSet<QString> grouped;
    // Skips a name already added, compared in lower case, so a field both grouped and summed, or a
    // key shared by two groups, is selected once.
    auto add = [&](const QString &expression, const QString &name, const QString &type) {
        if (named.contains(name.toLower()))
            return;
        named.insert(name.toLower());
        items << expression + QStringLiteral(" as ") + d.quoteIdentifier(name);
        if (!type.isEmpty())
            g.types.insert(name.toLower(), type);
    };
    for (const auto &column : groups.columns) {
        const TModuleFieldClass *f = findField(r, s.moduleNo, s.tableNo, column->text);
        const auto it = f ? s.fieldSelects.constFind(f->FieldName.toLower()) : s.fieldSelects.constEnd();
        // A group column that is no field, not selectable in this statement or secret is refused
        // as unknown, so secret columns cannot be probed by grouping.
        if (!f || it == s.fieldSelects.constEnd() || s.secretColumns.contains(f->FieldName, Qt::CaseInsensitive)) {
            ConditionError e;
            e.code = ConditionErrorCode::UnknownColumn;
            e.part = sql::ConditionPart::GroupBy;
            e.piece = column->columnText();
            e.position = column->position;
            refuse(e.message());
        }
        const sql::FieldSelect &fs = *it;
        // A reference field's key columns are selected and grouped ahead of its display
        // expression; `grouped` keeps each expression once in GROUP BY.
        for (int i = 0; i < fs.keyColumns.size(); ++i) {
            add(fs.keyColumns[i], fs.keyNames[i], QString());
            if (!grouped.contains(fs.keyColumns[i])) {
                grouped.insert(fs.keyColumns[i]);
                by << fs.keyColumns[i];
            }
        }
        add(fs.expression, f->FieldName, fs.dataType);
        if (!grouped.contains(fs.expression)) {
            grouped.insert(fs.expression);
            by << fs.expression;
        }
    }
    // Sums only plain summed fields not already selected; placeholders and reference fields are
    // skipped. A known type code casts the sum back to the column's type.
    for (const TModuleFieldClass *f : r.moduleFields(s.moduleNo, s.tableNo)) {
        if (!f->SumFlag || named.contains(f->FieldName.toLower()))
            continue;
        const auto it = s.fieldSelects.constFind(f->FieldName.toLower());
        if (it == s.fieldSelects.constEnd() || it->placeholder || !it->keyColumns.isEmpty())
            continue;
        const auto type = sql::SqlType::fromCode(it->dataType);
        QString sum = QStringLiteral("sum(") + it->expression + u')';
        if (type)
            sum = d.cast(sum, type->valueType(), *type);
        add(sum, f->FieldName, it->dataType);
    }
    g.selectList = items.join(u',');
    g.groupBy = by.join(QStringLiteral(", "));
    return g;
}

}

QString rowCapRefusal(int rowCap)
{
    return QStringLiteral("查询结果超过 %1 行的上限，请增加查询条件后再查询。").arg(rowCap);
}

ModuleReadQuery composeModuleRead(const ModuleRegistry &registry, const sql::SqlDialect &dialect,
                                  const ModuleReadRequest &request, int rowCap)
{
    const TModuleClass *module = registry.GetModuleByNo(request.moduleNo);
    if (!module)
        refuse(QStringLiteral("模块不存在：%1。").arg(request.moduleNo));
    // Table 0 means the master table.
    const int tableNo = request.tableNo == 0 ? 1 : request.tableNo;
    if (tableNo != 1 && tableNo != 2)
        refuse(QStringLiteral("模块【%1】没有表 %2。").arg(module->ModuleName).arg(request.tableNo));

    // "*" and "x.*" from outside name the module table's own columns at most: the columns of
    // joined tables (employees behind a salesperson, say) are never fetched wholesale.
    {
        // A field list the grammar refuses is left here unchecked; the composition below reports
        // its error.
        ConditionError listError;
        if (const auto list = sql::FieldList::parse(request.fieldList, &listError)) {
            // Only "*" qualified by the module table's own alias passes; an unqualified "*" or
            // another table's is refused, naming "a" when the alias is empty.
            const QString own = moduleStatement(registry, dialect, request.moduleNo, tableNo, StatementForm::NullReference).alias;
            for (const sql::FieldListItem &item : list->items) {
                if (item.expr && item.expr->kind == sql::ConditionNode::Kind::Star
                    && (own.isEmpty() || item.expr->qualifier.compare(own, Qt::CaseInsensitive) != 0))
                    refuse(QStringLiteral("字段列表中只能用 %1.* 表示本表的全部字段：%2")
                               .arg(own.isEmpty() ? QStringLiteral("a") : own,
                                    item.expr->qualifier.isEmpty() ? QStringLiteral("*") : item.expr->qualifier + QStringLiteral(".*")));
            }
        }
    }

    // The null-reference form unless the texts name a display column that only the reference
    // form joins.
    const ComposedStatement *statement = nullptr;
    std::optional<sql::ReadRequestSql> pieces;
    ConditionError firstError;
    // The first form that composes wins. When the reference form also fails, the message is always
    // the null-reference form's error, the one a client naming no display column would get.
    for (StatementForm form : {StatementForm::NullReference, StatementForm::Reference}) {
        const ComposedStatement &s = moduleStatement(registry, dialect, request.moduleNo, tableNo, form);
        if (!s.valid)
            refuse(QStringLiteral("模块【%1】的表 %2 没有可查询的数据。").arg(module->ModuleName).arg(tableNo));
        ConditionError error;
        // With a condition slot the condition is checked against the slot's inner columns, while
        // field list and ordering use the result columns.
        const sql::ColumnAllowList &columns = s.hasConditionSlot ? s.slotColumns : s.columns;
        if (s.hasConditionSlot) {
            // The condition goes inside the statement (its own columns there); the field list
            // and ordering name the statement's result columns. One parameter list for both.
            sql::ReadRequestSql combined;
            sql::ConditionSqlWriter inner(dialect, columns, &combined.parameters);
            sql::ConditionSqlWriter outer(dialect, s.columns, &combined.parameters);
            // Each step runs only if the previous one succeeded, so `error` holds the first
            // failure in the order list, condition, ordering.
            const auto list = sql::FieldList::parse(request.fieldList, &error);
            const auto listSql = list ? outer.fieldList(*list, &error) : std::nullopt;
            const auto cond = listSql ? sql::Condition::parse(request.where, &error) : std::nullopt;
            const auto condSql = cond ? inner.condition(*cond, &error) : std::nullopt;
            const auto order = condSql ? sql::OrderList::parse(request.orderBy, &error) : std::nullopt;
            const auto orderSql = order ? outer.orderBy(*order, &error) : std::nullopt;
            if (orderSql) {
                combined.fieldList = *listSql;
                // The field list's top count becomes the read's own limit.
                combined.limit = list->top;
                combined.where = *condSql;
                combined.orderBy = *orderSql;
                pieces = std::move(combined);
            }
        } else {
            // Without a slot the library composes all three texts against the statement's columns
            // at once.
            pieces = sql::composeReadRequest(dialect, columns, request.where, request.fieldList, request.orderBy, {}, &error);
        }
        if (pieces) {
            statement = &s;
            break;
        }
        if (form == StatementForm::NullReference)
            firstError = error;
        if (!isColumnProblem(error))
            refuse(form == StatementForm::NullReference ? error.message() : firstError.message());
        if (form == StatementForm::Reference)
            refuse(firstError.message());
    }
    const ComposedStatement &s = *statement;

    ModuleReadQuery out;
    out.referenceForm = s.form == StatementForm::Reference;
    out.parameters = pieces->parameters;
    out.resultTypes = s.resultTypes;
    out.secretColumns = s.secretColumns;

    QString selectList = s.selectList;
    QString groupBy;
    // Table-only reads select just the module table's columns; a client field list below still
    // replaces this.
    if (request.tableOnly)
        selectList = dialect.quoteIdentifier(s.alias) + QStringLiteral(".*");
    ConditionError groupError;
    const auto groups = sql::GroupList::parse(request.groupBy, &groupError);
    if (!groups)
        refuse(groupError.message());
    // The grouped select list is used only when the client gave no field list, but the grouping's
    // result types are merged either way.
    if (!groups->isEmpty()) {
        const Grouping g = groupingOf(registry, dialect, s, *groups);
        groupBy = g.groupBy;
        if (pieces->fieldList.isEmpty())
            selectList = g.selectList;
        for (auto it = g.types.constBegin(); it != g.types.constEnd(); ++it)
            out.resultTypes.insert(it.key(), it.value());
    }
    if (!pieces->fieldList.isEmpty())
        selectList = pieces->fieldList;

    QString from = s.fromClause;
    QString where;
    // With a slot the client's condition goes inside the FROM clause, and the WHERE keeps only the
    // fixed condition.
    if (s.hasConditionSlot) {
        from = sql::substituteCondition(from, pieces->where);
        where = sql::whereClause({s.fixedCondition});
    } else {
        where = sql::whereClause({s.fixedCondition, pieces->where});
    }
    out.sql = QStringLiteral("select ") + selectList + sql::StatementLineBreak + QStringLiteral(" from ") + from + where;
    if (!groupBy.isEmpty())
        out.sql += QStringLiteral(" group by ") + groupBy;
    if (!pieces->orderBy.isEmpty())
        out.sql += QStringLiteral(" order by ") + pieces->orderBy;
    // One row above the cap lets the caller tell an over-cap result: a cap of 1000 gives LIMIT
    // 1001, a client top of 50 gives 50, and a cap of 0 or less leaves only the client's top.
    std::int64_t limit = std::int64_t(rowCap) + 1;
    if (rowCap <= 0)
        limit = -1;
    if (pieces->limit && (limit < 0 || *pieces->limit < limit))
        limit = *pieces->limit;
    if (limit >= 0)
        out.sql += dialect.limitClause(limit);
    return out;
}

}
