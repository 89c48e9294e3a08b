#pragma once

// A tessaro-server running inside a benchmark program, over the demo account set with a number of
// goods (TESSARO_BENCH_GOODS, else the program's default), made once with the demo command and kept
// in a data folder for later runs (TESSARO_BENCH_DATA, else a folder in the temporary folder named
// after the program and the number of goods). Reads may return every row; `bigPackets` raises the
// packet size limits to 4 GiB for the million-goods tables.

#include "core/data/PackData.h"
#include "server/app/ServerContext.h"
#include "server/demo/DemoCommand.h"
#include "server/rpc/HttpServer.h"
#include "server/rpc/MethodTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace tessaro::bench {

class DemoBenchServer
{
public:
    DemoBenchServer(int defaultGoods, const char *folderStem, bool bigPackets)
    {
        m_goods = qEnvironmentVariableIsSet("TESSARO_BENCH_GOODS") ? qEnvironmentVariableIntValue("TESSARO_BENCH_GOODS")
                                                                   : defaultGoods;
        m_folder = qEnvironmentVariableIsSet("TESSARO_BENCH_DATA")
            ? qEnvironmentVariable("TESSARO_BENCH_DATA")
            : QDir::tempPath() + QStringLiteral("/tessaro-bench-%1-%2").arg(QString::fromLatin1(folderStem)).arg(m_goods);
        if (bigPackets)
            setMaxUnpackedSize(qsizetype(4) << 30);
        m_settings.dataDir = m_folder;
        m_settings.port = 0;
        m_settings.readMaxRows = std::max(m_goods * 20, 1000000);  // the SKU table holds about 12 a goods
        m_settings.readTimeLimitSeconds = 3600;
        m_settings.readMaxReplyBytes = 0;  // the million-goods reads are larger than any client's
        if (bigPackets)
            m_settings.maxUnpackedPacketBytes = 4ll << 30;
        m_context = std::make_unique<server::ServerContext>(m_settings);
        if (const QString e = m_context->prepare(); !e.isEmpty())
            fail(e);
        if (!QFileInfo::exists(dbPath())) {
            std::printf("creating the demo account set with %d goods in %s ...\n", m_goods, qPrintable(m_folder));
            std::fflush(stdout);
            QTextStream out(stdout), err(stderr);
            if (server::demo::runDemoCommand(*m_context, {m_goods, false}, out, err) != 0)
                fail(QStringLiteral("demo command failed"));
        }
        m_methods = server::buildMethodTable();
        m_http = std::make_unique<server::HttpServer>(*m_context, m_methods);
        if (const QString e = m_http->bind(); !e.isEmpty())
            fail(e);
        m_thread = std::thread([this] { m_http->run(); });
    }

    ~DemoBenchServer()
    {
        m_http->stop();
        m_thread.join();
    }

    DemoBenchServer(const DemoBenchServer &) = delete;
    DemoBenchServer &operator=(const DemoBenchServer &) = delete;

    int goods() const { return m_goods; }
    const QString &folder() const { return m_folder; }
    QString dbPath() const { return m_folder + QStringLiteral("/accountsets/demo.db"); }
    const server::ServerSettings &settings() const { return m_settings; }
    server::ServerContext &context() { return *m_context; }
    int port() const { return m_http->port(); }

    [[noreturn]] static void fail(const QString &what)
    {
        std::printf("bench: %s\n", qPrintable(what));
        std::exit(1);
    }

private:
    int m_goods = 0;
    QString m_folder;
    server::ServerSettings m_settings;
    std::unique_ptr<server::ServerContext> m_context;
    server::MethodTable m_methods;
    std::unique_ptr<server::HttpServer> m_http;
    std::thread m_thread;
};

}
