// Type-to-filter over the search index: the words, the case rule, cell and row boundaries, and
// the index against a plain scan of the rows over a generated library.
#include "SelectionTestSupport.h"

#include "client/selection/SelectionSearch.h"

#include <QRandomGenerator>

using namespace tessaro;
using namespace tessaro::test;

namespace {

RowList matched(const SelectionSearchIndex &index, const QString &text, const RowList *within = nullptr)
{
    std::vector<std::uint8_t> hits;
    index.match(selectionSearchWords(text), hits, within);
    RowList rows;
    for (std::size_t r = 0; r < hits.size(); ++r) {
        if (hits[r])
            rows.push_back(int(r));
    }
    return rows;
}

// What the index must give: rows where every word lies inside the code or the name.
RowList scanned(const DataSet &d, const QString &text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    RowList rows;
    for (int r = 0; r < d.rowCount(); ++r) {
        bool all = true;
        for (const QString &w : words) {
            all = all && (d.text(r, 1).contains(w, Qt::CaseInsensitive) || d.text(r, 2).contains(w, Qt::CaseInsensitive));
        }
        if (all)
            rows.push_back(r);
    }
    return rows;
}

}

TEST(SelectionSearch, WordsAndNarrowing)
{
    EXPECT_EQ(selectionSearchWords(QStringLiteral("  TX  衬衫 tx\t")),
              (QList<QByteArray>{QByteArray("tx"), QStringLiteral("衬衫").toUtf8()}));
    EXPECT_TRUE(selectionSearchWords(QStringLiteral(" \x1f ")).isEmpty());
    // Typing more narrows; deleting or a new word elsewhere does not.
    const auto w = [](const char *t) { return selectionSearchWords(QString::fromUtf8(t)); };
    EXPECT_TRUE(narrowsSearch(w("tx"), w("tx0")));
    EXPECT_TRUE(narrowsSearch(w("tx"), w("tx 红")));
    EXPECT_TRUE(narrowsSearch(w("红 tx"), w("tx00 红色")));
    EXPECT_FALSE(narrowsSearch(w("tx0"), w("tx")));
    EXPECT_FALSE(narrowsSearch(w("tx 红"), w("tx")));
}

TEST(SelectionSearch, SmallChineseLibrary)
{
    const DataSet goods = smallGoods();
    SelectionSearchIndex index;
    index.build(goods, {1, 2});
    struct Case
    {
        const char *text;
        RowList rows;
    } cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"衬衫", {2, 3}},
        {"TX", {0, 1, 7}},        // ASCII case ignored both ways ("tx003")
        {"t恤 白色", {1}},         // every word, in any column
        {"001 色", {0, 2, 4, 6}},  // code and name words together
        {"X0", {0, 1, 7}},
        {"1红", {}},               // never across the code and the name
        {"套tx", {}},              // never across rows
        {"绿色", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matched(index, QString::fromUtf8(c.text)), c.rows) << c.text;
    // Null cells hold nothing, numbers are searched as their key text.
    DataSet withNull = smallGoods();
    withNull.setNull(2, 2);
    index.build(withNull, {0, 2});
    EXPECT_EQ(matched(index, QStringLiteral("衬衫")), (RowList{3}));
    EXPECT_EQ(matched(index, QStringLiteral("7")), (RowList{6}));
}

TEST(SelectionSearch, GeneratedLibraryAgainstAPlainScan)
{
    const DataSet goods = generatedGoods(100000);
    SelectionSearchIndex index;
    index.build(goods, {1, 2});
    ASSERT_EQ(index.rowCount(), 100000);
    const QStringList queries = {QStringLiteral("g00012"), QStringLiteral("衬衫"), QStringLiteral("红色 羊毛"),
                                 QStringLiteral("真丝夹克9"), QStringLiteral("G0099999"), QStringLiteral("藏青 0 5"),
                                 QStringLiteral("色"), QStringLiteral("xyz")};
    for (const QString &q : queries)
        EXPECT_EQ(matched(index, q), scanned(goods, q)) << q.toStdString();
    // Random code pieces.
    QRandomGenerator random(7);
    for (int i = 0; i < 20; ++i) {
        const QString code = goods.text(int(random.bounded(100000)), 1);
        const int from = int(random.bounded(code.size() - 1));
        const QString piece = code.mid(from, 1 + int(random.bounded(code.size() - from)));
        EXPECT_EQ(matched(index, piece), scanned(goods, piece)) << piece.toStdString();
    }
    // Looking again only at the rows found before gives the same rows as a whole search.
    const RowList first = matched(index, QStringLiteral("红色"));
    EXPECT_EQ(matched(index, QStringLiteral("红色 棉质 衬"), &first), scanned(goods, QStringLiteral("红色 棉质 衬")));
    EXPECT_EQ(matched(index, QString(), &first), first);
}
