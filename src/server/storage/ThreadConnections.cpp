#include "server/storage/ThreadConnections.h"

#include <map>
#include <sys/stat.h>

namespace tessaro::server {

namespace {

struct Held
{
    Database db;
    dev_t device = 0;
    ino_t inode = 0;
};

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

}

Database &threadConnection(const QString &path)
{
    dev_t device = 0;
    ino_t inode = 0;
    const bool exists = identity(path, device, inode);
    auto it = t_connections.find(path);
    // A file replaced since this thread opened it (an account set rebuilt) is opened anew, so
    // no write goes into the removed file.
    if (it != t_connections.end() && exists && (it->second.device != device || it->second.inode != inode))
        it = t_connections.erase(it);
    if (it == t_connections.end() || it->first != path) {
        Held held{Database::open(path, Database::Mode::ReadWrite), 0, 0};
        identity(path, held.device, held.inode);
        it = t_connections.insert_or_assign(path, std::move(held)).first;
    }
    return it->second.db;
}

void closeThreadConnection(const QString &path)
{
    t_connections.erase(path);
}

}
