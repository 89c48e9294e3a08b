// Account sets: opening, creating and changing the password of a company's database.
#include "server/accounts/AccountSets.h"
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/rpc/MethodTable.h"

namespace tessaro::server {

using protocol::Value;

void registerAccountSetMethods(MethodTable &t)
{
    t.add(QLatin1StringView("ServerCheckDatabase"), [](CallContext &c) {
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
        if (!c.server().settings().allowClientCreate)
            return Value::fromString(QStringLiteral("服务器不允许客户端创建【账套】。"));
        NewAccountSet set;
        set.name = c.text(u"strDatabaseName");
        set.password = c.text(u"strUserDatabasePassword");
        set.userName = c.text(u"strUserName");
        set.contact = c.text(u"strContactInformation");
        set.channel = c.text(u"strChannelOfHearingAbout");
        set.options = {c.boolean(u"blnGoodsColorEnabled"), c.boolean(u"blnGoodsSizeEnabled"),
                       c.boolean(u"blnShelfLifeEnabled")};
        return Value::fromString(c.server().accountSets().create(set));
    });
    t.add(QLatin1StringView("Interface_UserDatabase_IsAllowClientCreate"),
          [](CallContext &c) { return Value::fromBoolean(c.server().settings().allowClientCreate); });
    t.add(QLatin1StringView("InterfaceUserDatabaseModifyPassword"), [](CallContext &c) {
        return Value::fromBoolean(c.server().accountSets().modifyPassword(
            c.text(u"strUserDatabaseName"), c.text(u"strPassword"), c.text(u"strNewPassword"), c.peer()));
    });
}

}
