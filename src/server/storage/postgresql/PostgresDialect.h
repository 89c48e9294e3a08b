/*
 * Declares the PostgreSQL form of the Dialect interface as a single shared object reached through
 * instance(); PostgresEngine's connections and its dialect() return it. Each override returns SQL
 * text or a statement fragment for one purpose: write transactions, row locks, insert-or-ignore,
 * row order, catalogue and trigger queries, column types, auto-numbered keys and date functions.
 * typesSchema names the schema of shared column domains that the engine creates and adds to each
 * writer connection's search path.
 */
#pragma once

#include "server/storage/Dialect.h"

namespace tessaro::server {

class PostgresDialect final : public Dialect
{
public:
    static const PostgresDialect &instance();

    // The schema of the column types every account set shares (PostgresEngine creates it).
    static QString typesSchema();

    const sql::SqlDialect &composer() const override;
    QString beginWrite() const override;
    QString lockRows() const override;
    QString insertOrIgnore(const QString &table, const QString &columns, const QString &values) const override;
    QString insertionOrder() const override;
    QString insertionOrderColumn() const override;
    // ctid is PostgreSQL's system column for a row's physical position, so this order follows
    // storage and can change when rows are updated.
    QString storageOrder() const override { return QStringLiteral("ctid"); }
    QString columnNamesQuery() const override;
    QString columnType(const QString &fieldDataType) const override;
    QString autoNumberKey(const QString &column) const override;
    QString stampTriggers(const QString &table, const QString &tombstones, const QStringList &keyColumns) const override;
    QString triggersQuery() const override;
    QString suspendTrigger(const QString &trigger, const QString &table) const override;
    QStringList catalogTables() const override;
    QString equalsIgnoringCase(const QString &a, const QString &b) const override;
    QString daysBetween(const QString &from, const QString &to) const override;
    QString localNowText() const override;
    QString bulkLoadSetting() const override;
    QString continueNumbering(const QString &table) const override;
};

}
