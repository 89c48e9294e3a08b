// The client's local filter of a list and the server's read of the same condition pick the same
// records.
#include "core/sql/ConditionFilter.h"
#include "support/TestCalls.h"
#include "server/reads/ReadFixture.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tessaro;

namespace {

// Collects the CustomerNo text of each candidate row index into a set, so the two sides are
// compared without regard to row order or duplicates.
QSet<QString> keys(const DataSet &rows, const RowList &candidates)
{
    QSet<QString> out;
    const int k = rows.fieldIndex(u"CustomerNo");
    for (int r : candidates)
        out.insert(rows.keyText(r, k));
    return out;
}

TEST(FilterAgreementTest, LocalFilterAndServerReadAgree)
{
    test::ReadServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    // Rows that exercise the edge cases: "_" and "%" inside codes, a quote in a name, a lower-case
    // code, a NULL address (nullptr) and an empty address.
    const struct
    {
        int no;
        const char *code;
        const char *name;
        const char *address;
    } customers[] = {
        {1, "C001", "杭州锦绣服饰", "杭州市上城区"}, {2, "C002", "上海百货", "上海市黄浦区"},
        {3, "C_03", "O'Brien 商行", nullptr},       {4, "C%04", "100%纯棉专卖", "北京市"},
        {5, "c005", "小店", ""},                     {6, "C006", "杭州西湖店", "杭州市西湖区"},
    };
    for (const auto &c : customers) {
        QVariantMap v{{QStringLiteral("CustomerNo"), c.no},
                      {QStringLiteral("CustomerCode"), QString::fromUtf8(c.code)},
                      {QStringLiteral("CustomerName"), QString::fromUtf8(c.name)}};
        // A nullptr address becomes an invalid QVariant, which ReadServer::insert binds as NULL;
        // this keeps customer 3's NULL distinct from customer 5's empty text.
        v.insert(QStringLiteral("Address"), c.address ? QVariant(QString::fromUtf8(c.address)) : QVariant());
        server.insert(QStringLiteral("frmCustomer"), 1, v);
    }
    QString message;
    // An unconditioned read yields all six rows, and it serves as both the data and the schema for
    // the local filter, so both sides judge the same rows.
    const std::optional<DataSet> all = server.read(QStringLiteral("frmCustomer"), 1, QString(), {}, {}, {}, &message);
    ASSERT_TRUE(all) << message.toStdString();
    ASSERT_EQ(all->rowCount(), 6);

    // Covers case in LIKE ('c0%' against C00x and c005), "_" as one character, a doubled quote
    // inside a pattern, the "= null" and "<> null" forms, between, in, not and or/and precedence.
    const char *conditions[] = {
        "CustomerName like '%杭州%'",
        "CustomerCode like 'c0%'",
        "CustomerCode like 'C_0%'",
        "CustomerName like '%''%'",
        "Address = null",
        "Address <> null and Address <> ''",
        "CustomerNo between 2 and 4 or CustomerCode = 'C006'",
        "CustomerNo in (1, 3, 5) and not (CustomerName like '%店')",
        "CustomerCode >= 'C002' and CustomerCode <= 'C006'",
    };
    for (const char *text : conditions) {
        const QString condition = QString::fromUtf8(text);
        sql::ConditionError error;
        // The condition is compiled against the fetched dataset, so its field names resolve to
        // that dataset's columns; a condition that fails to compile fails the test and names the
        // text.
        const auto filter = sql::ConditionFilter::compile(condition, *all, &error);
        ASSERT_TRUE(filter) << text;
        const QSet<QString> local = keys(*all, all->filterRows(filter->predicate()));
        const std::optional<DataSet> remote = server.read(QStringLiteral("frmCustomer"), 1, condition, {}, {}, {}, &message);
        ASSERT_TRUE(remote) << text << ": " << message.toStdString();
        EXPECT_EQ(keys(*remote, remote->allRows()), local) << text;
    }
}

}
