/*
 * Reads the triggers of each listed table through the dialect's query, keeping each name with the
 * stored statement that recreates it, and then suspends them all. restore() runs the kept
 * statements and empties both lists, so a second call does nothing.
 */
#include "server/demo/HeldTriggers.h"

#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/storage/TableSchema.h"

#include <stdexcept>

namespace tessaro::server {

HeldTriggers::HeldTriggers(Database &db, const QStringList &tables) : m_db(db)
{
    for (const QString &table : tables) {
        auto q = db.prepare(db.dialect().triggersQuery());
        q.bind(1, table);
        while (q.step()) {
            const QString name = q.text(0);
            // All names are collected before any suspend statement runs, so a throw here leaves
            // every trigger in place.
            if (!isPlainIdentifier(name))
                throw std::runtime_error("trigger with an unexpected name on " + table.toStdString());
            m_triggers.append({name, q.blob(1)});
            m_suspend.append(db.dialect().suspendTrigger(name, table));
        }
    }
    for (const QString &s : m_suspend)
        db.exec(s);
}

void HeldTriggers::restore()
{
    for (const auto &t : m_triggers)
        m_db.exec(t.second.constData());
    m_triggers.clear();
    m_suspend.clear();
}

}
