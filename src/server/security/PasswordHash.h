#pragma once

#include <QString>

#include <cstdint>

namespace tessaro::server {

// Password hashes are argon2id strings in the standard encoded form ($argon2id$v=19$m=...), so the
// cost parameters travel with each hash and can be raised later without breaking stored ones.
struct PasswordHashCost
{
    unsigned long long opsLimit;
    std::size_t memLimit;
    static PasswordHashCost interactive();
};

// Initialises libsodium once; safe to call from any thread.
bool initSecurity();

// Hashing and checking: at most setConcurrentPasswordHashes() of them run at once (each takes
// 64 MiB and a core for a tenth of a second); further callers wait their turn.
QString hashPassword(const QString &password, PasswordHashCost cost = PasswordHashCost::interactive());
bool verifyPassword(const QString &encodedHash, const QString &password);
void setConcurrentPasswordHashes(int count);
// Waits about as long as a password check takes, without computing one: the answer for a name
// that does not exist costs the same time as a wrong password.
void spendVerifyTime();

// Unguessable random non-zero positive 63-bit value (session codes, public keys).
std::int64_t randomPositiveInt64();

// Compares two byte strings in constant time for equal lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

}
