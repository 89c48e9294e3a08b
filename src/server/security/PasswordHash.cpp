/*
 * Wraps libsodium for argon2id password hashing and checking, random values and constant-time
 * comparison. Hashing and checking each hold a HashSlot around the costly call. HashSlot is a
 * counting gate over g_busy and g_slots under one mutex and condition variable, so callers beyond
 * the limit block until a slot frees. verifyPassword records how long its latest check took, and
 * spendVerifyTime sleeps for that long. Hashing, checking and random values first call
 * initSecurity, which runs sodium_init once.
 */
#include "server/security/PasswordHash.h"

#include <sodium.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tessaro::server {

namespace {

std::mutex g_slotMutex;
std::condition_variable g_slotFree;
// Two hashes at once until setConcurrentPasswordHashes sets another limit.
int g_slots = 2;
int g_busy = 0;
// The duration of the last check, in microseconds (a first guess until one has run).
std::atomic<long long> g_verifyMicros{80000};

struct HashSlot
{
    HashSlot()
    {
        std::unique_lock lock(g_slotMutex);
        // The predicate is rechecked after every wakeup, so a spurious wakeup or a lowered limit
        // keeps the caller waiting.
        g_slotFree.wait(lock, [] { return g_busy < g_slots; });
        ++g_busy;
    }
    ~HashSlot()
    {
        {
            std::lock_guard lock(g_slotMutex);
            --g_busy;
        }
        // Notified after the lock is released; one waiter, since one slot was freed.
        g_slotFree.notify_one();
    }
};

}

void setConcurrentPasswordHashes(int count)
{
    {
        std::lock_guard lock(g_slotMutex);
        // Counts below 1 become 1, so the gate can never refuse every caller forever. notify_all
        // is used because a raised limit may free several waiters.
        g_slots = count < 1 ? 1 : count;
    }
    g_slotFree.notify_all();
}

void spendVerifyTime()
{
    std::this_thread::sleep_for(std::chrono::microseconds(g_verifyMicros.load()));
}

PasswordHashCost PasswordHashCost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

bool initSecurity()
{
    // A function-local static is initialised once even under concurrent calls. sodium_init returns
    // a negative value only on failure; 0 and 1 both mean ready.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QString hashPassword(const QString &password, PasswordHashCost cost)
{
    if (!initSecurity())
        throw std::runtime_error("libsodium cannot be initialised");
    const QByteArray utf8 = password.toUtf8();
    HashSlot slot;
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
    // libsodium's encoded hashes fit in crypto_pwhash_STRBYTES including the terminator, so
    // anything that long is refused without running a check.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    HashSlot slot;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                             static_cast<unsigned long long>(utf8.size())) == 0;
    // Stored for wrong passwords too, so spendVerifyTime follows the current cost and load.
    g_verifyMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

std::int64_t randomPositiveInt64()
{
    initSecurity();
    std::uint64_t v = 0;
    do {
        randombytes_buf(&v, sizeof v);
        // Clearing the top bit keeps the value positive as int64_t, and zero is drawn again,
        // giving 1 to 2^63 - 1.
        v &= 0x7fffffffffffffffULL;
    } while (v == 0);
    return static_cast<std::int64_t>(v);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Different lengths return at once; only equal-length contents are compared in constant time.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

}
