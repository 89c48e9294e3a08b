/*
 * Nests WriteTransactions inside a per-thread RequestTransaction. Each one becomes a numbered
 * savepoint of the request's transaction when it uses the same database; otherwise it is a plain
 * Transaction.
 */
#include "server/rpc/WriteTransaction.h"

namespace tessaro::server {

namespace {

thread_local RequestTransaction *t_request = nullptr;

}

RequestTransaction::RequestTransaction(Database &db) : m_db(db), m_outer(t_request)
{
    // The thread-local pointer forms a stack, and the destructor restores the outer entry.
    t_request = this;
}

RequestTransaction::~RequestTransaction()
{
    t_request = m_outer;
    // m_tx's destructor rolls back when it was not committed.
}

void RequestTransaction::commit()
{
    if (!m_tx)
        return;
    if (m_broken) {
        // Resetting rolls back all writes of the request before the error is thrown.
        m_tx.reset();
        throw StorageError("a write of the request could not be undone");
    }
    m_tx->commit();
}

void RequestTransaction::rollback()
{
    m_tx.reset();
}

WriteTransaction::WriteTransaction(Database &db) : m_db(db)
{
    RequestTransaction *request = t_request;
    if (!request || &request->m_db != &db) {
        m_own.emplace(db);
        return;
    }
    if (!request->m_tx)
        request->m_tx.emplace(db);
    m_request = request;
    // Names run tessaro_write_1, tessaro_write_2 and so on within one request, so they never
    // clash.
    m_savepoint = "tessaro_write_" + QByteArray::number(++request->m_savepoints);
    m_db.exec(QString::fromLatin1("SAVEPOINT " + m_savepoint));
}

WriteTransaction::~WriteTransaction()
{
    if (m_done || m_own)
        return; // a plain transaction rolls itself back
    try {
        // ROLLBACK TO leaves the savepoint open, hence the RELEASE after it; a failure marks the
        // request broken so that its commit refuses.
        m_db.exec(QString::fromLatin1("ROLLBACK TO SAVEPOINT " + m_savepoint));
        m_db.exec(QString::fromLatin1("RELEASE SAVEPOINT " + m_savepoint));
    } catch (...) {
        m_request->m_broken = true;
    }
}

void WriteTransaction::commit()
{
    if (m_own)
        m_own->commit();
    else
        m_db.exec(QString::fromLatin1("RELEASE SAVEPOINT " + m_savepoint));
    m_done = true;
}

}
