// The server's SQLite connections run in WAL mode with synchronous=FULL: a commit is on the disk
// before the client hears of it, so an acknowledged save survives a power cut, not only a crash
// of the server process (which the kill test covers).
#include "server/storage/Database.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tessaro;

namespace {

TEST(DurableCommitTest, ConnectionsSyncEveryCommit)
{
    test::TempDir dir;
    server::Database db = server::Database::open(dir.path() + QStringLiteral("/a.db"), server::Database::Mode::ReadWriteCreate);
    auto mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
    auto sync = db.prepare("PRAGMA synchronous");
    ASSERT_TRUE(sync.step());
    EXPECT_EQ(sync.int64(0), 2) << "2 is FULL";
}

}
