#include "server/security/PasswordHash.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace tessaro::server {

PasswordHashCost PasswordHashCost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

bool initSecurity()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString hashPassword(const QString &password, PasswordHashCost cost)
{
    if (!initSecurity())
        throw std::runtime_error("libsodium cannot be initialised");
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), cost.opsLimit,
                              cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &encodedHash, const QString &password)
{
    if (!initSecurity() || encodedHash.isEmpty())
        return false;
    const QByteArray hash = encodedHash.toLatin1();
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

std::int64_t randomPositiveInt64()
{
    initSecurity();
    std::uint64_t v = 0;
    do {
        randombytes_buf(&v, sizeof v);
        v &= 0x7fffffffffffffffULL;
    } while (v == 0);
    return static_cast<std::int64_t>(v);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

}
