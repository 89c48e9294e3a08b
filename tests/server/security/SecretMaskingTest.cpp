// No password hash leaves the server: every statement form, every field list, every module that
// joins the employee table, and the employee module itself, read by the administrator (who may
// read everything else).
#include "DemoServer.h"

#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/accounts/DataFolder.h"
#include "server/reads/ReadAccess.h"
#include "server/reads/ReadExecution.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/Database.h"
#include "support/TempDir.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::test;
using protocol::CallOutcome;
using protocol::Value;

namespace {

// One "since" date for each module a module table refers to (more than any has).
QString epochs()
{
    QStringList dates;
    for (int i = 0; i < 60; ++i)
        dates << QStringLiteral("20000101 00:00:00");
    return dates.join(u',');
}

const QByteArray HashPrefix = QByteArrayLiteral("$argon2");

bool leaks(const CallOutcome &out)
{
    if (out.message.toUtf8().contains(HashPrefix))
        return true;
    for (const Value &v : out.reply.params)
        if (v.toString().toUtf8().contains(HashPrefix) || unpacked(v).contains(HashPrefix))
            return true;
    return unpacked(out.reply.result).contains(HashPrefix) || out.reply.result.toString().toUtf8().contains(HashPrefix);
}

struct Joining
{
    int moduleNo;
    int tableNo;
    QString displayField;  // a column of the employee's record shown in this module
};

// The module tables whose statement joins the employee table in its reference form.
QList<Joining> modulesJoiningEmployees()
{
    const ModuleRegistry &r = shippedModules();
    QList<Joining> out;
    for (const TModuleClass *m : r.modules()) {
        if (m->ModuleNo <= 9999)
            continue;
        for (int tableNo : {1, 2})
            for (const TModuleFieldClass *f : r.moduleFields(m->ModuleNo, tableNo))
                if (f->RefModuleNo == EmployeeModuleNo) {
                    out << Joining{m->ModuleNo, tableNo, f->FieldName};
                    break;
                }
    }
    return out;
}

TEST(SecretMasking, NoHashInAnyReplyOfAnyModuleThatJoinsEmployees)
{
    DemoServer demo;
    ASSERT_TRUE(demo.ok()) << demo.error().toStdString();
    const std::int64_t admin = demo.session(DemoAdministrator);
    ASSERT_GT(admin, 0);
    // The stored hashes are there to be leaked.
    ASSERT_EQ(demo.read(admin, EmployeeModuleNo).httpStatus, 200);

    const QList<Joining> modules = modulesJoiningEmployees();
    ASSERT_GE(modules.size(), 5);
    QStringList fieldLists{QString(), QStringLiteral("*"), QStringLiteral("a.*"), QStringLiteral("b.*"),
                           QStringLiteral("a.*, r1.*")};
    for (int i = 1; i <= 8; ++i)
        fieldLists << QStringLiteral("r%1.*").arg(i);
    int answered = 0;
    for (const Joining &j : modules) {
        // Naming the display column forces the reference form (the one with the joins).
        for (const QString &where : {QString(), j.displayField + QStringLiteral(" like '%'")}) {
            for (const QString &fields : fieldLists) {
                const CallOutcome out = demo.read(admin, j.moduleNo, fields, where, nullptr, j.tableNo);
                EXPECT_TRUE(out.httpStatus == 200 || out.httpStatus == 422)
                    << j.moduleNo << " [" << fields.toStdString() << "] " << out.message.toStdString();
                EXPECT_FALSE(leaks(out)) << "module " << j.moduleNo << " table " << j.tableNo << " fields ["
                                         << fields.toStdString() << "] where [" << where.toStdString() << "]";
                if (out.httpStatus == 200)
                    ++answered;
                // Whole joined tables are never fetched: only the module table's own columns.
                if (fields.contains(u'r') || fields == QLatin1String("*"))
                    EXPECT_EQ(out.httpStatus, 422) << j.moduleNo << " " << fields.toStdString();
            }
        }
        // The combined read and the reference synchronisation of the module.
        const CallOutcome combined = demo.call(
            "InterfaceGetModuleDataAndRefData",
            {Value::fromInteger(j.moduleNo), Value::fromBoolean(false), Value::fromString(epochs()),
             Value::fromString(QString()), Value::fromString(QString()), Value::fromString(QString()), Value::fromString(QString())},
            admin);
        EXPECT_FALSE(leaks(combined)) << j.moduleNo;
        for (int k = 0; k < 8; ++k) {
            const CallOutcome sync = demo.call("InterfaceSyncModuleRefTableList",
                                               {Value::fromInteger(j.moduleNo), Value::fromInteger(j.tableNo),
                                                Value::fromString(epochs()),
                                                Value::fromInteger(k)},
                                               admin);
            EXPECT_FALSE(leaks(sync)) << j.moduleNo << " part " << k;
        }
    }
    EXPECT_GT(answered, modules.size());

    // The employee module itself: the marker, not the hash, in every form.
    for (const QString &fields : {QString(), QStringLiteral("a.*"), QStringLiteral("a.EmployeeCode")}) {
        QByteArray packet;
        const CallOutcome out = demo.read(admin, EmployeeModuleNo, fields, QString(), &packet);
        EXPECT_EQ(out.httpStatus, 200) << fields.toStdString() << out.message.toStdString();
        EXPECT_FALSE(leaks(out)) << fields.toStdString();
        if (fields != QLatin1String("a.EmployeeCode"))
            EXPECT_TRUE(packet.contains(QByteArrayLiteral("********"))) << fields.toStdString();
    }
    // Naming the secret column is refused, not answered.
    for (const QString &fields : {QStringLiteral("a.Password"), QStringLiteral("substr(a.Password, 1, 9)")}) {
        const CallOutcome out = demo.read(admin, EmployeeModuleNo, fields);
        EXPECT_EQ(out.httpStatus, 422) << fields.toStdString();
        EXPECT_FALSE(leaks(out));
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_FALSE(leaks(demo.call("InterfaceSyncModuleTable",
                                     {Value::fromInteger(EmployeeModuleNo), Value::fromString(QStringLiteral("20000101 00:00:00")),
                                      Value::fromInteger(k)},
                                     admin)));
}

// Below the grammar (which refuses sub-queries already): the read connection itself refuses the
// server's own tables of the attached system database, and every system table the mask does not
// list.
TEST(SecretMasking, TheReadConnectionNeverReachesTheSessionsOrTheRegistry)
{
    TempDir dir;
    server::DataFolder folder(dir.path());
    ASSERT_TRUE(folder.prepare().isEmpty());
    const QString books = dir.path() + QStringLiteral("/books.db");
    {
        server::Database db = server::Database::open(books, server::Database::Mode::ReadWriteCreate);
        db.exec("CREATE TABLE Goods (GoodsNo INTEGER, Price REAL)");
        db.exec("INSERT INTO Goods VALUES (1, 9.5)");
    }
    server::ReadMask mask;
    mask.systemTables.insert(QStringLiteral("schema_info"));  // even when listed
    mask.hidden.insert(server::maskColumnKey(QStringLiteral("Goods"), QStringLiteral("Price")));
    auto run = [&](const char *sql, const server::ReadMask *m) {
        server::ModuleReadQuery q;
        q.sql = QString::fromLatin1(sql);
        return server::runModuleRead(books, folder.systemDbPath(), q, server::ReadLimits{}, m);
    };
    for (const char *sql : {"select * from sys.session", "select name, password_hash from sys.account_set",
                            "select version from sys.schema_info"}) {
        EXPECT_THROW(run(sql, &mask), server::RpcRefusal) << sql;
        EXPECT_THROW(run(sql, nullptr), server::RpcRefusal) << sql;
    }
    // A hidden column reads as NULL wherever it stands.
    DataSet rows;
    ASSERT_TRUE(decodePacket(run("select GoodsNo, Price, Price * 2 as Twice from Goods", &mask).packet, rows).isEmpty());
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_TRUE(rows.isNull(0, 1));
    EXPECT_TRUE(rows.isNull(0, 2));
    EXPECT_EQ(run("select GoodsNo from Goods where Price > 1", &mask).rows, 0);
    EXPECT_EQ(run("select GoodsNo from Goods where Price > 1", nullptr).rows, 1);
}

}
