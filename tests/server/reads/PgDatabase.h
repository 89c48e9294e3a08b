#pragma once

#include "core/sql/SqlParameter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct pg_conn;

namespace tessaro::test {

// A fresh PostgreSQL database for one test run: created on the local server (the socket and
// role of the environment's defaults, PGHOST/PGUSER ... honoured) and dropped again. Tests skip
// when no server is reachable; scripts/test starts one.
class PgDatabase
{
public:
    PgDatabase();
    ~PgDatabase();
    PgDatabase(const PgDatabase &) = delete;
    PgDatabase &operator=(const PgDatabase &) = delete;

    bool ok() const { return m_conn != nullptr; }
    QString error() const { return m_error; }

    // Runs statements without parameters; the error text, empty on success.
    QString exec(const QString &sql);
    // Prepares one statement (syntax, names and types checked); the error text, empty when fine.
    QString prepare(const QString &sql, int parameterCount = 0);
    // Runs one statement with its bound values (sent as untyped texts); every row as texts
    // ("<null>" for NULL). nullopt with the error text on failure.
    std::optional<QList<QStringList>> query(const QString &sql, const sql::SqlParameterList &parameters = {},
                                            QString *error = nullptr, QStringList *columns = nullptr);

private:
    pg_conn *m_conn = nullptr;
    QString m_name;
    QString m_error;
};

}
