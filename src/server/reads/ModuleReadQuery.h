#pragma once

#include "core/sql/ModuleQueryRequest.h"
#include "core/sql/SqlDialect.h"
#include "core/sql/SqlParameter.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::server {

// One read of a module table as a client asks for it: the module table and the four text
// pieces (condition, grouping, field list, ordering), all outside input. The one request type
// that windows compose and the server reads (core/sql/ModuleQueryRequest.h).
using ModuleReadRequest = sql::ModuleDataRequest;

// The statement a read runs, with its bound values, the data type of each result column by
// lower-cased name, and the result columns that must be masked.
struct ModuleReadQuery
{
    QString sql;
    sql::SqlParameterList parameters;
    QHash<QString, QString> resultTypes;
    QStringList secretColumns;
    bool referenceForm = false;
};

// Composes the one statement of a read: the module table's composed statement (the
// null-reference form, or the reference form when the texts name a display column of a
// referenced record), the module's fixed condition and the client's condition (a condition
// slot "%s" of the statement takes the client's), the grouping (grouped fields, their keys and
// sums of the summed fields), the ordering and a LIMIT of at most rowCap + 1 rows. Every piece
// of outside text is parsed by the condition grammar against the columns of the statement;
// every literal is a bound parameter. Throws RpcRefusal 422 with the grammar's message for a
// text it refuses, and for an unknown module table.
ModuleReadQuery composeModuleRead(const ModuleRegistry &registry, const sql::SqlDialect &dialect,
                                  const ModuleReadRequest &request, int rowCap);

// The text of a refusal for a read of more than `rowCap` rows.
QString rowCapRefusal(int rowCap);

}
