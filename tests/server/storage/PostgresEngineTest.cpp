// The storage interface on its PostgreSQL engine, on a fresh database of the local server:
// statement text as PostgreSQL runs it, exact amounts, writers of one schema across
// connections, guarded reads and the dialect's statements. Skipped when no PostgreSQL server is
// reachable, except under scripts/test (TESSARO_FULL_TEST=1).
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/storage/postgresql/PostgresEngine.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::server;

namespace {

Currency amount(const char *text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// True only when the program starts within 10 s, finishes within 60 s and exits normally with code
// 0. A missing tool or a timeout gives false.
bool runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForStarted(10000) && p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A fresh database chosen as this process's engine for one test, SQLite again afterwards.
class PostgresEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and a random number keep databases of test processes running at the same
        // time apart.
        m_name = QStringLiteral("tessaro_storage_%1_%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
        // When createdb fails, the name is cleared so TearDown drops nothing. With
        // TESSARO_FULL_TEST set the test fails; otherwise it is skipped.
        if (!runTool(QStringLiteral("createdb"), {QStringLiteral("--encoding=UTF8"), QStringLiteral("--template=template0"), m_name})) {
            m_name.clear();
            if (qEnvironmentVariableIsSet("TESSARO_FULL_TEST"))
                FAIL() << "no PostgreSQL server to test on";
            GTEST_SKIP() << "no PostgreSQL server reachable";
        }
        // chooseEngine returns an error text, empty on success. From here on every Database of
        // this process opens on the new PostgreSQL database.
        const QString error = Database::chooseEngine({EngineKind::PostgreSQL, QStringLiteral("dbname=%1").arg(m_name), QString()});
        ASSERT_EQ(error, QString());
    }
    void TearDown() override
    {
        // The engine is reset with an empty choice before the database is dropped, so later tests
        // of the process open no connections to it.
        Database::chooseEngine({});
        if (!m_name.isEmpty())
            runTool(QStringLiteral("dropdb"), {QStringLiteral("--force"), QStringLiteral("--if-exists"), m_name});
    }

    // A database of a data folder: its schema is named after the file.
    QString path(const char *file) const { return m_dir.file(QString::fromLatin1(file)); }

    // A temporary folder whose file paths only serve to name schemas through schemaOf.
    test::TempDir m_dir;
    // Empty when createdb failed, which tells TearDown there is nothing to drop.
    QString m_name;
};

class TestPolicy final : public ReadPolicy
{
public:
    Access read(const QString &, const QString &table, const QString &column) const override
    {
        if (table == u"secret")
            return Access::Deny;
        return column == u"hidden" ? Access::AsNull : Access::Allow;
    }
    // Unlike the SQLite test's policy, every function is allowed, so the refusals below come only
    // from tables and from the kind of statement.
    bool mayCall(const QString &) const override { return true; }
};

// postgresText turns ? into numbered $ parameters and keeps ?N and $N numbers. It double-quotes
// bare names that hold a capital letter, and leaves keywords, function names and all-lowercase or
// non-ASCII names as they are. It reports the parameter count through the pointer, counting a
// repeated number once.
TEST(PostgresTextTest, PlaceholdersAndNamesAsPostgresqlTakesThem)
{
    const struct
    {
        const char *in;
        const char *out;
        int parameters;
    } cases[] = {
        {"SELECT a FROM t WHERE b = ? AND c = ?", "SELECT a FROM t WHERE b = $1 AND c = $2", 2},
        {"SELECT ?2, ?1", "SELECT $2, $1", 2},
        {"SELECT $1::int", "SELECT $1::int", 1},
        // Capitals keep their case; words of SQL and functions do not become names.
        {"SELECT ModuleNo, COUNT(*) FROM Module WHERE x IS NOT NULL ORDER BY ModuleNo DESC",
         "SELECT \"ModuleNo\", COUNT(*) FROM \"Module\" WHERE x IS NOT NULL ORDER BY \"ModuleNo\" DESC", 0},
        {"INSERT INTO AuditJournal (Seq) VALUES (?)", "INSERT INTO \"AuditJournal\" (\"Seq\") VALUES ($1)", 1},
        {"CREATE INDEX IF NOT EXISTS J_T ON AuditJournal(TargetTable)",
         "CREATE INDEX IF NOT EXISTS \"J_T\" ON \"AuditJournal\"(\"TargetTable\")", 0},
        // Savepoints of a request's writes; a number parameter repeated is one parameter.
        {"SAVEPOINT tessaro_write_1", "SAVEPOINT tessaro_write_1", 0},
        {"RELEASE SAVEPOINT tessaro_write_1", "RELEASE SAVEPOINT tessaro_write_1", 0},
        {"ROLLBACK TO SAVEPOINT tessaro_write_1", "ROLLBACK TO SAVEPOINT tessaro_write_1", 0},
        {"SELECT a FROM t WHERE b = ?1 UNION ALL SELECT a FROM u WHERE ?1 < 0",
         "SELECT a FROM t WHERE b = $1 UNION ALL SELECT a FROM u WHERE $1 < 0", 1},
        // Literals, quoted names, comments and function bodies are kept as written.
        {"SELECT 'It''s ? Here', \"Keep?\" -- Note ?\n FROM t", "SELECT 'It''s ? Here', \"Keep?\" -- Note ?\n FROM t", 0},
        {"SELECT 1 /* A ? */", "SELECT 1 /* A ? */", 0},
        {"AS $tessaro$ BEGIN NEW.X := ?; END $tessaro$", "AS $tessaro$ BEGIN NEW.X := ?; END $tessaro$", 0},
        {"SELECT 中文, x1E5 FROM t", "SELECT 中文, \"x1E5\" FROM t", 0},
    };
    for (const auto &c : cases) {
        // Starts at -1, so a result of 0 shows the count was written.
        int count = -1;
        EXPECT_EQ(postgres::postgresText(QByteArray(c.in), &count), QByteArray(c.out)) << c.in;
        EXPECT_EQ(count, c.parameters) << c.in;
    }
}

TEST(PostgresTextTest, DatabasesOfADataFolderAreSchemas)
{
    // system.db maps to sys, a file under accountsets to accountset_ and its base name, a
    // .db.creating file to a creating_ prefix, and a file outside the data folder to a scratch_
    // prefix.
    EXPECT_EQ(postgres::schemaOf(QStringLiteral("/d/system.db")), QStringLiteral("sys"));
    EXPECT_EQ(postgres::schemaOf(QStringLiteral("/d/accountsets/demo.db")), QStringLiteral("accountset_demo"));
    EXPECT_EQ(postgres::schemaOf(QStringLiteral("/d/accountsets/演示.db.creating")), QStringLiteral("creating_演示"));
    // Thirty copies of a character taking three UTF-8 bytes make 90 bytes before the prefix, so
    // the name must be cut to fit PostgreSQL's 63-byte limit on names.
    const QString longName = postgres::schemaOf(QStringLiteral("/d/accountsets/") + QString(30, QChar(0x6f14)) + QStringLiteral(".db"));
    EXPECT_LE(longName.toUtf8().size(), 63);
    EXPECT_TRUE(longName.startsWith(QLatin1String("accountset_")));
    EXPECT_TRUE(postgres::schemaOf(QStringLiteral("/tmp/x/verify.db")).startsWith(QLatin1String("scratch_")));
}

TEST_F(PostgresEngineTest, AmountsTextsAndBlobsGoInAndComeOutExactly)
{
    Database db = Database::open(path("system.db"), Database::Mode::ReadWriteCreate);
    const Dialect &d = db.dialect();
    // The column Money has a capital letter, and the statements below name it unquoted, relying on
    // postgresText to quote it.
    db.exec(QStringLiteral("CREATE TABLE t (n INTEGER PRIMARY KEY, Money %1, flt %2, txt TEXT, img %3, flag %4, made %5)")
                .arg(d.columnType(QStringLiteral("numeric(19,4)")), d.columnType(QStringLiteral("float")),
                     d.columnType(QStringLiteral("image")), d.columnType(QStringLiteral("bit")),
                     d.columnType(QStringLiteral("datetime"))));
    const char *values[] = {"0", "12", "12.5", "-0.0001", "0.1", "0.3", "123456789.1234", "-98765432109.9999", "922337203685477"};
    auto ins = db.prepare("INSERT INTO t (n, Money, txt) VALUES (?, ?, ?)");
    int n = 0;
    for (const char *v : values) {
        ins.reset();
        ins.bind(1, ++n).bind(2, amount(v)).bind(3, amount(v)).run();
        // changes() reports the rows touched by the last statement, one for each insert.
        EXPECT_EQ(db.changes(), 1);
    }
    auto q = db.prepare("SELECT Money, txt FROM t WHERE n = ?");
    n = 0;
    for (const char *v : values) {
        q.reset();
        q.bind(1, ++n);
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.currency(0), amount(v)) << v;
        EXPECT_EQ(q.currency(1), amount(v)) << v;
        // A numeric column reports its values as Real, yet currency() still reads them exactly.
        EXPECT_EQ(q.type(0), ValueType::Real);
    }
    // As on SQLite, rows 3, 4 and 5 sum to 12.5 - 0.0001 + 0.1 = 12.5999.
    auto sum = db.prepare("SELECT sum(Money) FROM t WHERE n IN (5, 4, 3)");
    ASSERT_TRUE(sum.step());
    EXPECT_EQ(sum.currency(0), amount("12.5999"));
    // A number as text reads as SQLite shows it; the declared type names the field's type.
    auto shown = db.prepare("SELECT Money, n FROM t WHERE n = 3");
    ASSERT_TRUE(shown.step());
    // 12.5 reads as "12.5", not with four places. declaredType gives the name handed to
    // columnType, not the PostgreSQL type, and origin names the table and column the value came
    // from.
    EXPECT_EQ(shown.text(0), QStringLiteral("12.5"));
    EXPECT_EQ(shown.declaredType(0), QStringLiteral("numeric(19,4)"));
    EXPECT_EQ(shown.origin(0).table, QStringLiteral("t"));
    EXPECT_EQ(shown.origin(0).column, QStringLiteral("Money"));

    // The bytes include a NUL, a quote, a backslash and 0xff, all of which must come back
    // unchanged in a blob.
    const QByteArray bytes("\x00\x01'\\\xff", 5);
    db.prepare("UPDATE t SET img = ?, flag = ?, made = ?, flt = ? WHERE n = 1")
        .bindBlob(1, bytes)
        .bind(2, true)
        .bind(3, QStringLiteral("2024-05-01 08:30:00"))
        .bind(4, 100.0)
        .run();
    auto row = db.prepare("SELECT img, flag, made, flt FROM t WHERE n = 1");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.blob(0), bytes);
    // A bound true reads as the integer 1, and the datetime text reads back in the same form it
    // was bound. The float 100.0 shows as "100.0".
    EXPECT_EQ(row.int64(1), 1);
    EXPECT_EQ(row.declaredType(1), QStringLiteral("bit"));
    EXPECT_EQ(row.text(2), QStringLiteral("2024-05-01 08:30:00"));
    EXPECT_EQ(row.declaredType(2), QStringLiteral("datetime"));
    EXPECT_EQ(row.text(3), QStringLiteral("100.0"));
    EXPECT_EQ(row.real(3), 100.0);
}

TEST_F(PostgresEngineTest, WritersOfOneSchemaFollowEachOtherAcrossConnections)
{
    {
        Database db = Database::open(path("system.db"), Database::Mode::ReadWriteCreate);
        db.exec("CREATE TABLE c (n BIGINT NOT NULL)");
        db.exec("INSERT INTO c VALUES (0)");
        {
            // No commit, so leaving this scope must undo the update; the read below sees 0.
            Transaction tx(db);
            db.exec("UPDATE c SET n = 99");
        }
        auto q = db.prepare("SELECT n FROM c");
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.int64(0), 0) << "rolled back without commit";
    }
    // Each thread its own connection, as each server process has: read max, write max + 1. No
    // number may be taken twice.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            try {
                Database db = Database::open(path("system.db"));
                for (int i = 0; i < 25; ++i) {
                    // Each iteration opens its own write with the dialect's statement, reads
                    // max(n) and inserts the next number. Four threads times 25 inserts, plus the
                    // starting 0, must give 101 rows with 101 distinct numbers and a maximum of
                    // 100; any number taken twice would lower the distinct count.
                    db.exec(db.dialect().beginWrite());
                    auto q = db.prepare("SELECT max(n) FROM c");
                    q.step();
                    const std::int64_t next = q.int64(0) + 1;
                    db.prepare("INSERT INTO c VALUES (?)").bind(1, next).run();
                    db.exec("COMMIT");
                }
            } catch (const std::exception &) {
                ++failures;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    Database db = Database::open(path("system.db"));
    auto q = db.prepare("SELECT count(*), count(DISTINCT n), max(n) FROM c");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.int64(0), 101);
    EXPECT_EQ(q.int64(1), 101);
    EXPECT_EQ(q.int64(2), 100);
}

TEST_F(PostgresEngineTest, GuardedReadsRunOneCheckedReadOnlyQuery)
{
    // The account set and system.db map to different schemas; the reader is given both paths so a
    // query on the account set can also read SysList.
    const QString account = m_dir.file(QStringLiteral("accountsets/a.db"));
    {
        Database sys = Database::open(path("system.db"), Database::Mode::ReadWriteCreate);
        sys.exec("CREATE TABLE SysList (v TEXT); INSERT INTO SysList VALUES ('s')");
        Database db = Database::open(account, Database::Mode::ReadWriteCreate);
        db.exec("CREATE TABLE open_t (name TEXT, hidden TEXT); INSERT INTO open_t VALUES ('a', 'x');"
                "CREATE TABLE secret (v TEXT); INSERT INTO secret VALUES ('s');"
                "CREATE TABLE many (i INTEGER); INSERT INTO many SELECT generate_series(1, 3000)");
    }
    Database reader = Database::openReader(account, path("system.db"));
    const TestPolicy policy;
    {
        Statement st = reader.prepareGuardedRead(QStringLiteral("SELECT upper(name), hidden, (SELECT v FROM SysList) FROM open_t WHERE name = ?"),
                                                 policy, 0);
        st.bind(1, QStringLiteral("a"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.text(0), QStringLiteral("A"));
        EXPECT_TRUE(st.isNull(1)) << "a hidden column reads as NULL";
        EXPECT_EQ(st.text(2), QStringLiteral("s")) << "the system schema is joined as on SQLite";
    }
    const struct
    {
        const char *sql;
        ReadRefusal::Reason reason;
    } refused[] = {
        {"SELECT v FROM secret", ReadRefusal::Reason::Engine},
        {"SELECT count(*) FROM pg_catalog.pg_authid", ReadRefusal::Reason::Engine},
        {"SELECT name FROM open_t; SELECT 1", ReadRefusal::Reason::SeveralStatements},
        {"DELETE FROM open_t", ReadRefusal::Reason::NotAQuery},
        {"WITH d AS (DELETE FROM open_t RETURNING name) SELECT name FROM d", ReadRefusal::Reason::NotAQuery},
        {"SET default_transaction_read_only = off", ReadRefusal::Reason::Engine},
        {"SELECT nonsense FROM", ReadRefusal::Reason::Engine},
    };
    for (const auto &c : refused) {
        try {
            Statement st = reader.prepareGuardedRead(QString::fromLatin1(c.sql), policy, 0);
            st.step();
            ADD_FAILURE() << c.sql << " ran";
        } catch (const ReadRefusal &e) {
            EXPECT_EQ(e.reason(), c.reason) << c.sql << ": " << e.what();
        }
    }
    try {
        // The same 27 billion-row cross join as on SQLite must end with reason TimeLimit inside 50
        // ms.
        Statement st = reader.prepareGuardedRead(QStringLiteral("SELECT count(*) FROM many a, many b, many c"), policy, 50);
        st.step();
        ADD_FAILURE() << "an endless statement ended";
    } catch (const ReadRefusal &e) {
        EXPECT_EQ(e.reason(), ReadRefusal::Reason::TimeLimit) << e.what();
    }
    EXPECT_THROW(reader.prepare("SELECT name FROM open_t"), StorageError);
    // Nothing a refused statement tried was written.
    Database db = Database::open(account);
    auto q = db.prepare("SELECT count(*) FROM open_t");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.int64(0), 1);
}

TEST_F(PostgresEngineTest, DialectStatementsRun)
{
    Database db = Database::open(path("system.db"), Database::Mode::ReadWriteCreate);
    const Dialect &d = db.dialect();
    // insertionOrderColumn adds a column of its own to the table; it appears as InsertionOrder in
    // the column list below, and insertionOrder() sorts on it.
    db.exec(QStringLiteral("CREATE TABLE k (id %1 PRIMARY KEY, code %2, made %3, due %3, %4)")
                .arg(d.columnType(QStringLiteral("int")), d.columnType(QStringLiteral("varchar(20)")),
                     d.columnType(QStringLiteral("datetime")), d.insertionOrderColumn()));
    db.exec("INSERT INTO k (id, code, made, due) VALUES (1, 'Ab-1', '2024-02-27 10:00:00', '2024-03-01 09:00:00')");
    db.prepare(d.insertOrIgnore(QStringLiteral("k"), QStringLiteral("id, code"), QStringLiteral("?, ?"))).bind(1, 1).bind(2, QStringLiteral("other")).run();
    // Unlike the SQLite test, this insert names its columns, since the table now has the extra
    // insertion-order column.
    db.prepare(d.insertOrIgnore(QStringLiteral("k"), QStringLiteral("id, code"), QStringLiteral("2, 'x'"))).run();
    auto q = db.prepare(QStringLiteral("SELECT id, %1 FROM k WHERE %2 ORDER BY %3")
                            .arg(d.daysBetween(QStringLiteral("made"), QStringLiteral("due")),
                                 d.equalsIgnoringCase(QStringLiteral("code"), QStringLiteral("?")), d.insertionOrder()));
    q.bind(1, QStringLiteral("aB-1"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.int64(0), 1);
    // As on SQLite, 2024-02-27 10:00 to 2024-03-01 09:00 is 2 days 23 hours, truncated to 2.
    EXPECT_EQ(q.int64(1), 2) << "whole days, truncated";
    EXPECT_FALSE(q.step());

    QStringList columns;
    auto c = db.prepare(d.columnNamesQuery());
    // The table was created as k but is looked up as "K", and its columns are still found.
    c.bind(1, QStringLiteral("K"));
    while (c.step())
        columns << c.text(0);
    EXPECT_EQ(columns, (QStringList{QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("made"), QStringLiteral("due"),
                                    QStringLiteral("InsertionOrder")}));

    // Stamps and tombstones: an insert and an update stamp EditDate, a delete leaves the key.
    db.exec(QStringLiteral("CREATE TABLE \"Item\" (\"ItemNo\" integer PRIMARY KEY, \"EditDate\" %1);"
                           "CREATE TABLE \"Item__Deleted\" (\"ItemNo\" integer PRIMARY KEY, \"EditDate\" %1);")
                .arg(d.columnType(QStringLiteral("datetime")))
            + d.stampTriggers(QStringLiteral("Item"), QStringLiteral("Item__Deleted"), {QStringLiteral("ItemNo")}));
    // Inserting and deleting 7 must leave 7 in Item__Deleted. Inserting 8 must set EditDate to a
    // 19-character stamp, the length of a text such as "2024-05-01 08:30:00".
    db.exec("INSERT INTO Item (ItemNo) VALUES (7); DELETE FROM Item WHERE ItemNo = 7; INSERT INTO Item (ItemNo) VALUES (8)");
    auto stamped = db.prepare("SELECT EditDate FROM Item WHERE ItemNo = 8");
    ASSERT_TRUE(stamped.step());
    EXPECT_EQ(stamped.text(0).size(), 19) << stamped.text(0).toStdString();
    auto tomb = db.prepare("SELECT ItemNo FROM Item__Deleted");
    ASSERT_TRUE(tomb.step());
    EXPECT_EQ(tomb.int64(0), 7);

    // A suspended trigger stamps nothing until it is put back by the statement the query gives.
    QList<QPair<QString, QString>> triggers;
    // For a table name, the query gives each trigger's name and the statement that puts it back;
    // Item has two triggers.
    auto t = db.prepare(d.triggersQuery());
    t.bind(1, QStringLiteral("Item"));
    while (t.step())
        triggers.append({t.text(0), t.text(1)});
    ASSERT_EQ(triggers.size(), 2);
    // With both triggers suspended, the insert of 9 is not stamped. Running each restore statement
    // afterwards reinstates them, and 9 keeps a NULL EditDate.
    for (const auto &[name, restore] : triggers)
        db.exec(d.suspendTrigger(name, QStringLiteral("Item")));
    db.exec("INSERT INTO Item (ItemNo) VALUES (9)");
    for (const auto &[name, restore] : triggers)
        db.exec(restore);
    auto none = db.prepare("SELECT EditDate FROM Item WHERE ItemNo = 9");
    ASSERT_TRUE(none.step());
    EXPECT_TRUE(none.isNull(0));
}

}
