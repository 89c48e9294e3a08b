/*
 * Drives a real server process over RPC for the base-data tests. SetUp starts the server, creates
 * the account set "bd" and logs employee 1 in, and each helper then uses the one transport `rpc`,
 * falling back to the `admin` session when no session is given. The save, delete, usage and update
 * helpers fold the HTTP status, the result code and named reply parameters into a Reply, and leave
 * the result at -1 when the call is refused. The record builders make one-row datasets typed from
 * SQL type names. scalar and dump read the account set's file directly and read-only, so tests can
 * check the stored state without asking the server; TearDown closes the transport before it stops
 * the server.
 */
#include "BaseDataFixture.h"

#include "core/data/FieldDef.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "server/basedata/ColumnValue.h"
#include "server/storage/Database.h"
#include "support/TestCalls.h"

namespace tessaro::test {

using protocol::Value;

// An ASSERT that fails here ends SetUp, and gtest then skips the test body.
void BaseDataFixture::SetUp()
{
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_EQ(createAccountSet(*rpc, QStringLiteral("bd"), adminPassword()), QString());
    admin = login(1, adminPassword());
    ASSERT_GT(admin, 0);
}

void BaseDataFixture::TearDown()
{
    rpc->close();
    server.stop();
}

// The session is opened with the account set's password, whatever the employee, and the employee's
// own password is checked afterwards. Any result other than 0 returns 0, so the caller cannot tell
// a stopped employee from a wrong password.
std::int64_t BaseDataFixture::login(int employeeNo, const QString &password)
{
    const std::int64_t code = openSession(*rpc, QStringLiteral("bd"), adminPassword());
    auto out = callMethod(*rpc, "InterfaceEmployeeLogin", {Value::fromInteger(employeeNo), Value::fromString(password)}, code);
    return out.ok() && out.reply.result.toInteger() == 0 ? code : 0;
}

namespace {

// Chooses between the change-log encoding and the full-packet encoding by the dataset's logChanges
// flag.
Value packetOf(const DataSet &data)
{
    return Value::fromPacket(PackData(data.logChanges() ? encodeChangeLog(data) : encodePacket(data)));
}

}

// Sends the module, the loaded packet (or an empty Value for a new record), the edited packet, two
// empty strings and the employee number. The assigned key and any second key are read from the
// named reply parameters.
BaseDataFixture::Reply BaseDataFixture::save(int moduleNo, const DataSet *loaded, const DataSet &edited, std::int64_t session,
                                             int employeeNo)
{
    auto out = callMethod(*rpc, "SaveBaseData",
                          {Value::fromInteger(moduleNo), loaded ? packetOf(*loaded) : Value(), packetOf(edited),
                           Value::fromString(QString()), Value::fromString(QString()), Value::fromInteger(employeeNo)},
                          session ? session : admin);
    // The initialiser follows the field order of Reply: status, result -1, key, another, useModule
    // 0, message. On a refused call only status and message are filled.
    Reply r{out.httpStatus, -1, {}, {}, 0, out.message};
    if (out.ok()) {
        r.result = out.reply.result.toInteger();
        r.key = replyParam("SaveBaseData", out, "strKeyFieldValue").toString();
        r.another = replyParam("SaveBaseData", out, "strAnotherKeyFieldValue").toString();
    }
    return r;
}

// When a deletion is refused because the record is in use, useModule and key name the module and
// the record that use it.
BaseDataFixture::Reply BaseDataFixture::remove(int moduleNo, const QString &key, std::int64_t session, int employeeNo)
{
    auto out = callMethod(*rpc, "InterfaceDeleteBaseData",
                          {Value::fromInteger(moduleNo), Value::fromString(key), Value::fromInteger(employeeNo),
                           Value::fromInteger(0), Value::fromString(QString())},
                          session ? session : admin);
    Reply r{out.httpStatus, -1, {}, {}, 0, out.message};
    if (out.ok()) {
        r.result = out.reply.result.toInteger();
        r.useModule = replyParam("InterfaceDeleteBaseData", out, "intUseModuleNo").toInteger();
        r.key = replyParam("InterfaceDeleteBaseData", out, "strUsedKeyFieldValue").toString();
    }
    return r;
}

// Asks the same in-use question without deleting anything, and reads the same two reply
// parameters.
BaseDataFixture::Reply BaseDataFixture::usage(int moduleNo, const QString &key)
{
    auto out = callMethod(*rpc, "CheckDataUsage",
                          {Value::fromInteger(moduleNo), Value::fromString(key), Value::fromInteger(0), Value::fromString(QString())},
                          admin);
    Reply r{out.httpStatus, -1, {}, {}, 0, out.message};
    if (out.ok()) {
        r.result = out.reply.result.toInteger();
        r.useModule = replyParam("CheckDataUsage", out, "intUseModuleNo").toInteger();
        r.key = replyParam("CheckDataUsage", out, "strKeyFieldValue").toString();
    }
    return r;
}

// Only the result code is read; refusals are seen through status, as with the other helpers.
BaseDataFixture::Reply BaseDataFixture::applyUpdates(int moduleNo, int tableNo, const DataSet &log, std::int64_t session)
{
    auto out = callMethod(*rpc, "InterfaceApplyUpdates",
                          {Value::fromInteger(moduleNo), Value::fromInteger(tableNo), packetOf(log)}, session ? session : admin);
    Reply r{out.httpStatus, -1, {}, {}, 0, out.message};
    if (out.ok())
        r.result = out.reply.result.toInteger();
    return r;
}

// A sync from "19700101 00:00:00" asks for rows changed since then, which the tests use as every
// row. EXPECT is used instead of ASSERT because gtest's ASSERT macros need a function that returns
// void.
DataSet BaseDataFixture::rows(int moduleNo)
{
    auto out = callMethod(*rpc, "InterfaceSyncModuleTable",
                          {Value::fromInteger(moduleNo), Value::fromString(QStringLiteral("19700101 00:00:00")), Value::fromInteger(1)},
                          admin);
    DataSet data;
    EXPECT_TRUE(out.ok()) << out.message.toStdString();
    if (out.ok()) {
        EXPECT_EQ(unpackDataSet(out.reply.result.toPacket(), data), QString());
    }
    return data;
}

// The condition is added to the module's statement as text and uses that statement's table alias
// a. For example, field "OrderNo" with value "7" gives " and a.OrderNo='7'".
DataSet BaseDataFixture::record(int moduleNo, const char *field, const QString &value)
{
    // As the edit window loads its record: the module's statement for table 1 with the key.
    auto out = callMethod(*rpc, "InterfaceGetModuleSqlData",
                          {Value::fromInteger(moduleNo), Value::fromInteger(1),
                           Value::fromString(QStringLiteral(" and a.%1='%2'").arg(QString::fromLatin1(field), value)),
                           Value::fromString(QString())},
                          admin);
    DataSet one;
    EXPECT_TRUE(out.ok()) << out.message.toStdString();
    if (out.ok()) {
        EXPECT_EQ(unpackDataSet(out.reply.result.toPacket(), one), QString());
    }
    // Anything other than exactly one row fails the test. The dataset is still returned, so
    // callers go on using it.
    EXPECT_EQ(one.rowCount(), 1) << field << "=" << value.toStdString();
    return one;
}

// Each sqlType must be one that FieldDef::fromSqlType recognises, because its result is
// dereferenced straight away. Cells with an invalid value are left unset in the one appended row.
DataSet BaseDataFixture::newRecord(std::initializer_list<Cell> cells)
{
    QList<FieldDef> fields;
    for (const Cell &c : cells)
        fields << *FieldDef::fromSqlType(QString::fromLatin1(c.name), QString::fromLatin1(c.sqlType));
    DataSet data(fields);
    data.appendRow();
    // i counts the columns alongside the loop, because an initializer_list has no index.
    int i = 0;
    for (const Cell &c : cells) {
        if (c.value.isValid()) {
            EXPECT_TRUE(data.setValue(0, i, c.value)) << c.name;
        }
        ++i;
    }
    return data;
}

// An invalid QVariant goes through setNull, any other value through setValue. A failed ASSERT only
// returns from this helper.
void BaseDataFixture::set(DataSet &data, const char *field, const QVariant &value, int row)
{
    const int c = data.fieldIndex(QString::fromLatin1(field));
    ASSERT_GE(c, 0) << field;
    if (!value.isValid())
        data.setNull(row, c);
    else
        ASSERT_TRUE(data.setValue(row, c, value)) << field;
}

namespace {

// Checks that an add succeeded (HTTP 200, result 0, a key given) and returns the key either way,
// so a failure is reported without stopping the test.
QString addedKey(const BaseDataFixture::Reply &r)
{
    EXPECT_EQ(r.status, 200) << r.message.toStdString();
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.key.isEmpty());
    return r.key;
}

}

QString BaseDataFixture::addCustomer(const QString &code, const QString &name)
{
    return addedKey(save(CustomerModule, nullptr,
                         newRecord({{"CustomerNo", "int", {}}, {"CustomerCode", "varchar(255)", code}, {"CustomerName", "nvarchar(3072)", name}})));
}

QString BaseDataFixture::addSupplier(const QString &code, const QString &name)
{
    return addedKey(save(SupplierModule, nullptr,
                         newRecord({{"SupplierNo", "int", {}}, {"SupplierCode", "varchar(255)", code}, {"SupplierName", "nvarchar(3072)", name}})));
}

QString BaseDataFixture::addGoodsType(const QString &name, const QString &parentKey)
{
    return addedKey(save(GoodsTypeModule, nullptr,
                         newRecord({{"GoodsTypeNo", "int", {}},
                                    {"GoodsTypeName", "nvarchar(3072)", name},
                                    {"ParentNo", "int", parentKey.isEmpty() ? QVariant() : QVariant(parentKey.toInt())}})));
}

// The goods name is "商品" followed by the code. An empty typeKey becomes GoodsTypeNo 0, while an
// empty supplierKey becomes null.
QString BaseDataFixture::addGoods(const QString &code, const QString &typeKey, const QString &supplierKey)
{
    return addedKey(save(GoodsModule, nullptr,
                         newRecord({{"GoodsNo", "int", {}},
                                    {"GoodsCode", "varchar(255)", code},
                                    {"GoodsName", "nvarchar(3072)", QStringLiteral("商品") + code},
                                    {"GoodsTypeNo", "int", typeKey.toInt()},
                                    {"SupplierNo", "int", supplierKey.isEmpty() ? QVariant() : QVariant(supplierKey.toInt())},
                                    {"RetailPrice", "numeric(18,2)", QStringLiteral("12.5")}})));
}

QString BaseDataFixture::dbPath() const
{
    return server.dataDir() + QStringLiteral("/accountsets/bd.db");
}

// Opens the file read-only on every call. "<null>" keeps a SQL null apart from empty text.
QString BaseDataFixture::scalar(const QString &sql) const
{
    server::Database db = server::Database::open(dbPath(), server::Database::Mode::ReadOnly);
    auto q = db.prepare(sql);
    if (!q.step())
        return QStringLiteral("<none>");
    return q.isNull(0) ? QStringLiteral("<null>") : q.text(0);
}

// Sorts by the first two columns so two dumps of the same rows compare equal. Cells are joined by
// "|" and rows by newlines, with nulls shown as "<null>".
QString BaseDataFixture::dump(const QString &table) const
{
    server::Database db = server::Database::open(dbPath(), server::Database::Mode::ReadOnly);
    auto q = db.prepare(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1, 2").arg(table));
    QStringList lines;
    while (q.step()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("<null>") : q.text(i));
        lines << cells.join(u'|');
    }
    return lines.join(u'\n');
}

}
