/*
 * Declares the SQLite implementation of the storage Dialect interface. SqliteEngine's connections
 * and the free dialect() function hand it out.
 */
#pragma once

#include "server/storage/Dialect.h"

namespace tessaro::server {

/* Stateless and final. Callers reach it only through instance(), and every override returns SQL
   text without touching a connection. */
class SqliteDialect final : public Dialect
{
public:
    static const SqliteDialect &instance();

    const sql::SqlDialect &composer() const override;
    QString beginWrite() const override;
    QString lockRows() const override;
    QString insertOrIgnore(const QString &table, const QString &columns, const QString &values) const override;
    QString insertionOrder() const override;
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
};

}
