/*
 * Turns parsed search conditions, field lists, order lists and group lists into SQL text for one
 * dialect. bind checks each column reference against the allow list and attaches its SQL and type,
 * then write renders the bound tree recursively, adding parentheses by precedence. Every literal
 * is appended to the shared parameter list and replaced by a placeholder numbered by its position
 * there, so the order of write calls decides the numbering. composeReadRequest runs all four parts
 * through one writer, so the placeholders count up across the whole request. whereClause and
 * substituteCondition are plain text helpers for joining conditions and filling a statement
 * template.
 */
#include "core/sql/ConditionSql.h"

#include "core/sql/ConditionBinder.h"
#include "core/sql/ConditionLexer.h"

namespace tessaro::sql {

namespace {

using Kind = ConditionNode::Kind;

// Higher numbers bind tighter; wrap parenthesizes a child whose level is below the minimum its
// parent asks for.
enum Precedence { POr = 1, PAnd = 2, PNot = 3, PPredicate = 4, PAdditive = 5, PMultiplicative = 6, PUnary = 7, PPrimary = 8 };

// Literals, columns, cast, case and functions fall to PPrimary and so are never wrapped.
int precedenceOf(const BoundNode &n)
{
    switch (n.kind) {
    case Kind::Or: return POr;
    case Kind::And: return PAnd;
    case Kind::Not: return PNot;
    case Kind::Compare:
    case Kind::Like:
    case Kind::Between:
    case Kind::In:
    case Kind::IsNull: return PPredicate;
    case Kind::Arithmetic:
        return n.arith == ArithOp::Add || n.arith == ArithOp::Subtract ? PAdditive : PMultiplicative;
    case Kind::Negate: return PUnary;
    default: return PPrimary;
    }
}

// The trailing return is reached only for a value outside the listed enumerators.
const char *compareText(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal: return "=";
    case CompareOp::NotEqual: return "<>";
    case CompareOp::Less: return "<";
    case CompareOp::LessEqual: return "<=";
    case CompareOp::Greater: return ">";
    case CompareOp::GreaterEqual: return ">=";
    }
    return "=";
}

}

// Every literal written by this writer is appended to parameters, which supplies the placeholder
// numbers.
ConditionSqlWriter::ConditionSqlWriter(const SqlDialect &dialect, const ColumnAllowList &columns,
                                       SqlParameterList *parameters)
    : m_dialect(dialect), m_columns(columns), m_parameters(parameters)
{
}

// With condition set, the node goes to bindCondition as a boolean expression, otherwise to
// bindValue; part tags any error with the clause it came from.
std::optional<BoundNode> ConditionSqlWriter::bind(const ConditionNode &node, ConditionPart part, bool condition,
                                                  ConditionError *error)
{
    const ColumnResolver resolver = [this, part](const ConditionNode &col, ConditionError *err) -> std::optional<ColumnBinding> {
        // Fills the error with the column text as written and its position, clears detail, and
        // yields no binding.
        auto refuse = [&](ConditionErrorCode code) -> std::optional<ColumnBinding> {
            if (err) {
                err->code = code;
                err->part = part;
                err->piece = col.columnText();
                err->position = col.position;
                err->detail.clear();
            }
            return std::nullopt;
        };
        ColumnBinding b;
        // With no allow list in force, the reference is emitted as written and its type is left
        // unknown.
        if (m_columns.allowsAnyColumn()) {
            b.sql = m_dialect.columnReference(col.qualifier, col.text);
            b.name = col.text;
            return b;
        }
        const AllowedColumn *found = nullptr;
        switch (m_columns.find(col.qualifier, col.text, &found)) {
        case ColumnAllowList::Match::Unknown: return refuse(ConditionErrorCode::UnknownColumn);
        case ColumnAllowList::Match::Ambiguous: return refuse(ConditionErrorCode::AmbiguousColumn);
        case ColumnAllowList::Match::Found: break;
        }
        // An unrecognized type code leaves the binding's type unset, which turns off the text-only
        // handling in write.
        if (!found->dataType.isEmpty()) {
            if (const auto t = SqlType::fromCode(found->dataType))
                b.type = t->valueType();
        }
        b.name = found->name;
        // A computed column is pasted in parentheses so that operators around it cannot split it;
        // isExpression lets fieldList give it a name.
        if (!found->expression.isEmpty()) {
            b.sql = u'(' + found->expression + u')';
            b.isExpression = true;
        } else {
            // The alias and name come from the allow list entry, not from the text the caller
            // wrote.
            b.sql = m_dialect.columnReference(found->alias, found->name);
        }
        return b;
    };
    return condition ? bindCondition(node, part, resolver, error) : bindValue(node, part, resolver, error);
}

QString ConditionSqlWriter::write(const BoundNode &n)
{
    // The right operand of arithmetic is wrapped at p + 1, so a - (b - c) keeps its parentheses (5
    // < 6) while (a - b) - c is written as a - b - c.
    auto wrap = [this](const BoundNode &child, int minimum) {
        const QString text = write(child);
        return precedenceOf(child) < minimum ? u'(' + text + u')' : text;
    };
    // Only a non-literal side of text type is collated; literals and sides of other or unknown
    // types pass through.
    auto textSide = [this](const BoundNode &side, const QString &text) {
        return !side.isLiteral() && side.type == ValueType::Text ? m_dialect.binaryCollation(text) : text;
    };

    switch (n.kind) {
    case Kind::Text:
    case Kind::Number:
        // The value is appended before numbering, so the first literal gets placeholder 1, the
        // second 2, and so on.
        m_parameters->append(n.value);
        return m_dialect.parameter(int(m_parameters->size()), n.value);
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Column:
        return n.column.sql;
    case Kind::Star:
        return QStringLiteral("*");
    case Kind::Negate:
        // Anything that is not primary is parenthesized, so negating a + b gives -(a + b).
        return u'-' + wrap(n.children[0], PPrimary);
    case Kind::Arithmetic: {
        const int p = precedenceOf(n);
        const QString l = wrap(n.children[0], p);
        const QString r = wrap(n.children[1], p + 1);
        switch (n.arith) {
        case ArithOp::Add: return l + QStringLiteral(" + ") + r;
        case ArithOp::Subtract: return l + QStringLiteral(" - ") + r;
        case ArithOp::Multiply: return l + QStringLiteral(" * ") + r;
        // Division goes to the dialect, which decides how it is written for that engine.
        case ArithOp::Divide: return m_dialect.divide(l, r);
        }
        return QString();
    }
    case Kind::Compare: {
        QString l = wrap(n.children[0], PAdditive);
        QString r = wrap(n.children[1], PAdditive);
        // Equality needs no collation; for ordering, only one side is collated: the left if that
        // changed it, otherwise the right. col < 'x' collates col; 'x' < col leaves the literal
        // alone and collates col.
        if (n.compare != CompareOp::Equal && n.compare != CompareOp::NotEqual) {
            // Texts are ordered by code point on both engines.
            const QString collated = textSide(n.children[0], l);
            if (collated != l)
                l = collated;
            else
                r = textSide(n.children[1], r);
        }
        return l + u' ' + QLatin1String(compareText(n.compare)) + u' ' + r;
    }
    case Kind::Like: {
        // Placeholders are numbered in writing order: write the pieces one statement at a time.
        const QString subject = wrap(n.children[0], PAdditive);
        const QString pattern = wrap(n.children[1], PAdditive);
        return m_dialect.like(subject, n.children[0].type, pattern, n.negated);
    }
    case Kind::Between: {
        // Only the subject is collated; the bounds are written as they are.
        const QString x = textSide(n.children[0], wrap(n.children[0], PAdditive));
        const QString lo = wrap(n.children[1], PAdditive);
        const QString hi = wrap(n.children[2], PAdditive);
        return x + (n.negated ? QStringLiteral(" not between ") : QStringLiteral(" between ")) + lo
               + QStringLiteral(" and ") + hi;
    }
    case Kind::In: {
        // The first child is the subject and each later child is one list item.
        QStringList items;
        for (std::size_t i = 1; i < n.children.size(); ++i)
            items << write(n.children[i]);
        return wrap(n.children[0], PAdditive) + (n.negated ? QStringLiteral(" not in (") : QStringLiteral(" in ("))
               + items.join(QStringLiteral(", ")) + u')';
    }
    case Kind::IsNull:
        return wrap(n.children[0], PAdditive) + (n.negated ? QStringLiteral(" is not null") : QStringLiteral(" is null"));
    case Kind::Not:
        // The operand is always parenthesized, whatever its precedence.
        return QStringLiteral("not (") + write(n.children[0]) + u')';
    case Kind::And:
    case Kind::Or: {
        // "and" inside "or" gets parentheses too, for the reader's sake.
        const int p = n.kind == Kind::Or ? PNot : PAnd;
        QStringList parts;
        for (const auto &c : n.children)
            parts << wrap(c, p);
        return parts.join(n.kind == Kind::And ? QStringLiteral(" and ") : QStringLiteral(" or "));
    }
    case Kind::Cast:
        // A cast null becomes the dialect's typed null instead of a cast applied to "null".
        if (n.children[0].kind == Kind::Null)
            return m_dialect.typedNull(n.castType);
        return m_dialect.cast(write(n.children[0]), n.children[0].type, n.castType);
    case Kind::Case: {
        QString out = QStringLiteral("case");
        // Children are when/then pairs followed by an optional else, so five children with an else
        // give (5 - 1) / 2 = 2 pairs.
        const std::size_t pairs = (n.children.size() - (n.hasElse ? 1 : 0)) / 2;
        for (std::size_t k = 0; k < pairs; ++k) {
            out += QStringLiteral(" when ") + write(n.children[2 * k]);
            out += QStringLiteral(" then ") + write(n.children[2 * k + 1]);
        }
        if (n.hasElse)
            out += QStringLiteral(" else ") + write(n.children.back());
        return out + QStringLiteral(" end");
    }
    case Kind::Function: {
        // The first argument; coalesce uses all children instead.
        const BoundNode &a = n.children[0];
        switch (n.function) {
        case FunctionId::Coalesce: {
            QStringList args;
            for (const auto &c : n.children)
                args << write(c);
            return m_dialect.coalesce(args);
        }
        case FunctionId::Year: return m_dialect.datePart(DatePart::Year, write(a), a.type);
        case FunctionId::Month: return m_dialect.datePart(DatePart::Month, write(a), a.type);
        case FunctionId::Day: return m_dialect.datePart(DatePart::Day, write(a), a.type);
        case FunctionId::Abs: return QStringLiteral("abs(") + write(a) + u')';
        case FunctionId::Round: {
            const QString x = write(a);
            // Without a digits argument, the literal text 0 is passed rather than a parameter.
            return m_dialect.round(x, n.children.size() > 1 ? write(n.children[1]) : QStringLiteral("0"));
        }
        case FunctionId::Upper: return m_dialect.upper(write(a), a.type);
        case FunctionId::Lower: return m_dialect.lower(write(a), a.type);
        case FunctionId::Length: return m_dialect.length(write(a), a.type);
        case FunctionId::Substring: {
            const QString x = write(a);
            const QString start = write(n.children[1]);
            const QString length = write(n.children[2]);
            return m_dialect.substring(x, a.type, start, length);
        }
        }
        return QString();
    }
    }
    return QString();
}

// An empty condition yields an empty string, which is a success; no result means binding failed
// and error is filled.
std::optional<QString> ConditionSqlWriter::condition(const Condition &condition, ConditionError *error)
{
    if (condition.isEmpty())
        return QString();
    auto bound = bind(*condition.root(), ConditionPart::Condition, true, error);
    if (!bound)
        return std::nullopt;
    return write(*bound);
}

// A bare * passes through unchanged; alias.* is accepted only when the allow list knows the alias,
// and is otherwise reported as UnknownColumn with the piece "alias.*". An empty list yields an
// empty string.
std::optional<QString> ConditionSqlWriter::fieldList(const FieldList &list, ConditionError *error)
{
    QStringList items;
    for (const auto &item : list.items) {
        const ConditionNode &e = *item.expr;
        if (e.kind == Kind::Star) {
            if (e.qualifier.isEmpty()) {
                items << QStringLiteral("*");
                continue;
            }
            if (!m_columns.hasAlias(e.qualifier)) {
                if (error) {
                    error->code = ConditionErrorCode::UnknownColumn;
                    error->part = ConditionPart::FieldList;
                    error->piece = e.qualifier + QStringLiteral(".*");
                    error->position = e.position;
                    error->detail.clear();
                }
                return std::nullopt;
            }
            items << m_dialect.quoteIdentifier(e.qualifier) + QStringLiteral(".*");
            continue;
        }
        auto bound = bind(e, ConditionPart::FieldList, false, error);
        if (!bound)
            return std::nullopt;
        QString text = write(*bound);
        // An explicit alias wins; otherwise a computed column is named after its allowed name so
        // the result column still has that name.
        if (!item.alias.isEmpty())
            text += QStringLiteral(" as ") + m_dialect.quoteIdentifier(item.alias);
        else if (bound->kind == Kind::Column && bound->column.isExpression)
            text += QStringLiteral(" as ") + m_dialect.quoteIdentifier(bound->column.name);
        items << text;
    }
    return items.join(QStringLiteral(", "));
}

// Only descending items get a keyword; ascending items are written bare.
std::optional<QString> ConditionSqlWriter::orderBy(const OrderList &list, ConditionError *error)
{
    QStringList items;
    for (const auto &item : list.items) {
        auto bound = bind(*item.expr, ConditionPart::OrderBy, false, error);
        if (!bound)
            return std::nullopt;
        items << write(*bound) + (item.descending ? QStringLiteral(" desc") : QString());
    }
    return items.join(QStringLiteral(", "));
}

std::optional<QString> ConditionSqlWriter::groupBy(const GroupList &list, ConditionError *error)
{
    QStringList items;
    for (const auto &column : list.columns) {
        auto bound = bind(*column, ConditionPart::GroupBy, false, error);
        if (!bound)
            return std::nullopt;
        items << write(*bound);
    }
    return items.join(QStringLiteral(", "));
}

// Field list, where, group by and order by are parsed and written in that order with one writer,
// so placeholder numbers follow that order. The first parse or write failure returns no result,
// leaving the error filled by the failing step.
std::optional<ReadRequestSql> composeReadRequest(const SqlDialect &dialect, const ColumnAllowList &columns,
                                                 QStringView where, QStringView fieldList,
                                                 QStringView orderBy, QStringView groupBy,
                                                 ConditionError *error)
{
    ReadRequestSql out;
    ConditionSqlWriter writer(dialect, columns, &out.parameters);

    const auto fields = FieldList::parse(fieldList, error);
    if (!fields)
        return std::nullopt;
    const auto fieldSql = writer.fieldList(*fields, error);
    if (!fieldSql)
        return std::nullopt;
    out.fieldList = *fieldSql;
    out.limit = fields->top;

    const auto condition = Condition::parse(where, error);
    if (!condition)
        return std::nullopt;
    const auto whereSql = writer.condition(*condition, error);
    if (!whereSql)
        return std::nullopt;
    out.where = *whereSql;

    const auto groups = GroupList::parse(groupBy, error);
    if (!groups)
        return std::nullopt;
    const auto groupSql = writer.groupBy(*groups, error);
    if (!groupSql)
        return std::nullopt;
    out.groupBy = *groupSql;

    const auto order = OrderList::parse(orderBy, error);
    if (!order)
        return std::nullopt;
    const auto orderSql = writer.orderBy(*order, error);
    if (!orderSql)
        return std::nullopt;
    out.orderBy = *orderSql;

    // The cap counts values from all four parts together. The error is filed under the condition
    // part with position -1 and no piece; detail carries a message with the cap.
    if (out.parameters.size() > ConditionLimits::MaxValues) {
        if (error) {
            error->code = ConditionErrorCode::TooManyValues;
            error->part = ConditionPart::Condition;
            error->piece.clear();
            error->position = -1;
            error->detail = QStringLiteral("最多 %1 个").arg(ConditionLimits::MaxValues);
        }
        return std::nullopt;
    }
    return out;
}

// Blank entries are dropped and each remaining one is trimmed and parenthesized, so {"a=1", " ",
// "b=2 or c=3"} gives " where (a=1) and (b=2 or c=3)". With no non-blank entries the result is an
// empty string, not a bare "where".
QString whereClause(const QStringList &conditions)
{
    QStringList parts;
    for (const QString &c : conditions) {
        if (!c.trimmed().isEmpty())
            parts << u'(' + c.trimmed() + u')';
    }
    if (parts.isEmpty())
        return QString();
    return QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

// Every "%s" is replaced; a blank condition becomes 1=1 so the template stays a valid statement
// that matches every row.
QString substituteCondition(const QString &statement, const QString &condition)
{
    QString out = statement;
    const QString c = condition.trimmed();
    out.replace(QStringLiteral("%s"), c.isEmpty() ? QStringLiteral("1=1") : u'(' + c + u')');
    return out;
}

}
