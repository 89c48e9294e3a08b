/*
 * Serves HTTP connections with per-address connection limits, optional TLS, and a deadline plus
 * byte cap for each request, by overriding the httplib server's per-connection handling.
 * process_and_close_socket admits the peer address, performs the TLS handshake, then runs
 * keep-alive requests, each over a new DeadlineStream. While a request runs, the thread-local
 * t_stream and t_closeAfter let handlers on the same thread shrink that request's byte cap or end
 * the connection after it. admit and leave share the per-address counts under m_mutex.
 */
#include "server/rpc/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tessaro::server {

namespace {

using Clock = std::chrono::steady_clock;

// Gives an empty string for families other than IPv4 and IPv6, and that string still serves as the
// per-address key.
std::string addressOf(const sockaddr_storage &a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(a).sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(a).sin6_addr, text, sizeof text);
    return text;
}

// Gives 0 for families other than IPv4 and IPv6.
int portOf(const sockaddr_storage &a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
    return 0;
}

// Waits for `events` until `until`, at most `cap` from now; true when ready.
bool waitFor(socket_t sock, short events, Clock::time_point until)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{sock, events, 0};
        // Each poll lasts at most one hour (3,600,000 ms) so the value fits an int. A timed-out
        // poll or EINTR loops and re-checks the time left. For example, 2.5 s left polls 2500 ms.
        const int r = ::poll(&p, 1, int(std::min<long long>(left, 1000 * 60 * 60)));
        if (r > 0)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            continue;  // re-check the time left
        return false;
    }
}

// A socket stream whose reads end at the request's deadline (and each at the read time-out),
// with a cap on the bytes one request may send.
class DeadlineStream final : public httplib::Stream
{
public:
    DeadlineStream(socket_t sock, SSL *ssl, Clock::time_point deadline, std::chrono::microseconds readTimeout,
                   std::chrono::microseconds writeTimeout)
        : m_sock(sock), m_ssl(ssl), m_deadline(deadline), m_readTimeout(readTimeout), m_writeTimeout(writeTimeout)
    {
    }

    bool is_readable() const override
    {
        // Bytes already buffered here, or already decrypted inside OpenSSL, count as readable
        // without polling, because a socket poll cannot see them.
        return m_begin < m_end || (m_ssl && ::SSL_pending(m_ssl) > 0) || waitFor(m_sock, POLLIN, readUntil());
    }
    // Measured from now on each call rather than from the request deadline.
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, Clock::now() + m_writeTimeout); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_begin == m_end) {
            if (m_consumed >= m_cap)
                return -1;
            // Never reads past the cap. For example, with a cap of 20,000 and 16,384 consumed, at
            // most 3,616 bytes are read. Once the cap is reached, -1 makes the parser fail instead
            // of reading more.
            const size_t room = std::min(sizeof m_buffer, m_cap - m_consumed);
            const ssize_t n = m_ssl ? tlsRead(room) : plainRead(room);
            if (n <= 0)
                return n < 0 ? -1 : 0;
            m_begin = 0;
            m_end = size_t(n);
            m_consumed += size_t(n);
        }
        const size_t n = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (m_ssl)
            return tlsWrite(ptr, size);
        if (!is_writable())
            return -1;
        // MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE, and the count sent
        // may be below size.
        return ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        // ip and port stay unchanged when getpeername fails.
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getpeername(m_sock, reinterpret_cast<sockaddr *>(&a), &len) == 0) {
            ip = addressOf(a);
            port = portOf(a);
        }
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(m_sock, reinterpret_cast<sockaddr *>(&a), &len) == 0) {
            ip = addressOf(a);
            port = portOf(a);
        }
    }
    socket_t socket() const override { return m_sock; }

    // The bytes read so far may grow to at most this many more (the body limit of the method).
    void limitFurther(size_t bytes)
    {
        const size_t buffered = m_end - m_begin;
        // Counts from what the parser has taken, which is consumed minus still-buffered bytes, and
        // the cap only shrinks. For example, 16,384 consumed with 10,000 buffered and 1,000
        // allowed gives 7,384, which is then raised to 16,384: the buffered bytes are still served
        // but nothing more is read.
        m_cap = std::min(m_cap, m_consumed - buffered + bytes);
        if (m_cap < m_consumed)
            m_cap = m_consumed;
    }
    // Once true, the connection is not reused for another request.
    bool overCap() const { return m_consumed >= m_cap; }

private:
    // Whichever comes first: with the deadline 3 s away and a 5 s time-out, the wait ends in 3 s.
    Clock::time_point readUntil() const { return std::min(m_deadline, Clock::now() + m_readTimeout); }

    ssize_t plainRead(size_t room)
    {
        if (!waitFor(m_sock, POLLIN, readUntil()))
            return -1;
        return ::recv(m_sock, m_buffer, room, 0);
    }

    // The socket is non-blocking under TLS: every wait is a poll bounded by the deadline.
    ssize_t tlsRead(size_t room)
    {
        // OpenSSL may need to write before it can read, hence the POLLOUT case. A clean TLS close
        // returns 0. Other errors clear the thread's error queue so that later calls on this
        // thread do not see them.
        for (;;) {
            const int n = ::SSL_read(m_ssl, m_buffer, int(std::min<size_t>(room, INT32_MAX)));
            if (n > 0)
                return n;
            switch (::SSL_get_error(m_ssl, n)) {
            case SSL_ERROR_WANT_READ:
                if (!waitFor(m_sock, POLLIN, readUntil()))
                    return -1;
                break;
            case SSL_ERROR_WANT_WRITE:
                if (!waitFor(m_sock, POLLOUT, readUntil()))
                    return -1;
                break;
            case SSL_ERROR_ZERO_RETURN:
                return 0;
            default:
                ::ERR_clear_error();
                return -1;
            }
        }
    }

    ssize_t tlsWrite(const char *ptr, size_t size)
    {
        // One time-out for the whole call, fixed on entry, unlike reads, whose wait is recomputed
        // each time.
        const auto until = Clock::now() + m_writeTimeout;
        for (;;) {
            const int n = ::SSL_write(m_ssl, ptr, int(std::min<size_t>(size, INT32_MAX)));
            if (n > 0)
                return n;
            switch (::SSL_get_error(m_ssl, n)) {
            case SSL_ERROR_WANT_WRITE:
                if (!waitFor(m_sock, POLLOUT, until))
                    return -1;
                break;
            case SSL_ERROR_WANT_READ:
                if (!waitFor(m_sock, POLLIN, until))
                    return -1;
                break;
            default:
                ::ERR_clear_error();
                return -1;
            }
        }
    }

    socket_t m_sock;
    SSL *m_ssl;
    Clock::time_point m_deadline;
    std::chrono::microseconds m_readTimeout;
    std::chrono::microseconds m_writeTimeout;
    char m_buffer[16 * 1024];
    size_t m_begin = 0;
    size_t m_end = 0;
    size_t m_consumed = 0;
    // No cap until limitFurther sets one.
    size_t m_cap = size_t(-1);
};

// Set only while process_request runs on this thread and null otherwise, so limitCurrentBody
// outside a request does nothing.
thread_local DeadlineStream *t_stream = nullptr;
thread_local bool t_closeAfter = false;

void setOnlyReuseAddress(socket_t sock)
{
    // No SO_REUSEPORT: a second server on the same port must fail to start, not share it.
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The TLS handshake of a new connection, on a non-blocking socket, ended by the deadline.
bool acceptTls(SSL *ssl, socket_t sock, Clock::time_point deadline)
{
    for (;;) {
        // The deadline is fixed for the whole handshake. An error other than WANT_READ or
        // WANT_WRITE ends it at once.
        const int r = ::SSL_accept(ssl);
        if (r == 1)
            return true;
        bool ready = false;
        switch (::SSL_get_error(ssl, r)) {
        case SSL_ERROR_WANT_READ:
            ready = waitFor(sock, POLLIN, deadline);
            break;
        case SSL_ERROR_WANT_WRITE:
            ready = waitFor(sock, POLLOUT, deadline);
            break;
        default:
            break;
        }
        if (!ready) {
            ::ERR_clear_error();
            return false;
        }
    }
}

}

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits) : m_limits(limits)
{
    set_socket_options(setOnlyReuseAddress);
}

GuardedHttpServer::~GuardedHttpServer()
{
    if (m_tls)
        ::SSL_CTX_free(m_tls);
}

// Returns an empty string on success and an error text otherwise. Requires TLS 1.2 or later, with
// no compression or renegotiation. The moving write buffer mode lets a write retried after
// WANT_WRITE pass a buffer at another address. An earlier context is replaced only on success, so
// a failed load keeps it.
std::string GuardedHttpServer::enableTls(const std::string &certificateFile, const std::string &keyFile)
{
    SSL_CTX *ctx = ::SSL_CTX_new(::TLS_server_method());
    if (!ctx)
        return "cannot create a TLS context";
    ::SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    ::SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    ::SSL_CTX_set_mode(ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    std::string error;
    if (::SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1)
        error = "cannot load the TLS certificate";
    else if (::SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        error = "cannot load the TLS key";
    else if (::SSL_CTX_check_private_key(ctx) != 1)
        error = "the TLS key does not belong to the certificate";
    ::ERR_clear_error();
    if (!error.empty()) {
        ::SSL_CTX_free(ctx);
        return error;
    }
    if (m_tls)
        ::SSL_CTX_free(m_tls);
    m_tls = ctx;
    return {};
}

bool GuardedHttpServer::applyBacklog()
{
    const socket_t s = svr_sock_;
    // Calls listen again on the bound socket with the configured backlog; false when no socket is
    // listening.
    return s != INVALID_SOCKET && ::listen(s, m_limits.listenBacklog) == 0;
}

void GuardedHttpServer::limitCurrentBody(size_t bytes)
{
    if (t_stream)
        t_stream->limitFurther(bytes);
}

void GuardedHttpServer::closeAfterCurrentRequest()
{
    t_closeAfter = true;
}

bool GuardedHttpServer::admit(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    int &n = m_perAddress[address];
    // With a limit of 4 and 4 connections open from an address, the fifth is refused until one
    // leaves.
    if (n >= m_limits.maxConnectionsPerAddress)
        return false;
    ++n;
    return true;
}

void GuardedHttpServer::leave(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_perAddress.find(address);
    // The entry is erased at zero so the map holds only addresses with open connections.
    if (it != m_perAddress.end() && --it->second <= 0)
        m_perAddress.erase(it);
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    std::string address = ::getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &len) == 0 ? addressOf(peer) : std::string();
    bool ret = false;
    if (!admit(address)) {
        // A refused peer gets a fixed 503 reply without anything being read, then the socket is
        // closed.
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(sock, busy, sizeof busy - 1, MSG_NOSIGNAL);
    } else {
        SSL *ssl = nullptr;
        if (m_tls) {
            const int flags = ::fcntl(sock, F_GETFL, 0);
            // The socket is made non-blocking before the handshake. If fcntl fails, ssl stays null
            // and the connection is closed without serving a request.
            ssl = flags >= 0 && ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0 ? ::SSL_new(m_tls) : nullptr;
            if (ssl && (::SSL_set_fd(ssl, sock) != 1
                        || !acceptTls(ssl, sock, Clock::now() + std::chrono::seconds(m_limits.requestDeadlineSeconds)))) {
                ::SSL_free(ssl);
                ssl = nullptr;
            }
        }
        // With TLS configured, a failed handshake means no request is served.
        const bool usable = !m_tls || ssl;
        const auto readTimeout = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
        const auto writeTimeout = std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
        // At most keep_alive_max_count_ requests per connection; process_request is told the last
        // one is final.
        size_t count = keep_alive_max_count_;
        // SSL_pending is checked first because decrypted bytes may already wait inside OpenSSL.
        // Otherwise the loop waits up to the keep-alive time-out, and stops once the listening
        // socket is gone.
        while (usable && svr_sock_ != INVALID_SOCKET && count > 0
               && ((ssl && ::SSL_pending(ssl) > 0)
                   || waitFor(sock, POLLIN, Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_)))) {
            // Each request gets a fresh deadline and an unlimited byte cap.
            DeadlineStream stream(sock, ssl, Clock::now() + std::chrono::seconds(m_limits.requestDeadlineSeconds), readTimeout,
                                  writeTimeout);
            t_stream = &stream;
            t_closeAfter = false;
            bool connectionClosed = false;
            ret = process_request(stream, count == 1, connectionClosed, nullptr);
            t_stream = nullptr;
            // An over-cap stream ends the connection, so bytes left unread from this request are
            // never parsed as the next one.
            if (!ret || connectionClosed || t_closeAfter || stream.overCap())
                break;
            --count;
        }
        if (ssl) {
            ::SSL_shutdown(ssl);  // best effort: the socket is non-blocking and closed next
            ::SSL_free(ssl);
            ::ERR_clear_error();
        }
        // Only admitted connections are counted, so only they leave.
        leave(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // Returns the result of the last process_request, or false when none ran.
    return ret;
}

}
