#pragma once

#include <QString>

#include <memory>

namespace httplib {
class Server;
}

namespace tessaro::server {

class MethodTable;
class ServerContext;
class WorkerGate;

// The HTTP endpoint: POST /rpc/<MethodName> with a CBOR body, answered by dispatchCall, at most
// worker_threads calls at a time. Plain http runs on GuardedHttpServer (request deadline,
// connection caps); https when the settings name a certificate and a key.
class HttpServer
{
public:
    HttpServer(ServerContext &context, const MethodTable &methods);
    ~HttpServer();

    // Binds the listening socket; port 0 picks a free port. Returns an error text, empty on success.
    QString bind();
    int port() const { return m_port; }
    // Serves until stop() is called (from any thread or a signal watcher).
    void run();
    void stop();

private:
    ServerContext &m_context;
    const MethodTable &m_methods;
    std::unique_ptr<WorkerGate> m_gate;
    std::unique_ptr<httplib::Server> m_http;
    int m_port = 0;
};

}
