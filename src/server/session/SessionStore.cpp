/*
 * Keeps login sessions in the system database, storing only the SHA-256 of the decimal text of a
 * random code that the caller holds. Expiry is by idle time since last_seen and by lifetime since
 * created, both checked lazily. open deletes every expired row, and find closes an expired session
 * it meets. find rewrites last_seen only after enough time has passed, which keeps writes rare.
 * Each call uses the calling thread's connection to the system database.
 */
#include "server/session/SessionStore.h"

#include "server/accounts/DataFolder.h"
#include "server/security/PasswordHash.h"
#include "server/storage/Dialect.h"
#include "server/storage/ThreadConnections.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>

namespace tessaro::server {

namespace {
std::int64_t now()
{
    return QDateTime::currentSecsSinceEpoch();
}
// last_seen is rewritten at most once a minute per session.
constexpr std::int64_t TouchInterval = 60;
}

SessionStore::SessionStore(const DataFolder &folder, int idleSeconds, int lifetimeSeconds)
    : m_path(folder.systemDbPath()), m_idleSeconds(idleSeconds), m_lifetimeSeconds(lifetimeSeconds)
{
}

QString SessionStore::codeHash(std::int64_t code)
{
    // Code 42 hashes the two bytes "42"; the hex form has 64 characters.
    const QByteArray text = QByteArray::number(qlonglong(code));
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

std::int64_t SessionStore::open(const QString &accountSet)
{
    Database &db = threadConnection(m_path);
    const std::int64_t t = now();
    // Sweeps every expired session of any account set before adding one.
    db.prepare("DELETE FROM session WHERE last_seen < ? OR created < ?").bind(1, t - m_idleSeconds).bind(2, t - m_lifetimeSeconds).run();
    // A new code is drawn until the insert adds a row: changes() of 1 means it went in, and an
    // ignored insert leaves 0.
    for (;;) {
        const std::int64_t code = randomPositiveInt64();
        auto ins = db.prepare(db.dialect().insertOrIgnore(QStringLiteral("session"), QStringLiteral("code_hash, account_set, created, last_seen"),
                                                         QStringLiteral("?,?,?,?")));
        ins.bind(1, codeHash(code)).bind(2, accountSet).bind(3, t).bind(4, t).run();
        if (db.changes() == 1)
            return code;
    }
}

std::optional<Session> SessionStore::find(std::int64_t code)
{
    // randomPositiveInt64 never yields zero or less, so such a code is refused without a query.
    if (code <= 0)
        return std::nullopt;
    Database &db = threadConnection(m_path);
    const QString hash = codeHash(code);
    auto q = db.prepare("SELECT account_set, employee_no, last_seen, created FROM session WHERE code_hash = ?");
    q.bind(1, hash);
    if (!q.step())
        return std::nullopt;
    const std::int64_t t = now();
    const std::int64_t lastSeen = q.int64(2);
    // A session past its idle time or its lifetime is deleted here, so a second find also returns
    // nullopt.
    if (lastSeen < t - m_idleSeconds || q.int64(3) < t - m_lifetimeSeconds) {
        close(code);
        return std::nullopt;
    }
    // A NULL employee_no becomes 0, the Session value for no employee yet.
    Session s{code, q.text(0), q.isNull(1) ? 0 : int(q.int64(1))};
    // The read ends before the touch: a write inside a read whose snapshot another connection
    // has moved past fails at once with "database is locked", without waiting.
    q.reset();
    // The touch threshold is the smaller of 60 s and half the idle time. With an idle time of 30
    // s, a session is touched once 15 s have passed, so regular use never lets it lapse between
    // touches. With an idle time of 3600 s, it is touched every 60 s.
    if (t - lastSeen >= std::min(TouchInterval, m_idleSeconds / 2))
        db.prepare("UPDATE session SET last_seen = ? WHERE code_hash = ?").bind(1, t).bind(2, hash).run();
    return s;
}

void SessionStore::bindEmployee(std::int64_t code, int employeeNo)
{
    threadConnection(m_path).prepare("UPDATE session SET employee_no = ? WHERE code_hash = ?").bind(1, employeeNo).bind(2, codeHash(code)).run();
}

void SessionStore::close(std::int64_t code)
{
    threadConnection(m_path).prepare("DELETE FROM session WHERE code_hash = ?").bind(1, codeHash(code)).run();
}

void SessionStore::closeAll(const QString &accountSet)
{
    threadConnection(m_path).prepare("DELETE FROM session WHERE account_set = ?").bind(1, accountSet).run();
}

void SessionStore::closeEmployee(const QString &accountSet, int employeeNo, std::int64_t exceptCode)
{
    // The default exceptCode 0 hashes "0", which open never hands out, so every session of the
    // employee is removed.
    threadConnection(m_path)
        .prepare("DELETE FROM session WHERE account_set = ? AND employee_no = ? AND code_hash <> ?")
        .bind(1, accountSet)
        .bind(2, employeeNo)
        .bind(3, codeHash(exceptCode))
        .run();
}

}
