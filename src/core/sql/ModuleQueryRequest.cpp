/*
 * Picks the server method for a module data request and turns the packed answer into the caller's
 * dataset. loadModuleData unpacks into a local dataset first. It then adds the empty client-side
 * columns that a SQLite-dialect composer finds for the module table, and only then moves the
 * result into target. An unpack error therefore returns its text and leaves target untouched.
 */
#include "core/sql/ModuleQueryRequest.h"

#include "core/data/DataSet.h"
#include "core/data/PackData.h"
#include "core/sql/ModuleQuery.h"

namespace tessaro::sql {

ModuleDataMethod moduleDataMethodFor(const ModuleDataRequest &request)
{
    // Texts of blanks only count as absent, so an ordering of " " still selects SqlData.
    return request.orderBy.trimmed().isEmpty() && request.fieldList.trimmed().isEmpty() ? ModuleDataMethod::SqlData
                                                                                         : ModuleDataMethod::SqlFieldData;
}

const char *moduleDataMethodName(ModuleDataMethod method)
{
    return method == ModuleDataMethod::SqlData ? "InterfaceGetModuleSqlData" : "InterfaceGetModuleSqlFieldData";
}

QString loadModuleData(const ModuleRegistry &registry, const ModuleDataRequest &request, const QByteArray &packed,
                       DataSet &target)
{
    DataSet rows;
    const QString error = unpackDataSet(packed, rows);
    if (!error.isEmpty())
        return error;
    const ModuleQueryComposer composer(registry, SqlDialect::sqlite());
    for (const FieldDef &f : composer.clientColumns(request.moduleNo, request.tableNo, rows))
        rows.addField(f);
    target = std::move(rows);
    return QString();
}

}
