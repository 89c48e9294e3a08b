// The read connection: nothing but one SELECT runs, the time limit stops long statements, the
// row limit and the secret columns hold, and a replaced database file is read afresh.
#include "core/data/PackData.h"
#include "server/reads/ReadExecution.h"
#include "server/rpc/RpcRefusal.h"
#include "server/storage/Database.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::server;

namespace {

// Each test gets a fresh temporary directory holding set.db, whose table T has 2000 rows, and
// system.db, whose Module table has one row; runModuleRead is given both paths.
class ReadExecutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.file(u"set.db"_qs);
        m_system = m_dir.file(u"system.db"_qs);
        makeDatabase(m_path, 2000);
        Database sys = Database::open(m_system, Database::Mode::ReadWriteCreate);
        // This Module table is what the "sys.Module" join in OnlyOneSelectRuns reads.
        sys.exec("CREATE TABLE Module (ModuleNo int, ModuleName nvarchar(3072)); INSERT INTO Module VALUES (1, 'frmModule')");
    }

    static void makeDatabase(const QString &path, int rows)
    {
        Database db = Database::open(path, Database::Mode::ReadWriteCreate);
        db.exec("CREATE TABLE T (No int, Name nvarchar(3072), Password varchar(255))");
        // All 2000 inserts go into one transaction, so they are committed together.
        Transaction tx(db);
        auto st = db.prepare("INSERT INTO T VALUES (?, ?, ?)");
        for (int i = 1; i <= rows; ++i) {
            // The one prepared insert is reset before each rebind. Odd numbers get the password
            // "hash" and even numbers an empty QString.
            st.reset();
            st.bind(1, i).bind(2, QStringLiteral("n%1").arg(i)).bind(3, i % 2 ? QStringLiteral("hash") : QString());
            st.run();
        }
        tx.commit();
    }

    ReadResult run(const QString &sql, ReadLimits limits = {}, const QStringList &secrets = {})
    {
        ModuleReadQuery q;
        q.sql = sql;
        q.secretColumns = secrets;
        return runModuleRead(m_path, m_system, q, limits);
    }

    // The refusal text of a statement, empty when it ran.
    QString refusal(const QString &sql, ReadLimits limits = {})
    {
        // A refusal is expected as an RpcRefusal with status 422; any other exception escapes and
        // fails the test.
        try {
            run(sql, limits);
            return QString();
        } catch (const RpcRefusal &r) {
            EXPECT_EQ(r.status(), 422);
            return r.text();
        }
    }

    test::TempDir m_dir;
    QString m_path;
    QString m_system;
};

TEST_F(ReadExecutionTest, OnlyOneSelectRuns)
{
    EXPECT_EQ(run(u"select count(*) from T"_qs).rows, 1);
    // Returns 2 rows because a.No < 3 keeps Nos 1 and 2, and the left join keeps row 2 even though
    // only ModuleNo 1 exists.
    EXPECT_EQ(run(u"select a.No, m.ModuleName from T a left join sys.Module m on m.ModuleNo = a.No where a.No < 3"_qs).rows, 2);
    const QStringList refused = {
        u"delete from T"_qs,
        u"select 1; delete from T"_qs,
        u"update T set Name = 'x'"_qs,
        u"select load_extension('x')"_qs,
        u"attach database 'other.db' as o"_qs,
        u"pragma table_info(T)"_qs,
        u"with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c"_qs,
        u"select readfile('/etc/passwd')"_qs,
        u"create table U (a int)"_qs,
    };
    for (const QString &sql : refused)
        EXPECT_FALSE(refusal(sql).isEmpty()) << sql.toStdString();
    // Reading still works after the refusals. A separate read-only connection still counts 2000
    // rows, so neither the delete nor the update took effect.
    EXPECT_EQ(run(u"select count(*) from T"_qs).rows, 1);
    Database db = Database::open(m_path, Database::Mode::ReadOnly);
    auto q = db.prepare("select count(*) from T");
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.int64(0), 2000);
}

TEST_F(ReadExecutionTest, TimeAndRowLimits)
{
    QElapsedTimer timer;
    timer.start();
    // A three-way cross join of 2000 rows is 8,000,000,000 combinations, which cannot finish
    // within the 200 ms passed here. The refusal must therefore come from the time limit and
    // arrive well within 5 s.
    const QString slow = refusal(u"select count(*) from T a, T b, T c"_qs, ReadLimits{0, 200});
    EXPECT_TRUE(slow.contains(u"时间限制")) << slow.toStdString();
    EXPECT_LT(timer.elapsed(), 5000);
    // A cap of 1999 against 2000 rows is refused with a message naming the cap. A cap of exactly
    // 2000 passes, so reaching the cap is allowed.
    const QString many = refusal(u"select * from T"_qs, ReadLimits{1999, 0});
    EXPECT_TRUE(many.contains(u"1999")) << many.toStdString();
    EXPECT_EQ(run(u"select * from T"_qs, ReadLimits{2000, 0}).rows, 2000);
}

TEST_F(ReadExecutionTest, SecretColumnsAreMasked)
{
    // The secret column is given in lower case while the column is Password, so matching ignores
    // case. Row 1 (odd, "hash") is masked, and row 2's empty value stays empty rather than masked.
    const ReadResult r = run(u"select No, Password from T where No <= 2 order by No"_qs, {}, {u"password"_qs});
    DataSet ds;
    ASSERT_EQ(decodePacket(r.packet, ds), QString());
    ASSERT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(ds.text(0, 1), u"********"_qs);
    EXPECT_EQ(ds.text(1, 1), QString());
}

TEST_F(ReadExecutionTest, AReplacedDatabaseFileIsReadAfresh)
{
    EXPECT_EQ(run(u"select * from T"_qs).rows, 2000);
    // Removes the file together with its WAL and shared-memory companions, so makeDatabase writes
    // a new file. Getting 3 rows afterwards shows that the read opens the path anew.
    QFile::remove(m_path);
    QFile::remove(m_path + u"-wal"_qs);
    QFile::remove(m_path + u"-shm"_qs);
    makeDatabase(m_path, 3);
    EXPECT_EQ(run(u"select * from T"_qs).rows, 3);
}

}
