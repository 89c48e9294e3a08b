// Crash consistency: several clients save, audit and unaudit purchase orders and save customers
// while the server is killed with SIGKILL at random moments (fixed seed). After every kill:
// - every write a client saw acknowledged is there, with the audit state it was given;
// - no document is half-written (a master without its lines, lines without their master, an
//   audit flag without its journal or a journal without the flag);
// - `tessaro-server verify` finds the stock equal to what the audited documents give;
// - a client's retry of a call it saw fail (same request id) stores nothing twice, also when the
//   server was killed between the write and its reply.
//
// TESSARO_RELIABILITY_KILLS sets the number of kills (20 by default; the long run uses 300),
// TESSARO_RELIABILITY_SEED the seed (1). The figures are printed at the end.
#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/PackData.h"
#include "core/data/Packet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/RpcTransport.h"
#include "server/audit/AuditJournal.h"
#include "server/storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <QDateTime>
#include <QHash>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace tessaro;
using namespace tessaro::test;
using protocol::Value;

namespace {

constexpr int PurchaseOrderModule = 13002;
constexpr int CustomerModule = 12001;
constexpr int Clients = 4;
constexpr int LinesPerOrder = 2;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

Value packetOf(const DataSet &data)
{
    return Value::fromPacket(PackData(encodePacket(data)));
}

void setField(DataSet &data, const QString &field, const QVariant &value, int row = 0)
{
    const int c = data.fieldIndex(field);
    if (c >= 0)
        data.setValue(row, c, value);
}

// The arguments of InterfaceApplyUpdateOrder for a new purchase order of two lines of one goods,
// with `token` as its remark.
std::vector<Value> newOrderArgs(const DataSet &emptyMaster, const DataSet &emptyDetail, const QString &token, int goodsNo,
                                int quantity)
{
    DataSet master = emptyMaster, detail = emptyDetail;
    master.appendRow();
    setField(master, QStringLiteral("SupplierNo"), 1);
    for (int c = 0; c < master.fieldCount(); ++c)
        if (master.field(c).name.endsWith(QLatin1String("WarehouseNo")))
            master.setValue(0, c, 1);
    setField(master, QStringLiteral("OrderDate"), QDateTime::currentDateTime());
    setField(master, QStringLiteral("Remark"), token);
    for (int i = 0; i < LinesPerOrder; ++i) {
        const int row = detail.appendRow();
        setField(detail, QStringLiteral("SerialNo"), i + 1, row);
        setField(detail, QStringLiteral("GoodsNo"), goodsNo, row);
        setField(detail, QStringLiteral("ColorNo"), 1, row);
        setField(detail, QStringLiteral("SizeNo"), i + 1, row);
        setField(detail, QStringLiteral("Quantity"), quantity, row);
        setField(detail, QStringLiteral("Price"), QStringLiteral("10"), row);
        setField(detail, QStringLiteral("Amount"), QString::number(quantity * 10), row);
    }
    setField(master, QStringLiteral("SumQuantity"), quantity * LinesPerOrder);
    setField(master, QStringLiteral("SumAmount"), QString::number(quantity * 10 * LinesPerOrder));
    setField(master, QStringLiteral("TotalAmount"), QString::number(quantity * 10 * LinesPerOrder));
    return {Value::fromInteger(PurchaseOrderModule), packetOf(emptyMaster), packetOf(master), packetOf(emptyDetail),
            packetOf(detail), Value::fromInt64(0)};
}

// What the clients know, shared with the checker. Guarded by `mutex`.
struct Ledger
{
    struct Order
    {
        QString token;          // the order's Remark, unique per save
        bool audited = false;   // the state the client was last told
        bool known = true;      // false after an audit call that was not acknowledged
        bool pending = false;   // an audit call of it is on its way (retries across kills included)
    };
    std::mutex mutex;
    std::map<qint64, Order> orders;   // acknowledged saves by number
    QStringList customers;            // acknowledged customer codes
    int acknowledged = 0;             // acknowledged writes (saves, audits, unaudits, customers)
    int retried = 0;                  // calls sent again with the same id after a failure
};

// The server's state as the clients see it: up or down, and a generation counted by restarts.
struct ServerState
{
    std::mutex mutex;
    std::condition_variable changed;
    int generation = 0;
    bool up = true;
    bool stop = false;
};

class Client
{
public:
    Client(int index, int port, std::int64_t session, const DataSet &master, const DataSet &detail, Ledger &ledger,
           ServerState &state, unsigned seed)
        : m_index(index), m_rpc(QStringLiteral("127.0.0.1"), port), m_session(session), m_emptyMaster(master),
          m_emptyDetail(detail), m_ledger(ledger), m_state(state), m_rng(seed)
    {
    }

    void run()
    {
        while (!stopping()) {
            const int pick = int(m_rng() % 10);
            if (pick < 4 || m_mine.empty())
                saveOrder();
            else if (pick < 8)
                auditLatest(pick < 6);
            else
                saveCustomer();
        }
    }

private:
    bool stopping()
    {
        std::lock_guard lock(m_state.mutex);
        return m_state.stop;
    }

    // One call, sent again with the same request id after each connection failure until the
    // server answers (a restart in between included). nullopt when the test is stopping.
    std::optional<protocol::CallOutcome> call(const char *name, std::vector<Value> args)
    {
        const protocol::MethodInfo *method = protocol::findMethod(QString::fromLatin1(name));
        std::vector<Value> params{Value::fromInteger(653), Value::fromInt64(m_session)};
        for (Value &a : args)
            params.push_back(std::move(a));
        const QByteArray id = protocol::RpcTransport::newRequestId();
        for (int attempt = 0;; ++attempt) {
            int generation;
            {
                std::unique_lock lock(m_state.mutex);
                m_state.changed.wait(lock, [&] { return m_state.up || m_state.stop; });
                if (m_state.stop)
                    return std::nullopt;
                generation = m_state.generation;
            }
            if (attempt > 0) {
                std::lock_guard lock(m_ledger.mutex);
                ++m_ledger.retried;
            }
            protocol::CallOutcome out = m_rpc.call(*method, params, id);
            if (out.kind != protocol::CallOutcome::Kind::ConnectionFailed)
                return out;
            m_rpc.close();
            std::unique_lock lock(m_state.mutex);
            m_state.changed.wait_for(lock, std::chrono::seconds(2),
                                     [&] { return m_state.stop || (m_state.up && m_state.generation != generation); });
        }
    }

    void saveOrder()
    {
        const QString token = QStringLiteral("c%1-%2").arg(m_index).arg(++m_serial);
        const auto out = call("InterfaceApplyUpdateOrder",
                              newOrderArgs(m_emptyMaster, m_emptyDetail, token, m_index + 1, 1 + int(m_rng() % 9)));
        if (!out || !out->ok() || out->reply.result.toInteger() != 0)
            return;
        const qint64 number = replyParam("InterfaceApplyUpdateOrder", *out, "intNewOrderNo").toInt64();
        m_mine.push_back(number);
        std::lock_guard lock(m_ledger.mutex);
        m_ledger.orders[number] = Ledger::Order{token, false, true};
        ++m_ledger.acknowledged;
    }

    // Audits the newest unaudited order of this client or unaudits the newest audited one (each
    // client has its own goods, so other clients' audits do not block its unaudits).
    void auditLatest(bool audit)
    {
        qint64 number = 0;
        {
            std::lock_guard lock(m_ledger.mutex);
            for (auto it = m_mine.rbegin(); it != m_mine.rend() && !number; ++it) {
                const Ledger::Order &o = m_ledger.orders[*it];
                if (!o.known)
                    number = -1;  // the outcome of an earlier call is still unknown: wait for the checker
                else if (o.audited != audit)
                    number = *it;  // newest first; an unaudit the engine refuses changes nothing
            }
            if (number > 0)
                m_ledger.orders[number].pending = true;
        }
        if (number <= 0)
            return saveCustomer();
        const auto out = call("InterfaceAuditOrder",
                              {Value::fromInteger(PurchaseOrderModule), Value::fromInt64(number), Value::fromInteger(1),
                               Value::fromBoolean(audit), Value::fromInteger(0), Value::fromString(QString()),
                               Value::fromString(QString()), Value()});
        std::lock_guard lock(m_ledger.mutex);
        Ledger::Order &o = m_ledger.orders[number];
        o.pending = false;
        if (out && out->ok() && out->reply.result.toInteger() == 0) {
            o.audited = audit;
            ++m_ledger.acknowledged;
        } else {
            // A refusal (after a retry the first attempt may have done it) or no answer: the
            // checker reads the state at the next kill and makes it known again.
            o.known = false;
        }
    }

    void saveCustomer()
    {
        const QString code = QStringLiteral("K%1-%2").arg(m_index).arg(++m_serial);
        DataSet record({*FieldDef::fromSqlType(QStringLiteral("CustomerNo"), QStringLiteral("int")),
                        *FieldDef::fromSqlType(QStringLiteral("CustomerCode"), QStringLiteral("varchar(255)")),
                        *FieldDef::fromSqlType(QStringLiteral("CustomerName"), QStringLiteral("nvarchar(3072)"))});
        record.appendRow();
        record.setValue(0, 1, code);
        record.setValue(0, 2, QStringLiteral("客户") + code);
        const auto out = call("SaveBaseData", {Value::fromInteger(CustomerModule), Value(), packetOf(record),
                                               Value::fromString(QString()), Value::fromString(QString()), Value::fromInteger(1)});
        if (!out || !out->ok() || out->reply.result.toInteger() != 0)
            return;
        std::lock_guard lock(m_ledger.mutex);
        m_ledger.customers << code;
        ++m_ledger.acknowledged;
    }

    int m_index;
    protocol::RpcTransport m_rpc;
    std::int64_t m_session;
    DataSet m_emptyMaster, m_emptyDetail;
    Ledger &m_ledger;
    ServerState &m_state;
    std::mt19937 m_rng;
    int m_serial = 0;
    std::vector<qint64> m_mine;
};

class CrashConsistencyTest : public ::testing::Test
{
protected:
    QString dbPath() const { return server.dataDir() + QStringLiteral("/accountsets/crash.db"); }

    QString scalar(server::Database &db, const QString &sql)
    {
        auto q = db.prepare(sql);
        return q.step() ? (q.isNull(0) ? QString() : q.text(0)) : QString();
    }

    // The checks of one kill, on the database of the stopped server. Returns the problems found.
    QStringList check(Ledger &ledger, int *checked, int *duplicates)
    {
        QStringList problems;
        server::Database db = server::Database::open(dbPath());
        server::AuditJournal::ensure(db); // the server makes it at the first audit, which may not have come yet
        std::lock_guard lock(ledger.mutex);

        QHash<qint64, QPair<QString, bool>> stored;  // number -> remark, audited
        {
            auto q = db.prepare("SELECT OrderNo, Remark, coalesce(AuditFlag, 0) FROM PurchaseOrder");
            while (q.step())
                stored.insert(q.int64(0), {q.text(1), q.int64(2) != 0});
        }
        for (auto &[number, order] : ledger.orders) {
            ++*checked;
            const auto it = stored.constFind(number);
            if (it == stored.cend() || it->first != order.token) {
                problems << QStringLiteral("acknowledged order %1 (%2) lost").arg(number).arg(order.token);
                continue;
            }
            if (order.pending)
                continue;  // its audit call is still being retried: either state is right
            if (!order.known) {
                order.audited = it->second;  // the call was not acknowledged: either state is right
                order.known = true;
            } else if (order.audited != it->second) {
                problems << QStringLiteral("order %1: acknowledged audit state %2, stored %3").arg(number).arg(order.audited).arg(it->second);
            }
        }
        QStringList codes;
        {
            auto q = db.prepare("SELECT CustomerCode FROM Customer");
            while (q.step())
                codes << q.text(0);
        }
        for (const QString &code : std::as_const(ledger.customers)) {
            ++*checked;
            if (!codes.contains(code))
                problems << QStringLiteral("acknowledged customer %1 lost").arg(code);
        }

        const struct { const char *what; const char *sql; } rules[] = {
            {"orders without lines",
             "SELECT count(*) FROM PurchaseOrder m WHERE NOT EXISTS (SELECT 1 FROM PurchaseOrderDetail d WHERE d.OrderNo = m.OrderNo)"},
            {"orders with a wrong number of lines",
             "SELECT count(*) FROM PurchaseOrder m WHERE (SELECT count(*) FROM PurchaseOrderDetail d WHERE d.OrderNo = m.OrderNo) <> 2"},
            {"lines without an order",
             "SELECT count(*) FROM PurchaseOrderDetail d WHERE NOT EXISTS (SELECT 1 FROM PurchaseOrder m WHERE m.OrderNo = d.OrderNo)"},
            {"audited orders without journal",
             "SELECT count(*) FROM PurchaseOrder m WHERE coalesce(m.AuditFlag, 0) = 1 AND NOT EXISTS "
             "(SELECT 1 FROM AuditJournal j WHERE j.ModuleNo = 13002 AND j.OrderNo = m.OrderNo)"},
            {"journal of orders not audited",
             "SELECT count(*) FROM (SELECT DISTINCT OrderNo FROM AuditJournal WHERE ModuleNo = 13002) j WHERE NOT EXISTS "
             "(SELECT 1 FROM PurchaseOrder m WHERE m.OrderNo = j.OrderNo AND coalesce(m.AuditFlag, 0) = 1)"},
            {"customers stored twice",
             "SELECT count(*) FROM (SELECT CustomerCode FROM Customer GROUP BY CustomerCode HAVING count(*) > 1) d"},
        };
        for (const auto &rule : rules) {
            const QString n = scalar(db, QString::fromLatin1(rule.sql));
            if (n != QLatin1String("0"))
                problems << QStringLiteral("%1: %2").arg(QLatin1String(rule.what), n);
        }
        // Each remark is sent in one save: a second order with it is a retry that ran again.
        const int twice = scalar(db, QStringLiteral("SELECT count(*) FROM (SELECT Remark FROM PurchaseOrder GROUP BY Remark "
                                                    "HAVING count(*) > 1) d")).toInt();
        *duplicates = twice;
        if (twice > 0)
            problems << QStringLiteral("orders stored twice: %1").arg(twice);
        return problems;
    }

    // A new account set "crash" with a supplier, one goods per client and a logged-in session per
    // client; the columns of an empty purchase order.
    void prepare()
    {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        rpc = std::make_unique<protocol::RpcTransport>(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_EQ(createAccountSet(*rpc, QStringLiteral("crash"), QStringLiteral("pw")), QString());
        {
            server::Database db = server::Database::open(dbPath());
            db.exec("INSERT INTO Supplier(SupplierNo, SupplierCode, SupplierName) VALUES (1, 'S1', '甲供应商');"
                    "INSERT INTO GoodsType(GoodsTypeNo, GoodsTypeCode, GoodsTypeName) VALUES (1, '01', '衬衫');");
            for (int g = 1; g <= Clients; ++g)
                db.exec(QStringLiteral("INSERT INTO Goods(GoodsNo, GoodsCode, GoodsName, GoodsTypeNo) VALUES (%1, 'G%1', '衬衫%1', 1)")
                            .arg(g).toUtf8().constData());
        }
        for (int i = 0; i < Clients; ++i) {
            const std::int64_t code = openSession(*rpc, QStringLiteral("crash"), QStringLiteral("pw"));
            auto login = callMethod(*rpc, "InterfaceEmployeeLogin", {Value::fromInteger(1), Value::fromString(QStringLiteral("pw"))}, code);
            ASSERT_TRUE(login.ok() && login.reply.result.toInteger() == 0) << login.message.toStdString();
            sessions.push_back(code);
        }
        // The columns of an empty purchase order, as the document window loads them.
        {
            QStringList epochs;
            for (int i = 0; i < 100; ++i)
                epochs << QStringLiteral("19700101 00:00:00");
            auto out = callMethod(*rpc, "InterfaceGetOrderModuleDataAndRefData",
                                  {Value::fromInteger(PurchaseOrderModule), Value::fromBoolean(false), Value::fromInt64(0),
                                   Value::fromString(epochs.join(u',')), Value::fromString(QString()), Value::fromString(QString()),
                                   Value::fromString(QString()), Value::fromString(QString())},
                                  sessions[0]);
            ASSERT_TRUE(out.ok()) << out.message.toStdString();
            DataSet outer;
            ASSERT_EQ(unpackDataSet(out.reply.result.toPacket(), outer), QString());
            const int col = outer.fieldIndex(u"DataBlobFieldName");
            ASSERT_GE(col, 0);
            ASSERT_EQ(decodePacket(outer.bytesView(0, col), emptyMaster), QString());
            ASSERT_EQ(decodePacket(outer.bytesView(1, col), emptyDetail), QString());
        }
    }

    ServerProcess server;
    std::unique_ptr<protocol::RpcTransport> rpc;
    std::vector<std::int64_t> sessions;
    DataSet emptyMaster, emptyDetail;
};

TEST_F(CrashConsistencyTest, AcknowledgedWritesSurviveKillsAndNothingIsHalfWritten)
{
    const int kills = envInt("TESSARO_RELIABILITY_KILLS", 20);
    const unsigned seed = unsigned(envInt("TESSARO_RELIABILITY_SEED", 1));
    ASSERT_NO_FATAL_FAILURE(prepare());
    rpc->close();

    Ledger ledger;
    ServerState state;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::thread> threads;
    for (int i = 0; i < Clients; ++i)
        clients.push_back(std::make_unique<Client>(i, server.port(), sessions[size_t(i)], emptyMaster, emptyDetail, ledger, state,
                                                   seed * 1000 + unsigned(i)));
    for (auto &c : clients)
        threads.emplace_back([&c] { c->run(); });

    std::mt19937 rng(seed);
    int checked = 0, verified = 0, duplicates = 0;
    QStringList problems;
    for (int k = 0; k < kills && problems.isEmpty(); ++k) {
        // Let the clients work for 50 to 400 ms, then pull the plug.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 350));
        {
            std::lock_guard lock(state.mutex);
            state.up = false;
        }
        server.kill();
        try {
            problems = check(ledger, &checked, &duplicates);
        } catch (const std::exception &e) {
            // Reported as a problem: the clients' threads are still to be joined.
            problems << QStringLiteral("the check failed: %1").arg(QString::fromUtf8(e.what()));
        }
        QString out, err;
        const int rc = server.runCommand({QStringLiteral("verify"), QStringLiteral("crash")}, {}, &out, &err);
        if (rc != 0)
            problems << QStringLiteral("verify exited %1: %2 %3").arg(rc).arg(out, err);
        ++verified;
        if (!problems.isEmpty())
            problems.prepend(QStringLiteral("after kill %1:").arg(k + 1));
        if (!server.start()) {
            problems << QStringLiteral("after kill %1 the server did not start again: %2").arg(k + 1).arg(server.output());
            break;
        }
        {
            std::lock_guard lock(state.mutex);
            state.up = true;
            ++state.generation;
        }
        state.changed.notify_all();
    }
    {
        std::lock_guard lock(state.mutex);
        state.stop = true;
    }
    state.changed.notify_all();
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(problems.join(u'\n').toStdString(), "");

    std::lock_guard lock(ledger.mutex);
    std::printf("crash consistency: %d kills, %d acknowledged writes (%zu orders, %lld customers, the rest audits and "
                "unaudits), %d ledger checks, %d verify runs, %d retries, %lld problems, %d orders stored twice by a retry "
                "after a restart\n",
                verified, ledger.acknowledged, ledger.orders.size(), qlonglong(ledger.customers.size()), checked, verified,
                ledger.retried, qlonglong(problems.size()), duplicates);
    EXPECT_GT(ledger.acknowledged, kills) << "the clients got hardly anything done";
}


// A save whose reply was lost because the server died right after the commit, sent again with
// the same request id after the restart, gives the first answer and stores nothing more.
TEST_F(CrashConsistencyTest, RetryAfterRestartIsNotStoredTwice)
{
    ASSERT_NO_FATAL_FAILURE(prepare());
    const protocol::MethodInfo *save = protocol::findMethod(u"InterfaceApplyUpdateOrder");
    std::vector<Value> params{Value::fromInteger(653), Value::fromInt64(sessions[0])};
    for (Value &a : newOrderArgs(emptyMaster, emptyDetail, QStringLiteral("once"), 1, 3))
        params.push_back(std::move(a));
    const QByteArray id = protocol::RpcTransport::newRequestId();
    const auto first = rpc->call(*save, params, id);
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    server.kill();
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    rpc->close();
    const auto again = rpc->call(*save, params, id);
    ASSERT_TRUE(again.ok()) << again.message.toStdString();
    EXPECT_EQ(replyParam("InterfaceApplyUpdateOrder", again, "intNewOrderNo").toInt64(),
              replyParam("InterfaceApplyUpdateOrder", first, "intNewOrderNo").toInt64());
    server::Database db = server::Database::open(dbPath());
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM PurchaseOrder WHERE Remark = 'once'")).toStdString(), "1");
}

}
