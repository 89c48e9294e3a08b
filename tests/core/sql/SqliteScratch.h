/*
 * Gives each test a private in-memory SQLite database that is opened on construction and closed on
 * destruction; copying is deleted so the handle is closed only once. exec runs scripts without
 * parameters. query prepares a single statement, binds a SqlParameterList by position and returns
 * every row as text.
 */
#pragma once

#include "core/sql/SqlParameter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <optional>

// A throw-away in-memory SQLite database for running emitted statements.
class SqliteScratch
{
public:
    SqliteScratch() { sqlite3_open(":memory:", &m_db); }
    ~SqliteScratch() { sqlite3_close(m_db); }
    SqliteScratch(const SqliteScratch &) = delete;
    SqliteScratch &operator=(const SqliteScratch &) = delete;

    // Runs statements without parameters; the error text, empty on success.
    QString exec(const QString &sql)
    {
        char *message = nullptr;
        // sqlite3_exec runs each statement in the text in turn and stops at the first error. The
        // message it allocates must be released with sqlite3_free, which accepts null.
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        QString error;
        if (rc != SQLITE_OK)
            error = QString::fromUtf8(message ? message : "error");
        sqlite3_free(message);
        return error;
    }

    // Runs one statement with its parameters bound at their numbers; every row as texts
    // ("<null>" for NULL). nullopt with the error text when it fails, or when more than one
    // statement was given.
    std::optional<QList<QStringList>> query(const QString &sql, const tessaro::sql::SqlParameterList &params,
                                            QString *error = nullptr)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // sqlite3_prepare_v2 compiles only the first statement and points tail at the rest of the
        // text.
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return std::nullopt;
        }
        // Anything other than whitespace after the first statement is treated as a second
        // statement.
        if (tail && QByteArray(tail).trimmed().size() > 0) {
            sqlite3_finalize(stmt);
            if (error)
                *error = QStringLiteral("more than one statement");
            return std::nullopt;
        }
        // For numbered ?N parameters SQLite counts up to the largest number, so "?3" alone needs
        // three parameters.
        if (sqlite3_bind_parameter_count(stmt) != params.size()) {
            sqlite3_finalize(stmt);
            if (error)
                *error = QStringLiteral("parameter count %1, given %2").arg(sqlite3_bind_parameter_count(stmt)).arg(params.size());
            return std::nullopt;
        }
        // Parameter i binds to number i + 1. Decimals bind as doubles, and each type other than
        // Integer and Decimal binds as UTF-8 text. SQLITE_TRANSIENT makes SQLite copy the bytes,
        // because t is destroyed at the end of each pass.
        for (int i = 0; i < params.size(); ++i) {
            const auto &p = params[i];
            using T = tessaro::sql::SqlParameter::Type;
            if (p.type == T::Integer) {
                sqlite3_bind_int64(stmt, i + 1, p.integer);
            } else if (p.type == T::Decimal) {
                sqlite3_bind_double(stmt, i + 1, p.decimal);
            } else {
                const QByteArray t = p.text.toUtf8();
                sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        QList<QStringList> rows;
        int rc;
        // A NULL becomes "<null>", and any other value comes back in SQLite's own text form.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                    row << QStringLiteral("<null>");
                else
                    row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
            }
            rows << row;
        }
        sqlite3_finalize(stmt);
        // Anything other than SQLITE_DONE after the last row is an error, and the rows read so far
        // are discarded.
        if (rc != SQLITE_DONE) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return std::nullopt;
        }
        return rows;
    }

private:
    sqlite3 *m_db = nullptr;
};
