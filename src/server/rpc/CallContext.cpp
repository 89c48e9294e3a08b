/*
 * Gives method implementations checked access to one call's session and to its parameters by name.
 * A missing session is refused with 401. A wrong parameter name throws std::logic_error, which
 * dispatchCall turns into a 500.
 */
#include "server/rpc/CallContext.h"

#include <stdexcept>

namespace tessaro::server {

const Session &CallContext::requireSession() const
{
    if (!m_session)
        throw RpcRefusal(401, QStringLiteral("会话无效，请重新登录。"));
    return *m_session;
}

int CallContext::indexOf(QStringView name) const
{
    const int i = m_method.indexOf(name);
    if (i < 0)
        throw std::logic_error("method " + std::string(m_method.name.data(), size_t(m_method.name.size()))
                               + " has no parameter " + name.toString().toStdString());
    return i;
}

const protocol::Value &CallContext::param(QStringView name) const
{
    return m_params[size_t(indexOf(name))];
}

QByteArray CallContext::packet(QStringView name) const
{
    const int i = indexOf(name);
    // Gives a null array when setUnpacked was never called or supplied fewer entries.
    return size_t(i) < m_unpacked.size() ? m_unpacked[size_t(i)] : QByteArray();
}

void CallContext::setOut(QStringView name, protocol::Value value)
{
    const int i = indexOf(name);
    if (m_method.params[size_t(i)].direction != protocol::Direction::InOut)
        throw std::logic_error("parameter is not in/out: " + name.toString().toStdString());
    // Writes into the caller's parameter vector, so the reply encoded from that vector carries the
    // new value.
    m_params[size_t(i)] = std::move(value);
}

}
