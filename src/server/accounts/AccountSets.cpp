/*
 * Keeps the registry of account sets in system.db in step with one database file per account set,
 * and checks logins and password changes against the stored hashes. Creation builds the file under
 * a ".creating" name, fills it through the initializer, then inserts the registry row and renames
 * the file inside one system.db transaction, which is committed only after the rename has
 * succeeded. Login checks and password changes ask the throttle first and report each outcome back
 * to it. A password change or reset ends every session of that set. Each method uses the calling
 * thread's own connection to system.db.
 */
#include "server/accounts/AccountSets.h"

#include "core/accounts/UserDatabaseName.h"
#include "server/app/Log.h"
#include "server/security/PasswordHash.h"
#include "server/storage/Database.h"
#include "server/storage/ThreadConnections.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tessaro::server {

namespace {

// The same refusal text for an unknown name, a name that cannot exist and a wrong password, so the
// answer does not tell which one it was.
const QString WrongLoginText = QStringLiteral("【账套】或【密码】错误。");

// The throttle's refusal, carrying the seconds still to wait: a wait of 30 puts 30 into the text.
QString throttleText(int seconds)
{
    return QStringLiteral("登录失败次数过多，请") + QString::number(seconds) + QStringLiteral("秒后再试。");
}

// Closes this thread's connection to the file first, so the thread holds no open handle to a
// database that is being removed.
void removeDatabaseFiles(const QString &path)
{
    closeThreadConnection(path);
    Database::remove(path);
}

// Suffix of the file that a creation builds in. removeLeftovers deletes every file whose name
// contains it.
const QString CreatingSuffix = QStringLiteral(".creating");

// A name as far as it may appear in a log: valid names only.
QString loggedName(const QString &name)
{
    return IsValidUserDatabaseName(name) ? name : QStringLiteral("(invalid)");
}

}

AccountSets::AccountSets(DataFolder folder, SessionStore &sessions, LoginThrottle &throttle)
    : m_folder(std::move(folder)), m_sessions(sessions), m_throttle(throttle)
{
}

QString AccountSets::create(const NewAccountSet &input, int maxAccountSets)
{
    NewAccountSet set = input;
    // The name is cut to 64 characters before it is normalised. If the result fails validation,
    // the validator's message is returned and nothing is written.
    set.name = NormalizeUserDatabaseName(set.name.left(64));
    const QString invalid = ValidateUserDatabaseName(set.name);
    if (!invalid.isEmpty())
        return invalid;
    // The hashes first: nothing is written until the slow part is over.
    const QString passwordHash = hashPassword(set.password);
    // An empty administrator password stays empty, which means none. Any other value is replaced
    // by its hash, so the initializer never receives the plain text.
    if (!set.administratorPassword.isEmpty())
        set.administratorPassword = hashPassword(set.administratorPassword);

    // One creation at a time: the registry row and the file appear together or not at all.
    std::lock_guard lock(m_createMutex);
    Database &sys = threadConnection(m_folder.systemDbPath());
    {
        // Refuses a name that is already registered. This runs under the creation mutex, so two
        // creations of the same name cannot both get past this check.
        auto q = sys.prepare("SELECT 1 FROM account_set WHERE name = ?");
        q.bind(1, set.name);
        if (q.step())
            return QStringLiteral("【账套】") + set.name + QStringLiteral("已经存在。");
    }
    // A limit of 0 or less means no limit. With a limit of 5, a creation is refused once count(*)
    // reaches 5, so the sixth one fails.
    if (maxAccountSets > 0) {
        auto q = sys.prepare("SELECT count(*) FROM account_set");
        if (q.step() && q.int64(0) >= maxAccountSets)
            return QStringLiteral("服务器上的【账套】已达上限，请联系管理员。");
    }
    // accountSetPath throws for an invalid name. The name was validated above, so it cannot throw
    // here.
    const QString path = m_folder.accountSetPath(set.name);
    const QString building = path + CreatingSuffix;
    if (Database::exists(path)) {
        // A file without a registry row is what a creation killed after its rename left.
        logEvent(LogLevel::Warning, "account_set.orphan_file_replaced", {{"name", set.name}});
        removeDatabaseFiles(path);
    }
    // Discards any temporary file left by an earlier failed or killed creation, so the build
    // starts from an empty file.
    removeDatabaseFiles(building);
    try {
        {
            // The new file is filled and committed in its own transaction before the registry is
            // touched. An exception thrown by the initializer skips the commit and lands in the
            // cleanup below.
            Database db = Database::open(building, Database::Mode::ReadWriteCreate);
            Transaction tx(db);
            if (m_initializer)
                m_initializer(db, set);
            tx.commit();
        }
        // The thread's connection to the temporary name is closed so that nothing holds it open
        // while it is renamed.
        closeThreadConnection(building);
        Transaction tx(sys);
        auto ins = sys.prepare(
            "INSERT INTO account_set(name, password_hash, public_key, user_name, contact, channel, goods_color_enabled,"
            " goods_size_enabled, shelf_life_enabled, created) VALUES (?,?,?,?,?,?,?,?,?,?)");
        // Each account set gets a fresh random public key. check hands this key to the client at
        // every login.
        ins.bind(1, set.name)
            .bind(2, passwordHash)
            .bind(3, randomPositiveInt64())
            .bind(4, set.userName)
            .bind(5, set.contact)
            .bind(6, set.channel)
            .bind(7, set.options.goodsColorEnabled)
            .bind(8, set.options.goodsSizeEnabled)
            .bind(9, set.options.shelfLifeEnabled)
            .bind(10, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .run();
        // The rename happens inside the registry transaction. If the rename throws, the row is
        // never committed. If the commit fails after the rename, a file is left without a row, and
        // a later creation of the same name replaces it.
        Database::rename(building, path);
        tx.commit();
    } catch (const std::exception &e) {
        // The temporary file is always removed. The final file is removed only when no registry
        // row claims it, so a registered account set is never deleted here.
        removeDatabaseFiles(building);
        if (!exists(set.name))
            removeDatabaseFiles(path);
        logEvent(LogLevel::Error, "account_set.create_failed", {{"name", set.name}, {"reason", QString::fromUtf8(e.what())}});
        return QStringLiteral("创建【账套】失败。");
    }
    logEvent(LogLevel::Info, "account_set.created", {{"name", set.name}});
    return {};
}

void AccountSets::removeLeftovers() const
{
    // Finds the account-set folder by asking for the path of a placeholder name and taking that
    // path's directory.
    QDir dir(QFileInfo(m_folder.accountSetPath(QStringLiteral("a"))).absolutePath());
    for (const QString &f : dir.entryList({QStringLiteral("*") + CreatingSuffix + QStringLiteral("*")}, QDir::Files))
        dir.remove(f);
}

CheckResult AccountSets::check(const QString &rawName, const QString &password, const QString &peer)
{
    CheckResult r;
    // Only a name that can exist reaches the throttle's keys and the log.
    const QString name = NormalizeUserDatabaseName(rawName.left(64));
    // An invalid name becomes the empty key. It reaches the throttle as an empty name, is never
    // looked up, and appears in the log only as "(invalid)".
    const QString known = IsValidUserDatabaseName(name) ? name : QString();
    // A nonzero wait refuses the login at once, before any lookup or hashing work.
    if (const int wait = m_throttle.attemptWait(known, peer)) {
        r.refusal = throttleText(wait);
        return r;
    }
    QString hash;
    if (!known.isEmpty()) {
        auto q = threadConnection(m_folder.systemDbPath())
                     .prepare("SELECT password_hash, public_key, user_name, goods_color_enabled, goods_size_enabled,"
                              " shelf_life_enabled FROM account_set WHERE name = ?");
        q.bind(1, name);
        if (q.step()) {
            hash = q.text(0);
            r.publicKey = q.int64(1);
            r.userName = q.text(2);
            // The options are stored as integers, and any nonzero value counts as enabled.
            r.options = {q.int64(3) != 0, q.int64(4) != 0, q.int64(5) != 0};
        }
    }
    // An unknown name takes as long as a wrong password, so timing does not tell which names
    // exist; a name that cannot exist is answered at once (the naming rule is no secret).
    bool matches = false;
    if (!hash.isEmpty())
        matches = verifyPassword(hash, password);
    else if (!known.isEmpty())
        spendVerifyTime();
    if (!matches) {
        // Every failure is counted, including names that are not registered and names that cannot
        // exist.
        m_throttle.attemptFailed(known, peer);
        logEvent(LogLevel::Info, "login.refused", {{"account_set", loggedName(name)}, {"peer", peer}});
        // A fresh result is returned, so the key, user name and options already read into r never
        // reach a refused caller.
        return CheckResult{WrongLoginText, 0, 0, {}, {}};
    }
    m_throttle.attemptSucceeded(known, peer);
    // The session is opened for the normalised name, and its code goes back to the caller in the
    // result.
    r.sessionCode = m_sessions.open(name);
    logEvent(LogLevel::Info, "login.accepted", {{"account_set", name}, {"peer", peer}});
    return r;
}

bool AccountSets::modifyPassword(const QString &rawName, const QString &oldPassword, const QString &newPassword,
                                 const QString &peer)
{
    const QString name = NormalizeUserDatabaseName(rawName.left(64));
    const QString known = IsValidUserDatabaseName(name) ? name : QString();
    // Unlike check, an invalid name or a pending wait returns false at once, without counting a
    // failure or spending verify time.
    if (known.isEmpty() || m_throttle.attemptWait(known, peer) > 0)
        return false;
    Database &sys = threadConnection(m_folder.systemDbPath());
    auto q = sys.prepare("SELECT password_hash FROM account_set WHERE name = ?");
    q.bind(1, name);
    const bool found = q.step();
    bool matches = false;
    // An unregistered valid name spends the same verify time as a wrong password does, as in
    // check.
    if (found)
        matches = verifyPassword(q.text(0), oldPassword);
    else
        spendVerifyTime();
    if (!matches) {
        m_throttle.attemptFailed(known, peer);
        return false;
    }
    m_throttle.attemptSucceeded(known, peer);
    // Once the old password has been proven, the reset stores the new hash and ends every session
    // of the set, including the caller's own.
    return resetPassword(name, newPassword).isEmpty();
}

QString AccountSets::resetPassword(const QString &rawName, const QString &newPassword)
{
    // Unlike create and check, this only normalises the name, with no length cut and no validity
    // check. An unknown name simply matches no row.
    const QString name = NormalizeUserDatabaseName(rawName);
    Database &sys = threadConnection(m_folder.systemDbPath());
    sys.prepare("UPDATE account_set SET password_hash = ? WHERE name = ?").bind(1, hashPassword(newPassword)).bind(2, name).run();
    // A changes() count other than 1 means no row had this name. In that case, no session is
    // closed and nothing is logged.
    if (sys.changes() != 1)
        return QStringLiteral("no account set named %1").arg(name);
    m_sessions.closeAll(name);
    logEvent(LogLevel::Info, "account_set.password_changed", {{"name", name}});
    return {};
}

QStringList AccountSets::names() const
{
    QStringList r;
    auto q = threadConnection(m_folder.systemDbPath()).prepare("SELECT name FROM account_set ORDER BY name");
    while (q.step())
        r << q.text(0);
    return r;
}

// The name is normalised first, so any spelling that normalises to a stored name is found.
bool AccountSets::exists(const QString &name) const
{
    auto q = threadConnection(m_folder.systemDbPath()).prepare("SELECT 1 FROM account_set WHERE name = ?");
    q.bind(1, NormalizeUserDatabaseName(name));
    return q.step();
}

}
