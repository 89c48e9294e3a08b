/*
 * Declares the two abstract interfaces a storage engine fills in. A DatabaseEngine stands for one
 * connection: it supplies its Dialect, runs SQL directly or prepares it. Each prepare call hands
 * back a StatementEngine that the caller owns through unique_ptr. A StatementEngine takes values
 * by parameter position, is advanced with step() and is read by column index.
 */
#pragma once

// What a storage engine implements behind Database and Statement. Only Database.cpp and the
// engines include this file; the rest of the server uses Database.h.

#include "server/storage/Database.h"

namespace tessaro::server {

class StatementEngine
{
public:
    virtual ~StatementEngine() = default;

    virtual void bindInt64(int pos, std::int64_t value) = 0;
    virtual void bindDouble(int pos, double value) = 0;
    virtual void bindCurrency(int pos, Currency value) = 0;
    // `copy` false: the bytes outlive the binding (Statement::bindUtf8Unowned).
    virtual void bindText(int pos, QByteArrayView utf8, bool copy) = 0;
    virtual void bindBlob(int pos, QByteArrayView bytes) = 0;
    virtual void bindNull(int pos) = 0;

    virtual bool step() = 0;
    // clearBindings chooses whether the values bound before the reset are dropped or kept for the
    // next run.
    virtual void reset(bool clearBindings) = 0;

    virtual ValueType type(int col) const = 0;
    virtual std::int64_t int64(int col) const = 0;
    virtual double real(int col) const = 0;
    virtual QByteArrayView textUtf8(int col) const = 0;
    virtual QByteArrayView blob(int col) const = 0;
    virtual int bytes(int col) const = 0;
    virtual std::optional<Currency> currency(int col) const = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int col) const = 0;
    virtual QString declaredType(int col) const = 0;
    virtual ColumnOrigin origin(int col) const = 0;
};

class DatabaseEngine
{
public:
    virtual ~DatabaseEngine() = default;

    virtual const Dialect &dialect() const = 0;
    virtual void exec(const QByteArray &sql) = 0;
    virtual std::unique_ptr<StatementEngine> prepare(const QByteArray &sql) = 0;
    // Like prepare, but the statement also receives a ReadPolicy and a time limit in milliseconds
    // for running it.
    virtual std::unique_ptr<StatementEngine> prepareGuardedRead(const QByteArray &sql, const ReadPolicy &policy,
                                                                int timeLimitMilliseconds) = 0;
    virtual int changes() const = 0;
    virtual QString fileKey() const = 0;
    virtual void copyTo(const QString &path) = 0;
};

}
