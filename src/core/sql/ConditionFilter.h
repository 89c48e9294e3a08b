#pragma once

#include "core/data/DataSet.h"
#include "core/data/DataView.h"
#include "core/sql/ConditionError.h"
#include "core/sql/ConditionParser.h"

#include <QStringView>

#include <memory>
#include <optional>

namespace tessaro::sql {

struct BoundNode;

// A condition compiled against the columns of a dataset, for local filters of lists. It
// evaluates the same grammar and the same literal typing as the SQL writer, with SQLite's
// semantics: three-valued logic (a comparison with NULL is unknown and NOT keeps it unknown),
// texts ordered by code point, LIKE case-insensitive for ASCII letters only with "%" and "_"
// (one character) and no escape character, integer division truncating, a division by zero
// giving NULL. Column names are looked up without their alias part ("a.GoodsCode" reads the
// dataset's GoodsCode), ignoring ASCII case.
class ConditionFilter
{
public:
    // The empty filter: every row matches.
    ConditionFilter() = default;
    static std::optional<ConditionFilter> compile(const Condition &condition, const DataSet &dataSet,
                                                  ConditionError *error = nullptr);
    static std::optional<ConditionFilter> compile(QStringView text, const DataSet &dataSet,
                                                  ConditionError *error = nullptr);

    bool isEmpty() const { return !m_root; }
    // The row matches when the condition is true (not false, not unknown). `dataSet` must have
    // the structure the filter was compiled against.
    bool matches(const DataSet &dataSet, int row) const;
    // For DataView::setFilter and DataSet::filterRows.
    DataView::Predicate predicate() const;

private:
    std::shared_ptr<const BoundNode> m_root;
};

}
