/*
 * Turns a parsed condition tree into a typed bound tree: columns are resolved through the caller's
 * resolver, literals become typed parameters, and operands that cannot share a type are refused. A
 * Binder serves one call of bindCondition or bindValue. bind recurses over the tree, and the first
 * failure writes the error and unwinds as an empty result through every level. Literals are bound
 * after the typed operands beside them, so they take the type of the column or expression they
 * meet.
 */
#include "core/sql/ConditionBinder.h"

#include "core/sql/SqlLiteral.h"

namespace tessaro::sql {

namespace {

using Kind = ConditionNode::Kind;
using C = ConditionErrorCode;

// The fallback covers a kind value outside the enum.
ValueType typeOfParameter(const SqlParameter &p)
{
    switch (p.type) {
    case SqlParameter::Type::Text: return ValueType::Text;
    case SqlParameter::Type::Integer: return ValueType::Integer;
    case SqlParameter::Type::Decimal: return ValueType::Decimal;
    case SqlParameter::Type::DateTime: return ValueType::DateTime;
    }
    return ValueType::Unknown;
}

class Binder
{
public:
    Binder(ConditionPart part, const ColumnResolver &resolver, ConditionError *error)
        : m_part(part), m_resolver(resolver), m_error(error)
    {
    }

    // Records code, part, piece and source position, then returns nullopt, so optional-returning
    // code can return it directly and bool-returning code ignores it.
    std::nullopt_t fail(C code, const ConditionNode &at, const QString &piece, const QString &detail = QString())
    {
        if (m_error) {
            m_error->code = code;
            m_error->part = m_part;
            m_error->piece = piece;
            m_error->position = at.position;
            m_error->detail = detail;
        }
        return std::nullopt;
    }

    // Other kinds give an empty piece, and callers then fall back to a type word or a fixed text.
    static QString pieceOf(const ConditionNode &n)
    {
        switch (n.kind) {
        case Kind::Text: return u'\'' + n.text + u'\'';
        case Kind::Number: return n.text;
        case Kind::Column: return n.columnText();
        case Kind::Function: return n.text;
        default: return QString();
        }
    }

    // Example: against an integer column the text '12' becomes the integer 12, ' 1.5 ' becomes the
    // decimal 1.5 after trimming, and 'abc' is NotANumber; a number literal against a text column
    // becomes its text as written, and against a date it is refused.
    std::optional<BoundNode> literal(const ConditionNode &n, ValueType context)
    {
        BoundNode b;
        b.kind = n.kind;
        b.position = n.position;
        if (n.kind == Kind::Text) {
            switch (context) {
            case ValueType::Integer:
            case ValueType::Decimal: {
                const QString t = n.text.trimmed();
                if (const auto i = SqlLiteral::integerOf(t))
                    b.value = SqlParameter::fromInteger(*i);
                else if (SqlLiteral::isDecimalText(t))
                    b.value = SqlParameter::fromDecimal(t);
                else
                    return fail(C::NotANumber, n, pieceOf(n));
                break;
            }
            case ValueType::DateTime: {
                const auto ms = SqlLiteral::parseDateTimeLiteral(n.text);
                if (!ms)
                    return fail(C::NotADate, n, pieceOf(n));
                b.value = SqlParameter::fromDateTime(*ms);
                break;
            }
            default:
                b.value = SqlParameter::fromText(n.text);
                break;
            }
        } else {
            // Number literal: with an Unknown or numeric context, a number that reads as an
            // integer stays integer and one like 2.5 is kept as decimal text.
            if (context == ValueType::DateTime)
                return fail(C::NotADate, n, pieceOf(n));
            if (context == ValueType::Text)
                b.value = SqlParameter::fromText(n.text);
            else if (const auto i = SqlLiteral::integerOf(n.text))
                b.value = SqlParameter::fromInteger(*i);
            else
                b.value = SqlParameter::fromDecimal(n.text);
        }
        // The parameter's own type becomes the node type, and a text value also keeps a UTF-8
        // copy.
        b.type = typeOfParameter(b.value);
        if (b.value.type == SqlParameter::Type::Text)
            b.utf8 = b.value.text.toUtf8();
        return b;
    }

    // Unknown fits anything and numeric types fit each other; text and dates fit only themselves.
    static bool compatible(ValueType a, ValueType b)
    {
        return a == ValueType::Unknown || b == ValueType::Unknown || a == b || (isNumeric(a) && isNumeric(b));
    }
    // The common type of two compatible types (an integer with a decimal is a decimal).
    static ValueType common(ValueType a, ValueType b)
    {
        if (a == ValueType::Unknown)
            return b;
        if (b == ValueType::Unknown || a == b)
            return a;
        return ValueType::Decimal;
    }
    static QString typeWord(ValueType t)
    {
        switch (t) {
        case ValueType::Integer: return QStringLiteral("整数");
        case ValueType::Decimal: return QStringLiteral("小数");
        case ValueType::Text: return QStringLiteral("文字");
        case ValueType::DateTime: return QStringLiteral("日期");
        default: return QStringLiteral("未知");
        }
    }

    // Binds nodes that share one type (the sides of a comparison, BETWEEN and IN, the arguments
    // of coalesce, the results of CASE): the typed, non-literal ones first; the literals then take
    // their common type. Values of different kinds (a text with a number, a date with a text
    // expression ...) are refused: the engines would compare them by different rules, and
    // PostgreSQL not at all.
    bool bindGroup(const std::vector<const ConditionNode *> &nodes, std::vector<BoundNode> &out,
                   ValueType &groupType)
    {
        // Slots are filled out of order, non-literals first, then moved out in the original order,
        // so out keeps the operand order of nodes.
        std::vector<std::optional<BoundNode>> bound(nodes.size());
        groupType = ValueType::Unknown;
        // The first clash is reported at that operand, named by its text or its type word, with
        // both types in the detail.
        auto join = [&](std::size_t i) {
            const ValueType t = bound[i]->type;
            if (!compatible(groupType, t)) {
                const QString piece = pieceOf(*nodes[i]);
                fail(C::TypeMismatch, *nodes[i], piece.isEmpty() ? typeWord(t) : piece,
                     typeWord(t) + QStringLiteral(" 与 ") + typeWord(groupType));
                return false;
            }
            groupType = common(groupType, t);
            return true;
        };
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i]->isLiteral())
                continue;
            bound[i] = bind(*nodes[i], ValueType::Unknown);
            if (!bound[i] || !join(i))
                return false;
        }
        // Every literal sees the type settled by the non-literals. A group of only literals gives
        // Unknown, so 1 = '1' binds an integer and a text and is refused as a type mismatch.
        const ValueType context = groupType;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (!nodes[i]->isLiteral())
                continue;
            bound[i] = literal(*nodes[i], context);
            if (!bound[i] || !join(i))
                return false;
        }
        for (auto &b : bound)
            out.push_back(std::move(*b));
        return true;
    }

    static std::vector<const ConditionNode *> raw(const std::vector<ConditionNodePtr> &nodes)
    {
        std::vector<const ConditionNode *> out;
        out.reserve(nodes.size());
        for (const auto &n : nodes)
            out.push_back(n.get());
        return out;
    }

    // Integers, decimals and operands of unknown type pass; a text or date is reported with the
    // Concatenation code.
    bool requireNumeric(const BoundNode &b, const ConditionNode &n)
    {
        if (b.type == ValueType::Text || b.type == ValueType::DateTime) {
            fail(C::Concatenation, n, pieceOf(n).isEmpty() ? QString::fromLatin1(valueTypeName(b.type)) : pieceOf(n));
            return false;
        }
        return true;
    }

    // A non-negative integer literal argument (round digits, substring start and length).
    std::optional<BoundNode> integerArgument(const ConditionNode &fn, const ConditionNode &arg, std::int64_t min,
                                             std::int64_t max)
    {
        // Only a number literal within [min, max] is accepted, as in round(x, 2); a column, an
        // expression or 16 digits is a BadArgument on the function.
        const auto v = arg.kind == Kind::Number ? SqlLiteral::integerOf(arg.text) : std::nullopt;
        if (!v || *v < min || *v > max)
            return fail(C::BadArgument, fn, fn.text,
                        QStringLiteral("%1 应为 %2 到 %3 的整数").arg(pieceOf(arg).isEmpty() ? QStringLiteral("参数") : pieceOf(arg)).arg(min).arg(max));
        return literal(arg, ValueType::Integer);
    }

    std::optional<BoundNode> bind(const ConditionNode &n, ValueType context)
    {
        if (n.isLiteral())
            return literal(n, context);

        // Every operator field is copied whatever the kind, so the branches below only add
        // children and a type.
        BoundNode b;
        b.kind = n.kind;
        b.position = n.position;
        b.compare = n.compare;
        b.arith = n.arith;
        b.function = n.function;
        b.negated = n.negated;
        b.hasElse = n.hasElse;
        b.castType = n.castType;

        switch (n.kind) {
        case Kind::Text:
        case Kind::Number:
            break;  // handled above
        case Kind::Null:
            return b;
        case Kind::Star:
            return fail(C::Syntax, n, QStringLiteral("*"));
        case Kind::Column: {
            auto col = m_resolver(n, m_error);
            if (!col)
                return std::nullopt;
            // Binary columns are refused wherever they stand, even under is null.
            if (col->type == ValueType::Blob)
                return fail(C::BinaryColumn, n, n.columnText());
            b.column = *col;
            b.type = col->type;
            return b;
        }
        case Kind::Negate: {
            auto child = bind(*n.children[0], ValueType::Unknown);
            if (!child || !requireNumeric(*child, *n.children[0]))
                return std::nullopt;
            b.type = child->type;
            b.children.push_back(std::move(*child));
            return b;
        }
        case Kind::Arithmetic: {
            ValueType t;
            if (!bindGroupLoose(n, b, t))
                return std::nullopt;
            for (std::size_t i = 0; i < 2; ++i) {
                if (!requireNumeric(b.children[i], *n.children[i]))
                    return std::nullopt;
            }
            // Integer with integer stays integer and any decimal side makes a decimal: 7 / 2 binds
            // as integer, 7 / 2.0 as decimal.
            const ValueType l = b.children[0].type, r = b.children[1].type;
            if (l == ValueType::Integer && r == ValueType::Integer)
                b.type = ValueType::Integer;
            else if (l == ValueType::Decimal || r == ValueType::Decimal)
                b.type = ValueType::Decimal;
            return b;
        }
        case Kind::Compare: {
            // A comparison with a null literal becomes an is [not] null test of the other side;
            // only = and <> are accepted, so a.Note <> null binds as a.Note is not null. With null
            // on both sides the right one is tested.
            const bool leftNull = n.children[0]->kind == Kind::Null;
            const bool rightNull = n.children[1]->kind == Kind::Null;
            if (leftNull || rightNull) {
                if (n.compare != CompareOp::Equal && n.compare != CompareOp::NotEqual)
                    return fail(C::NullComparison, n, QStringLiteral("null"));
                BoundNode isNull;
                isNull.kind = Kind::IsNull;
                isNull.position = n.position;
                isNull.negated = n.compare == CompareOp::NotEqual;
                auto tested = bind(leftNull ? *n.children[1] : *n.children[0], ValueType::Unknown);
                if (!tested)
                    return std::nullopt;
                isNull.children.push_back(std::move(*tested));
                return isNull;
            }
            // Otherwise both sides form one type group: a.GoodsNo = '12' compares with the integer
            // 12, and a.GoodsNo = 'x' is refused.
            ValueType t;
            if (!bindGroup(raw(n.children), b.children, t))
                return std::nullopt;
            return b;
        }
        case Kind::Between:
        case Kind::In: {
            ValueType t;
            if (!bindGroup(raw(n.children), b.children, t))
                return std::nullopt;
            return b;
        }
        // Both value and pattern are bound in text context, so a number literal pattern becomes
        // text; a column keeps its own type.
        case Kind::Like: {
            for (const auto &c : n.children) {
                auto bc = bind(*c, ValueType::Text);
                if (!bc)
                    return std::nullopt;
                b.children.push_back(std::move(*bc));
            }
            return b;
        }
        // Children are bound without context, so a literal child keeps its own type.
        case Kind::IsNull:
        case Kind::Not:
        case Kind::And:
        case Kind::Or: {
            for (const auto &c : n.children) {
                auto bc = bind(*c, ValueType::Unknown);
                if (!bc)
                    return std::nullopt;
                b.children.push_back(std::move(*bc));
            }
            return b;
        }
        case Kind::Cast: {
            // A literal is read as the target type ("cast('3' as int)" is the number 3, a text
            // that is no number is refused). Only dates and date literals become dates: PostgreSQL
            // refuses numbers, and SQLite would read a number or a text of digits as a Julian day.
            const ValueType target = n.castType.valueType();
            // Only a literal child is read in the target type; an expression child keeps its own.
            auto child = bind(*n.children[0], n.children[0]->isLiteral() ? target : ValueType::Unknown);
            if (!child)
                return std::nullopt;
            if (target == ValueType::DateTime && child->type != ValueType::DateTime && child->type != ValueType::Unknown)
                return fail(C::TypeMismatch, n, QStringLiteral("cast"), typeWord(child->type) + QStringLiteral(" 与 ")
                                                                       + typeWord(target));
            b.children.push_back(std::move(*child));
            b.type = n.castType.valueType();
            return b;
        }
        case Kind::Case: {
            // Children alternate condition and value; the value positions and a trailing else form
            // one type group, so when c0 then 1 when c1 then 'x' end is refused.
            std::vector<const ConditionNode *> values;
            for (std::size_t i = 1; i < n.children.size(); i += 2)
                values.push_back(n.children[i].get());
            if (n.hasElse)
                values.push_back(n.children.back().get());
            std::vector<BoundNode> boundValues;
            ValueType t;
            if (!bindGroup(values, boundValues, t))
                return std::nullopt;
            // With an else the count is odd: five children give (5 - 1) / 2 = 2 pairs, rebuilt as
            // condition, value, condition, value, else.
            const std::size_t pairs = (n.children.size() - (n.hasElse ? 1 : 0)) / 2;
            std::size_t v = 0;
            for (std::size_t k = 0; k < pairs; ++k) {
                auto cond = bind(*n.children[2 * k], ValueType::Unknown);
                if (!cond)
                    return std::nullopt;
                b.children.push_back(std::move(*cond));
                b.children.push_back(std::move(boundValues[v++]));
            }
            if (n.hasElse)
                b.children.push_back(std::move(boundValues[v++]));
            b.type = t;
            return b;
        }
        case Kind::Function:
            return bindFunction(n, b);
        }
        return fail(C::Syntax, n, pieceOf(n));
    }

    // Both operands of an arithmetic node, each literal keeping its own type.
    bool bindGroupLoose(const ConditionNode &n, BoundNode &b, ValueType &t)
    {
        t = ValueType::Unknown;
        for (const auto &c : n.children) {
            auto bc = bind(*c, ValueType::Unknown);
            if (!bc)
                return false;
            b.children.push_back(std::move(*bc));
        }
        return true;
    }

    std::optional<BoundNode> bindFunction(const ConditionNode &n, BoundNode &b)
    {
        const auto &args = n.children;
        switch (n.function) {
        // The arguments form one type group and the call takes its type.
        case FunctionId::Coalesce: {
            ValueType t;
            if (!bindGroup(raw(args), b.children, t))
                return std::nullopt;
            b.type = t;
            return b;
        }
        case FunctionId::Year:
        case FunctionId::Month:
        case FunctionId::Day: {
            // Date context makes a text literal parse as a date and refuses a number literal.
            auto a = bind(*args[0], ValueType::DateTime);
            if (!a)
                return std::nullopt;
            // Dates only: SQLite would read a number, or a text of digits, as a Julian day.
            if (a->type != ValueType::DateTime && a->type != ValueType::Unknown)
                return fail(C::BadArgument, n, n.text, QStringLiteral("应为日期"));
            b.children.push_back(std::move(*a));
            b.type = ValueType::Integer;
            return b;
        }
        case FunctionId::Abs:
        case FunctionId::Round: {
            // Decimal context lets a text literal such as '2.5' serve as a number; abs keeps its
            // argument's type while round gives a decimal, with 0 to 15 digits.
            auto a = bind(*args[0], ValueType::Decimal);
            if (!a)
                return std::nullopt;
            if (a->type == ValueType::Text || a->type == ValueType::DateTime)
                return fail(C::BadArgument, n, n.text, QStringLiteral("应为数字"));
            b.type = n.function == FunctionId::Abs ? a->type : ValueType::Decimal;
            b.children.push_back(std::move(*a));
            if (args.size() > 1) {
                auto digits = integerArgument(n, *args[1], 0, 15);
                if (!digits)
                    return std::nullopt;
                b.children.push_back(std::move(*digits));
            }
            return b;
        }
        case FunctionId::Upper:
        case FunctionId::Lower:
        case FunctionId::Length:
        case FunctionId::Substring: {
            // Text context turns a number literal into its text, while a column of another type is
            // taken as it is; substring's start runs 1 to 1000000 and its length 0 to 1000000.
            auto a = bind(*args[0], ValueType::Text);
            if (!a)
                return std::nullopt;
            b.children.push_back(std::move(*a));
            if (n.function == FunctionId::Substring) {
                auto start = integerArgument(n, *args[1], 1, 1000000);
                if (!start)
                    return std::nullopt;
                auto length = integerArgument(n, *args[2], 0, 1000000);
                if (!length)
                    return std::nullopt;
                b.children.push_back(std::move(*start));
                b.children.push_back(std::move(*length));
            }
            b.type = n.function == FunctionId::Length ? ValueType::Integer : ValueType::Text;
            return b;
        }
        }
        return fail(C::UnknownFunction, n, n.text);
    }

private:
    // m_error may be null; failures then only return empty.
    ConditionPart m_part;
    const ColumnResolver &m_resolver;
    ConditionError *m_error;
};

}

// The root must yield true, false or unknown; the tree is then bound with no outer context.
std::optional<BoundNode> bindCondition(const ConditionNode &root, ConditionPart part,
                                       const ColumnResolver &resolver, ConditionError *error)
{
    Binder b(part, resolver, error);
    if (!root.isCondition())
        return b.fail(ConditionErrorCode::ConditionExpected, root, Binder::pieceOf(root));
    return b.bind(root, ValueType::Unknown);
}

// The root must yield a value, so a.Price * 2 is accepted and a.Price > 2 is refused.
std::optional<BoundNode> bindValue(const ConditionNode &root, ConditionPart part,
                                   const ColumnResolver &resolver, ConditionError *error)
{
    Binder b(part, resolver, error);
    if (root.isCondition())
        return b.fail(ConditionErrorCode::ValueExpected, root, Binder::pieceOf(root));
    return b.bind(root, ValueType::Unknown);
}

}
