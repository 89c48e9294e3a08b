#pragma once

#include "core/sql/ConditionAst.h"
#include "core/sql/ConditionError.h"
#include "core/sql/SqlParameter.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessaro::sql {

// What a column reference stands for in one target: its value type, and either the dataset
// column (for the in-memory evaluator) or the SQL text (for the statement writer).
struct ColumnBinding
{
    ValueType type = ValueType::Unknown;
    int index = -1;
    QString sql;
    QString name;          // canonical column name
    bool isExpression = false;
};

// A parsed tree after its columns were resolved and its literals typed. Both the SQL writer
// and the in-memory evaluator work on this form, so they agree on what every literal means.
//
// Typing rules: a literal takes the type of what it is compared with (the other side of a
// comparison, the tested value of BETWEEN and IN, the other arguments of coalesce, the other
// results of CASE); a text compared with a number column must read as a number and one compared
// with a date column as a date ("YYYY-MM-DD[ HH:NN[:SS]]"), else the text is refused; LIKE
// patterns are always texts. "x = null" becomes "x is null" and "x <> null" "x is not null".
struct BoundNode
{
    ConditionNode::Kind kind = ConditionNode::Kind::Null;
    ValueType type = ValueType::Unknown;
    int position = 0;
    CompareOp compare = CompareOp::Equal;
    ArithOp arith = ArithOp::Add;
    FunctionId function = FunctionId::Coalesce;
    bool negated = false;
    bool hasElse = false;
    SqlType castType;
    ColumnBinding column;   // Column nodes
    SqlParameter value;     // Text and Number nodes (literals)
    QByteArray utf8;        // the text of a Text-typed literal as UTF-8, for the evaluator
    std::vector<BoundNode> children;

    bool isLiteral() const
    {
        return kind == ConditionNode::Kind::Text || kind == ConditionNode::Kind::Number;
    }
};

using ColumnResolver = std::function<std::optional<ColumnBinding>(const ConditionNode &column, ConditionError *error)>;

// Binds a condition (root must be a condition) or a value expression.
std::optional<BoundNode> bindCondition(const ConditionNode &root, ConditionPart part,
                                       const ColumnResolver &resolver, ConditionError *error);
std::optional<BoundNode> bindValue(const ConditionNode &root, ConditionPart part,
                                   const ColumnResolver &resolver, ConditionError *error);

}
