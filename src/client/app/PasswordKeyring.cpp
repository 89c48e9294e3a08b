/*
 * Supplies the process's password keyring: a singleton made on first use and replaceable through
 * setPasswordKeyring. Builds with QtKeychain get the desktop keyring; others get a keyring that
 * keeps nothing. The desktop keyring runs each job to its end in a local event loop, so callers
 * get a plain synchronous result. Entries are named by the logged-in server's host and port plus
 * the Config.ini section and key.
 */
#include "client/app/PasswordKeyring.h"

#include "client/app/LoginState.h"

#if defined(TESSARO_HAVE_QTKEYCHAIN)
#include <qt6keychain/keychain.h>

#include <QEventLoop>
#endif

namespace tessaro {

PasswordKeyring::~PasswordKeyring() = default;

namespace {

#if defined(TESSARO_HAVE_QTKEYCHAIN)
// The desktop keyring through QtKeychain; every job runs to its end before returning.
class DesktopPasswordKeyring : public PasswordKeyring
{
public:
    bool isAvailable() const override { return true; }

    QString readPassword(const QString &entry) override
    {
        QKeychain::ReadPasswordJob job(QStringLiteral("tessaro"));
        // The job is owned here, so auto-deletion is turned off; otherwise the keychain library
        // would delete it a second time after it finishes.
        job.setAutoDelete(false);
        job.setKey(entry);
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
        return job.error() == QKeychain::NoError ? job.textData() : QString();
    }

    bool writePassword(const QString &entry, const QString &password) override
    {
        std::unique_ptr<QKeychain::Job> job;
        if (password.isEmpty()) {
            auto *remove = new QKeychain::DeletePasswordJob(QStringLiteral("tessaro"));
            remove->setKey(entry);
            job.reset(remove);
        } else {
            auto *write = new QKeychain::WritePasswordJob(QStringLiteral("tessaro"));
            write->setKey(entry);
            write->setTextData(password);
            job.reset(write);
        }
        job->setAutoDelete(false);
        QEventLoop loop;
        QObject::connect(job.get(), &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job->start();
        loop.exec();
        // Removing an entry that was never stored counts as success, so clearing a password twice
        // is not an error.
        return job->error() == QKeychain::NoError || (password.isEmpty() && job->error() == QKeychain::EntryNotFound);
    }
};
#endif

std::unique_ptr<PasswordKeyring> &keyringSlot()
{
    static std::unique_ptr<PasswordKeyring> keyring;
    return keyring;
}

}

PasswordKeyring &passwordKeyring()
{
    std::unique_ptr<PasswordKeyring> &slot = keyringSlot();
    // Created only on first use; a keyring installed earlier through setPasswordKeyring is kept as
    // it is.
    if (!slot) {
#if defined(TESSARO_HAVE_QTKEYCHAIN)
        slot = std::make_unique<DesktopPasswordKeyring>();
#else
        slot = std::make_unique<NoPasswordKeyring>();
#endif
    }
    return *slot;
}

void setPasswordKeyring(std::unique_ptr<PasswordKeyring> keyring)
{
    keyringSlot() = std::move(keyring);
}

QString passwordEntry(const QString &section, const QString &key)
{
    const LoginState &s = loginState();
    return QStringLiteral("tessaro/%1:%2/%3/%4").arg(s.ServerHostName).arg(s.ServerPortNo).arg(section, key);
}

}
