// System data served by a real server: the edit-count handshake and reloading changed files.
#include "core/data/PackData.h"
#include "core/protocol/RpcTransport.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;
using test::callMethod;

namespace {

// A copy of the authored system data that a test may change.
QString copySystemData(const QTemporaryDir &dir)
{
    const QString source = QStringLiteral(TESSARO_SOURCE_DIR "/systemdata");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = dir.filePath(QStringLiteral("sd/") + QDir(source).relativeFilePath(f));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
    }
    return dir.filePath(QStringLiteral("sd"));
}

int editCount(protocol::RpcTransport &rpc)
{
    return callMethod(rpc, "InterfaceGetSystemDataEditCount").reply.result.toInteger();
}

protocol::CallOutcome byIndex(protocol::RpcTransport &rpc, int index, int clientCount)
{
    return callMethod(rpc, "InterfaceGetSystemDataByIndex", {Value::fromInteger(index), Value::fromInteger(clientCount)});
}

TEST(SystemDataMethodsTest, EditCountHandshakeAndReload)
{
    QTemporaryDir tmp;
    const QString sd = copySystemData(tmp);
    test::ServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--system-data"), sd})) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());

    const int count = editCount(rpc);
    EXPECT_GE(count, 1);

    // A stale client gets the table and the server's count.
    auto first = byIndex(rpc, 0, 0);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(test::replyParam("InterfaceGetSystemDataByIndex", first, "intEditCount").toInteger(), count);
    DataSet modules;
    ASSERT_EQ(unpackDataSet(first.reply.result.toPacket(), modules), QString());
    EXPECT_GT(modules.rowCount(), 100);
    const int codeColumn = modules.fieldIndex(u"ModuleCode");
    ASSERT_GE(codeColumn, 0);
    EXPECT_GE(modules.fieldIndex(u"ModuleTypeCode"), 0);
    EXPECT_GE(modules.fieldIndex(u"UpdateInventoryFlag"), 0);

    // A current client gets no packet and keeps its count.
    auto current = byIndex(rpc, 0, count);
    ASSERT_TRUE(current.ok());
    EXPECT_TRUE(current.reply.result.isNull());
    EXPECT_EQ(test::replyParam("InterfaceGetSystemDataByIndex", current, "intEditCount").toInteger(), count);

    // Every entry of the list has a table; past the end there is none.
    for (int i = 1; i < 8; ++i) {
        auto e = byIndex(rpc, i, 0);
        ASSERT_TRUE(e.ok());
        EXPECT_FALSE(e.reply.result.isNull()) << "entry " << i;
    }
    EXPECT_TRUE(byIndex(rpc, 100000, 0).reply.result.isNull());
    EXPECT_TRUE(byIndex(rpc, -1, 0).reply.result.isNull());

    // A restart on unchanged files keeps the count; a changed file raises it.
    rpc.close();
    EXPECT_EQ(server.stop(), 0);
    ASSERT_TRUE(server.start({QStringLiteral("--system-data"), sd})) << server.output().toStdString();
    EXPECT_EQ(editCount(rpc), count);
    rpc.close();
    EXPECT_EQ(server.stop(), 0);
    {
        QFile f(sd + QStringLiteral("/modules/0000-system/frmTimeUnit.sd"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("\n# edited\n");
    }
    ASSERT_TRUE(server.start({QStringLiteral("--system-data"), sd})) << server.output().toStdString();
    EXPECT_EQ(editCount(rpc), count + 1);
    rpc.close();
    EXPECT_EQ(server.stop(), 0);

    // A broken file stops the start with file and line; nothing half-loaded is served.
    {
        QFile f(sd + QStringLiteral("/modules/0000-system/frmTimeUnit.sd"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("[NoSuchTable]\nX: 1\n");
    }
    EXPECT_FALSE(server.start({QStringLiteral("--system-data"), sd}));
    EXPECT_TRUE(server.output().contains(QStringLiteral("frmTimeUnit.sd:"))) << server.output().toStdString();
}

}
