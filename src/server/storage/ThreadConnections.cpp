/*
 * Keeps database connections per thread. For a file database each thread holds one connection per
 * path in t_connections, along with the file's device and inode, so a file that has been replaced
 * is opened again. On PostgreSQL, connections are lent instead: lentConnection keeps one per key
 * in t_lent. RequestConnections counts nested requests, and when the outermost one ends it moves
 * the thread's lent connections into the process-wide idle queue, capped at IdleLentConnections.
 * The next lentConnection call for the same key, on any thread, takes them from there.
 * closeThreadConnection removes a path's connections from all three places.
 */
#include "server/storage/ThreadConnections.h"

#include <QStringList>

#include <deque>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace tessaro::server {

namespace {

struct Held
{
    Database db;
    // The file's identity at open time; it stays zero when stat failed then, so the next
    // successful stat sees a mismatch and the file is opened anew.
    dev_t device = 0;
    ino_t inode = 0;
};

// thread_local, so each worker has its own map, and the connections are destroyed when the thread
// exits.
thread_local std::map<QString, Held> t_connections;

bool identity(const QString &path, dev_t &device, ino_t &inode)
{
    struct stat st{};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// The idle lent connections of the process, oldest first.
struct Idle
{
    std::mutex mutex;
    // Appended at the back when a request ends, so the front holds the oldest.
    std::deque<std::pair<QString, Database>> connections;
};

Idle &idle()
{
    static Idle i;
    return i;
}

thread_local std::map<QString, Database> t_lent;
// The nesting depth of RequestConnections on this thread; at 0 (outside any request) lent
// connections stay in t_lent.
thread_local int t_requestDepth = 0;

// A key names a database when it is its path or holds it between line breaks (readers' keys).
bool names(const QString &key, const QString &path)
{
    // A reader's key "a\nb" names both "a" and "b", so closing either path also closes that
    // reader.
    return key == path || key.split(u'\n').contains(path);
}

}

Database &lentConnection(const QString &key, const std::function<Database()> &open)
{
    auto it = t_lent.find(key);
    if (it != t_lent.end())
        return it->second;
    {
        Idle &i = idle();
        std::lock_guard lock(i.mutex);
        // Searches from the back so the connection returned most recently under this key is taken;
        // std::next(c).base() is the forward iterator to the element c points at.
        for (auto c = i.connections.rbegin(); c != i.connections.rend(); ++c) {
            if (c->first != key)
                continue;
            Database db = std::move(c->second);
            i.connections.erase(std::next(c).base());
            return t_lent.insert_or_assign(key, std::move(db)).first->second;
        }
    }
    // open runs only when neither the thread nor the idle queue has a connection for the key; if
    // it throws, nothing is inserted.
    return t_lent.insert_or_assign(key, open()).first->second;
}

Database &threadConnection(const QString &path)
{
    if (Database::engineKind() == EngineKind::PostgreSQL)
        return lentConnection(path, [&] { return Database::open(path, Database::Mode::ReadWrite); });
    dev_t device = 0;
    ino_t inode = 0;
    // When the file is absent, exists is false and a connection already held is kept rather than
    // dropped.
    const bool exists = identity(path, device, inode);
    auto it = t_connections.find(path);
    // A file replaced since this thread opened it (an account set rebuilt) is opened anew, so
    // no write goes into the removed file.
    if (it != t_connections.end() && exists && (it->second.device != device || it->second.inode != inode))
        it = t_connections.erase(it);
    if (it == t_connections.end() || it->first != path) {
        Held held{Database::open(path, Database::Mode::ReadWrite), 0, 0};
        // The identity is read after the open, so a file that the open itself creates gets
        // recorded.
        identity(path, held.device, held.inode);
        it = t_connections.insert_or_assign(path, std::move(held)).first;
    }
    return it->second.db;
}

void closeThreadConnection(const QString &path)
{
    t_connections.erase(path);
    for (auto it = t_lent.begin(); it != t_lent.end();)
        it = names(it->first, path) ? t_lent.erase(it) : std::next(it);
    // The moved-out connections are destroyed when this deque goes out of scope at the end of the
    // function.
    std::deque<std::pair<QString, Database>> closing;
    {
        Idle &i = idle();
        std::lock_guard lock(i.mutex);
        for (auto it = i.connections.begin(); it != i.connections.end();) {
            if (names(it->first, path)) {
                closing.push_back(std::move(*it));
                it = i.connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    // closed here, outside the lock
}

RequestConnections::RequestConnections()
{
    ++t_requestDepth;
}

RequestConnections::~RequestConnections()
{
    // Only the outermost request gives connections back; nested ones just lower the depth.
    if (--t_requestDepth > 0 || t_lent.empty())
        return;
    std::deque<std::pair<QString, Database>> closing;
    {
        Idle &i = idle();
        std::lock_guard lock(i.mutex);
        for (auto &[key, db] : t_lent)
            i.connections.emplace_back(key, std::move(db));
        // Trims from the front: 14 idle plus 5 returned makes 19, so the 3 oldest are closed after
        // the lock is released.
        while (i.connections.size() > std::size_t(IdleLentConnections)) {
            closing.push_back(std::move(i.connections.front()));
            i.connections.pop_front();
        }
    }
    t_lent.clear();
}

}
