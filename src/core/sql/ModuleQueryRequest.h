#pragma once

#include <QByteArray>
#include <QString>

namespace tessaro {
class DataSet;
class ModuleRegistry;
}

namespace tessaro::sql {

// A module data request: the module table and the four text pieces, as a window composes it
// and as the server reads it (server::ModuleReadRequest is this type). On the server every text
// is outside input.
struct ModuleDataRequest
{
    int moduleNo = 0;
    int tableNo = 1;
    QString where;
    QString orderBy;
    QString fieldList;  // may start with "top n "
    QString groupBy;
    // Server reads only: the rows of the module's own table ("a".*, no display columns).
    bool tableOnly = false;
};

enum class ModuleDataMethod { SqlData, SqlFieldData };

// InterfaceGetModuleSqlData when neither an ordering nor a field list is given, else
// InterfaceGetModuleSqlFieldData.
ModuleDataMethod moduleDataMethodFor(const ModuleDataRequest &request);
const char *moduleDataMethodName(ModuleDataMethod method);

// The answer (a packed packet) as the caller's dataset: its rows, with the client-side columns of
// the module table (display and temporary columns whose key fields the rows have) added empty,
// ready for row completion. An error text, empty on success; a null answer gives no rows.
QString loadModuleData(const ModuleRegistry &registry, const ModuleDataRequest &request, const QByteArray &packed,
                       DataSet &target);

}
