/*
 * Keeps the first replies of writing requests as rows of the account set's database. store()
 * inserts a row and, at most once an hour per database file, prunes old rows first; find() reads
 * one back by request id. The hash and body are stored as text, in hex and base64, and decoded
 * again on reading.
 */
#include "server/rpc/StoredReplies.h"

#include "server/storage/Database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>

#include <mutex>

namespace tessaro::server::StoredReplies {

namespace {

std::int64_t nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Stored times: "YYYY-MM-DD HH:NN:SS" in UTC, compared as text.
QString stamp(std::int64_t secondsSinceEpoch)
{
    // Fixed-width, zero-padded fields from year to second, so comparing stamps as text orders them
    // by time.
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// When each database file was last pruned by this process: at most once an hour.
bool duePruning(const QString &fileKey)
{
    // Static state shared by all threads of the process; the first call for a file always prunes
    // and records the time.
    static std::mutex mutex;
    static QHash<QString, std::int64_t> last;
    std::lock_guard lock(mutex);
    const std::int64_t now = nowSeconds();
    auto it = last.find(fileKey);
    if (it != last.end() && now - *it < 3600)
        return false;
    last.insert(fileKey, now);
    return true;
}

}

void createTable(Database &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS RequestReply ("
            " RequestId TEXT NOT NULL PRIMARY KEY,"
            " EmployeeNo INTEGER NOT NULL,"
            " MethodName TEXT NOT NULL,"
            " RequestHash TEXT NOT NULL,"
            " ReplyStatus INTEGER NOT NULL,"
            " ReplyBody TEXT NOT NULL,"
            " StoredAt TEXT NOT NULL);"
            "CREATE INDEX IF NOT EXISTS RequestReply_StoredAt ON RequestReply(StoredAt);");
}

std::optional<Entry> find(Database &db, const QByteArray &requestId)
{
    auto q = db.prepare("SELECT EmployeeNo, MethodName, RequestHash, ReplyStatus, ReplyBody FROM RequestReply WHERE RequestId = ?");
    q.bindUtf8(1, requestId);
    // No row means the request id was never stored or has been pruned.
    if (!q.step())
        return std::nullopt;
    Entry e;
    e.requestId = requestId;
    e.employeeNo = int(q.int64(0));
    e.method = q.text(1);
    e.fingerprint = QByteArray::fromHex(q.textUtf8(2).toByteArray());
    e.response.status = int(q.int64(3));
    e.response.body = QByteArray::fromBase64(q.textUtf8(4).toByteArray());
    return e;
}

void store(Database &db, const Entry &entry, int retentionDays)
{
    if (duePruning(db.fileKey()))
        prune(db, retentionDays);
    // RequestId is the primary key, so the database refuses a second row for the same id.
    db.prepare("INSERT INTO RequestReply(RequestId, EmployeeNo, MethodName, RequestHash, ReplyStatus, ReplyBody, StoredAt)"
               " VALUES (?,?,?,?,?,?,?)")
        .bindUtf8(1, entry.requestId)
        .bind(2, entry.employeeNo)
        .bind(3, entry.method)
        .bindUtf8(4, entry.fingerprint.toHex())
        .bind(5, entry.response.status)
        .bindUtf8(6, entry.response.body.toBase64())
        .bind(7, stamp(nowSeconds()))
        .run();
}

int prune(Database &db, int retentionDays)
{
    // With retentionDays 30, the cutoff is 2592000 seconds before now; rows stamped earlier are
    // deleted.
    db.prepare("DELETE FROM RequestReply WHERE StoredAt < ?").bind(1, stamp(nowSeconds() - std::int64_t(retentionDays) * 86400)).run();
    return db.changes();
}

QByteArray fingerprint(QStringView method, QByteArrayView request)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(method.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(request);
    // Computed the same way as ReplyCache's in-memory fingerprint: the method, a zero byte, then
    // the request bytes.
    return hash.result();
}

}
