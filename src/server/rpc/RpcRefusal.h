#pragma once

#include <QString>

#include <stdexcept>

namespace tessaro::server {

// Thrown inside a method to refuse the call with a 4xx status and a text the client shows once.
// The request boundary turns it into the reply; it never leaves the server.
class RpcRefusal : public std::runtime_error
{
public:
    RpcRefusal(int status, QString text) : std::runtime_error(text.toStdString()), m_status(status), m_text(std::move(text)) {}
    int status() const { return m_status; }
    const QString &text() const { return m_text; }

    static RpcRefusal badRequest(const QString &text) { return RpcRefusal(400, text); }
    static RpcRefusal forbidden(const QString &text) { return RpcRefusal(403, text); }

private:
    int m_status;
    QString m_text;
};

}
