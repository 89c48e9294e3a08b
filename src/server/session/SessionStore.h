#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tessaro::server {

class DataFolder;

struct Session
{
    std::int64_t code = 0;
    QString accountSet;
    int employeeNo = 0; // 0 until an employee has logged in
};

// Sessions live in system.db so that a restarted server still knows them; only the SHA-256 of
// each code is stored, so the file does not hand out live sessions. A session is opened by a
// successful account-set check and ends after a period without calls, at the end of its
// lifetime however busy, at a logout, when the account set's password changes and when its
// employee's password is set by someone else or the employee is stopped.
class SessionStore
{
public:
    SessionStore(const DataFolder &folder, int idleSeconds, int lifetimeSeconds = 7 * 24 * 60 * 60);

    std::int64_t open(const QString &accountSet);
    // The live session with this code, touched; nullopt when unknown or expired.
    std::optional<Session> find(std::int64_t code);
    void bindEmployee(std::int64_t code, int employeeNo);
    void close(std::int64_t code);
    // Removes every session of an account set (after its password changed).
    void closeAll(const QString &accountSet);
    // Removes the sessions of one employee but the one given (after their password was set).
    void closeEmployee(const QString &accountSet, int employeeNo, std::int64_t exceptCode = 0);

    // What is stored for a code.
    static QString codeHash(std::int64_t code);

private:
    QString m_path;
    std::int64_t m_idleSeconds;
    std::int64_t m_lifetimeSeconds;
};

}
