#pragma once

#include "core/sql/ConditionAst.h"
#include "core/sql/ConditionError.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaro::sql {

// A search condition as sent in strWhere or used as a local filter.
//
// Grammar (docs/condition-grammar.md): boolean combinations (and, or, not, parentheses) of
// comparisons, [not] like, [not] between, [not] in (list), is [not] null over values: column
// references ([alias.]name or [name]), string literals ('..', N'..', quotes doubled), numbers,
// null, arithmetic (+ - * /), cast, case and a short list of functions. A leading "and" is
// dropped (callers compose " and x=1"); an empty or blank text is the empty condition, which
// matches every row.
class Condition
{
public:
    Condition() = default;
    static std::optional<Condition> parse(QStringView text, ConditionError *error = nullptr);

    bool isEmpty() const { return !m_root; }
    const ConditionNode *root() const { return m_root.get(); }
    ConditionNodePtr rootPtr() const { return m_root; }

private:
    ConditionNodePtr m_root;
};

struct FieldListItem
{
    ConditionNodePtr expr;  // a value or a Star node
    QString alias;          // the name after "as" (or after the expression); empty when none
};

// strFieldList: an optional "top n" head, then a comma list of "*", "alias.*" or
// "expression [as name]". Empty: the statement's own columns.
class FieldList
{
public:
    static std::optional<FieldList> parse(QStringView text, ConditionError *error = nullptr);

    std::optional<std::int64_t> top;
    std::vector<FieldListItem> items;
    bool isEmpty() const { return items.empty(); }
};

struct OrderItem
{
    ConditionNodePtr expr;
    bool descending = false;
};

// strOrderByField: a comma list of "expression [asc|desc]".
class OrderList
{
public:
    static std::optional<OrderList> parse(QStringView text, ConditionError *error = nullptr);

    std::vector<OrderItem> items;
    bool isEmpty() const { return items.empty(); }
};

// strGroupByField: a comma list of column references (field names, optionally with alias).
class GroupList
{
public:
    static std::optional<GroupList> parse(QStringView text, ConditionError *error = nullptr);

    std::vector<ConditionNodePtr> columns;
    bool isEmpty() const { return columns.empty(); }
};

}
