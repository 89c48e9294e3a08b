// Connection, version and server facts: methods that need no account set.
#include "core/util/TDateTime.h"
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/rpc/MethodTable.h"
#include "tessaro/version.h"

#include <QDateTime>

namespace tessaro::server {

using protocol::Value;

void registerConnectionMethods(MethodTable &t)
{
    t.add(QLatin1StringView("TestConnectToServer"), [](CallContext &) { return Value::fromBoolean(true); });
    t.add(QLatin1StringView("GetVersionNo"), [](CallContext &) { return Value::fromInteger(ClientVersionNo); });
    t.add(QLatin1StringView("ServerGetServerDateTime"), [](CallContext &) {
        // The server's wall clock, as the clients show it.
        QDateTime now = QDateTime::currentDateTime();
        now.setTimeSpec(Qt::UTC); // keep the wall-clock reading; the conversion ignores the zone
        return Value::fromDateTime(toTDateTime(now));
    });
    // This server is never the maker's hosted service: no demo shortcut, no online upgrade offer.
    t.add(QLatin1StringView("ServerIsOnTessaroCloud"), [](CallContext &) { return Value::fromBoolean(false); });
    t.add(QLatin1StringView("GetApplicationExeDownloadLink"), [](CallContext &c) {
        return Value::fromString(c.server().settings().applicationExeDownloadLink);
    });
    t.add(QLatin1StringView("GetApplicationTypeExeZipDownloadLink"), [](CallContext &c) {
        return Value::fromString(
            c.server().settings().applicationTypeZipDownloadLinks.value(c.text(u"strApplicationType")));
    });
    t.add(QLatin1StringView("ServerGetHttpPortNo"),
          [](CallContext &c) { return Value::fromInteger(c.server().settings().httpPortNo); });
}

}
