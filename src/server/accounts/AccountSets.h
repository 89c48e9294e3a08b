#pragma once

#include "server/accounts/DataFolder.h"
#include "server/security/LoginThrottle.h"
#include "server/session/SessionStore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

namespace tessaro::server {

class Database;

struct AccountSetOptions
{
    bool goodsColorEnabled = false;
    bool goodsSizeEnabled = false;
    bool shelfLifeEnabled = false;
};

struct NewAccountSet
{
    QString name;
    QString password;
    QString userName; // the company name typed at creation
    QString contact;
    QString channel;
    AccountSetOptions options;
    // The administrator's (employee 1) first password; empty: none (only the demo company's
    // default has none; creations by clients and by the command always give one).
    QString administratorPassword;
};

struct CheckResult
{
    QString refusal; // empty when accepted
    std::int64_t sessionCode = 0;
    std::int64_t publicKey = 0;
    QString userName;
    AccountSetOptions options;
};

// The account-set registry in system.db and the account-set database files.
class AccountSets
{
public:
    // Fills a freshly created account-set database (tables, first rows). Called inside the
    // creation; throwing aborts the creation and removes the file.
    using Initializer = std::function<void(Database &db, const NewAccountSet &set)>;

    AccountSets(DataFolder folder, SessionStore &sessions, LoginThrottle &throttle);

    void setInitializer(Initializer init) { m_initializer = std::move(init); }

    // Returns the message to show, empty on success. The database is built under a temporary
    // name and renamed only inside the registry's transaction, so a creation killed half-way
    // leaves at worst a file without a registry row, which a later creation of the name
    // replaces. `maxAccountSets` > 0 refuses a creation beyond that many account sets.
    QString create(const NewAccountSet &set, int maxAccountSets = 0);
    CheckResult check(const QString &name, const QString &password, const QString &peer);
    // True when the old password matched and the new one is stored. Every session of the account
    // set ends: whoever knew the old password must log in with the new one.
    bool modifyPassword(const QString &name, const QString &oldPassword, const QString &newPassword, const QString &peer);
    // Administrator form: sets the password without knowing the old one; sessions end as above.
    QString resetPassword(const QString &name, const QString &newPassword);
    QStringList names() const;
    bool exists(const QString &name) const;
    // Removes what killed creations left behind (temporary files).
    void removeLeftovers() const;

    const DataFolder &folder() const { return m_folder; }

private:
    DataFolder m_folder;
    SessionStore &m_sessions;
    LoginThrottle &m_throttle;
    Initializer m_initializer;
    std::mutex m_createMutex;
};

}
