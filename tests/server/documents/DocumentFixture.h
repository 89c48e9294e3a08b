#pragma once

#include "core/data/DataSet.h"
#include "core/protocol/RpcTransport.h"
#include "support/ServerProcess.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro::test {

constexpr int PurchasePlanOrderModule = 13001;
constexpr int PurchaseOrderModule = 13002;
constexpr int PurchaseReturnOrderModule = 13003;
constexpr int RetailOrderModule = 15001;
constexpr int FixedExpenseOrderModule = 18104;

// Hint codes of "frmInterfaceHint".
constexpr int HintEditByOthers = 100;
constexpr int HintRequiredFieldEmpty = 106;
constexpr int HintInvalidValue = 111;
constexpr int HintUsedByAnotherOrder = 200;
constexpr int HintAlreadyAudited = 202;
constexpr int HintDeletedByOthers = 204;
constexpr int HintYearMonthExists = 209;
constexpr int HintAuditedCanNotDelete = 218;

// One document as the document window holds it: master and lines as loaded and as edited.
struct Document
{
    DataSet masterLoaded, master, detailLoaded, detail;
    DataSet steps; // the approval steps as loaded (no columns when the kind keeps none)
};

// A real server with an account set "doc" whose administrator (employee 1) is logged in on the
// session `admin`, a supplier (1), goods (1 and 2) and the account set's default warehouse.
class DocumentFixture : public ::testing::Test
{
public:
    struct Reply
    {
        int status = 0;      // HTTP status
        qint64 result = -1;  // the method's result, -1 when refused
        qint64 orderNo = 0;  // intNewOrderNo
        int useModule = 0;   // intUseModuleNo
        QString key;         // strKeyFieldValue
        QString message;     // the refusal text
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // The account set's password, also the administrator's first one.
    static QString adminPassword() { return QStringLiteral("pw"); }

    // A new session with the employee logged in; 0 when the login is refused.
    std::int64_t login(int employeeNo, const QString &password = QString());

    // The document as the window loads it (0: an empty document carrying the columns).
    Document open(int moduleNo, qint64 orderNo, std::int64_t session = 0);
    // A new document with the master values and one line per quantity (price 10).
    Document fresh(int moduleNo, const QList<int> &quantities);
    // Through `via` when given (another connection or another server process), else `rpc`.
    Reply save(int moduleNo, const Document &doc, std::int64_t session = 0, protocol::RpcTransport *via = nullptr);
    Reply remove(int moduleNo, qint64 orderNo, std::int64_t session = 0, int operatorNo = 1);
    Reply call(const char *method, std::vector<protocol::Value> args, std::int64_t session = 0);

    // The lines' sums and the total put into the master, as the window keeps them.
    static void recomputeTotals(Document &doc);
    static void set(DataSet &data, const QString &field, const QVariant &value, int row = 0);
    static bool has(const DataSet &data, const QString &field) { return data.fieldIndex(field) >= 0; }

    QString scalar(const QString &sql) const;
    // Every row a read returns, its cells as text joined by `separator`, NULL shown as `null`:
    // the lists and figures a check puts together here rather than in either database's SQL.
    QStringList rows(const QString &sql, const QString &separator = QStringLiteral(":"),
                     const QString &null = QStringLiteral("<null>")) const;
    void exec(const QString &sql) const;
    // INSERT that keeps an existing row, in the SQL of the database the server uses.
    QString insertOrIgnore(const QString &table, const QString &columns, const QString &values) const;
    QString dump(const QString &table) const;

    ServerProcess server;
    std::unique_ptr<protocol::RpcTransport> rpc;
    std::int64_t admin = 0;
};

}
