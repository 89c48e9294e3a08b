#pragma once

#include "server/demo/DemoCompany.h"

#include <QString>

class QTextStream;

namespace tessaro::server {

class ServerContext;

namespace demo {

// The name of the demo account set (the "TestDatabase" of the editions).
inline const QString DemoAccountSetName = QStringLiteral("demo");

struct DemoCommandOptions
{
    int goodsCount = DefaultGoodsCount;
    // Rebuild the demo account set when it exists (otherwise it is left as it is).
    bool replace = false;
    // Months of audited documents up to today (0: none).
    int months = 3;
};

// `tessaro-server demo`: creates the account set "demo" filled with the demo company, its
// password and the employees' passwords taken from the settings ([demo]). When it exists already
// it says so and changes nothing, unless `replace` is set: then it is removed and built again
// (the server must not be running on the same data folder meanwhile). Returns the exit code;
// messages go to `out` and `err`.
int runDemoCommand(ServerContext &context, const DemoCommandOptions &options, QTextStream &out, QTextStream &err);

}
}
