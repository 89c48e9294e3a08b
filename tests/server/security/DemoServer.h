#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/protocol/RpcTransport.h"
#include "support/ServerProcess.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessaro::test {

// Employees of the demo account set (see the demo command).
constexpr int DemoAdministrator = 1;
constexpr int DemoSalesperson = 4;    // sales: no finance right; opens sale, retail; looks at goods, partners, stock
constexpr int DemoSalesperson2 = 5;
constexpr int DemoWarehouseKeeper = 6;

constexpr int EmployeeModuleNo = 10003;
constexpr int EmployeeRightModuleNo = 10005;
constexpr int EmployeeOperationRightModuleNo = 10006;
constexpr int GoodsModuleNo = 11006;
constexpr int CustomerModuleNo = 12001;
constexpr int SupplierModuleNo = 12011;
constexpr int AccountModuleNo = 18001;
constexpr int FixedAssetsModuleNo = 18005;
constexpr int SalaryOrderModuleNo = 18105;

// A real server on the demo account set ("demo", password "123"; employees' password "123",
// the administrator's none), made by the demo command in a fresh data folder.
class DemoServer
{
public:
    // `settings`: lines of the server's settings file; `transport`: how the test calls it (https
    // for a server with a certificate).
    explicit DemoServer(const QByteArray &settings = {}, protocol::TransportOptions transport = {});
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    ServerProcess &process() { return m_server; }
    protocol::RpcTransport &rpc() { return *m_rpc; }
    QString accountSetPath() const;
    QString systemDbPath() const;

    // A new session; with employeeNo > 0 that employee logs in (0 when refused).
    std::int64_t session(int employeeNo = 0);
    protocol::CallOutcome call(const char *method, std::vector<protocol::Value> args, std::int64_t code);
    // InterfaceGetModuleSqlFieldData; the unpacked reply packet in `packet`.
    protocol::CallOutcome read(std::int64_t code, int moduleNo, const QString &fieldList = {}, const QString &where = {},
                               QByteArray *packet = nullptr, int tableNo = 1);
    // Runs SQL on the account set's database (changes behind the server's back).
    void exec(const QString &sql);

    // Memory of the server process, in KiB: now and at its peak.
    qint64 residentKb() const;
    qint64 peakKb() const;

private:
    ServerProcess m_server;
    std::unique_ptr<protocol::RpcTransport> m_rpc;
    bool m_ok = false;
    QString m_error;
};

// The shipped module metadata as the server builds it.
const ModuleRegistry &shippedModules();

// The unpacked bytes of a packed packet value (null stays null).
QByteArray unpacked(const protocol::Value &packet);

}
