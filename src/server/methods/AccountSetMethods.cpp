// Account sets: opening, creating and changing the password of a company's database.
#include "server/accounts/AccountSets.h"
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/rpc/MethodTable.h"

#include <QDateTime>
#include <QHash>

#include <mutex>

namespace tessaro::server {

using protocol::Value;

namespace {

// Creations by clients: at most so many per address and hour, and so many in all per day.
class CreationLimiter
{
public:
    // These are sliding windows. For example, with perAddressPerHour 2 and creations at 10:00 and
    // 10:20 from one address, a third at 10:50 is refused. At 11:01 the 10:00 entry has expired,
    // so the third is allowed.
    bool allow(const QString &peer, int perAddressPerHour, int perDay)
    {
        // One limiter serves every call (see creationLimiter()), so the mutex serialises pruning,
        // counting and recording.
        std::lock_guard lock(m_mutex);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        auto prune = [](QList<qint64> &times, qint64 since) {
            // Times are appended in order, so every expired entry sits at the front of the list.
            while (!times.isEmpty() && times.first() < since)
                times.removeFirst();
        };
        prune(m_all, now - 24 * 3600);
        // Addresses with nothing in the last hour are erased, so the map keeps only addresses seen
        // recently.
        for (auto it = m_byAddress.begin(); it != m_byAddress.end();) {
            prune(*it, now - 3600);
            it = it->isEmpty() ? m_byAddress.erase(it) : std::next(it);
        }
        // operator[] inserts an empty list for a new address; a refusal removes it again so the
        // map does not grow.
        QList<qint64> &mine = m_byAddress[peer];
        // A refused attempt is not recorded, so it does not lengthen the wait. A limit of 0
        // refuses every creation.
        if (m_all.size() >= perDay || mine.size() >= perAddressPerHour) {
            if (mine.isEmpty())
                m_byAddress.remove(peer);
            return false;
        }
        m_all << now;
        mine << now;
        return true;
    }

private:
    std::mutex m_mutex;
    QList<qint64> m_all;
    QHash<QString, QList<qint64>> m_byAddress;
};

CreationLimiter &creationLimiter()
{
    // This is a function-local static, built once on first use and shared by every
    // ServerCreateUserDatabase call.
    static CreationLimiter limiter;
    return limiter;
}

}

void registerAccountSetMethods(MethodTable &t)
{
    t.add(QLatin1StringView("ServerCheckDatabase"), [](CallContext &c) {
        // The outputs are filled from r whatever happens; the returned text is r.refusal.
        CheckResult r = c.server().accountSets().check(c.text(u"strDatabaseName"), c.text(u"strPassword"), c.peer());
        c.setOut(u"intUserDatabaseCode", Value::fromInt64(r.sessionCode));
        c.setOut(u"intDataAccountPublicKey", Value::fromInt64(r.publicKey));
        c.setOut(u"strDataAccountUserName", Value::fromString(r.userName));
        c.setOut(u"blnGoodsColorEnabled", Value::fromBoolean(r.options.goodsColorEnabled));
        c.setOut(u"blnGoodsSizeEnabled", Value::fromBoolean(r.options.goodsSizeEnabled));
        c.setOut(u"blnShelfLifeEnabled", Value::fromBoolean(r.options.shelfLifeEnabled));
        return Value::fromString(r.refusal);
    });
    t.add(QLatin1StringView("ServerCreateUserDatabase"), [](CallContext &c) {
        const ServerSettings &settings = c.server().settings();
        if (!settings.allowClientCreate)
            return Value::fromString(QStringLiteral("服务器不允许客户端创建【账套】。"));
        // The password also becomes the administrator's (employee 1) first password: an account
        // set reachable from the network never starts with an administrator anybody can log in as.
        if (c.text(u"strUserDatabasePassword").isEmpty())
            return Value::fromString(QStringLiteral("请输入【账套】密码：它也是管理员（1号职员）的初始密码。"));
        // The limiter runs after the settings and password checks, so requests refused by those
        // checks use no slot.
        if (!creationLimiter().allow(c.peer(), settings.clientCreatePerAddressPerHour, settings.clientCreatePerDay))
            return Value::fromString(QStringLiteral("创建【账套】过于频繁，请稍后再试。"));
        NewAccountSet set;
        set.name = c.text(u"strDatabaseName");
        set.password = c.text(u"strUserDatabasePassword");
        set.administratorPassword = set.password;
        set.userName = c.text(u"strUserName");
        set.contact = c.text(u"strContactInformation");
        set.channel = c.text(u"strChannelOfHearingAbout");
        set.options = {c.boolean(u"blnGoodsColorEnabled"), c.boolean(u"blnGoodsSizeEnabled"),
                       c.boolean(u"blnShelfLifeEnabled")};
        // The text returned by create(), bounded by settings.maxAccountSets, is passed back to the
        // client as it stands.
        return Value::fromString(c.server().accountSets().create(set, settings.maxAccountSets));
    });
    t.add(QLatin1StringView("Interface_UserDatabase_IsAllowClientCreate"),
          [](CallContext &c) { return Value::fromBoolean(c.server().settings().allowClientCreate); });
    t.add(QLatin1StringView("InterfaceUserDatabaseModifyPassword"), [](CallContext &c) {
        return Value::fromBoolean(c.server().accountSets().modifyPassword(
            c.text(u"strUserDatabaseName"), c.text(u"strPassword"), c.text(u"strNewPassword"), c.peer()));
    });
}

}
