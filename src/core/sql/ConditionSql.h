#pragma once

#include "core/sql/ColumnAllowList.h"
#include "core/sql/ConditionError.h"
#include "core/sql/ConditionParser.h"
#include "core/sql/SqlDialect.h"
#include "core/sql/SqlParameter.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro::sql {

struct BoundNode;

// Writes parsed conditions, field lists, orderings and groupings as SQL of one dialect. Every
// column reference must be in the allow-list; every literal becomes a bound parameter appended
// to `parameters` (placeholders are numbered, so the pieces may be placed in the statement in
// any order as long as they share one parameter list).
class ConditionSqlWriter
{
public:
    ConditionSqlWriter(const SqlDialect &dialect, const ColumnAllowList &columns, SqlParameterList *parameters);

    // The condition's SQL; "" for an empty condition.
    std::optional<QString> condition(const Condition &condition, ConditionError *error = nullptr);
    // The select list ("" when the list has no items; its "top n" is the caller's LIMIT).
    std::optional<QString> fieldList(const FieldList &list, ConditionError *error = nullptr);
    // The ORDER BY list without the keywords; "" when empty.
    std::optional<QString> orderBy(const OrderList &list, ConditionError *error = nullptr);
    // The GROUP BY list without the keywords; "" when empty.
    std::optional<QString> groupBy(const GroupList &list, ConditionError *error = nullptr);

private:
    std::optional<BoundNode> bind(const ConditionNode &node, ConditionPart part, bool condition,
                                         ConditionError *error);
    QString write(const BoundNode &node);

    const SqlDialect &m_dialect;
    const ColumnAllowList &m_columns;
    SqlParameterList *m_parameters;
};

// The four text pieces of a read request, checked and written for one dialect.
struct ReadRequestSql
{
    QString where;       // condition, "" when none
    QString fieldList;   // select list, "" when the statement's own columns are meant
    QString orderBy;     // "" when none
    QString groupBy;     // "" when none
    std::optional<std::int64_t> limit;  // from "top n" at the head of the field list
    SqlParameterList parameters;
};

// Parses and writes strWhere, strFieldList, strOrderByField and strGroupByField against the
// columns of the module statement. nullopt with the refusal when any piece is refused.
std::optional<ReadRequestSql> composeReadRequest(const SqlDialect &dialect, const ColumnAllowList &columns,
                                                 QStringView where, QStringView fieldList,
                                                 QStringView orderBy, QStringView groupBy,
                                                 ConditionError *error = nullptr);

// " where " + the conditions that are not empty, each in parentheses and joined by " and ";
// "" when all are empty (never "where ()").
QString whereClause(const QStringList &conditions);

// Replaces the "%s" of a statement with the condition, or with "1=1" when it is empty.
QString substituteCondition(const QString &statement, const QString &condition);

}
