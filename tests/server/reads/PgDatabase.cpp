/*
 * Creates a throwaway PostgreSQL database through libpq and runs test statements in it. The
 * constructor connects to the "postgres" maintenance database, creates a uniquely named UTF8
 * database there, closes that admin connection and keeps a connection to the new database. The
 * destructor closes the kept connection and then drops the database over a fresh admin connection.
 * exec, prepare and query all go through the kept connection, so they need ok() to be true; a
 * failed setup leaves m_conn null with the reason in m_error.
 */
#include "PgDatabase.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <vector>

namespace tessaro::test {

namespace {

// The connection string names only the database and a 5-second timeout, so host, user and password
// come from libpq's environment defaults. PQconnectdb hands back a connection object even when it
// fails, so the failure branch still has to free it; `error` must not be null.
PGconn *connect(const QString &database, QString *error)
{
    const QByteArray info = QStringLiteral("dbname=%1 connect_timeout=5").arg(database).toUtf8();
    PGconn *c = PQconnectdb(info.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        return nullptr;
    }
    // Sets UTF8 so that texts sent with toUtf8 and read back with fromUtf8 match what the server
    // stores.
    PQsetClientEncoding(c, "UTF8");
    return c;
}

// Success is either a command result or a row result, so `sql` may be DDL, DML or a SELECT whose
// rows are thrown away; the result is cleared on both paths and only the trimmed error text, empty
// on success, is returned.
QString run(PGconn *c, const QString &sql)
{
    PGresult *r = PQexec(c, sql.toUtf8().constData());
    const auto status = PQresultStatus(r);
    QString error;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return error;
}

}

PgDatabase::PgDatabase()
{
    PGconn *admin = connect(QStringLiteral("postgres"), &m_error);
    if (!admin)
        return;
    // Combines the process id with a random 32-bit number so concurrent test processes get
    // different names; the name holds only lowercase letters, digits and underscores, so it is
    // spliced into CREATE and DROP unquoted.
    m_name = QStringLiteral("tessaro_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
    // template0 is used because PostgreSQL only accepts an ENCODING that differs from template1's
    // when the template is template0.
    m_error = run(admin, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_name));
    PQfinish(admin);
    if (!m_error.isEmpty()) {
        // An empty name tells the destructor there is no database to drop.
        m_name.clear();
        return;
    }
    m_conn = connect(m_name, &m_error);
}

PgDatabase::~PgDatabase()
{
    // The own connection must be closed first, because PostgreSQL refuses to drop a database that
    // still has open connections; any error from the drop is ignored.
    if (m_conn)
        PQfinish(m_conn);
    if (m_name.isEmpty())
        return;
    QString error;
    if (PGconn *admin = connect(QStringLiteral("postgres"), &error)) {
        run(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
        PQfinish(admin);
    }
}

QString PgDatabase::exec(const QString &sql)
{
    return run(m_conn, sql);
}

QString PgDatabase::prepare(const QString &sql, int parameterCount)
{
    Q_UNUSED(parameterCount);
    // The unnamed statement ("") is replaced by the next unnamed prepare; with zero declared types
    // the server infers every parameter type. The statement is only checked here, never executed.
    PGresult *r = PQprepare(m_conn, "", sql.toUtf8().constData(), 0, nullptr);
    QString error;
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return error;
}

std::optional<QList<QStringList>> PgDatabase::query(const QString &sql, const sql::SqlParameterList &parameters,
                                                    QString *error, QStringList *columns)
{
    // The UTF-8 byte arrays live in `values` until PQexecParams returns. The pointers are taken in
    // a second loop, after `values` has stopped growing, so no reallocation can move the data they
    // point to.
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    values.reserve(std::size_t(parameters.size()));
    for (const auto &p : parameters)
        values.push_back(p.text.toUtf8());
    for (const auto &v : values)
        pointers.push_back(v.constData());
    // A null type array lets the server infer parameter types, a null format array sends every
    // value as text, and the final 0 asks for text results.
    PGresult *r = PQexecParams(m_conn, sql.toUtf8().constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                               nullptr, 0);
    // Only a row-returning result counts as success, so a statement that returns no rows ends in
    // nullopt.
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        if (error)
            *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        return std::nullopt;
    }
    QList<QStringList> rows;
    const int n = PQntuples(r);
    const int m = PQnfields(r);
    if (columns) {
        columns->clear();
        for (int c = 0; c < m; ++c)
            *columns << QString::fromUtf8(PQfname(r, c));
    }
    for (int i = 0; i < n; ++i) {
        QStringList row;
        for (int c = 0; c < m; ++c)
            row << (PQgetisnull(r, i, c) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, i, c)));
        rows << row;
    }
    PQclear(r);
    return rows;
}

}
