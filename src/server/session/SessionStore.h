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

// Sessions live in system.db so that a restarted server still knows them. A session is opened by
// a successful account-set check and expires after a period without calls.
class SessionStore
{
public:
    SessionStore(const DataFolder &folder, int idleSeconds);

    std::int64_t open(const QString &accountSet);
    // The live session with this code, touched; nullopt when unknown or expired.
    std::optional<Session> find(std::int64_t code);
    void bindEmployee(std::int64_t code, int employeeNo);
    void close(std::int64_t code);
    // Removes every session of an account set (after its password changed).
    void closeAll(const QString &accountSet);

private:
    QString m_path;
    std::int64_t m_idleSeconds;
};

}
