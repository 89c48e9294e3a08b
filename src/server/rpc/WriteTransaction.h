#pragma once

#include "server/storage/Database.h"

#include <QByteArray>

#include <optional>

namespace tessaro::server {

class WriteTransaction;

// The transaction of one request that carries a request id, on its account set's connection.
// While it lives on a thread, the WriteTransactions of that thread on that connection join it:
// the first one begins it, each is a savepoint inside it, and the request's end stores the
// request id with the reply in it before it commits (see StoredReplies). So a write and the
// record that it was done reach the disk together or not at all, and a retry after a restart
// finds one exactly when the other is there.
class RequestTransaction
{
public:
    explicit RequestTransaction(Database &db);
    // Rolls back whatever was not committed.
    ~RequestTransaction();
    RequestTransaction(const RequestTransaction &) = delete;
    RequestTransaction &operator=(const RequestTransaction &) = delete;

    // True once a write of the request began the transaction.
    bool begun() const { return m_tx.has_value(); }
    Database &db() { return m_db; }
    // Throws StorageError when a write's savepoint could not be undone: the request's writes
    // are then rolled back as a whole.
    void commit();
    void rollback();

private:
    friend class WriteTransaction;
    Database &m_db;
    std::optional<Transaction> m_tx;
    int m_savepoints = 0;
    bool m_broken = false;
    RequestTransaction *m_outer;
};

// The write transaction of server code that writes an account set: a plain Transaction, or a
// savepoint of the request's transaction when the thread runs a request that carries an id
// (see RequestTransaction). Destroyed without commit(), it undoes its own writes only.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    void commit();

private:
    Database &m_db;
    std::optional<Transaction> m_own;
    RequestTransaction *m_request = nullptr;
    QByteArray m_savepoint;
    bool m_done = false;
};

}
