/*
 * Builds the demo account set from the command line. It checks the options, and leaves an existing
 * set alone unless `replace` is given. It loads the operation list and hashes the configured
 * passwords before anything is removed, then deletes any old set. Next it creates the new set
 * through an initializer that builds the schema and fills the demo company, and then adds
 * documents and prints one summary line. Exit code 2 means bad options, 1 means a failed removal
 * or a refused creation, and 0 means success or nothing to do.
 */
#include "server/demo/DemoCommand.h"

#include "core/metadata/ModuleRegistry.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/demo/DemoCatalogue.h"
#include "server/demo/DemoDocuments.h"
#include "server/security/PasswordHash.h"
#include "server/storage/Database.h"
#include "server/storage/ThreadConnections.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <stdexcept>

namespace tessaro::server::demo {

namespace {

// The operations of the rights tables, from the system data in system.db.
QList<Operation> loadOperations(ServerContext &context)
{
    // Needs the operation module with both a key and a code field; without them nothing can be
    // filled, so the command throws before touching any account set.
    const ModuleRegistry &r = context.registry();
    const TModuleClass *m = r.GetModuleByCode(u"frmOperation");
    if (!m || m->PrimaryKeyField.isEmpty() || m->PrimaryCodeField.isEmpty())
        throw std::runtime_error("the system data has no operation list");
    // Read from the system database and ordered by the key, so the operations come back in key
    // order.
    auto q = threadConnection(context.folder().systemDbPath())
                 .prepare(QStringLiteral("SELECT \"%1\", \"%2\" FROM \"%3\" ORDER BY 1")
                              .arg(m->PrimaryKeyField, m->PrimaryCodeField, r.TableNameOf(m->ModuleNo, 1)));
    QList<Operation> ops;
    while (q.step())
        ops.append({int(q.int64(0)), q.text(1)});
    return ops;
}

// Removes the database files first and the registry row (and with it the sessions) last, so
// that a failure half-way can be finished by running the command again.
QString removeAccountSet(ServerContext &context, const QString &name)
{
    const QString path = context.folder().accountSetPath(name);
    // This thread's connection to the file is closed first, so no open handle of its own keeps the
    // file in use during removal.
    closeThreadConnection(path);
    try {
        Database::remove(path);
    } catch (const StorageError &e) {
        return QStringLiteral("cannot remove %1: %2").arg(path, QString::fromUtf8(e.what()));
    }
    // A removal that threw nothing but left the file behind is still reported as a failure, and
    // the registry row is kept.
    if (Database::exists(path))
        return QStringLiteral("cannot remove %1").arg(path);
    Database &sys = threadConnection(context.folder().systemDbPath());
    // The registry row goes last, inside its own transaction; until it is deleted, a rerun still
    // finds the set and tries again.
    Transaction tx(sys);
    sys.prepare("DELETE FROM account_set WHERE name = ?").bind(1, name).run();
    tx.commit();
    logEvent(LogLevel::Info, "account_set.removed", {{"name", name}});
    return {};
}

}

int runDemoCommand(ServerContext &context, const DemoCommandOptions &options, QTextStream &out, QTextStream &err)
{
    // Option errors return 2 and happen before any read or write.
    if (options.goodsCount < 1 || options.goodsCount > MaxGoodsCount) {
        err << "tessaro-server: --goods must be a number from 1 to " << MaxGoodsCount << "\n";
        return 2;
    }
    if (options.months < 0 || options.months > 36) {
        err << "tessaro-server: --months must be a number from 0 to 36\n";
        return 2;
    }
    const bool exists = context.accountSets().exists(DemoAccountSetName);
    // Without `replace`, an existing set is only reported, and the exit code is 0.
    if (exists && !options.replace) {
        out << "The account set \"" << DemoAccountSetName << "\" exists already; nothing was changed"
            << " (--replace rebuilds it).\n";
        return 0;
    }

    QElapsedTimer total;
    total.start();
    const ServerSettings &settings = context.settings();
    DemoContent content;
    content.goodsCount = options.goodsCount;
    // Loaded here, before removal, so a missing operation list throws while the old set is still
    // intact.
    content.operations = loadOperations(context);
    // Hashing is slow on purpose: every distinct password is hashed once.
    if (!settings.demoEmployeePassword.isEmpty())
        content.employeePasswordHash = hashPassword(settings.demoEmployeePassword);
    // When both passwords are equal, the administrator shares the employee hash, so one hash call
    // serves both. An empty password is never hashed.
    if (settings.demoAdministratorPassword == settings.demoEmployeePassword)
        content.administratorPasswordHash = content.employeePasswordHash;
    else if (!settings.demoAdministratorPassword.isEmpty())
        content.administratorPasswordHash = hashPassword(settings.demoAdministratorPassword);

    // --replace also clears a database file left without its registry row.
    if (exists || (options.replace && Database::exists(context.folder().accountSetPath(DemoAccountSetName)))) {
        // Any error from removal stops the command with exit code 1 before a new set is created.
        const QString error = removeAccountSet(context, DemoAccountSetName);
        if (!error.isEmpty()) {
            err << "tessaro-server: " << error << "\n";
            return 1;
        }
    }

    NewAccountSet set;
    set.name = DemoAccountSetName;
    set.password = settings.demoPassword;
    set.userName = QString::fromUtf8(company().name);
    // Colour and size are switched on for the goods SKUs; shelf life stays off, matching the goods
    // rows that are written with shelf life disabled.
    set.options.goodsColorEnabled = true;
    set.options.goodsSizeEnabled = true;
    set.options.shelfLifeEnabled = false;

    DemoSummary summary;
    qint64 fillMs = 0;
    const AccountSetSchema &schema = context.schema();
    // The initializer runs inside `create` on the new database. It builds the schema first and
    // then fills it, writing the summary and fill time into locals captured by reference.
    context.accountSets().setInitializer([&](Database &db, const NewAccountSet &s) {
        schema.create(db, s);
        QElapsedTimer fill;
        fill.start();
        summary = fillDemoCompany(db, schema, content);
        fillMs = fill.elapsed();
    });
    const QString refusal = context.accountSets().create(set);
    // The plain schema initializer is put back before the result is checked, so later creations
    // through this context get an empty set instead of the demo fill.
    context.accountSets().setInitializer([&schema](Database &db, const NewAccountSet &s) { schema.create(db, s); });
    if (!refusal.isEmpty()) {
        err << "tessaro-server: " << refusal << "\n";
        return 1;
    }
    QElapsedTimer business;
    business.start();
    // Documents are added only after the set exists, using the same seed as the fill and today's
    // date as the end of the period.
    const DocumentSummary documents
        = addDemoDocuments(context, DemoAccountSetName, options.months, content.seed, QDate::currentDate());
    // The "2 warehouses" in the message matches the two warehouses that receive stock during the
    // fill.
    out << "Created the account set \"" << DemoAccountSetName << "\" (" << set.userName << "): " << summary.goods
        << " goods, " << summary.skus << " SKUs, " << summary.stockRows << " stock rows in 2 warehouses, "
        << summary.customers << " customers, " << summary.suppliers << " suppliers, " << summary.employees
        << " employees; " << documents.saved << " documents of " << options.months << " months, " << documents.audited
        << " audited; filled in " << fillMs << " ms, documents in " << business.elapsed() << " ms, " << total.elapsed()
        << " ms in all.\n";
    return 0;
}

}
