// Sessions end: at a logout, when the account-set password changes, when the employee's password
// changes elsewhere or the employee is stopped, and at the end of their lifetime however busy.
// What system.db keeps of them is no use to a reader of the file.
#include "DemoServer.h"

#include "core/data/PackData.h"
#include "server/storage/Database.h"
#include "support/TestCalls.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace tessaro;
using namespace tessaro::test;
using protocol::CallOutcome;
using protocol::Value;

namespace {

// Returns only the HTTP status of an InterfaceGetUserDatabaseInfo call made under the given
// session code, so the tests use it as a probe: 200 while the session works and 401 once it has
// ended.
int statusOf(DemoServer &demo, std::int64_t code)
{
    return demo.call("InterfaceGetUserDatabaseInfo", {}, code).httpStatus;
}

TEST(SessionLifecycle, EachOfTheseEndsTheSession)
{
    DemoServer demo;
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    // Each case names an event for the failure messages, holds an action run once against a fresh
    // salesperson session, and says whether a warehouse keeper's session opened at the same time
    // should still answer 200 afterwards.
    struct Case
    {
        const char *what;
        std::function<void(std::int64_t victim)> act;
        bool othersStay;  // a colleague's session goes on
    };
    const Case cases[] = {
        {"logout", [&](std::int64_t s) { EXPECT_TRUE(demo.call("InterfaceLogout", {}, s).ok()); }, true},
        {"the employee changed the password at another desk",
         [&](std::int64_t) {
             // The change is made from a second session of the same employee, so the victim is a
             // different session that ends; only the session that made the change is expected to
             // keep working.
             const std::int64_t desk = demo.session(DemoSalesperson);
             // Both password arguments are "123", the same text, so later cases can still open
             // sessions for this employee; the victim is expected to end even so.
             const CallOutcome out = demo.call("InterfaceEmployeeModifyPassword",
                                               {Value::fromInteger(DemoSalesperson), Value::fromString(QStringLiteral("123")),
                                                Value::fromString(QStringLiteral("123"))},
                                               desk);
             EXPECT_TRUE(out.ok() && out.reply.result.toBoolean()) << out.message.toStdString();
             EXPECT_EQ(statusOf(demo, desk), 200);  // the desk that changed it goes on
         },
         true},
        {"an administrator set the employee's password",
         [&](std::int64_t) {
             // An administrator reads the employee's one row through the module query, filtered on
             // EmployeeNo, and writes it back with only Password changed.
             const std::int64_t admin = demo.session(DemoAdministrator);
             const CallOutcome read = demo.call("InterfaceGetModuleSqlData",
                                                {Value::fromInteger(EmployeeModuleNo), Value::fromInteger(1),
                                                 Value::fromString(QStringLiteral(" and a.EmployeeNo=%1").arg(DemoSalesperson)),
                                                 Value::fromString(QString())},
                                                admin);
             DataSet loaded;
             ASSERT_TRUE(read.ok()) << read.message.toStdString();
             // unpackDataSet reports success with an empty error text, so anything else means the
             // packet could not be read.
             ASSERT_EQ(unpackDataSet(read.reply.result.toPacket(), loaded), QString());
             ASSERT_EQ(loaded.rowCount(), 1);
             // SaveBaseData is given the row as loaded and as edited, so both packets are needed;
             // a result of 0 is taken as success.
             DataSet edited = loaded;
             edited.setText(0, edited.fieldIndex(u"Password"), QStringLiteral("123"));
             const CallOutcome save = demo.call("SaveBaseData",
                                                {Value::fromInteger(EmployeeModuleNo), Value::fromPacket(packDataSet(loaded)),
                                                 Value::fromPacket(packDataSet(edited)), Value::fromString(QString()),
                                                 Value::fromString(QString()), Value::fromInteger(DemoAdministrator)},
                                                admin);
             EXPECT_TRUE(save.ok() && save.reply.result.toInteger() == 0) << save.message.toStdString();
         },
         true},
        {"the employee was stopped",
         [&](std::int64_t s) {
             demo.exec(QStringLiteral("UPDATE Employee SET StopFlag = 1 WHERE EmployeeNo = %1").arg(DemoSalesperson));
             EXPECT_EQ(demo.read(s, CustomerModuleNo).httpStatus, 403);
             demo.exec(QStringLiteral("UPDATE Employee SET StopFlag = 0 WHERE EmployeeNo = %1").arg(DemoSalesperson));
         },
         true},
        {"the account-set password changed",
         [&](std::int64_t) {
             // Changing the account-set password from 123 to 456 and back leaves it as it started.
             // Each call passes session 0, and because othersStay is false every session of the
             // set, the colleague's too, must answer 401.
             for (const auto &[from, to] : {std::pair{"123", "456"}, std::pair{"456", "123"}}) {
                 const CallOutcome out = demo.call("InterfaceUserDatabaseModifyPassword",
                                                   {Value::fromString(QStringLiteral("demo")), Value::fromString(QString::fromLatin1(from)),
                                                    Value::fromString(QString::fromLatin1(to))},
                                                   0);
                 EXPECT_TRUE(out.ok() && out.reply.result.toBoolean());
             }
         },
         false},
    };
    for (const Case &c : cases) {
        // Fresh sessions for every case, and a 200 from the victim before the action, so a 401
        // afterwards can only come from that action.
        const std::int64_t victim = demo.session(DemoSalesperson);
        const std::int64_t colleague = demo.session(DemoWarehouseKeeper);
        ASSERT_GT(victim, 0) << c.what;
        ASSERT_EQ(statusOf(demo, victim), 200) << c.what;
        c.act(victim);
        EXPECT_EQ(statusOf(demo, victim), 401) << c.what;
        EXPECT_EQ(statusOf(demo, colleague), c.othersStay ? 200 : 401) << c.what;
    }
}

TEST(SessionLifecycle, ABusySessionEndsAtItsLifetime)
{
    // A lifetime of 2 s with an idle limit of 3600 s. Polling every 100 ms keeps the session busy,
    // so only the lifetime can end it. The loop stops at the first status other than 200 and gives
    // up after 40 polls, about 4 s, leaving last at 200 if the session never ended.
    DemoServer demo("[sessions]\nlifetime_seconds=2\nidle_seconds=3600\n");
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    const std::int64_t code = demo.session(DemoAdministrator);
    ASSERT_GT(code, 0);
    int last = 200;
    for (int i = 0; i < 40 && last == 200; ++i) {
        last = statusOf(demo, code);
        QThread::msleep(100);
    }
    EXPECT_EQ(last, 401);
}

TEST(SessionLifecycle, TheDataFolderHoldsNoUsableCodeAndOnlyItsUserEntersIt)
{
    DemoServer demo;
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    const std::int64_t code = demo.session(DemoAdministrator);
    ASSERT_GT(code, 0);
    {
        // The session table is read as text column by column. No value may contain the decimal
        // session code, and at least one row must exist so the check is not vacuous.
        server::Database db = server::Database::open(demo.systemDbPath(), server::Database::Mode::ReadOnly);
        auto q = db.prepare("SELECT * FROM session");
        int rows = 0;
        while (q.step()) {
            ++rows;
            for (int c = 0; c < q.columnCount(); ++c)
                EXPECT_FALSE(q.text(c).contains(QString::number(code)));
        }
        EXPECT_GE(rows, 1);
    }
    // Neither the data folder nor its accountsets folder may be readable by group or others, nor
    // enterable by others. The two database files may not be readable by group or others.
    const QString data = demo.process().dataDir();
    for (const QString &dir : {data, data + QStringLiteral("/accountsets")})
        EXPECT_EQ(QFileInfo(dir).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0)
            << dir.toStdString();
    for (const QString &file : {demo.systemDbPath(), demo.accountSetPath()})
        EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << file.toStdString();
}

}
