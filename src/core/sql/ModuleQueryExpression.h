#pragma once

#include "core/sql/ColumnAllowList.h"
#include "core/sql/SqlDialect.h"
#include "core/sql/SqlParameter.h"

#include <QString>

namespace tessaro::sql {

// A trusted text of the metadata (an OriFieldName expression, an SQLCondition, written in the
// portable form of the condition grammar) in the dialect: parsed by the grammar and written
// again, every literal written into the text (these texts are the program's own, not outside
// input). `columns` types the column references when given; a text naming a column outside it
// is written with the names as they stand. `condition` selects a condition rather than a value.
// Empty when the grammar refuses the text (`error` tells why).
QString translateTrustedExpression(const SqlDialect &dialect, const QString &text, const ColumnAllowList *columns,
                                   bool condition, QString *error = nullptr);

// Writes the bound parameters of a statement into its text as literals: "?n" (SQLite) and "$n"
// (PostgreSQL) outside quotes are replaced by the n-th parameter's literal. For statements made
// from trusted texts only.
QString inlineParameters(const SqlDialect &dialect, const QString &sql, const SqlParameterList &parameters);

}
