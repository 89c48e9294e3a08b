// The base-data library: first loads and record-level synchronisation against a real server
// (another writer changes the account set's database directly), and the combined-read answer.
#include "CacheTestSupport.h"
#include "SqliteWriter.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/cache/CacheStartup.h"
#include "client/cache/LanguageDictionary.h"
#include "client/cache/SystemDataCache.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/app/Modules.h"

#include <QThread>
#include <QTime>
#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::cache;

namespace {

constexpr int CustomerModuleNo = 12001;
constexpr int GoodsModuleNo = 11006;
constexpr int GoodsTypeModuleNo = 11001;

// Sleeps into the next second of the wall clock (plus a little), so that the next write is
// stamped with a second of its own.
void waitForNextSecond()
{
    QThread::msleep(1000 - QTime::currentTime().msec() + 30);
}

class BaseDataLibraryTest : public ::testing::Test, public test::CacheFixtureBase
{
protected:
    void SetUp() override
    {
        // No overlap: the server answers exactly the rows stamped at or after the date asked,
        // so a client that asks with a wrong date misses rows.
        const QString settings = local.file(QStringLiteral("server.ini"));
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[sync]\noverlap_seconds=0\n");
        f.close();
        ASSERT_TRUE(startServer({QStringLiteral("--settings"), settings})) << server.output().toStdString();
        ASSERT_TRUE(openAccountSet(QStringLiteral("sync")));
        pointClient();
        cache = std::make_unique<SystemDataCache>(cacheFolder());
        ASSERT_TRUE(cache->LoadSystemData().error.isEmpty());
        library.create(*CurrentModuleRegistry(), cache.get());
    }

    void exec(const QString &sql)
    {
        test::SqliteWriter db(server.dataDir() + QStringLiteral("/accountsets/sync.db"));
        ASSERT_EQ(db.run(sql), QString()) << sql.toStdString();
    }

    // "key=name" of every customer in the library, in table order.
    QString customers()
    {
        const BaseDataTable *t = library.entryOf(CustomerModuleNo);
        const int name = t->dataSet().fieldIndex(u"CustomerName");
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->keyTextOf(r) + u'=' + t->dataSet().text(r, name);
        return out.join(u' ');
    }

    std::unique_ptr<SystemDataCache> cache;
    BaseDataLibrary library;
};

TEST_F(BaseDataLibraryTest, AnotherClientsInsertUpdateAndDeleteArrive)
{
    exec(QStringLiteral("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES "
                        "(1,'C1','甲'),(2,'C2','乙'),(3,'C3','丙')"));
    BaseDataTable *table = library.GetModuleTable(CustomerModuleNo);
    ASSERT_TRUE(table) << messages.errors.join(u'\n').toStdString();
    EXPECT_EQ(customers(), QStringLiteral("1=甲 2=乙 3=丙"));
    EXPECT_GT(table->maxEditDateMs(), 0);
    EXPECT_EQ(library.findRecord(CustomerModuleNo, u"2"), 1);

    waitForNextSecond();
    exec(QStringLiteral("UPDATE Customer SET CustomerName='甲改' WHERE CustomerNo=1"));
    exec(QStringLiteral("DELETE FROM Customer WHERE CustomerNo=2"));
    exec(QStringLiteral("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES (4,'C4','丁')"));
    bool changed = false;
    ASSERT_TRUE(library.GetModuleTable(CustomerModuleNo, true, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(customers(), QStringLiteral("1=甲改 3=丙 4=丁"));
    EXPECT_EQ(library.findRecord(CustomerModuleNo, u"2"), -1);

    // Asking again brings the rows of the newest second once more: nothing changes.
    library.GetModuleTable(CustomerModuleNo, true, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(customers(), QStringLiteral("1=甲改 3=丙 4=丁"));
    EXPECT_TRUE(messages.errors.isEmpty()) << messages.errors.join(u'\n').toStdString();
}

TEST_F(BaseDataLibraryTest, RowsOfABulkChangeAreNotSentAgainAndAgain)
{
    // Write transactions here are short: the allowance for long ones is not needed.
    library.setLongestWriteSeconds(0);
    exec(QStringLiteral("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES "
                        "(1,'C1','甲'),(2,'C2','乙'),(3,'C3','丙')"));
    waitForNextSecond();
    BaseDataTable *table = library.GetModuleTable(CustomerModuleNo);
    ASSERT_TRUE(table) << messages.errors.join(u'\n').toStdString();
    // A mark only this copy holds: a row sent again would overwrite it.
    const int name = table->dataSet().fieldIndex(u"CustomerName");
    table->displayDataSet().setText(0, name, QStringLiteral("本地"));
    ASSERT_TRUE(library.syncTable(CustomerModuleNo));
    ASSERT_TRUE(library.syncTable(CustomerModuleNo));
    EXPECT_EQ(customers(), QStringLiteral("1=本地 2=乙 3=丙"));

    // A change made after the load still arrives.
    exec(QStringLiteral("UPDATE Customer SET CustomerName='丁' WHERE CustomerNo=3"));
    ASSERT_TRUE(library.syncTable(CustomerModuleNo));
    EXPECT_EQ(customers(), QStringLiteral("1=本地 2=乙 3=丁"));

    // With the default allowance for long write transactions the last ten minutes are asked for
    // again: here that is the newest edit date held.
    EXPECT_EQ(table->syncSinceText(600), table->maxEditDateText());
}

TEST_F(BaseDataLibraryTest, TwoChangesInTheSameSecondBothArrive)
{
    exec(QStringLiteral("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES (1,'C1','甲')"));
    ASSERT_TRUE(library.GetModuleTable(CustomerModuleNo));
    // Both writes and both synchronisations inside one second of the server's clock (tried
    // again when the machine is too slow for that).
    bool sameSecond = false;
    for (int attempt = 0; attempt < 3 && !sameSecond; ++attempt) {
        waitForNextSecond();
        const QTime start = QTime::currentTime();
        exec(QStringLiteral("UPDATE Customer SET CustomerName='第一次%1' WHERE CustomerNo=1").arg(attempt));
        ASSERT_TRUE(library.syncTable(CustomerModuleNo));
        const qint64 firstStamp = library.entryOf(CustomerModuleNo)->maxEditDateMs();
        exec(QStringLiteral("UPDATE Customer SET CustomerName='第二次%1' WHERE CustomerNo=1").arg(attempt));
        ASSERT_TRUE(library.syncTable(CustomerModuleNo));
        EXPECT_EQ(customers(), QStringLiteral("1=第二次%1").arg(attempt));
        sameSecond = library.entryOf(CustomerModuleNo)->maxEditDateMs() == firstStamp
            && start.secsTo(QTime::currentTime()) == 0;
    }
    EXPECT_TRUE(sameSecond) << "the two changes never fell into one second";
}

TEST_F(BaseDataLibraryTest, ADeletionAfterAChangeDoesNotHideTheChange)
{
    exec(QStringLiteral("INSERT INTO Customer(CustomerNo, CustomerCode, CustomerName) VALUES (1,'C1','甲'),(2,'C2','乙')"));
    ASSERT_TRUE(library.GetModuleTable(CustomerModuleNo));
    waitForNextSecond();
    exec(QStringLiteral("UPDATE Customer SET CustomerName='甲改' WHERE CustomerNo=1"));
    waitForNextSecond();
    exec(QStringLiteral("DELETE FROM Customer WHERE CustomerNo=2"));
    // The deletion is a second newer than the change: both must arrive in one synchronisation.
    ASSERT_TRUE(library.syncTable(CustomerModuleNo));
    EXPECT_EQ(customers(), QStringLiteral("1=甲改"));
}

TEST_F(BaseDataLibraryTest, ReferencedTablesAndUserPhrases)
{
    // Goods refer to goods types: one round of reference synchronisation brings a new type.
    ASSERT_TRUE(library.GetModuleTable(GoodsTypeModuleNo));
    waitForNextSecond();
    exec(QStringLiteral("INSERT INTO GoodsType(GoodsTypeNo, GoodsTypeCode, GoodsTypeName) VALUES (7,'T7','衬衫')"));
    proxy->clearRequests();
    ASSERT_TRUE(library.syncReferencedTables(GoodsModuleNo, 1));
    EXPECT_GE(library.findRecord(GoodsTypeModuleNo, u"7"), 0);
    EXPECT_EQ(requestsOf("InterfaceSyncModuleRefTableList") % 2, 0);
    EXPECT_EQ(requestsOf("InterfaceSyncModuleTable"), 0);

    // The account set's own phrases extend the phrase table when their table is loaded or
    // synchronised.
    extendPhrasesFromUserLanguage(library);
    const TModuleClass *userLanguage = GetModuleByCode(u"frmUserLanguage");
    ASSERT_TRUE(userLanguage);
    ASSERT_TRUE(library.GetModuleTable(userLanguage->ModuleNo));
    waitForNextSecond();
    exec(QStringLiteral("INSERT INTO UserLanguage(UserLanguageNo, Chinese, English) VALUES (1,'商品','Merchandise')"));
    ASSERT_TRUE(library.syncTable(userLanguage->ModuleNo));
    EXPECT_EQ(languageDictionary().translate(QStringLiteral("商品"), 1), QStringLiteral("Merchandise"));
    library.setAfterChangeHook({});
}

// The answer of a combined read, built as the server sends it.
class CombinedReplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto m = std::make_unique<TModuleClass>();
        m->ModuleNo = CustomerModuleNo;
        m->ModuleCode = QStringLiteral("frmCustomer");
        m->ModuleTypeCode = QStringLiteral("BaseData");
        m->PrimaryKeyField = QStringLiteral("CustomerNo");
        m->EditDateField = QStringLiteral("EditDate");
        registry.AddModule(std::move(m));
        library.create(registry);
        library.entryOf(CustomerModuleNo)->open(customers({{1, "甲", 1}, {2, "乙", 1}}));
    }

    static DataSet customers(std::initializer_list<std::tuple<int, const char *, int>> rows)
    {
        DataSet d({FieldDef::make(QStringLiteral("CustomerNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("CustomerName"), FieldKind::Text),
                   FieldDef::make(QStringLiteral("EditDate"), FieldKind::DateTime)});
        for (const auto &[no, name, day] : rows) {
            const int r = d.appendRow();
            d.setInt32(r, 0, no);
            d.setText(r, 1, QString::fromUtf8(name));
            d.setDateTime(r, 2, QDateTime(QDate(2024, 5, day), QTime(8, 0), Qt::UTC));
        }
        return d;
    }

    static DataSet answer(const QList<QByteArray> &packets)
    {
        DataSet d({FieldDef::make(QStringLiteral("DataBlobFieldName"), FieldKind::Blob, FieldNested)});
        for (const QByteArray &p : packets) {
            const int r = d.appendRow();
            if (!p.isNull())
                d.setBlob(r, 0, p);
        }
        return d;
    }

    QString names()
    {
        const BaseDataTable *t = library.entryOf(CustomerModuleNo);
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->dataSet().text(r, 1);
        return out.join(u',');
    }

    ModuleRegistry registry;
    BaseDataLibrary library;
};

TEST_F(CombinedReplyTest, BaseDataAppliesItsOwnAndItsReferencesChanges)
{
    DataSet deleted = customers({{2, "", 3}});
    const DataSet changed = customers({{1, "甲改", 2}, {2, "乙改", 2}, {3, "丙", 2}});  // 2 was deleted later
    const ModuleDataReply reply = library.applyCombinedReply(answer({encodePacket(deleted), encodePacket(changed)}),
                                                             true, false, {CustomerModuleNo});
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.changedModules, QList<int>{CustomerModuleNo});
    EXPECT_EQ(names(), QStringLiteral("甲改,丙"));
    EXPECT_EQ(library.entryOf(CustomerModuleNo)->maxEditDateText(), QStringLiteral("20240503 08:00:00"));
}

TEST_F(CombinedReplyTest, DocumentsAndListsGetTheirDataPacketsFirst)
{
    const DataSet master = customers({{9, "单据", 1}});
    const QByteArray none;
    ModuleDataReply list = library.applyCombinedReply(answer({encodePacket(master), none, none}), false, false,
                                                      {CustomerModuleNo});
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.master.rowCount(), 1);
    EXPECT_TRUE(list.changedModules.isEmpty());

    ModuleDataReply document = library.applyCombinedReply(
        answer({encodePacket(master), encodePacket(master), none, none, encodePacket(customers({{5, "戊", 4}}))}),
        false, true, {CustomerModuleNo});
    ASSERT_TRUE(document.ok);
    EXPECT_EQ(document.detail.rowCount(), 1);
    EXPECT_FALSE(document.hasThird);
    EXPECT_EQ(names(), QStringLiteral("甲,乙,戊"));

    // An answer short of packets, or with a damaged one, changes nothing.
    EXPECT_FALSE(library.applyCombinedReply(answer({encodePacket(master)}), false, false, {CustomerModuleNo}).ok);
    EXPECT_FALSE(library.applyCombinedReply(answer({QByteArray("TSPKbroken"), encodePacket(customers({{6, "己", 5}}))}),
                                            true, false, {CustomerModuleNo}).ok);
    EXPECT_EQ(names(), QStringLiteral("甲,乙,戊"));
}

// The packets of a server that names their module and table are applied only where they belong:
// a reply whose module list differs from the client's changes nothing; a matching one is applied
// and the table counts as synchronised through the server's read time.
TEST_F(CombinedReplyTest, PacketsNamingAnotherModuleAreNotApplied)
{
    auto labelled = [](const QList<QByteArray> &packets, const QList<std::pair<int, int>> &owners) {
        DataSet d({FieldDef::make(QStringLiteral("DataBlobFieldName"), FieldKind::Blob, FieldNested),
                   FieldDef::make(QStringLiteral("ModuleNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("SyncTableIndex"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("ServerTime"), FieldKind::DateTime)});
        for (int i = 0; i < packets.size(); ++i) {
            const int r = d.appendRow();
            d.setBlob(r, 0, packets[i]);
            d.setInt32(r, 1, owners[i].first);
            d.setInt32(r, 2, owners[i].second);
            d.setDateTime(r, 3, QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
        }
        return d;
    };
    const QByteArray deleted = encodePacket(customers({}));
    const QByteArray changed = encodePacket(customers({{7, "庚", 4}}));
    const struct
    {
        QList<std::pair<int, int>> owners;
        bool applied;
    } cases[] = {
        {{{CustomerModuleNo + 1, 0}, {CustomerModuleNo + 1, 1}}, false},  // another module's rows
        {{{CustomerModuleNo, 1}, {CustomerModuleNo, 0}}, false},          // deletions and changes swapped
        {{{CustomerModuleNo, 0}, {CustomerModuleNo, 1}}, true},
    };
    for (const auto &c : cases) {
        const ModuleDataReply reply = library.applyCombinedReply(labelled({deleted, changed}, c.owners), true, false,
                                                                 {CustomerModuleNo});
        EXPECT_EQ(reply.ok, c.applied) << reply.error.toStdString();
        EXPECT_EQ(names(), c.applied ? QStringLiteral("甲,乙,庚") : QStringLiteral("甲,乙"));
    }
    // Synchronised through the read time: the next request starts from it less the longest write.
    EXPECT_EQ(library.entryOf(CustomerModuleNo)->syncSinceText(600), QStringLiteral("20240601 11:50:00"));
}

TEST(JoinConditionsTest, BothSidesKeepTheirOwnPrecedence)
{
    EXPECT_EQ(joinConditions(QStringLiteral("A=1 or B=2"), QStringLiteral("C=3")), QStringLiteral("(A=1 or B=2) and (C=3)"));
    EXPECT_EQ(joinConditions(QStringLiteral(" "), QStringLiteral("C=3")), QStringLiteral("C=3"));
    EXPECT_EQ(joinConditions(QStringLiteral("A=1"), QString()), QStringLiteral("A=1"));
}

}
