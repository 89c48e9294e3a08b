/*
 * Moves one account set from SQLite to PostgreSQL as a command-line step, and switches the
 * settings file to PostgreSQL once no account set is left only on SQLite. moveAccountSet first
 * reads the registry row and an audit verification from SQLite, then switches the process's engine
 * and prepares a target context. It builds the target database under a ".creating" name with the
 * current schema, copies each table the target schema has, and compares row counts and
 * verification results on both sides. Only when all of them match does it insert the registry row
 * and rename the database in one transaction; the SQLite files are only read.
 */
#include "server/app/MoveAccountSet.h"

#include "core/accounts/UserDatabaseName.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/accounts/AccountSets.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/audit/AuditJournal.h"
#include "server/audit/AuditVerifier.h"
#include "server/basedata/AccountSetExtras.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/storage/SqlIdentifier.h"
#include "server/storage/ThreadConnections.h"

#include <QHash>
#include <QSettings>

#include <stdexcept>

namespace tessaro::server {

namespace {

// Returns an empty list when the table does not exist; the copy loop relies on that to skip
// tables.
QStringList columnsOf(Database &db, const QString &table)
{
    QStringList r;
    auto q = db.prepare(db.dialect().columnNamesQuery());
    q.bind(1, table);
    while (q.step())
        r << q.text(0);
    return r;
}

// Returns -1 when the count query yields no row.
std::int64_t countRows(Database &db, const QString &table)
{
    auto q = db.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quotedIdentifier(table)));
    return q.step() ? q.int64(0) : -1;
}

// Copies every row of one table, value by value as stored: integers as integers, amounts
// exactly, texts and blobs as they are.
void copyTable(Database &from, Database &to, const QString &table, const QStringList &sourceColumns, const QStringList &targetColumns)
{
    QStringList select, insert, marks;
    // The target's columns drive the copy. Each one is matched to a source column regardless of
    // case, and InsertionOrder falls back to rowid. Target columns without a source column are
    // left out of the insert, and source-only columns are dropped.
    for (const QString &t : targetColumns) {
        const auto it = std::find_if(sourceColumns.begin(), sourceColumns.end(),
                                     [&](const QString &s) { return s.compare(t, Qt::CaseInsensitive) == 0; });
        if (it != sourceColumns.end()) {
            select << quotedIdentifier(*it);
        } else if (t == QLatin1String("InsertionOrder")) {
            select << QStringLiteral("rowid"); // the order SQLite keeps in its row numbers
        } else {
            continue;
        }
        insert << quotedIdentifier(t);
        marks << QStringLiteral("?");
    }
    // With no shared column there is nothing to copy, so no INSERT with an empty column list is
    // prepared.
    if (insert.isEmpty())
        return;
    auto src = from.prepare(QStringLiteral("SELECT %1 FROM %2").arg(select.join(u','), quotedIdentifier(table)));
    // OVERRIDING SYSTEM VALUE makes PostgreSQL take the copied values for identity columns instead
    // of generating new ones.
    auto dst = to.prepare(QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE VALUES (%3)")
                              .arg(quotedIdentifier(table), insert.join(u','), marks.join(u',')));
    while (src.step()) {
        // The one prepared INSERT is reset and bound again for each source row.
        dst.reset();
        for (int c = 0; c < insert.size(); ++c) {
            switch (src.type(c)) {
            case ValueType::Null: dst.bindNull(c + 1); break;
            case ValueType::Integer: dst.bind(c + 1, src.int64(c)); break;
            case ValueType::Real:
                // A real value that currency() yields as an exact amount is bound as that amount;
                // any other real is bound as a floating value.
                if (const auto exact = src.currency(c))
                    dst.bind(c + 1, *exact);
                else
                    dst.bind(c + 1, src.real(c));
                break;
            // Text is passed on as its UTF-8 bytes, with no conversion through QString.
            case ValueType::Text: dst.bindUtf8(c + 1, src.textUtf8(c)); break;
            case ValueType::Blob: dst.bindBlob(c + 1, src.blob(c)); break;
            }
        }
        dst.run();
    }
}

// Each difference is flattened into one pipe-joined line and the lines are sorted, so two
// verifications compare equal whatever order they report in.
QStringList findings(const AuditVerification &v)
{
    QStringList r;
    for (const AuditDifference &d : v.differences)
        r << QStringList{d.table, d.key, d.field, d.stored, d.derived, d.note}.join(u'|');
    r.sort();
    return r;
}

}

int moveAccountSet(ServerContext &sqlite, const QString &settingsFile, const QString &rawName, QTextStream &out, QTextStream &err)
{
    const QString name = NormalizeUserDatabaseName(rawName);
    // The move only runs while the process is still on SQLite.
    if (Database::engineKind() != EngineKind::SQLite) {
        err << "tessaro-server: the data folder is on PostgreSQL already\n";
        return 1;
    }
    if (!IsValidUserDatabaseName(name) || !sqlite.accountSets().exists(name)) {
        err << "tessaro-server: no account set " << rawName << "\n";
        return 1;
    }
    // The target settings are the current ones with only the engine changed. The connection must
    // already be configured, since nothing else supplies it.
    ServerSettings pgSettings = sqlite.settings();
    pgSettings.storageEngine = QStringLiteral("postgresql");
    if (pgSettings.storageConnection.trimmed().isEmpty()) {
        err << "tessaro-server: set storage/connection (and storage/password_file) in the settings first\n";
        return 1;
    }
    EngineChoice pg;
    // Resolves the PostgreSQL choice into pg without switching engines yet; the switch waits until
    // the SQLite reads are done.
    QString error = storageChoice(pgSettings, &pg);
    if (!error.isEmpty()) {
        err << "tessaro-server: " << error << "\n";
        return 1;
    }

    // Everything read from SQLite first: the registry row, the verification, the row counts.
    const QString path = sqlite.folder().accountSetPath(name);
    const QString systemPath = sqlite.folder().systemDbPath();
    QStringList registryColumns;
    QList<QByteArray> registryValues;
    QList<ValueType> registryTypes;
    {
        // Keeps every registry column with its name, type and text form, so the insert below
        // copies whatever columns the row has. Integers are turned back into numbers, and every
        // other non-null value goes in as UTF-8 text.
        Database sys = Database::openWith(EngineKind::SQLite, systemPath, Database::Mode::ReadOnly);
        auto q = sys.prepare("SELECT * FROM account_set WHERE name = ?");
        q.bind(1, name);
        if (!q.step()) {
            err << "tessaro-server: no account set " << name << "\n";
            return 1;
        }
        for (int c = 0; c < q.columnCount(); ++c) {
            registryColumns << q.columnName(c);
            registryTypes << q.type(c);
            registryValues << q.textUtf8(c).toByteArray();
        }
    }
    // This verification is the reference that the copy must reproduce exactly.
    const AuditVerification before = verifyAccountSet(sqlite, path);
    if (!before.error.isEmpty()) {
        err << "tessaro-server: verify on SQLite: " << before.error << "\n";
        return 1;
    }
    closeThreadConnection(systemPath);
    closeThreadConnection(path);

    // From here on this process works on PostgreSQL, prepared as a server on it would be.
    error = Database::chooseEngine(pg);
    if (!error.isEmpty()) {
        err << "tessaro-server: " << error << "\n";
        return 1;
    }
    ServerContext target(pgSettings);
    error = target.prepare();
    if (!error.isEmpty()) {
        err << "tessaro-server: " << error << "\n";
        return 1;
    }
    // Refuses when either the registry row or the database already exists on PostgreSQL, so a move
    // never overwrites anything.
    if (target.accountSets().exists(name) || Database::exists(path)) {
        err << "tessaro-server: the account set " << name << " exists on PostgreSQL already\n";
        return 1;
    }
    const QString building = path + QStringLiteral(".creating");
    QStringList skipped;
    int tables = 0;
    try {
        // Removes any temporary database left by an earlier failed move.
        Database::remove(building);
        {
            Database to = Database::open(building, Database::Mode::ReadWriteCreate);
            Database from = Database::openWith(EngineKind::SQLite, path, Database::Mode::ReadOnly);
            Transaction tx(to);
            // The target gets the current schema, the journal and the extras before any copying,
            // so its column lists come from the current definitions rather than from the SQLite
            // file.
            target.schema().upgrade(to);
            AuditJournal::ensure(to);
            AccountSetExtras::ensure(to);
            // SQLite's own tables are left out, and sorting by name keeps the copy order fixed.
            auto list = from.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
            QStringList names;
            while (list.step())
                names << list.text(0);
            for (const QString &table : names) {
                const QStringList targetColumns = columnsOf(to, table);
                if (targetColumns.isEmpty()) {
                    skipped << table; // made again on first use (the read placeholders)
                    continue;
                }
                // Rows go in as they were: no stamp, no tombstone.
                to.exec(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(quotedIdentifier(table)));
                copyTable(from, to, table, columnsOf(from, table), targetColumns);
                to.exec(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER USER").arg(quotedIdentifier(table)));
                // Runs after the copy, because the copied keys were inserted past the identity
                // generation.
                if (const QString numbering = to.dialect().continueNumbering(table); !numbering.isEmpty())
                    to.exec(numbering);
                // Each table's row counts must match. A mismatch throws before the commit; for
                // example, 99 rows copied out of 100 stops the whole move.
                const std::int64_t a = countRows(from, table), b = countRows(to, table);
                if (a != b)
                    throw std::runtime_error(QStringLiteral("table %1: %2 rows copied of %3").arg(table).arg(b).arg(a).toStdString());
                ++tables;
            }
            tx.commit();
        }
        // The verification runs on the committed temporary database, before anything is
        // registered.
        const AuditVerification after = verifyAccountSet(target, building);
        if (!after.error.isEmpty())
            throw std::runtime_error("verify on PostgreSQL: " + after.error.toStdString());
        // Both the document count and the sorted findings must be equal. The same counts with one
        // finding worded differently still fails.
        if (after.documents != before.documents || findings(after) != findings(before))
            throw std::runtime_error(QStringLiteral("verify differs: %1 documents and %2 findings on SQLite, %3 and %4 on PostgreSQL")
                                         .arg(before.documents)
                                         .arg(before.differences.size())
                                         .arg(after.documents)
                                         .arg(after.differences.size())
                                         .toStdString());
        // All matches: register it and give the schema its name, together.
        Database &sys = threadConnection(target.folder().systemDbPath());
        Transaction tx(sys);
        QStringList marks;
        QStringList columns;
        // The column list is taken from the SQLite row, not from the target's registry schema.
        for (const QString &c : registryColumns) {
            columns << quotedIdentifier(c);
            marks << QStringLiteral("?");
        }
        auto ins = sys.prepare(QStringLiteral("INSERT INTO account_set (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')));
        for (int c = 0; c < registryColumns.size(); ++c) {
            if (registryTypes[c] == ValueType::Null)
                ins.bindNull(c + 1);
            else if (registryTypes[c] == ValueType::Integer)
                ins.bind(c + 1, std::int64_t(registryValues[c].toLongLong()));
            else
                ins.bindUtf8(c + 1, registryValues[c]);
        }
        ins.run();
        // As in AccountSets::create, the connection is closed and the rename happens inside the
        // registry transaction, so the row is committed only after the database carries its final
        // name.
        closeThreadConnection(building);
        Database::rename(building, path);
        tx.commit();
    } catch (const std::exception &e) {
        // On any failure the temporary database is removed. A failure of that removal is swallowed
        // so the original reason is the one reported.
        closeThreadConnection(building);
        try {
            Database::remove(building);
        } catch (const std::exception &) {
        }
        logEvent(LogLevel::Error, "account_set.move_failed", {{"name", name}, {"reason", QString::fromUtf8(e.what())}});
        err << "tessaro-server: nothing was moved: " << e.what() << "\n";
        return 1;
    }
    logEvent(LogLevel::Info, "account_set.moved", {{"name", name}, {"tables", QString::number(tables)}});
    out << "Moved the account set \"" << name << "\" to PostgreSQL: " << tables << " tables, every row count and verify ("
        << before.documents << " documents, " << before.differences.size() << " findings) the same on both sides. "
        << "The SQLite file stays at " << path << ".\n";
    if (!skipped.isEmpty())
        out << "Not copied (made again when first used): " << skipped.join(QStringLiteral(", ")) << "\n";

    // The folder switches once nothing of it is left only on SQLite.
    QStringList left;
    {
        // Opens the SQLite system.db with the engine named explicitly, since the process default
        // is now PostgreSQL.
        Database sys = Database::openWith(EngineKind::SQLite, systemPath, Database::Mode::ReadOnly);
        auto q = sys.prepare("SELECT name FROM account_set ORDER BY name");
        while (q.step())
            if (!target.accountSets().exists(q.text(0)))
                left << q.text(0);
    }
    // storage/engine is written only when every name in the SQLite registry exists on PostgreSQL.
    // With one name left, the settings file is not touched.
    if (left.isEmpty()) {
        QSettings s(settingsFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("storage/engine"), QStringLiteral("postgresql"));
        s.sync();
        out << "Every account set is on PostgreSQL: " << settingsFile << " now says storage/engine=postgresql.\n";
    } else {
        out << "Still on SQLite: " << left.join(QStringLiteral(", ")) << "; the folder stays on SQLite until they are moved.\n";
    }
    return 0;
}

}
