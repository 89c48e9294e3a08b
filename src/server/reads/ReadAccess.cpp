/*
 * Decides what a caller may read of a module and which columns are masked. staticMasks computes
 * once per registry the system tables, password columns and finance columns of every stored table.
 * authorizeRead starts from that mask and narrows it by session: before login only the employee
 * list, administrators the static mask alone, and others only modules they opened or reach through
 * references. Finance columns are hidden unless the employee's CanViewFinanceField is set. Mask
 * keys join lower-cased table and column names with a 0x1f separator.
 */
#include "server/reads/ReadAccess.h"

#include "core/metadata/MetadataBuildSteps.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"
#include "server/app/ServerContext.h"
#include "server/rights/Rights.h"
#include "server/rpc/CallContext.h"
#include "server/storage/Database.h"

#include <QHash>

#include <map>
#include <mutex>

namespace tessaro::server {

namespace {

// Only names made of letters, digits and underscores are masked; other table names are skipped.
bool isStoredTableName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == u'_'))
            return false;
    return true;
}

bool isSecretField(const TModuleFieldClass &f)
{
    return f.ControlTypeCode == ControlTypeCode::PasswordText;
}

// The parts of the masks that depend on the metadata alone, computed once per registry.
struct StaticMasks
{
    ReadMask base;
    QSet<QString> finance;  // finance columns of every stored table
};

// Built under the lock on first use for a registry; entries are never removed, so the returned
// reference stays usable.
const StaticMasks &staticMasks(const ModuleRegistry &registry)
{
    static std::mutex mutex;
    static std::map<const ModuleRegistry *, StaticMasks> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(&registry);
    if (it != cache.end())
        return it->second;
    StaticMasks m;
    for (const TModuleClass *module : registry.modules()) {
        for (int tableNo : {1, 2}) {
            // Both master and line tables of every module are scanned, so the masks cover every
            // stored table.
            const QString table = registry.TableNameOf(module->ModuleNo, tableNo).trimmed();
            if (!isStoredTableName(table))
                continue;
            if (isSystemModule(*module))
                m.base.systemTables.insert(table.toLower());
            for (const TModuleFieldClass *f : registry.moduleFields(module->ModuleNo, tableNo)) {
                if (isSecretField(*f))
                    m.base.secret.insert(maskColumnKey(table, f->FieldName));
                if (f->FinanceFieldFlag)
                    m.finance.insert(maskColumnKey(table, f->FieldName));
            }
        }
    }
    return cache.emplace(&registry, std::move(m)).first->second;
}

const TModuleClass &employeeModule(const ModuleRegistry &r)
{
    const TModuleClass *m = r.GetModuleByCode(u"frmEmployee");
    if (!m)
        throw std::logic_error("the metadata has no employee module");
    return *m;
}

// The modules an employee may read: those they may open, and every module reached from them
// through references (the rows their selection lists and row completion need).
QSet<int> readableModules(const ModuleRegistry &r, const QSet<int> &opened)
{
    // Worklist closure over sync references and field references; `seen` stops revisits, so
    // reference cycles end, and unknown module numbers are skipped.
    QSet<int> seen = opened;
    QList<int> todo(opened.begin(), opened.end());
    while (!todo.isEmpty()) {
        const TModuleClass *m = r.GetModuleByNo(todo.takeLast());
        if (!m)
            continue;
        for (int tableNo : {1, 2}) {
            for (int ref : SyncRefModulesOfTable(r, *m, tableNo)) {
                if (!seen.contains(ref)) {
                    seen.insert(ref);
                    todo << ref;
                }
            }
            for (const TModuleFieldClass *f : r.moduleFields(m->ModuleNo, tableNo)) {
                if (f->RefModuleNo > 0 && !seen.contains(f->RefModuleNo)) {
                    seen.insert(f->RefModuleNo);
                    todo << f->RefModuleNo;
                }
            }
        }
    }
    return seen;
}

}

QString maskColumnKey(const QString &table, const QString &column)
{
    // The separator keeps table "ab" with column "c" distinct from table "a" with column "bc".
    return table.toLower() + QChar(0x1f) + column.toLower();
}

bool employeeCanViewFinance(CallContext &c)
{
    // Administrators need no query.
    if (Rights::isAdministrator(c))
        return true;
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass &employees = employeeModule(r);
    auto q = c.server().accountSetDb(c.requireSession().accountSet)
                 .prepare(QStringLiteral("SELECT CanViewFinanceField FROM \"%1\" WHERE \"%2\" = ?")
                              .arg(r.TableNameOf(employees.ModuleNo, 1), employees.PrimaryKeyField));
    q.bind(1, c.requireSession().employeeNo);
    // No row for the session's employee counts as not allowed.
    return q.step() && q.int64(0) != 0;
}


// Empty when the employee may view finance; otherwise the table's finance column names,
// lower-cased, taken from the static keys by stripping the table prefix.
QSet<QString> hiddenColumnsOf(CallContext &c, const QString &table)
{
    QSet<QString> columns;
    if (employeeCanViewFinance(c))
        return columns;
    const QString prefix = table.toLower() + QChar(0x1f);
    for (const QString &key : staticMasks(c.server().registry()).finance)
        if (key.startsWith(prefix))
            columns.insert(key.mid(prefix.size()));
    return columns;
}

ReadMask authorizeRead(CallContext &c, int moduleNo)
{
    ServerContext &server = c.server();
    const ModuleRegistry &r = server.registry();
    const StaticMasks &statics = staticMasks(r);
    ReadMask mask = statics.base;
    const TModuleClass &employees = employeeModule(r);
    const TModuleClass *module = r.GetModuleByNo(moduleNo);

    // The employee list as others see it: who they are, not their personal data.
    auto employeeListOnly = [&](const QStringList &extra) {
        // Restricts the read to the employee master table and the listed columns, lower-cased;
        // empty field names are skipped.
        mask.onlyTable = r.TableNameOf(employees.ModuleNo, 1).toLower();
        for (const QString &f : QStringList{employees.PrimaryKeyField, employees.PrimaryCodeField, employees.PrimaryNameField,
                                            employees.EditDateField, QStringLiteral("StopFlag"), QStringLiteral("CanLoginSystem"),
                                            QStringLiteral("SystemFlag"), QStringLiteral("CanViewFinanceField"),
                                            QStringLiteral("Password")} + extra)
            if (!f.isEmpty())
                mask.onlyColumns.insert(f.toLower());
    };

    // No employee yet: only the employee module, with every finance column hidden.
    if (c.requireSession().employeeNo <= 0) {
        // Before an employee logs in: the login dialog's list of employees, nothing more.
        if (!module || module->ModuleNo != employees.ModuleNo)
            throw RpcRefusal::forbidden(QStringLiteral("员工未登录。"));
        employeeListOnly({});
        mask.hidden = statics.finance;
        return mask;
    }

    // A stopped employee (or one no longer allowed to log in) is refused here.
    Rights::requireEmployee(c);
    // Administrators get the static mask unchanged: system tables and password columns only.
    if (Rights::isAdministrator(c))
        return mask;

    Database &db = server.accountSetDb(c.requireSession().accountSet);
    // `hidden` holds table-qualified keys for every stored table, `hiddenNames` the bare names of
    // this module's finance fields.
    if (!employeeCanViewFinance(c)) {
        mask.hidden = statics.finance;
        if (module) {
            for (int tableNo : {1, 2})
                for (const TModuleFieldClass *f : r.moduleFields(module->ModuleNo, tableNo))
                    if (f->FinanceFieldFlag)
                        mask.hiddenNames.insert(f->FieldName.toLower());
        }
    }

    // Company facts (the name and logo every window shows) are read by everyone logged in.
    if (module && module->ModuleCode == QLatin1String("frmCompany"))
        return mask;
    // The modules this employee has an enabled right row for.
    QSet<int> opened;
    {
        const TModuleClass *rights = r.GetModuleByCode(u"frmEmployeeModuleRight");
        auto q = db.prepare(QStringLiteral("SELECT ModuleNo FROM \"%1\" WHERE EmployeeNo = ? AND EnabledFlag <> 0")
                                .arg(r.TableNameOf(rights->ModuleNo, 1)));
        q.bind(1, c.requireSession().employeeNo);
        while (q.step())
            opened.insert(int(q.int64(0)));
    }
    // Right tables the employee cannot open are still readable, limited to the employee's own
    // rows.
    if (module && !opened.contains(moduleNo)
        && (module->ModuleCode == QLatin1String("frmEmployeeModuleRight")
            || module->ModuleCode == QLatin1String("frmEmployeeModuleOperationRight"))) {
        mask.rowCondition = QStringLiteral("a.EmployeeNo = %1").arg(c.requireSession().employeeNo);
        return mask;
    }
    // Unknown modules and modules neither opened nor reached through references are refused.
    if (!module || !readableModules(r, opened).contains(moduleNo))
        throw RpcRefusal::forbidden(QStringLiteral("您没有打开该模块的权限。"));
    // Reached only through references (a salesperson column, say): the employees' names and
    // departments, not their personal data.
    if (module->ModuleNo == employees.ModuleNo && !opened.contains(moduleNo))
        employeeListOnly({QStringLiteral("DepartmentNo"), QStringLiteral("JobPositionName")});
    return mask;
}

}
