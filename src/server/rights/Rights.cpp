/*
 * Answers rights questions for the session's employee from the account set's employee and rights
 * tables, taking operation numbers from the system database. Every check passes through
 * requireEmployee, directly or through isAdministrator, so any of them refuses a stopped employee
 * and closes that session. An operation right needs both an enabled module row and an enabled
 * operation row, and administrators pass both checks. Table names are resolved from module codes
 * through the module registry.
 */
#include "server/rights/Rights.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "server/app/ServerContext.h"
#include "server/rpc/CallContext.h"
#include "server/storage/Database.h"
#include "server/storage/ThreadConnections.h"

namespace tessaro::server::Rights {

namespace {

// Gives an empty name when no module with that code is registered.
QString tableOf(CallContext &c, const char *moduleCode)
{
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *m = r.GetModuleByCode(QString::fromLatin1(moduleCode));
    return m ? r.TableNameOf(m->ModuleNo, 1) : QString();
}

// Operation numbers live in the system database's Operation table, not in the account set. An
// unknown code gives 0, which hasOperationRight treats as no right.
int operationNo(CallContext &c, const QString &operationCode)
{
    auto q = threadConnection(c.server().folder().systemDbPath()).prepare("SELECT OperationNo FROM Operation WHERE OperationCode = ?");
    q.bind(1, operationCode);
    return q.step() ? int(q.int64(0)) : 0;
}

}

int requireEmployee(CallContext &c)
{
    const int employeeNo = c.requireSession().employeeNo;
    if (employeeNo <= 0)
        throw RpcRefusal::forbidden(QStringLiteral("员工未登录。"));
    // An employee stopped (or no longer allowed to log in) after logging in loses every right
    // at once, not at the next login.
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *m = r.GetModuleByCode(u"frmEmployee");
    auto q = c.server().accountSetDb(c.requireSession().accountSet)
                 .prepare(QStringLiteral("SELECT StopFlag, CanLoginSystem, SystemFlag FROM \"%1\" WHERE \"%2\" = ?")
                              .arg(r.TableNameOf(m->ModuleNo, 1), m->PrimaryKeyField));
    q.bind(1, employeeNo);
    // Refused when the row is gone, StopFlag is set, or neither CanLoginSystem nor SystemFlag is
    // set. For example, StopFlag 0, CanLoginSystem 0 and SystemFlag 1 passes, so an administrator
    // keeps access without the login flag.
    if (!q.step() || q.int64(0) != 0 || (q.int64(1) == 0 && q.int64(2) == 0)) {
        // The session ends with it: the next call needs a new login.
        c.server().sessions().close(c.requireSession().code);
        throw RpcRefusal::forbidden(QStringLiteral("该员工已停用。"));
    }
    return employeeNo;
}

bool isAdministrator(CallContext &c)
{
    const int employeeNo = requireEmployee(c);
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *m = r.GetModuleByCode(u"frmEmployee");
    auto q = c.server().accountSetDb(c.requireSession().accountSet)
                 .prepare(QStringLiteral("SELECT SystemFlag, StopFlag FROM \"%1\" WHERE \"%2\" = ?")
                              .arg(r.TableNameOf(m->ModuleNo, 1), m->PrimaryKeyField));
    q.bind(1, employeeNo);
    // A missing row counts as not an administrator, and a stopped administrator is not one either.
    return q.step() && q.int64(0) != 0 && q.int64(1) == 0;
}

void requireAdministrator(CallContext &c)
{
    if (!isAdministrator(c))
        throw RpcRefusal::forbidden(QStringLiteral("只有系统管理员可以执行此操作。"));
}

bool hasModuleRight(CallContext &c, int moduleNo)
{
    if (isAdministrator(c))
        return true;
    auto q = c.server().accountSetDb(c.requireSession().accountSet)
                 .prepare(QStringLiteral("SELECT EnabledFlag FROM \"%1\" WHERE EmployeeNo = ? AND ModuleNo = ?")
                              .arg(tableOf(c, "frmEmployeeModuleRight")));
    q.bind(1, c.requireSession().employeeNo).bind(2, moduleNo);
    // A missing rights row means no right, so rights are granted only by an explicit nonzero
    // EnabledFlag.
    return q.step() && q.int64(0) != 0;
}

bool hasOperationRight(CallContext &c, int moduleNo, const QString &operationCode)
{
    if (isAdministrator(c))
        return true;
    // Module 9999 is refused here while 10000 goes on to the checks below.
    if (moduleNo <= 9999)
        return false; // system data is the administrators' alone
    // Whoever could write the rights tables could grant themselves everything.
    const TModuleClass *m = c.server().registry().GetModuleByNo(moduleNo);
    if (m && (m->ModuleCode == QLatin1String("frmEmployeeModuleRight")
              || m->ModuleCode == QLatin1String("frmEmployeeModuleOperationRight")))
        return false;
    const int op = operationNo(c, operationCode);
    // The operation row alone is not enough: the module right must also hold.
    if (op == 0 || !hasModuleRight(c, moduleNo))
        return false;
    auto q = c.server().accountSetDb(c.requireSession().accountSet)
                 .prepare(QStringLiteral("SELECT EnabledFlag FROM \"%1\" WHERE EmployeeNo = ? AND ModuleNo = ? AND OperationNo = ?")
                              .arg(tableOf(c, "frmEmployeeModuleOperationRight")));
    q.bind(1, c.requireSession().employeeNo).bind(2, moduleNo).bind(3, op);
    return q.step() && q.int64(0) != 0;
}

void requireOperation(CallContext &c, int moduleNo, const QString &operationCode)
{
    if (!hasOperationRight(c, moduleNo, operationCode))
        throw RpcRefusal::forbidden(QStringLiteral("您没有该操作的权限。"));
}

QStringList operationsOf(CallContext &c, int moduleNo)
{
    const TModuleClass *m = c.server().registry().GetModuleByNo(moduleNo);
    // Modules numbered 9999 or below list no operations, matching hasOperationRight, which grants
    // them to administrators only.
    if (!m || m->ModuleNo <= 9999)
        return {};
    if (isOrderModule(*m))
        return {QStringLiteral("add"), QStringLiteral("edit"), QStringLiteral("delete"), QStringLiteral("audit"),
                QStringLiteral("unaudit"), QStringLiteral("import"), QStringLiteral("export"), QStringLiteral("print")};
    if (isBaseDataModule(*m))
        return {QStringLiteral("add"), QStringLiteral("edit"), QStringLiteral("delete"), QStringLiteral("import"),
                QStringLiteral("export"), QStringLiteral("print")};
    if (m->ModuleTypeCode == QLatin1String("Report"))
        return {QStringLiteral("export"), QStringLiteral("print")};
    return {};
}

}
