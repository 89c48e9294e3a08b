// Many sessions whose "last seen" time is due for a touch, used at the same moment: every call is
// answered. The touch is a write to system.db; done inside the still-open read of the session row
// it failed with "database is locked" (a 500) whenever another session's touch committed first,
// which the load run showed as errors on every kind of call.
#include "core/protocol/RpcTransport.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

TEST(SessionTouchTest, SessionsTouchedAtOnceAreAllAnswered)
{
    constexpr int Sessions = 12;
    constexpr int Rounds = 8;
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_EQ(createAccountSet(rpc, QStringLiteral("touch"), QStringLiteral("pw")), QString());
    std::vector<std::int64_t> codes;
    for (int i = 0; i < Sessions; ++i) {
        codes.push_back(openSession(rpc, QStringLiteral("touch"), QStringLiteral("pw")));
        ASSERT_GT(codes.back(), 0);
        auto login = callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, codes.back());
        ASSERT_TRUE(login.ok()) << login.message.toStdString();
    }
    std::atomic<int> failed{0};
    QStringList messages;
    std::mutex mutex;
    for (int round = 0; round < Rounds; ++round) {
        {
            // Every session was last seen two minutes ago: the next call of each touches it.
            server::Database db = server::Database::open(server.dataDir() + QStringLiteral("/system.db"));
            db.exec("UPDATE session SET last_seen = last_seen - 120");
        }
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < Sessions; ++i)
            threads.emplace_back([&, i] {
                protocol::RpcTransport own(QStringLiteral("127.0.0.1"), server.port());
                ++ready;
                while (ready < Sessions)
                    std::this_thread::yield();
                auto out = callMethod(own, "InterfaceGetModuleTableData", {Value::fromInteger(11006), Value::fromString(QString())},
                                      codes[size_t(i)]);
                if (!out.ok()) {
                    ++failed;
                    std::lock_guard lock(mutex);
                    messages << QStringLiteral("%1 %2").arg(out.httpStatus).arg(out.message);
                }
            });
        for (auto &t : threads)
            t.join();
    }
    EXPECT_EQ(failed, 0) << messages.join(u'\n').toStdString();
}

}
