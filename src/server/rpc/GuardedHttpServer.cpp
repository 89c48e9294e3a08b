#include "server/rpc/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tessaro::server {

namespace {

using Clock = std::chrono::steady_clock;

std::string addressOf(const sockaddr_storage &a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(a).sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(a).sin6_addr, text, sizeof text);
    return text;
}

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
    DeadlineStream(socket_t sock, Clock::time_point deadline, std::chrono::microseconds readTimeout,
                   std::chrono::microseconds writeTimeout)
        : m_sock(sock), m_deadline(deadline), m_readTimeout(readTimeout), m_writeTimeout(writeTimeout)
    {
    }

    bool is_readable() const override
    {
        return m_begin < m_end || waitFor(m_sock, POLLIN, readUntil());
    }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, Clock::now() + m_writeTimeout); }

    ssize_t read(char *ptr, size_t size) override
    {
        if (m_begin == m_end) {
            if (m_consumed >= m_cap || !waitFor(m_sock, POLLIN, readUntil()))
                return -1;
            const size_t room = std::min(sizeof m_buffer, m_cap - m_consumed);
            const ssize_t n = ::recv(m_sock, m_buffer, room, 0);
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
        if (!is_writable())
            return -1;
        return ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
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
        m_cap = std::min(m_cap, m_consumed - buffered + bytes);
        if (m_cap < m_consumed)
            m_cap = m_consumed;
    }
    bool overCap() const { return m_consumed >= m_cap; }

private:
    Clock::time_point readUntil() const { return std::min(m_deadline, Clock::now() + m_readTimeout); }

    socket_t m_sock;
    Clock::time_point m_deadline;
    std::chrono::microseconds m_readTimeout;
    std::chrono::microseconds m_writeTimeout;
    char m_buffer[16 * 1024];
    size_t m_begin = 0;
    size_t m_end = 0;
    size_t m_consumed = 0;
    size_t m_cap = size_t(-1);
};

thread_local DeadlineStream *t_stream = nullptr;
thread_local bool t_closeAfter = false;

void setOnlyReuseAddress(socket_t sock)
{
    // No SO_REUSEPORT: a second server on the same port must fail to start, not share it.
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits) : m_limits(limits)
{
    set_socket_options(setOnlyReuseAddress);
}

bool GuardedHttpServer::applyBacklog()
{
    const socket_t s = svr_sock_;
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
    if (n >= m_limits.maxConnectionsPerAddress)
        return false;
    ++n;
    return true;
}

void GuardedHttpServer::leave(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_perAddress.find(address);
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
        static const char busy[] = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(sock, busy, sizeof busy - 1, MSG_NOSIGNAL);
    } else {
        const auto readTimeout = std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
        const auto writeTimeout = std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
        size_t count = keep_alive_max_count_;
        while (svr_sock_ != INVALID_SOCKET && count > 0
               && waitFor(sock, POLLIN, Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_))) {
            DeadlineStream stream(sock, Clock::now() + std::chrono::seconds(m_limits.requestDeadlineSeconds), readTimeout,
                                  writeTimeout);
            t_stream = &stream;
            t_closeAfter = false;
            bool connectionClosed = false;
            ret = process_request(stream, count == 1, connectionClosed, nullptr);
            t_stream = nullptr;
            if (!ret || connectionClosed || t_closeAfter || stream.overCap())
                break;
            --count;
        }
        leave(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
}

}
