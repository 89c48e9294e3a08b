#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace tessaro::server {

// Limits of the connection handling, plain or TLS (settings [server] and [limits]).
struct ConnectionLimits
{
    int maxConnections = 256;            // threads reading requests; more connections wait
    int maxConnectionsPerAddress = 32;   // more from one address are answered 503 and closed
    int requestDeadlineSeconds = 30;     // headers and body of one request, from its first byte
    int listenBacklog = 128;
};

// The HTTP library's server with the connection loop of its own, so that a slow client cannot
// hold a thread: every request (headers and body) must arrive within the request deadline,
// however slowly each byte comes; a connection that misses it is closed. With TLS on, the
// handshake runs inside the same loop and must end within the request deadline too, so the
// limits hold alike for plain http and https. Connections are
// counted per address. Reading happens on up to maxConnections threads; the methods themselves
// run at most `workers` at a time (Slot), so slow readers never take a worker from a request
// that has arrived.
class GuardedHttpServer : public httplib::Server
{
public:
    explicit GuardedHttpServer(ConnectionLimits limits);
    ~GuardedHttpServer() override;

    // Serves https with this certificate chain and key (PEM files; TLS 1.2 at least). An empty
    // text on success, else what is wrong.
    std::string enableTls(const std::string &certificateFile, const std::string &keyFile);
    bool tls() const { return m_tls != nullptr; }

    // Sets the listen backlog on the bound socket (the library's default is 5).
    bool applyBacklog();

    // The body bytes the current request may send; called by the pre-routing handler once the
    // method is known. A request over it is answered 413 and its connection closed.
    static void limitCurrentBody(size_t bytes);
    static void closeAfterCurrentRequest();

protected:
    bool process_and_close_socket(socket_t sock) override;

private:
    bool admit(const std::string &address);
    void leave(const std::string &address);

    ConnectionLimits m_limits;
    SSL_CTX *m_tls = nullptr;
    std::mutex m_mutex;
    std::map<std::string, int> m_perAddress;
};

// A counting gate: at most `count` holders at once.
class WorkerGate
{
public:
    explicit WorkerGate(int count) : m_free(count) {}
    class Slot
    {
    public:
        explicit Slot(WorkerGate &g) : m_gate(g)
        {
            std::unique_lock lock(g.m_mutex);
            g.m_changed.wait(lock, [&] { return g.m_free > 0; });
            --g.m_free;
        }
        ~Slot()
        {
            {
                std::lock_guard lock(m_gate.m_mutex);
                ++m_gate.m_free;
            }
            m_gate.m_changed.notify_one();
        }
        Slot(const Slot &) = delete;
        Slot &operator=(const Slot &) = delete;

    private:
        WorkerGate &m_gate;
    };

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_free;
};

}
