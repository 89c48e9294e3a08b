#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/protocol/RpcTransport.h"
#include "core/sql/SqlDialect.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace tessaro::test {

// The module metadata of the shipped system data, built as the server builds it, with the
// statements of one dialect. Built once per dialect and kept.
const ModuleRegistry &shippedRegistry(const sql::SqlDialect &dialect);

// A running server with one account set ("reads") and an open session on it.
class ReadServer
{
public:
    explicit ReadServer(const QStringList &serverArgs = {}, const QString &settings = QString());
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    protocol::RpcTransport &rpc() { return *m_rpc; }
    std::int64_t session() const { return m_session; }
    ServerProcess &process() { return m_server; }
    QString databasePath() const;
    // A write connection to the account set's database (rows filled by the tests).
    server::Database &db();

    // Inserts a row of a module table (1 or 2): values by column name.
    void insert(const QString &moduleCode, int tableNo, const QVariantMap &values);

    // The reads; the outcome is kept for refusals.
    protocol::CallOutcome call(const char *method, std::vector<protocol::Value> args);
    // InterfaceGetModuleSqlFieldData with every piece; nullopt (and `message`) when refused.
    std::optional<DataSet> read(const QString &moduleCode, int tableNo, const QString &where, const QString &groupBy = {},
                                const QString &fieldList = {}, const QString &orderBy = {}, QString *message = nullptr,
                                int *httpStatus = nullptr);

private:
    ServerProcess m_server;
    std::unique_ptr<protocol::RpcTransport> m_rpc;
    std::int64_t m_session = 0;
    std::unique_ptr<server::Database> m_db;
    bool m_ok = false;
    QString m_error;
};

// The texts of one column of a dataset, in row order ("<null>" for NULL).
QStringList columnTexts(const DataSet &ds, const QString &column);

}
