#include "server/demo/HeldTriggers.h"

#include "server/storage/SqliteDb.h"
#include "server/storage/TableSchema.h"

#include <stdexcept>

namespace tessaro::server {

HeldTriggers::HeldTriggers(SqliteDb &db, const QStringList &tables) : m_db(db)
{
    for (const QString &table : tables) {
        auto q = db.prepare("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? ORDER BY name");
        q.bind(1, table);
        while (q.step()) {
            const QString name = q.text(0);
            if (!isPlainIdentifier(name))
                throw std::runtime_error("trigger with an unexpected name on " + table.toStdString());
            m_triggers.append({name, q.blob(1)});
        }
    }
    for (const auto &t : m_triggers)
        db.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(t.first).toUtf8().constData());
}

void HeldTriggers::restore()
{
    for (const auto &t : m_triggers)
        m_db.exec(t.second.constData());
    m_triggers.clear();
}

}
