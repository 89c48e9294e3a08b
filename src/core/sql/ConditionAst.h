#pragma once

#include "core/sql/SqlType.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro::sql {

enum class CompareOp : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
enum class ArithOp : std::uint8_t { Add, Subtract, Multiply, Divide };
// The functions a text may call; several names map to one (IsNull, ifnull -> Coalesce;
// substr -> Substring; datepart(year, x) -> Year ...).
enum class FunctionId : std::uint8_t { Coalesce, Year, Month, Day, Abs, Round, Upper, Lower, Substring, Length };

struct ConditionNode;
using ConditionNodePtr = std::shared_ptr<const ConditionNode>;

// One node of a parsed condition, field-list item, ordering or grouping. Trees are immutable
// once parsed and shared between copies.
struct ConditionNode
{
    enum class Kind : std::uint8_t {
        Text,        // string literal; text = value (quotes undoubled, N prefix dropped)
        Number,      // number literal; text = as written, with a folded unary minus ("-12.5")
        Null,        // null
        Column,      // [qualifier.]text
        Star,        // * or qualifier.* (field lists only)
        Negate,      // -child
        Arithmetic,  // child0 arith child1
        Compare,     // child0 compare child1
        And,         // children (two or more)
        Or,          // children (two or more)
        Not,         // not child
        Like,        // child0 [not] like child1
        Between,     // child0 [not] between child1 and child2
        In,          // child0 [not] in (child1, child2, ...)
        IsNull,      // child is [not] null
        Function,    // function(children); text = the name as written
        Cast,        // cast(child as castType)
        Case,        // case when c0 then v0 [when c1 then v1 ...] [else v] end
    };

    Kind kind = Kind::Null;
    int position = 0;  // offset of the node's first character in the source text
    int length = 0;    // characters of the source text the node spans
    int depth = 1;     // 1 + the deepest child
    QString text;
    QString qualifier;
    CompareOp compare = CompareOp::Equal;
    ArithOp arith = ArithOp::Add;
    FunctionId function = FunctionId::Coalesce;
    bool negated = false;
    bool hasElse = false;
    SqlType castType;
    std::vector<ConditionNodePtr> children;

    // A node that yields true/false/unknown rather than a value.
    bool isCondition() const
    {
        switch (kind) {
        case Kind::Compare:
        case Kind::And:
        case Kind::Or:
        case Kind::Not:
        case Kind::Like:
        case Kind::Between:
        case Kind::In:
        case Kind::IsNull: return true;
        default: return false;
        }
    }
    bool isLiteral() const { return kind == Kind::Text || kind == Kind::Number; }
    // The column reference as written ("a.GoodsNo" or "GoodsNo").
    QString columnText() const { return qualifier.isEmpty() ? text : qualifier + u'.' + text; }
};

}
