// System data: the edit count and the system tables by position.
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/rpc/MethodTable.h"

namespace tessaro::server {

using protocol::Value;

void registerSystemDataMethods(MethodTable &t)
{
    t.add(QLatin1StringView("InterfaceGetSystemDataEditCount"),
          [](CallContext &c) { return Value::fromInteger(c.server().systemData().editCount()); });
    // The client sends the edit count of its cached copy: when it is current no packet travels;
    // otherwise the packet and the server's count come back. An index outside the list gives a
    // null packet.
    t.add(QLatin1StringView("InterfaceGetSystemDataByIndex"), [](CallContext &c) {
        SystemDataStore &store = c.server().systemData();
        const int count = store.editCount();
        if (c.integer(u"intEditCount") == count)
            return Value();
        c.setOut(u"intEditCount", Value::fromInteger(count));
        const QByteArray packed = store.packedEntry(c.integer(u"intIndex"));
        return packed.isNull() ? Value() : Value::fromPacket(packed);
    });
}

}
