// Module reads: rows of a module table's composed statement for a condition, grouping, field
// list and ordering that arrive as text. The texts are parsed by the condition grammar against
// the statement's columns and written again with every value bound; the module's own fixed
// condition is added here; one read-only statement runs per request.
#include "core/data/PackData.h"
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/reads/ModuleReadQuery.h"
#include "server/reads/ReadExecution.h"
#include "server/rpc/MethodTable.h"

namespace tessaro::server {

using protocol::Value;

namespace {

Value read(CallContext &c, const ModuleReadRequest &request)
{
    return Value::fromPacket(c.server().pack(readModuleRows(c, request)));
}

}

void registerReadMethods(MethodTable &t)
{
    // The rows of a module's table 1 for the base-data library: the same columns as its
    // synchronisation rows (display columns empty, filled by the client).
    t.add(QLatin1StringView("InterfaceGetModuleTableData"), [](CallContext &c) {
        ModuleReadRequest r;
        r.moduleNo = c.integer(u"intModuleNo");
        r.tableNo = 1;
        r.where = c.text(u"strWhere");
        return read(c, r);
    });
    t.add(QLatin1StringView("InterfaceGetModuleSqlData"), [](CallContext &c) {
        ModuleReadRequest r;
        r.moduleNo = c.integer(u"intModuleNo");
        r.tableNo = c.integer(u"intTableNo");
        r.where = c.text(u"strWhere");
        r.groupBy = c.text(u"strGroupByField");
        return read(c, r);
    });
    t.add(QLatin1StringView("InterfaceGetModuleSqlFieldData"), [](CallContext &c) {
        ModuleReadRequest r;
        r.moduleNo = c.integer(u"intModuleNo");
        r.tableNo = c.integer(u"intTableNo");
        r.where = c.text(u"strWhere");
        r.groupBy = c.text(u"strGroupByField");
        r.fieldList = c.text(u"strFieldList");
        r.orderBy = c.text(u"strOrderByField");
        return read(c, r);
    });
}

}
