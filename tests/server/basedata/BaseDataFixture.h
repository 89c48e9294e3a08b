#pragma once

#include "core/data/DataSet.h"
#include "core/protocol/RpcTransport.h"
#include "support/ServerProcess.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace tessaro::test {

// Module numbers of the shipped system data used by these tests.
constexpr int EmployeeModule = 10003;
constexpr int EmployeeModuleRightModule = 10005;
constexpr int EmployeeOperationRightModule = 10006;
constexpr int GoodsTypeModule = 11001;
constexpr int GoodsModule = 11006;
constexpr int GoodsSkuModule = 11008;
constexpr int GoodsUniqueCodeModule = 11009;
constexpr int SelfMadeMaterialModule = 11022;
constexpr int SelfMadeMaterialComponentModule = 11024;
constexpr int CustomerModule = 12001;
constexpr int SupplierModule = 12011;
constexpr int PurchaseOrderModule = 13002;

// Hint codes of "frmInterfaceHint".
constexpr int HintEditByOthers = 100;
constexpr int HintUseByAnotherRecord = 101;
constexpr int HintParentTypeCycle = 102;
constexpr int HintInOwnComponent = 103;
constexpr int HintDuplicateCode = 104;
constexpr int HintRequiredFieldEmpty = 106;
constexpr int HintDeletedByOthers = 107;
constexpr int HintSystemRecord = 108;
constexpr int HintUsedCanNotDelete = 109;
constexpr int HintPasswordNotSet = 112;

// One cell of a record built by a test: field name, data type and value (invalid = null).
struct Cell
{
    const char *name;
    const char *sqlType;
    QVariant value;
};

// A real server with an account set "bd" whose administrator (employee 1, with the account set's
// password) is logged in on the session `admin`.
class BaseDataFixture : public ::testing::Test
{
public:
    struct Reply
    {
        int status = 0;        // HTTP status
        int result = -1;       // the method's result (codes), -1 when refused
        QString key;           // strKeyFieldValue / strUsedKeyFieldValue
        QString another;       // strAnotherKeyFieldValue
        int useModule = 0;     // intUseModuleNo
        QString message;       // the refusal text
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // The account set's password, also the administrator's first one.
    static QString adminPassword() { return QStringLiteral("pw"); }

    // A new session with the employee logged in; 0 when the login is refused.
    std::int64_t login(int employeeNo, const QString &password = QString());

    // SaveBaseData with the rows as loaded (null for none) and as edited; a dataset with change
    // logging on is sent as a change log.
    Reply save(int moduleNo, const DataSet *loaded, const DataSet &edited, std::int64_t session = 0, int employeeNo = 1);
    Reply remove(int moduleNo, const QString &key, std::int64_t session = 0, int employeeNo = 1);
    Reply usage(int moduleNo, const QString &key);
    Reply applyUpdates(int moduleNo, int tableNo, const DataSet &log, std::int64_t session = 0);

    // Every row of a module's table as a client loads it.
    DataSet rows(int moduleNo);
    // The one record whose field has the value, loaded as the edit window loads it.
    DataSet record(int moduleNo, const char *field, const QString &value);
    static DataSet newRecord(std::initializer_list<Cell> cells);
    static void set(DataSet &data, const char *field, const QVariant &value, int row = 0);

    // Records added through SaveBaseData by the administrator; their keys.
    QString addCustomer(const QString &code, const QString &name);
    QString addSupplier(const QString &code, const QString &name);
    QString addGoodsType(const QString &name, const QString &parentKey = QString());
    QString addGoods(const QString &code, const QString &typeKey, const QString &supplierKey = QString());

    QString dbPath() const;
    // The first column of the first row as text; "<none>" without a row.
    QString scalar(const QString &sql) const;
    // Every row of a table, for comparing before and after.
    QString dump(const QString &table) const;

    ServerProcess server;
    std::unique_ptr<protocol::RpcTransport> rpc;
    std::int64_t admin = 0;
};

}
