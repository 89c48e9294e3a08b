#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tessaro::server {

class Database;

// Holds back the triggers of some tables while a new account set is bulk-loaded, and puts the
// very same triggers back with restore(), all inside the caller's transaction. The loader then
// writes what the triggers would have written (the edit date is stamped on every row; a new
// account set has no tombstones to clear), so the result is the same, at a fraction of the
// cost: a stamping trigger updates every row once more after its insert. When the load fails,
// the rollback brings the triggers back.
class HeldTriggers
{
public:
    HeldTriggers(Database &db, const QStringList &tables);
    HeldTriggers(const HeldTriggers &) = delete;
    HeldTriggers &operator=(const HeldTriggers &) = delete;

    void restore();
    int count() const { return int(m_triggers.size()); }

private:
    Database &m_db;
    QList<QPair<QString, QByteArray>> m_triggers; // name, the statement that puts it back
    QStringList m_suspend;                         // the statements that hold them back
};

}
