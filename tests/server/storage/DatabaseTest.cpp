// The storage interface on its SQLite engine: exact amounts in and out, transactions and the
// writer queue, guarded reads and the dialect's statements, all on real database files.
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tessaro;
using namespace tessaro::server;

namespace {

// Dereferences the parse result unchecked, so it is only given literals that parse as amounts.
Currency amount(const char *text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// Each value is bound as an amount into a numeric, a REAL and a TEXT column alike and must read
// back equal through currency() from all three. Values such as 0.1 and 0.3 have no exact binary
// form, so the REAL column is the strict case.
TEST(DatabaseTest, AmountsGoInAndComeOutExactly)
{
    test::TempDir dir;
    Database db = Database::open(dir.file(QStringLiteral("a.db")), Database::Mode::ReadWriteCreate);
    db.exec("CREATE TABLE t (n INTEGER PRIMARY KEY, money numeric(18,4), flt REAL, txt TEXT)");
    const char *values[] = {"0", "12", "12.5", "-0.0001", "0.1", "0.3", "123456789.1234", "-98765432109.9999", "922337203685477"};
    auto ins = db.prepare("INSERT INTO t (n, money, flt, txt) VALUES (?, ?, ?, ?)");
    int n = 0;
    for (const char *v : values) {
        ins.reset();
        ins.bind(1, ++n).bind(2, amount(v)).bind(3, amount(v)).bind(4, amount(v)).run();
    }
    auto q = db.prepare("SELECT money, flt, txt FROM t WHERE n = ?");
    n = 0;
    for (const char *v : values) {
        q.reset();
        q.bind(1, ++n);
        ASSERT_TRUE(q.step());
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(q.currency(col), amount(v)) << v << " in column " << col;
    }

    // A bound amount finds the row holding it, and sums made by SQL read back exact to four places.
    auto find = db.prepare("SELECT n FROM t WHERE money = ?");
    // "0.3" is the sixth value, so its row is n = 6.
    find.bind(1, amount("0.3"));
    ASSERT_TRUE(find.step());
    EXPECT_EQ(find.int64(0), 6);
    // IN matches each row once however often a number is listed. Rows 3, 4 and 5 hold 12.5,
    // -0.0001 and 0.1, giving 12.5999.
    auto sum = db.prepare("SELECT sum(money) FROM t WHERE n IN (5, 5, 4, 3)");
    ASSERT_TRUE(sum.step());
    EXPECT_EQ(sum.currency(0), amount("12.5999"));
}

// currency() gives nullopt for NULL, for text that is not a number, and for a value too large for
// an amount. It reads padded text, integers and reals. 0.00001 comes back as 0 at four places, and
// 2.675, though inexact as a double, comes back as 2.675.
TEST(DatabaseTest, CurrencyGetterReadsEveryStorageClass)
{
    test::TempDir dir;
    Database db = Database::open(dir.file(QStringLiteral("a.db")), Database::Mode::ReadWriteCreate);
    auto q = db.prepare("SELECT NULL, 'abc', '  7.25 ', 5, 0.00001, 2.675, 1e30");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.currency(0), std::nullopt);
    EXPECT_EQ(q.currency(1), std::nullopt);
    EXPECT_EQ(q.currency(2), amount("7.25"));
    EXPECT_EQ(q.currency(3), amount("5"));
    // A float SQLite prints with an exponent is still a number.
    EXPECT_EQ(q.currency(4), amount("0"));
    EXPECT_EQ(q.currency(5), amount("2.675"));
    EXPECT_EQ(q.currency(6), std::nullopt) << "beyond what an amount holds";
}

// The first transaction goes out of scope without commit and must roll back. In the second, the
// NULL update breaks NOT NULL, so StorageError leaves the block and its destructor rolls back the
// 98 as well. The final 200 (0 plus 4 threads × 50 increments) shows neither 99 nor 98 stayed and
// no increment was lost.
TEST(DatabaseTest, TransactionsRollBackUnlessCommittedAndWritersQueue)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.db"));
    {
        Database db = Database::open(path, Database::Mode::ReadWriteCreate);
        db.exec("CREATE TABLE c (n INTEGER NOT NULL)");
        db.exec("INSERT INTO c VALUES (0)");
        {
            Transaction tx(db);
            db.exec("UPDATE c SET n = 99");
        }
        EXPECT_THROW(
            {
                Transaction tx(db);
                db.exec("UPDATE c SET n = 98");
                db.exec("UPDATE c SET n = NULL");
            },
            StorageError);
    }
    // Connections of several threads to one file read and write in turns without a busy error.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            try {
                // Each thread opens its own connection to the existing file. Every
                // read-increment-write runs inside one transaction, so two threads can never read
                // the same n.
                Database db = Database::open(path);
                for (int i = 0; i < 50; ++i) {
                    Transaction tx(db);
                    auto q = db.prepare("SELECT n FROM c");
                    q.step();
                    const std::int64_t n = q.int64(0);
                    q.reset();
                    db.prepare("UPDATE c SET n = ?").bind(1, n + 1).run();
                    tx.commit();
                }
            } catch (const StorageError &) {
                // Any StorageError, such as a busy error, counts as a failure; the thread then
                // stops its remaining increments.
                ++failures;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    Database db = Database::open(path);
    auto q = db.prepare("SELECT n FROM c");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.int64(0), 200);
}

// Allows everything but the table "secret", reads column "hidden" as NULL and calls "upper" and
// "count" only.
class TestPolicy final : public ReadPolicy
{
public:
    // The first argument is ignored. The secret table is refused whole, the column hidden is read
    // as NULL wherever it appears, and everything else is allowed.
    Access read(const QString &, const QString &table, const QString &column) const override
    {
        if (table == u"secret")
            return Access::Deny;
        return column == u"hidden" ? Access::AsNull : Access::Allow;
    }
    // Compares case-insensitively, so UPPER or Count pass too; any other function, lower among
    // them, is refused.
    bool mayCall(const QString &function) const override
    {
        return function.compare(u"upper", Qt::CaseInsensitive) == 0 || function.compare(u"count", Qt::CaseInsensitive) == 0;
    }
};

TEST(DatabaseTest, GuardedReadsRunOneCheckedQuery)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.db"));
    {
        Database db = Database::open(path, Database::Mode::ReadWriteCreate);
        db.exec("CREATE TABLE open_t (name TEXT, hidden TEXT); INSERT INTO open_t VALUES ('a', 'x');"
                "CREATE TABLE secret (v TEXT); INSERT INTO secret VALUES ('s');"
                "CREATE TABLE many (i INTEGER);"
                "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 3000) INSERT INTO many SELECT i FROM r");
    }
    // A reader opened with an empty second path. It serves only guarded reads, as the last check
    // of this test shows.
    Database reader = Database::openReader(path, QString());
    const TestPolicy policy;
    {
        // upper is allowed and hidden reads as NULL rather than failing, so the statement runs and
        // yields "A" and NULL.
        Statement st = reader.prepareGuardedRead(QStringLiteral("SELECT upper(name), hidden FROM open_t"), policy, 0);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.text(0), QStringLiteral("A"));
        EXPECT_TRUE(st.isNull(1));
    }
    // On SQLite a denied table, a refused function, a DELETE and a syntax error are all reported
    // with reason Engine; only two statements in one text get their own reason.
    const struct
    {
        const char *sql;
        ReadRefusal::Reason reason;
    } refused[] = {
        {"SELECT v FROM secret", ReadRefusal::Reason::Engine},
        {"SELECT lower(name) FROM open_t", ReadRefusal::Reason::Engine},
        {"SELECT name FROM open_t; SELECT 1", ReadRefusal::Reason::SeveralStatements},
        {"DELETE FROM open_t", ReadRefusal::Reason::Engine},
        {"SELECT nonsense FROM", ReadRefusal::Reason::Engine},
    };
    for (const auto &c : refused) {
        // A refusal may come from prepare or from the first step; both are inside the try, and a
        // statement that runs to a step without throwing is a failure.
        try {
            Statement st = reader.prepareGuardedRead(QString::fromLatin1(c.sql), policy, 0);
            st.step();
            ADD_FAILURE() << c.sql << " ran";
        } catch (const ReadRefusal &e) {
            EXPECT_EQ(e.reason(), c.reason) << c.sql << ": " << e.what();
        }
    }
    // A statement past its time limit is stopped.
    try {
        // Three copies of 3000 rows cross-joined give 27 billion combinations, far beyond the 50
        // ms limit, so the step must be stopped with reason TimeLimit.
        Statement st = reader.prepareGuardedRead(QStringLiteral("SELECT count(*) FROM many a, many b, many c"), policy, 50);
        st.step();
        ADD_FAILURE() << "an endless statement ended";
    } catch (const ReadRefusal &e) {
        EXPECT_EQ(e.reason(), ReadRefusal::Reason::TimeLimit) << e.what();
    }
    // Between guarded reads the reader runs nothing; a plain statement on it is refused.
    EXPECT_THROW(reader.prepare("SELECT name FROM open_t"), StorageError);
}

TEST(DatabaseTest, DialectStatementsRun)
{
    test::TempDir dir;
    Database db = Database::open(dir.file(QStringLiteral("a.db")), Database::Mode::ReadWriteCreate);
    const Dialect &d = db.dialect();
    // Column types come from the dialect's mapping of the names int, varchar(20) and datetime.
    db.exec(QStringLiteral("CREATE TABLE k (id %1 PRIMARY KEY, code %2, made %3, due %3)")
                .arg(d.columnType(QStringLiteral("int")), d.columnType(QStringLiteral("varchar(20)")),
                     d.columnType(QStringLiteral("datetime"))));
    db.exec("INSERT INTO k VALUES (1, 'Ab-1', '2024-02-27 10:00:00', '2024-03-01 09:00:00')");

    // Id 1 already exists, so this insert is ignored and the row keeps code 'Ab-1', not 'other'.
    // The next call, with an empty column list, inserts a full row 2 with NULL dates.
    db.prepare(d.insertOrIgnore(QStringLiteral("k"), QStringLiteral("id, code"), QStringLiteral("?, ?"))).bind(1, 1).bind(2, QStringLiteral("other")).run();
    db.prepare(d.insertOrIgnore(QStringLiteral("k"), QString(), QStringLiteral("2, 'x', NULL, NULL"))).run();
    // The days from 2024-02-27 10:00 to 2024-03-01 09:00, with 2024's 29 February, are 2 days 23
    // hours, truncated to 2. The case-insensitive match finds 'Ab-1' for 'aB-1' but not row 2's
    // 'x', so only one row comes back.
    auto q = db.prepare(QStringLiteral("SELECT id, %1 FROM k WHERE %2 ORDER BY %3")
                            .arg(d.daysBetween(QStringLiteral("made"), QStringLiteral("due")),
                                 d.equalsIgnoringCase(QStringLiteral("code"), QStringLiteral("?")), d.insertionOrder()));
    q.bind(1, QStringLiteral("aB-1"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.int64(0), 1);
    EXPECT_EQ(q.int64(1), 2) << "whole days, truncated";
    EXPECT_FALSE(q.step());

    QStringList columns;
    // The column-names query takes the table name as its one parameter and lists the columns in
    // declared order.
    auto c = db.prepare(d.columnNamesQuery());
    c.bind(1, QStringLiteral("k"));
    while (c.step())
        columns << c.text(0);
    EXPECT_EQ(columns, (QStringList{QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("made"), QStringLiteral("due")}));
}

}
