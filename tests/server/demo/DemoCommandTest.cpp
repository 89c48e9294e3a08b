// `tessaro-server demo`: the demo company it builds, the logins, a second run, --replace and
// --goods, the passwords from the settings.
#include "core/protocol/RpcTransport.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;
using test::callMethod;

namespace {

// Test-side reader for the account set that the demo command builds. It opens the set's own
// database and the system database, both read-only, from the server's data directory. Each test
// builds it inside a block, so it exists only between server commands.
class DemoDb
{
public:
    explicit DemoDb(const test::ServerProcess &server)
        : m_db(server::Database::open(server.dataDir() + QStringLiteral("/accountsets/demo.db"), server::Database::Mode::ReadOnly)),
          m_system(server::Database::open(server.dataDir() + QStringLiteral("/system.db"), server::Database::Mode::ReadOnly))
    {
    }

    // Reads the first column of the first row as an integer, or -1 when there is no row. A
    // count(*) query always yields a row, so -1 comes only from lookups.
    std::int64_t count(const char *sql) { return number(m_db, QString::fromUtf8(sql)); }
    // Reads the first column of the first row as text. With no row it gives "<no row>", so a
    // missing row can never equal an expected empty string such as the administrator's empty
    // password.
    QString text(const char *sql)
    {
        auto q = m_db.prepare(sql);
        return q.step() ? q.text(0) : QStringLiteral("<no row>");
    }
    int moduleNo(const char *code)
    {
        // Module numbers live in system.db, not in the account set. The code is pasted into the
        // SQL unquoted, so it must not contain a quote. An unknown code gives -1.
        return int(number(m_system, QStringLiteral("SELECT ModuleNo FROM Module WHERE ModuleCode='%1'").arg(QLatin1String(code))));
    }
    int operationNo(const char *code)
    {
        // Same lookup as moduleNo, for the operation catalog in system.db.
        return int(number(m_system, QStringLiteral("SELECT OperationNo FROM Operation WHERE OperationCode='%1'").arg(QLatin1String(code))));
    }
    // -1: no row.
    int moduleRight(int employee, const char *module)
    {
        // The module code is first turned into its number through system.db. An unknown code
        // yields ModuleNo=-1, which matches no row, so the result is also -1.
        return int(number(m_db, QStringLiteral("SELECT EnabledFlag FROM EmployeeModuleRight WHERE EmployeeNo=%1 AND ModuleNo=%2")
                                    .arg(employee)
                                    .arg(moduleNo(module))));
    }
    int operationRight(int employee, const char *module, const char *operation)
    {
        // 1 means the operation is enabled for the employee in that module, 0 means disabled, and
        // -1 means there is no row. Both numbers are resolved from their codes first, as in
        // moduleRight.
        return int(number(m_db, QStringLiteral("SELECT EnabledFlag FROM EmployeeModuleOperationRight"
                                               " WHERE EmployeeNo=%1 AND ModuleNo=%2 AND OperationNo=%3")
                                    .arg(employee)
                                    .arg(moduleNo(module))
                                    .arg(operationNo(operation))));
    }

private:
    // Shared by the public lookups. It runs the SQL on whichever of the two databases it is given
    // and applies the -1 rule for a missing row.
    static std::int64_t number(server::Database &db, const QString &sql)
    {
        auto q = db.prepare(sql);
        return q.step() ? q.int64(0) : -1;
    }

    // The account set named demo, which holds the goods, stock, employees and rights.
    server::Database m_db;
    // The system database, which holds the Module and Operation catalogs that the right tables
    // refer to by number.
    server::Database m_system;
};

// Checks that hold for any goods count: the SKUs, sizes and stock agree with the goods.
void expectConsistentGoods(DemoDb &db, std::int64_t goods)
{
    // Together with the min and max checks below, this requires GoodsNo to run 1..goods. For
    // example, 300 goods are numbered 1 to 300, which the later "GoodsNo <= 300" comparison relies
    // on.
    EXPECT_EQ(db.count("SELECT count(*) FROM Goods"), goods);
    EXPECT_EQ(db.count("SELECT min(GoodsNo) FROM Goods"), 1);
    EXPECT_EQ(db.count("SELECT max(GoodsNo) FROM Goods"), goods);
    const std::int64_t skus = db.count("SELECT count(*) FROM GoodsSKU");
    // Every goods has at least one SKU, and at least one goods has several colours or sizes, so
    // there are strictly more SKUs than goods.
    EXPECT_GT(skus, goods);
    // Each goods contributes colours × sizes SKUs. For example, 2 colours and 7 shoe sizes give 14
    // rows in GoodsSKU.
    EXPECT_EQ(db.count("SELECT sum(ColorCount * SizeCount) FROM Goods"), skus);
    EXPECT_EQ(db.count("SELECT count(*) FROM Goods WHERE ColorCount < 1 OR SizeCount < 1"), 0);
    // Every SKU's goods, colour and size exist, and the size is in the goods' size group.
    EXPECT_EQ(db.count("SELECT count(*) FROM GoodsSKU s LEFT JOIN Goods g ON g.GoodsNo=s.GoodsNo"
                       " LEFT JOIN Color c ON c.ColorNo=s.ColorNo LEFT JOIN Size z ON z.SizeNo=s.SizeNo"
                       " WHERE g.GoodsNo IS NULL OR c.ColorNo IS NULL OR z.SizeNo IS NULL"),
              0);
    // An SKU whose size lies outside its goods' size type finds no SizeGroup row, and so it is
    // counted here.
    EXPECT_EQ(db.count("SELECT count(*) FROM GoodsSKU s JOIN Goods g ON g.GoodsNo=s.GoodsNo"
                       " LEFT JOIN SizeGroup sg ON sg.SizeTypeNo=g.SizeTypeNo AND sg.SizeNo=s.SizeNo WHERE sg.SizeNo IS NULL"),
              0);
    // SKU codes, barcodes and goods codes are each unique: the distinct counts equal the row
    // counts.
    EXPECT_EQ(db.count("SELECT count(DISTINCT SKU) FROM GoodsSKU"), skus);
    EXPECT_EQ(db.count("SELECT count(DISTINCT Barcode) FROM GoodsSKU"), skus);
    EXPECT_EQ(db.count("SELECT count(DISTINCT GoodsCode) FROM Goods"), goods);
    // Stock in both warehouses, only for SKUs, valued at the purchase price.
    EXPECT_EQ(db.count("SELECT count(DISTINCT i.WarehouseNo) FROM Inventory i JOIN Warehouse w ON w.WarehouseNo=i.WarehouseNo"), 2);
    // Warehouse 1 holds more stock rows than warehouse 2, and warehouse 2 is not empty.
    EXPECT_GT(db.count("SELECT count(*) FROM Inventory WHERE WarehouseNo=1"), db.count("SELECT count(*) FROM Inventory WHERE WarehouseNo=2"));
    EXPECT_GT(db.count("SELECT count(*) FROM Inventory WHERE WarehouseNo=2"), 0);
    // Each stock row matches an SKU on all three keys: goods, colour and size.
    EXPECT_EQ(db.count("SELECT count(*) FROM Inventory i LEFT JOIN GoodsSKU s ON s.GoodsNo=i.GoodsNo AND s.ColorNo=i.ColorNo"
                       " AND s.SizeNo=i.SizeNo WHERE s.GoodsNo IS NULL"),
              0);
    // Quantities are positive, and each amount equals Quantity × PurchasePrice within half a cent.
    // For example, 3 pieces at 45.50 must be stored as 136.50 ± 0.005.
    EXPECT_EQ(db.count("SELECT count(*) FROM Inventory i JOIN Goods g ON g.GoodsNo=i.GoodsNo"
                       " WHERE NOT i.Quantity > 0 OR abs(i.Amount - i.Quantity * g.PurchasePrice) > 0.005"),
              0);
}

// Runs the demo command, checks the set it builds, and logs in through a started server. It then
// reruns without --replace, and finally with --replace and 2000 goods.
TEST(DemoCommandTest, BuildsTheDemoCompanyOnceAndRebuildsOnReplace)
{
    test::ServerProcess server;
    QString out, err;
    // No --goods here, so the run builds 300 goods, which the command also reports on standard
    // output.
    ASSERT_EQ(server.runCommand({QStringLiteral("demo"), QStringLiteral("--months"), QStringLiteral("0")}, {}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("300 goods"))) << out.toStdString();

    // Fingerprints from the first build, used after the later runs to tell "left alone" from
    // "rebuilt".
    QString firstGoods, employeeHash;
    {
        DemoDb db(server);
        expectConsistentGoods(db, 300);
        // Fixed sizes of the demo company's master data, which do not depend on the goods count.
        EXPECT_EQ(db.count("SELECT count(*) FROM Customer"), 50);
        EXPECT_EQ(db.count("SELECT count(*) FROM Supplier"), 16);
        EXPECT_EQ(db.count("SELECT count(*) FROM Employee"), 12);
        EXPECT_EQ(db.count("SELECT count(*) FROM Department"), 6);
        EXPECT_EQ(db.count("SELECT count(*) FROM Warehouse"), 2);
        EXPECT_EQ(db.count("SELECT count(*) FROM Account"), 5);
        EXPECT_EQ(db.count("SELECT count(*) FROM Company"), 1);
        EXPECT_EQ(db.count("SELECT count(*) FROM Color WHERE ColorName IN ('红色','白色','黑色','藏青')"), 4);
        EXPECT_EQ(db.count("SELECT count(*) FROM Size WHERE SizeName IN ('S','M','L','XL','XXL','38','39','40','41','42','43','44')"), 12);
        EXPECT_EQ(db.text("SELECT group_concat(s.SizeName, ' ') FROM SizeGroup g JOIN Size s ON s.SizeNo=g.SizeNo"
                          " JOIN SizeType t ON t.SizeTypeNo=g.SizeTypeNo WHERE t.SizeTypeName='男鞋尺码' ORDER BY g.SerialNo"),
                  QStringLiteral("38 39 40 41 42 43 44"));
        EXPECT_EQ(db.count("SELECT count(*) FROM Goods g LEFT JOIN GoodsType t ON t.GoodsTypeNo=g.GoodsTypeNo"
                           " LEFT JOIN Supplier s ON s.SupplierNo=g.SupplierNo WHERE t.GoodsTypeNo IS NULL OR s.SupplierNo IS NULL"),
                  0);
        // Every customer except number 1 has a salesperson with that job title. IS NOT also counts
        // a missing employee, because the LEFT JOIN then yields NULL, which IS NOT treats as
        // different.
        EXPECT_EQ(db.count("SELECT count(*) FROM Customer c LEFT JOIN Employee e ON e.EmployeeNo=c.SalesPersonNo"
                           " WHERE c.CustomerNo > 1 AND e.JobPositionName IS NOT '销售员'"),
                  0);
        // The set's name, then its colour, size and shelf-life flags run together, so "110" means
        // colours on, sizes on and shelf life off.
        EXPECT_EQ(db.text("SELECT UserDatabaseName || ' ' || GoodsColorEnabled || GoodsSizeEnabled || ShelfLifeEnabled FROM UserDatabaseInfo"),
                  QStringLiteral("demo 110"));
        EXPECT_EQ(db.text("SELECT CompanyName FROM Company"), QStringLiteral("杭州锦绣服饰有限公司"));
        EXPECT_EQ(db.text("SELECT SystemParameterValue FROM SystemParameter WHERE SystemParameterCode='DefaultTaxRate'"),
                  QStringLiteral("13"));
        // Stamped rows: dates as stored text, not stopped.
        for (const char *table : {"Goods", "GoodsSKU", "Inventory", "Customer", "Employee", "EmployeeModuleRight"}) {
            // CreateDate must be stored as "YYYY-MM-DD hh:mm:ss" text. EditDate must be set, and
            // StopFlag must be exactly 0; IS NOT also rejects NULL.
            const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1 WHERE CreateDate NOT GLOB"
                                                  " '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"
                                                  " OR EditDate IS NULL OR StopFlag IS NOT 0")
                                       .arg(QLatin1String(table))
                                       .toUtf8();
            EXPECT_EQ(db.count(sql.constData()), 0) << table;
        }

        // The bulk load leaves the tables' triggers as every account set has them.
        const std::int64_t triggers = db.count("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND tbl_name='Customer'");
        // Customer serves as the reference trigger count for the bulk-loaded tables below.
        EXPECT_GT(triggers, 0);
        for (const char *table : {"Goods", "GoodsSKU", "Inventory", "EmployeeModuleRight", "EmployeeModuleOperationRight"}) {
            const QByteArray sql =
                QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND tbl_name='%1'").arg(QLatin1String(table)).toUtf8();
            EXPECT_EQ(db.count(sql.constData()), triggers) << table;
        }

        // Administrators need no right rows; the salesperson (4) and the warehouse keeper (6)
        // have rows for every module and only their own work enabled.
        EXPECT_EQ(db.count("SELECT count(*) FROM Employee WHERE SystemFlag=1"), 3);
        // The three system-flagged employees have no module right rows at all.
        EXPECT_EQ(db.count("SELECT count(*) FROM EmployeeModuleRight r JOIN Employee e ON e.EmployeeNo=r.EmployeeNo WHERE e.SystemFlag=1"), 0);
        EXPECT_EQ(db.text("SELECT JobPositionName FROM Employee WHERE EmployeeNo=4"), QStringLiteral("销售员"));
        EXPECT_EQ(db.text("SELECT JobPositionName FROM Employee WHERE EmployeeNo=6"), QStringLiteral("仓管员"));
        // The salesperson may use sale orders and goods, but not purchase orders or employees.
        // Within these modules, sale orders can be added but not audited, and goods can be printed
        // but not edited.
        EXPECT_EQ(db.moduleRight(4, "frmSaleOrder"), 1);
        EXPECT_EQ(db.moduleRight(4, "frmPurchaseOrder"), 0);
        EXPECT_EQ(db.moduleRight(4, "frmGoods"), 1);
        EXPECT_EQ(db.moduleRight(4, "frmEmployee"), 0);
        EXPECT_EQ(db.operationRight(4, "frmSaleOrder", "add"), 1);
        EXPECT_EQ(db.operationRight(4, "frmSaleOrder", "audit"), 0);
        EXPECT_EQ(db.operationRight(4, "frmGoods", "edit"), 0);
        EXPECT_EQ(db.operationRight(4, "frmGoods", "print"), 1);
        // The warehouse keeper may audit stock checks, but has no customer module and cannot add
        // sale orders.
        EXPECT_EQ(db.moduleRight(6, "frmCheckInventoryOrder"), 1);
        EXPECT_EQ(db.operationRight(6, "frmCheckInventoryOrder", "audit"), 1);
        EXPECT_EQ(db.moduleRight(6, "frmCustomer"), 0);
        EXPECT_EQ(db.operationRight(6, "frmSaleOrder", "add"), 0);

        // Passwords are stored as hashes; the administrator has none by default.
        EXPECT_EQ(db.text("SELECT Password FROM Employee WHERE EmployeeNo=1"), QString());
        EXPECT_EQ(db.count("SELECT count(*) FROM Employee WHERE EmployeeNo>1 AND Password NOT LIKE '$argon2id$%'"), 0);
        // Code, name, colour and size counts, and purchase price of every goods, joined into one
        // string that the --replace run must reproduce for its first 300 goods.
        firstGoods = db.text("SELECT group_concat(GoodsCode || GoodsName || ColorCount || SizeCount || PurchasePrice, ';') FROM Goods");
        employeeHash = db.text("SELECT Password FROM Employee WHERE EmployeeNo=4");
    }

    ASSERT_TRUE(server.start()) << server.output().toStdString();
    {
        protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
        // The wrong account-set password opens no session (0). The right one returns a positive
        // session code, which the employee logins use.
        EXPECT_EQ(test::openSession(rpc, QStringLiteral("demo"), QStringLiteral("124")), 0);
        const std::int64_t code = test::openSession(rpc, QStringLiteral("demo"), QStringLiteral("123"));
        ASSERT_GT(code, 0);
        // Returns the login call's result code and, unlike the settings test, also requires the
        // call itself to succeed.
        auto login = [&](int employee, const char *password) {
            auto o = callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(employee), Value::fromString(QString::fromUtf8(password))}, code);
            EXPECT_TRUE(o.ok()) << o.message.toStdString();
            return o.reply.result.toInteger();
        };
        // The administrator enters with an empty password. Employee 4 needs the default employee
        // password: empty gives 500 and "123" gives 0.
        EXPECT_EQ(login(1, ""), 0);
        EXPECT_EQ(login(4, ""), 500);
        EXPECT_EQ(login(4, "123"), 0);
        EXPECT_EQ(login(8, "123"), 502) << "production staff cannot log in";
        // The connection is closed before the server is stopped.
        rpc.close();
    }
    ASSERT_EQ(server.stop(), 0);

    // A second run leaves the account set alone.
    ASSERT_EQ(server.runCommand({QStringLiteral("demo"), QStringLiteral("--goods"), QStringLiteral("2000")}, {}, &out, &err), 0)
        << err.toStdString();
    // The existing set is reported and kept, so --goods 2000 has no effect: there are still 300
    // goods and the same password hash.
    EXPECT_TRUE(out.contains(QStringLiteral("exists already"))) << out.toStdString();
    {
        DemoDb db(server);
        EXPECT_EQ(db.count("SELECT count(*) FROM Goods"), 300);
        EXPECT_EQ(db.text("SELECT Password FROM Employee WHERE EmployeeNo=4"), employeeHash);
    }

    // --replace builds it again; the first goods come out the same whatever the count.
    ASSERT_EQ(server.runCommand({QStringLiteral("demo"), QStringLiteral("--replace"), QStringLiteral("--goods"), QStringLiteral("2000"),
                                 QStringLiteral("--months"), QStringLiteral("0")},
                                {}, &out, &err),
              0)
        << err.toStdString();
    {
        DemoDb db(server);
        expectConsistentGoods(db, 2000);
        // The same password hashed again gives a different string. Inequality therefore shows that
        // employees were written anew, not copied.
        EXPECT_NE(db.text("SELECT Password FROM Employee WHERE EmployeeNo=4"), employeeHash) << "hashed anew";
        // The first 300 goods match the first build field by field, so how a goods is made does
        // not depend on the total count.
        EXPECT_EQ(db.text("SELECT group_concat(GoodsCode || GoodsName || ColorCount || SizeCount || PurchasePrice, ';')"
                          " FROM Goods WHERE GoodsNo <= 300"),
                  firstGoods);
        EXPECT_EQ(db.count("SELECT count(*) FROM Customer"), 50);
    }
    ASSERT_EQ(server.runCommand({QStringLiteral("list-account-sets")}, {}, &out, &err), 0);
    // Only "demo" is listed, so --replace rebuilt the set in place instead of adding a second one.
    EXPECT_EQ(out, QStringLiteral("demo\n"));
}

// Writes a [demo] section into the server's ini file before the run and checks that the set,
// administrator and employee passwords come from it.
TEST(DemoCommandTest, PasswordsComeFromTheSettings)
{
    test::ServerProcess server;
    {
        QFile ini(server.dataDir() + QStringLiteral("/tessaro-server.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The set password contains a comma and the administrator password is written in quotes.
        // The logins below expect "open,sesame" and "boss" as the working values.
        ini.write("[demo]\npassword=open,sesame\nadministrator_password=\"boss\"\nemployee_password=staff\n");
    }
    QString out, err;
    ASSERT_EQ(server.runCommand({QStringLiteral("demo"), QStringLiteral("--goods"), QStringLiteral("20"), QStringLiteral("--months"),
                                 QStringLiteral("0")},
                                {}, &out, &err),
              0)
        << err.toStdString();
    {
        DemoDb db(server);
        expectConsistentGoods(db, 20);
    }
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());
    // The default set password "123" no longer opens the demo set.
    EXPECT_EQ(test::openSession(rpc, QStringLiteral("demo"), QStringLiteral("123")), 0);
    const std::int64_t code = test::openSession(rpc, QStringLiteral("demo"), QStringLiteral("open,sesame"));
    ASSERT_GT(code, 0);
    // Reads only the result code. A failed call is not checked separately here.
    auto login = [&](int employee, const char *password) {
        return callMethod(rpc, "InterfaceEmployeeLogin", {Value::fromInteger(employee), Value::fromString(QString::fromUtf8(password))}, code)
            .reply.result.toInteger();
    };
    // The administrator now needs "boss" and employee 2 needs "staff". Each rejects the other's
    // password with 500.
    EXPECT_EQ(login(1, ""), 500);
    EXPECT_EQ(login(1, "boss"), 0);
    EXPECT_EQ(login(2, "boss"), 500);
    EXPECT_EQ(login(2, "staff"), 0);
    rpc.close();
    EXPECT_EQ(server.stop(), 0);
}

TEST(DemoCommandTest, RefusesAGoodsCountOutOfRange)
{
    test::ServerProcess server;
    // Zero, a negative number, a non-number and a value just above ten million are each refused
    // with a non-zero exit and an error naming --goods.
    for (const char *goods : {"0", "-3", "many", "10000001"}) {
        QString out, err;
        EXPECT_NE(server.runCommand({QStringLiteral("demo"), QStringLiteral("--goods"), QString::fromLatin1(goods)}, {}, &out, &err), 0)
            << goods;
        EXPECT_TRUE(err.contains(QStringLiteral("--goods"))) << goods << ": " << err.toStdString();
    }
    QString out;
    ASSERT_EQ(server.runCommand({QStringLiteral("list-account-sets")}, {}, &out), 0);
    // The refused runs created no account set.
    EXPECT_EQ(out, QString());
}

}
