// Employee module and operation rights: the rows an administrator edits.
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/rights/Rights.h"
#include "server/rpc/MethodTable.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/storage/ThreadConnections.h"
#include "server/rpc/WriteTransaction.h"

namespace tessaro::server {

using protocol::Value;

namespace {

// Modules an employee has a right row for: every user module and every map.
bool hasRightRow(const TModuleClass &m)
{
    // User modules are those numbered above 9999; maps get a row whatever their number.
    return m.ModuleNo > 9999 || m.ModuleTypeCode == QLatin1String("Map");
}

QString rightTable(CallContext &c, const char *code)
{
    const ModuleRegistry &r = c.server().registry();
    // The right rows live in table 1 of the module found by its code.
    return r.TableNameOf(r.GetModuleByCode(QString::fromLatin1(code))->ModuleNo, 1);
}

void requireEmployeeExists(CallContext &c, Database &db, int employeeNo)
{
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *m = r.GetModuleByCode(u"frmEmployee");
    auto q = db.prepare(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"%2\" = ?").arg(r.TableNameOf(m->ModuleNo, 1), m->PrimaryKeyField));
    q.bind(1, employeeNo);
    // An unknown employee refuses with 400, before any right row is written.
    if (!q.step())
        throw RpcRefusal::badRequest(QStringLiteral("员工不存在：") + QString::number(employeeNo));
}

}

void registerRightsMethods(MethodTable &t)
{
    // Missing rows are created disabled: a new employee may do nothing until an administrator
    // grants it. Existing rows keep their value.
    t.add(QLatin1StringView("ServerInsertEmployeeModuleRight"), [](CallContext &c) {
        // Only an administrator may create right rows.
        Rights::requireAdministrator(c);
        const int employeeNo = c.integer(u"intEmployeeNo");
        Database &db = c.server().accountSetDb(c.requireSession().accountSet);
        // The employee is checked before the transaction opens, so an unknown number writes
        // nothing.
        requireEmployeeExists(c, db, employeeNo);
        WriteTransaction tx(db);
        // One prepared insert-or-ignore statement from the database's dialect serves every module;
        // the literal 0 makes each new row disabled.
        auto ins = db.prepare(db.dialect().insertOrIgnore(u'"' + rightTable(c, "frmEmployeeModuleRight") + u'"',
                                                         QStringLiteral("EmployeeNo, ModuleNo, EnabledFlag"), QStringLiteral("?,?,0")));
        for (const TModuleClass *m : c.server().registry().modules()) {
            if (!hasRightRow(*m))
                continue;
            // The statement is reset before each new binding so that it can run again.
            ins.reset();
            ins.bind(1, employeeNo).bind(2, m->ModuleNo).run();
        }
        // Rows for all modules are committed together, or none are.
        tx.commit();
        return Value::fromInteger(0);
    });

    t.add(QLatin1StringView("ServerInsertEmployeeModuleOperationRight"), [](CallContext &c) {
        Rights::requireAdministrator(c);
        const int employeeNo = c.integer(u"intEmployeeNo");
        Database &db = c.server().accountSetDb(c.requireSession().accountSet);
        requireEmployeeExists(c, db, employeeNo);
        QHash<QString, int> operationNos;
        {
            // Operation codes map to numbers through the system database, read in its own block
            // before the account-set transaction opens.
            auto q = threadConnection(c.server().folder().systemDbPath()).prepare("SELECT OperationCode, OperationNo FROM Operation");
            while (q.step())
                operationNos.insert(q.text(0), int(q.int64(1)));
        }
        WriteTransaction tx(db);
        auto ins = db.prepare(db.dialect().insertOrIgnore(u'"' + rightTable(c, "frmEmployeeModuleOperationRight") + u'"',
                                                         QStringLiteral("EmployeeNo, ModuleNo, OperationNo, EnabledFlag"),
                                                         QStringLiteral("?,?,?,0")));
        for (const TModuleClass *m : c.server().registry().modules()) {
            // The module's operations come as codes from Rights::operationsOf and are translated
            // through the map above.
            for (const QString &op : Rights::operationsOf(c, m->ModuleNo)) {
                if (!operationNos.contains(op))
                    continue; // an operation the system data does not list
                ins.reset();
                // A row is keyed by employee, module and operation number; existing rows are left
                // as they are by the insert-or-ignore.
                ins.bind(1, employeeNo).bind(2, m->ModuleNo).bind(3, operationNos.value(op)).run();
            }
        }
        // All modules' operation rows commit in one transaction.
        tx.commit();
        return Value::fromInteger(0);
    });
}

}
