#pragma once

#include "core/protocol/Value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace tessaro::test {

// An HTTP proxy on a loopback port in front of a real tessaro-server, for injecting faults into
// server calls. Every request is forwarded to the server unless the current mode says otherwise.
class FaultProxy
{
public:
    enum class Mode {
        PassThrough,
        Drop,           // the connection breaks before the answer is complete (request not forwarded)
        Answer500,      // answers 500 with an error body (request not forwarded)
        Version654,     // forwards; a 200 reply comes back with intVersionNo 654
        RewriteResult,  // forwards; a 200 reply comes back with the result set by setResult()
        LoseReply,      // forwards (the server runs the call), then breaks off before the answer
    };

    FaultProxy(QString targetHost, int targetPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    // Listens on 127.0.0.1 (a free port the first time, the same port after a stop).
    bool start();
    void stop();
    int port() const { return m_port; }

    // The mode of the next `count` requests (-1: until changed); afterwards PassThrough. With
    // `onlyMethod` set, only requests of that method count and get the mode.
    void setMode(Mode mode, int count = -1, const QString &onlyMethod = QString());
    void setResult(protocol::Value result);

    // Method names of the requests received, in order.
    QStringList requests() const;
    void clearRequests();

private:
    Mode takeMode(const QString &methodName);

    QString m_targetHost;
    int m_targetPort;
    int m_port = 0;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    Mode m_mode = Mode::PassThrough;
    int m_remaining = -1;
    QString m_onlyMethod;
    protocol::Value m_result;
    QStringList m_requests;
};

}
