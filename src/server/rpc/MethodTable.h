#pragma once

#include "core/protocol/Value.h"
#include "server/rpc/CallContext.h"

#include <QHash>
#include <QString>

#include <functional>

namespace tessaro::server {

// The implementations of the catalogue's methods. A method of the catalogue without an entry
// here answers "not implemented" (501), never a made-up success.
using MethodHandler = std::function<protocol::Value(CallContext &)>;

class MethodTable
{
public:
    // Registers an implementation; the name must be in the catalogue (checked, throws otherwise).
    void add(QLatin1StringView name, MethodHandler handler);
    const MethodHandler *find(QStringView name) const;

private:
    QHash<QString, MethodHandler> m_handlers;
};

// Every method implemented so far, registered by the method groups.
MethodTable buildMethodTable();

}
