#pragma once

// A real server with a fresh account set, the client logged in as the administrator (employee 1),
// the system data and the base-data library loaded and the module look-up installed: what the
// base-data windows need. Records are written straight through SaveBaseData and read back from
// the server.

#include "client/cache/CacheTestSupport.h"
#include "client/selection/SelectionTestSupport.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/SystemDataCache.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ModuleLookup.h"
#include "client/windows/base/WindowList.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "client/app/Modules.h"

#include <map>
#include <memory>

namespace tessaro::test {

class BaseDataServerTest : public WindowTest, public CacheFixtureBase
{
protected:
    // A new empty account set of that name, or with `demo` the demo company (made by the server's
    // demo command: goods with colours and sizes, partners, stock).
    void startAndLogIn(const QString &accountSet, bool demo = false)
    {
        WindowTest::SetUp();
        setSelectionSourceProvider({});
        ASSERT_TRUE(startServer()) << server.output().toStdString();
        if (demo) {
            QString out, err;
            ASSERT_EQ(server.runCommand({QStringLiteral("--system-data"), systemData, QStringLiteral("demo")}, {}, &out, &err), 0)
                << err.toStdString();
            protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
            loginState().UserDatabaseCode = openSession(rpc, QStringLiteral("demo"), QStringLiteral("123"));
            ASSERT_GT(loginState().UserDatabaseCode, 0);
        } else {
            ASSERT_TRUE(openAccountSet(accountSet));
        }
        pointClient();
        // The demo's administrator has no password by default; a new account set's has the set's.
        ASSERT_EQ(remote::InterfaceEmployeeLogin(1, demo ? QString() : QStringLiteral("pw")), 0);
        loginState().EmployeeNo = 1;
        loginState().EmployeeSystemFlag = true;
        loginState().EmployeeCanViewFinance = true;
        cache = std::make_unique<cache::SystemDataCache>(cacheFolder());
        ASSERT_TRUE(cache->LoadSystemData().error.isEmpty());
        cache::baseDataLibrary().create(*CurrentModuleRegistry(), cache.get());
        InstallRegistryModuleLookup();
    }

    void TearDown() override
    {
        for (TfrmBase *form : ModuleWindows())
            delete form;
        cache::baseDataLibrary().clear();
        WindowTest::TearDown();
    }

    // Rows of a module as stored on the server.
    static DataSet serverRows(const char *moduleCode, const QString &where)
    {
        DataSet rows;
        const QByteArray packet = remote::InterfaceGetModuleSqlData(GetModuleByCode(QString::fromLatin1(moduleCode))->ModuleNo, 1,
                                                                    where, QString());
        EXPECT_EQ(decodePacket(packet, rows), QString());
        return rows;
    }

    // Saves one new record straight through the server; its key.
    static QString addRecord(const char *moduleCode, const std::map<QString, QString> &values)
    {
        DataSet rows = serverRows(moduleCode, QStringLiteral(" and 1=2"));
        rows.appendRow();
        for (const auto &[field, value] : values)
            EXPECT_TRUE(rows.setValue(0, rows.fieldIndex(field), value)) << field.toStdString();
        QString key;
        QString another;
        EXPECT_EQ(remote::SaveBaseData(GetModuleByCode(QString::fromLatin1(moduleCode))->ModuleNo, QByteArray(),
                                       encodePacket(rows), key, another),
                  0)
            << moduleCode;
        return key;
    }

    // A goods type, size type 1 with the sizes S, M and L, and the colours R and B.
    struct GoodsBasics
    {
        QString goodsType;
        QStringList sizes;
        QString red;
        QString blue;
    };
    static GoodsBasics addGoodsBasics()
    {
        GoodsBasics b;
        b.goodsType = addRecord("frmGoodsType", {{QStringLiteral("GoodsTypeCode"), QStringLiteral("01")},
                                                 {QStringLiteral("GoodsTypeName"), QStringLiteral("男装")}});
        EXPECT_EQ(addRecord("frmSizeType", {{QStringLiteral("SizeTypeCode"), QStringLiteral("01")},
                                            {QStringLiteral("SizeTypeName"), QStringLiteral("上衣尺码")}}),
                  QStringLiteral("1"));
        for (const char *code : {"S", "M", "L"})
            b.sizes << addRecord("frmSize", {{QStringLiteral("SizeCode"), QString::fromLatin1(code)},
                                             {QStringLiteral("SizeName"), QString::fromLatin1(code) + QStringLiteral("码")}});
        for (int i = 0; i < b.sizes.size(); ++i)
            addRecord("frmSizeGroup", {{QStringLiteral("SizeTypeNo"), QStringLiteral("1")},
                                       {QStringLiteral("SerialNo"), QString::number(i + 1)},
                                       {QStringLiteral("SizeNo"), b.sizes[i]}});
        b.red = addRecord("frmColor", {{QStringLiteral("ColorCode"), QStringLiteral("R")},
                                       {QStringLiteral("ColorName"), QStringLiteral("红色")}});
        b.blue = addRecord("frmColor", {{QStringLiteral("ColorCode"), QStringLiteral("B")},
                                        {QStringLiteral("ColorName"), QStringLiteral("蓝色")}});
        return b;
    }

    std::unique_ptr<cache::SystemDataCache> cache;
};

}
