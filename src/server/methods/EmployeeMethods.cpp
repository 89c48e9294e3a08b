// The account set's facts and parameters, and the employee login checked on the server.
#include "core/metadata/ModuleRegistry.h"
#include "core/data/PackData.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/methods/Methods.h"
#include "server/rpc/MethodTable.h"
#include "server/rpc/WriteTransaction.h"
#include "server/security/PasswordHash.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"

namespace tessaro::server {

using protocol::Value;

namespace {

// Login facts read from one employee row; each flag is true when its stored integer is nonzero.
struct EmployeeRecord
{
    QString passwordHash;
    bool stopped = false;
    bool canLogin = false;
    bool administrator = false;
};

// The employee's login facts; nullopt when there is no such employee.
std::optional<EmployeeRecord> findEmployee(CallContext &c, int employeeNo)
{
    // The table and key column come from the registry's frmEmployee module, table 1, and the query
    // runs on the session's account-set database.
    const ModuleRegistry &r = c.server().registry();
    const TModuleClass *m = r.GetModuleByCode(u"frmEmployee");
    const QString table = r.TableNameOf(m->ModuleNo, 1);
    auto q = c.server().accountSetDb(c.requireSession().accountSet).prepare(
        QStringLiteral("SELECT Password, StopFlag, CanLoginSystem, SystemFlag FROM \"%1\" WHERE \"%2\" = ?")
            .arg(table, m->PrimaryKeyField));
    q.bind(1, employeeNo);
    // Only the first row is read; no row means the employee number is unknown.
    if (!q.step())
        return std::nullopt;
    // Columns map in SELECT order: Password, StopFlag, CanLoginSystem and SystemFlag become
    // passwordHash, stopped, canLogin and administrator.
    return EmployeeRecord{q.text(0), q.int64(1) != 0, q.int64(2) != 0, q.int64(3) != 0};
}

bool passwordMatches(const EmployeeRecord &e, const QString &password)
{
    // An empty stored value means the employee has no password yet.
    if (e.passwordHash.isEmpty())
        return password.isEmpty();
    // A non-empty stored value is a hash, so the typed password is checked with verifyPassword
    // rather than compared as text.
    return verifyPassword(e.passwordHash, password);
}

QString throttleKey(CallContext &c, int employeeNo)
{
    // Failures are counted per account set, employee and peer, so attempts from one peer do not
    // throttle the same employee at another peer or in another account set.
    return c.requireSession().accountSet + QStringLiteral("|employee ") + QString::number(employeeNo) + u'|' + c.peer();
}

}

void registerEmployeeMethods(MethodTable &t)
{
    t.add(QLatin1StringView("InterfaceGetUserDatabaseInfo"), [](CallContext &c) {
        // Every row and column of UserDatabaseInfo in the session's account set, packed as one
        // packet.
        auto q = c.server().accountSetDb(c.requireSession().accountSet).prepare("SELECT * FROM UserDatabaseInfo");
        return Value::fromPacket(c.server().pack(queryToPacket(q).packet));
    });

    t.add(QLatin1StringView("InterfaceGetSystemParameter"), [](CallContext &c) {
        const ModuleRegistry &r = c.server().registry();
        const TModuleClass *m = r.GetModuleByCode(u"frmSystemParameter");
        auto q = c.server().accountSetDb(c.requireSession().accountSet).prepare(
            QStringLiteral("SELECT SystemParameterValue FROM \"%1\" WHERE \"%2\" = ?")
                .arg(r.TableNameOf(m->ModuleNo, 1), m->PrimaryCodeField));
        // The code is bound, never spliced into the SQL; an unknown code gives an empty string
        // rather than an error.
        q.bind(1, c.text(u"strSystemParameterCode"));
        return Value::fromString(q.step() ? q.text(0) : QString());
    });

    // The password is checked before the stop and login flags, so that the flags of an
    // employee are not told to someone who does not know the password.
    t.add(QLatin1StringView("InterfaceEmployeeLogin"), [](CallContext &c) {
        const int employeeNo = c.integer(u"intEmployeeNo");
        const QString key = throttleKey(c, employeeNo);
        LoginThrottle &throttle = c.server().throttle();
        // The throttle is checked before any database read, so while it holds, no password is
        // verified and no further failure is recorded.
        if (throttle.secondsToWait(key) > 0)
            return Value::fromInteger(c.server().hintCode(QStringLiteral("LoginHint_TooManyAttempts")));
        const auto e = findEmployee(c, employeeNo);
        // A missing employee and a wrong password give the same hint and both count as a failure,
        // so the answer does not show whether the employee number exists.
        if (!e || !passwordMatches(*e, c.text(u"strPassword"))) {
            throttle.recordFailure(key);
            logEvent(LogLevel::Info, "employee_login.refused",
                     {{"account_set", c.requireSession().accountSet}, {"employee", QString::number(employeeNo)}, {"peer", c.peer()}});
            return Value::fromInteger(c.server().hintCode(QStringLiteral("LoginHint_PasswordWrong")));
        }
        // Success is recorded once the password passes, even when the stop or login flag refuses
        // the login below.
        throttle.recordSuccess(key);
        if (e->stopped)
            return Value::fromInteger(c.server().hintCode(QStringLiteral("LoginHint_EmployeeStopped")));
        // An administrator may log in without the can-login flag.
        if (!e->canLogin && !e->administrator)
            return Value::fromInteger(c.server().hintCode(QStringLiteral("LoginHint_CanNotLogin")));
        // The employee is bound to the session only after every check passes; later calls read it
        // as the session's employee number.
        c.server().sessions().bindEmployee(c.requireSession().code, employeeNo);
        logEvent(LogLevel::Info, "employee_login.accepted",
                 {{"account_set", c.requireSession().accountSet}, {"employee", QString::number(employeeNo)}});
        // Zero means accepted; every refusal returns a nonzero hint code.
        return Value::fromInteger(0);
    });

    t.add(QLatin1StringView("InterfaceLogout"), [](CallContext &c) {
        // Ends the calling session itself, whichever employee is bound to it.
        c.server().sessions().close(c.requireSession().code);
        return Value();
    });

    // Only the logged-in employee changes their own password, knowing the old one.
    t.add(QLatin1StringView("InterfaceEmployeeModifyPassword"), [](CallContext &c) {
        const int employeeNo = c.integer(u"intEmployeeNo");
        if (c.requireSession().employeeNo != employeeNo)
            throw RpcRefusal::forbidden(QStringLiteral("只能修改自己的密码。"));
        const QString key = throttleKey(c, employeeNo);
        if (c.server().throttle().secondsToWait(key) > 0)
            return Value::fromBoolean(false);
        const auto e = findEmployee(c, employeeNo);
        if (!e || !passwordMatches(*e, c.text(u"strPassword"))) {
            // This uses the same key as the login, so failures here and at login count against one
            // shared limit.
            c.server().throttle().recordFailure(key);
            return Value::fromBoolean(false);
        }
        const QString newPassword = c.text(u"strNewPassword");
        const ModuleRegistry &r = c.server().registry();
        const TModuleClass *m = r.GetModuleByCode(u"frmEmployee");
        // An empty new password is stored as an empty string, which passwordMatches treats as no
        // password, accepting only empty input.
        const QString hash = newPassword.isEmpty() ? QString() : hashPassword(newPassword);
        Database &db = c.server().accountSetDb(c.requireSession().accountSet);
        WriteTransaction tx(db);
        auto st = db.prepare(QStringLiteral("UPDATE \"%1\" SET Password = ?, \"%2\" = ? WHERE \"%3\" = ?")
                                 .arg(r.TableNameOf(m->ModuleNo, 1), m->EditDateField, m->PrimaryKeyField));
        // The edit date column is stamped together with the password, so the change can be told
        // from the row.
        st.bind(1, hash).bind(2, storedNow()).bind(3, employeeNo).run();
        tx.commit();
        // The employee's other sessions (another desk, a leaked code) end; this one goes on.
        c.server().sessions().closeEmployee(c.requireSession().accountSet, employeeNo, c.requireSession().code);
        return Value::fromBoolean(true);
    });
}

}
