#pragma once

#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "server/app/ServerContext.h"
#include "server/rights/Rights.h"
#include "server/rpc/CallContext.h"
#include "server/rpc/RpcRefusal.h"

namespace tessaro::server {

// What the method implementations of the account-set groups share.

// The calling thread's connection to the session's account set.
inline Database &accountDb(CallContext &c)
{
    return c.server().accountSetDb(c.requireSession().accountSet);
}

// The logged-in employee, who must be the one the parameter names (403 otherwise).
inline int actingEmployee(CallContext &c, QStringView parameter)
{
    const int employeeNo = Rights::requireEmployee(c);
    if (c.integer(parameter) != employeeNo)
        throw RpcRefusal::forbidden(QStringLiteral("员工与登录的员工不一致。"));
    return employeeNo;
}

// A packet parameter decoded; an empty dataset for a null packet, 400 for a bad one.
inline DataSet decodedParameter(CallContext &c, QStringView parameter)
{
    DataSet data;
    const QByteArray bytes = c.packet(parameter);
    if (bytes.isNull())
        return data;
    if (const QString error = decodePacket(bytes, data); !error.isEmpty())
        throw RpcRefusal::badRequest(QStringLiteral("数据包无效：") + parameter.toString() + QStringLiteral("：") + error);
    return data;
}

}
