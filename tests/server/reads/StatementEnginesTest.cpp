// The composed statements of the shipped system data on both engines: every statement prepares
// on SQLite and on PostgreSQL 15, and the reads of a base-data list, a document's master and
// detail and reports (grouped, union, stock movements) give the same rows on both.
#include "PgDatabase.h"
#include "ReadFixture.h"

#include "../../core/sql/SqliteScratch.h"
#include "core/data/Currency.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/sql/ConditionSql.h"
#include "core/sql/ModuleQueryPlaceholder.h"
#include "core/sql/SqlType.h"
#include "server/metadata/ServerMetadata.h"
#include "server/reads/ModuleReadQuery.h"
#include "server/reads/ModuleStatements.h"
#include "server/rpc/RpcRefusal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace tessaro;
using server::ColumnSpec;
using server::TableSpec;


// Without a reachable PostgreSQL server the parity tests skip in a developer's plain ctest; under
// scripts/test (TESSARO_FULL_TEST=1), which starts one, a missing server is a failure.
#define SKIP_OR_FAIL_WITHOUT_POSTGRES(reason)                                                          \
    do {                                                                                                \
        if (qEnvironmentVariable("TESSARO_FULL_TEST") == QLatin1String("1"))                            \
            FAIL() << reason;                                                                           \
        GTEST_SKIP() << reason;                                                                         \
    } while (false)

namespace {

// A table to create on both engines, with the schema it goes in: an empty schema means the default
// one, and "sys" holds the system lists.
struct TableDef
{
    QString schema;
    TableSpec spec;
};

// Every table the statements read: the business tables, the system lists (schema "sys") and the
// placeholder tables, as the server makes them.
QList<TableDef> allTables(const ModuleRegistry &r)
{
    // Business tables go in the default schema, with the specs the server builds for them.
    QList<TableDef> tables;
    for (const TableSpec &t : server::businessTableSpecs(r))
        tables << TableDef{QString(), t};
    // Names are stored in lower case, so two system modules whose table names differ only in case
    // give one table, and the first module seen wins.
    QSet<QString> systemNames;
    for (const TModuleClass *m : r.modules()) {
        const QString name = r.TableNameOf(m->ModuleNo, 1);
        // Only system modules with plain identifier table names are built here, and a name already
        // built is skipped.
        if (!isSystemModule(*m) || !server::isPlainIdentifier(name) || systemNames.contains(name.toLower()))
            continue;
        TableSpec spec{name, {}, {}};
        // Every table column of table 1 becomes a column. A field name that is already present is
        // not added a second time.
        for (const TModuleFieldClass *f : r.moduleFields(m->ModuleNo, 1)) {
            if (f->isTableColumn() && !spec.column(f->FieldName))
                spec.columns << ColumnSpec{f->FieldName, f->FieldDataTypeCode};
        }
        // A second pass adds, as int columns, the key columns of reference fields that have no
        // table alias. For example, KeyFieldName "GoodsNo, ColorNo" adds GoodsNo and ColorNo
        // unless they are already columns.
        for (const TModuleFieldClass *f : r.moduleFields(m->ModuleNo, 1)) {
            if (f->RefModuleNo <= 0 || !f->KeyFieldNameTableAlias.isEmpty())
                continue;
            for (const QString &k : f->KeyFieldName.split(u',', Qt::SkipEmptyParts))
                if (server::isPlainIdentifier(k.trimmed()) && !spec.column(k.trimmed()))
                    spec.columns << ColumnSpec{k.trimmed(), QStringLiteral("int")};
        }
        // A module with no columns is skipped before its name is recorded, so a later module with
        // the same table name can still build it.
        if (spec.columns.isEmpty())
            continue;
        systemNames.insert(name.toLower());
        tables << TableDef{QStringLiteral("sys"), spec};
    }
    // The placeholder tables close the list: the general one takes its columns from the seed, and
    // the check-box and integer ones have one fixed column each.
    const sql::PlaceholderSeed seed = sql::placeholderSeed(r);
    TableSpec general{sql::PlaceholderTable::General, {}, {}};
    for (const auto &c : seed.generalColumns)
        general.columns << ColumnSpec{c.name, c.dataType};
    tables << TableDef{QString(), general};
    tables << TableDef{QString(), TableSpec{sql::PlaceholderTable::CheckBox, {ColumnSpec{u"CheckedFlag"_qs, u"bit"_qs}}, {}}};
    tables << TableDef{QString(), TableSpec{sql::PlaceholderTable::Integer, {ColumnSpec{u"SerialNo"_qs, u"int"_qs}}, {}}};
    return tables;
}

// Builds the CREATE TABLE text for one dialect. A type code that SqlType knows is mapped to the
// dialect's column type; any other code is written out verbatim. Identifiers are quoted, and the
// table reference carries the schema.
QString createTable(const sql::SqlDialect &d, const TableDef &t)
{
    QStringList defs;
    for (const ColumnSpec &c : t.spec.columns) {
        const auto type = sql::SqlType::fromCode(c.sqlType);
        defs << d.quoteIdentifier(c.name) + u' ' + (type ? d.columnType(*type) : c.sqlType);
    }
    return QStringLiteral("CREATE TABLE ") + d.tableReference(t.spec.name, t.schema) + u'(' + defs.join(u',') + u')';
}

// Puts a cell in one form so that the two engines' renderings compare equal. A bare date gains a
// midnight time, so "2024-05-01" becomes "2024-05-01 00:00:00". A number goes through a double
// with six decimals and then a Currency rounded to four places, so "13.50" and "13.5" give the
// same text. The "<null>" marker and anything else are kept as they are.
QString canonical(const QString &v)
{
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?$)"));
    static const QRegularExpression number(QStringLiteral(R"(^-?\d+(\.\d+)?(e[-+]?\d+)?$)"));
    if (v == QLatin1String("<null>"))
        return v;
    if (date.match(v).hasMatch())
        return v.size() == 10 ? v + QStringLiteral(" 00:00:00") : v;
    if (number.match(v).hasMatch()) {
        // If Currency cannot parse the six-decimal text, the value falls through and is returned
        // unchanged.
        if (const auto c = Currency::parse(QString::number(v.toDouble(), 'f', 6)))
            return c->rounded(4).toString();
    }
    return v;
}

// Applies canonical to every cell, keeping the row order and the column order.
QList<QStringList> canonicalRows(const QList<QStringList> &rows)
{
    QList<QStringList> out;
    for (const QStringList &row : rows) {
        QStringList r;
        for (const QString &v : row)
            r << canonical(v);
        out << r;
    }
    return out;
}

// Both engines with the same tables and rows.
class Engines
{
public:
    // Both engines take their table layout from the SQLite registry, so the two sets of tables are
    // alike. When PostgreSQL is not reachable, every PostgreSQL step is skipped, and the tests
    // check hasPostgres themselves.
    Engines()
    {
        const ModuleRegistry &r = test::shippedRegistry(sql::SqlDialect::sqlite());
        // Attaching an in-memory database named sys gives SQLite a "sys" schema, matching the
        // schema created on PostgreSQL.
        m_lite.exec(QStringLiteral("ATTACH DATABASE ':memory:' AS sys"));
        if (m_pg.ok())
            m_pg.exec(QStringLiteral("CREATE SCHEMA sys"));
        for (const TableDef &t : allTables(r)) {
            const QString liteError = m_lite.exec(createTable(sql::SqlDialect::sqlite(), t));
            // A failed CREATE is recorded as a test failure, but the loop goes on so that every
            // failing table is reported.
            EXPECT_TRUE(liteError.isEmpty()) << liteError.toStdString();
            if (m_pg.ok()) {
                const QString pgError = m_pg.exec(createTable(sql::SqlDialect::postgresql(), t));
                EXPECT_TRUE(pgError.isEmpty()) << pgError.toStdString();
            }
        }
        // Two rows, 0 and 1, go into the check-box and integer tables on each engine. The results
        // of these inserts are not checked.
        for (const char *sql : {"INSERT INTO \"TempTableCheckBox\" VALUES (0),(1)", "INSERT INTO \"TempTableInteger\" VALUES (0),(1)"}) {
            m_lite.exec(QString::fromLatin1(sql));
            if (m_pg.ok())
                m_pg.exec(QString::fromLatin1(sql));
        }
    }

    bool hasPostgres() const { return m_pg.ok(); }
    QString postgresError() const { return m_pg.error(); }
    SqliteScratch &lite() { return m_lite; }
    test::PgDatabase &pg() { return m_pg; }

    // Inserts one row into the given table of a module on both engines. The columns follow the key
    // order of the QVariantMap, and the ?n and $n placeholders use that same order.
    void insert(const QString &moduleCode, int tableNo, const QVariantMap &values)
    {
        const ModuleRegistry &r = test::shippedRegistry(sql::SqlDialect::sqlite());
        const TModuleClass *m = r.GetModuleByCode(moduleCode);
        // ASSERT_TRUE in a void helper only returns from insert; the calling test goes on.
        ASSERT_TRUE(m) << moduleCode.toStdString();
        QStringList cols, lite, pg;
        sql::SqlParameterList params;
        int i = 0;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            cols << u'"' + it.key() + u'"';
            ++i;
            lite << u'?' + QString::number(i);
            pg << u'$' + QString::number(i);
            // PostgreSQL gets every value as text, or as a null parameter.
            params << (it.value().isNull() ? sql::SqlParameter() : sql::SqlParameter::fromText(it.value().toString()));
        }
        const QString table = u'"' + r.TableNameOf(m->ModuleNo, tableNo) + u'"';
        QString error;
        const QString insertLite = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), lite.join(u','));
        // Numbers go in as numbers on SQLite (as the server binds them).
        sql::SqlParameterList liteParams;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            const QVariant &v = it.value();
            // On SQLite, integers bind as integers and doubles as four-decimal decimals, so 12.5
            // becomes "12.5000". Any other value binds as text.
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                liteParams << sql::SqlParameter::fromInteger(v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                liteParams << sql::SqlParameter::fromDecimal(QString::number(v.toDouble(), 'f', 4));
            else
                liteParams << sql::SqlParameter::fromText(v.toString());
        }
        EXPECT_TRUE(m_lite.query(insertLite, liteParams, &error)) << insertLite.toStdString() << " " << error.toStdString();
        // The PostgreSQL statement reuses the same table and column list, with $n placeholders.
        if (m_pg.ok()) {
            const QString insertPg = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(u','), pg.join(u','));
            PgInsert(insertPg, params);
        }
    }

    // The same read on both engines, rows in canonical form.
    struct Outcome
    {
        QList<QStringList> lite;
        QList<QStringList> pg;
        QString liteSql;
        QString error;
    };
    // Composes the request separately for each dialect, each with its own registry, and runs it on
    // the matching engine. An engine error is appended with its prefix and the SQL, so both
    // engines can report in one Outcome. A refusal from either composition replaces the whole
    // error text.
    Outcome read(const server::ModuleReadRequest &request)
    {
        Outcome o;
        try {
            const auto lq = server::composeModuleRead(test::shippedRegistry(sql::SqlDialect::sqlite()), sql::SqlDialect::sqlite(),
                                                      request, 1000);
            // The SQLite SQL is kept so that failure messages in the tests can show it.
            o.liteSql = lq.sql;
            QString error;
            const auto rows = m_lite.query(lq.sql, lq.parameters, &error);
            if (!rows)
                o.error += QStringLiteral("sqlite: ") + error + u'\n' + lq.sql;
            else
                o.lite = canonicalRows(*rows);
            // Without PostgreSQL, pg stays empty and only the SQLite rows are filled.
            if (m_pg.ok()) {
                const auto pq = server::composeModuleRead(test::shippedRegistry(sql::SqlDialect::postgresql()),
                                                          sql::SqlDialect::postgresql(), request, 1000);
                const auto pgRows = m_pg.query(pq.sql, pq.parameters, &error);
                if (!pgRows)
                    o.error += QStringLiteral("postgresql: ") + error + u'\n' + pq.sql;
                else
                    o.pg = canonicalRows(*pgRows);
            }
        } catch (const server::RpcRefusal &e) {
            o.error = e.text();
        }
        return o;
    }

private:
    // Each insert failure is its own EXPECT failure, showing the statement and the server's error.
    void PgInsert(const QString &sql, const sql::SqlParameterList &params)
    {
        QString error;
        // INSERT returns no rows: run it as a query that returns none.
        const auto r = m_pg.query(sql + QStringLiteral(" RETURNING 1"), params, &error);
        EXPECT_TRUE(r) << sql.toStdString() << " " << error.toStdString();
    }

    SqliteScratch m_lite;
    test::PgDatabase m_pg;
};

// Checks every SQL record that has a reference-field statement, under each dialect's own registry.
// Its three statements get an empty condition substituted, are checked for forbidden text, and are
// then prepared. Report modules are also composed once for each GROUP BY field.
TEST(StatementEnginesTest, EveryComposedStatementPreparesOnBothEngines)
{
    Engines engines;
    if (!engines.hasPostgres())
        SKIP_OR_FAIL_WITHOUT_POSTGRES("no PostgreSQL server reachable (scripts/test starts one): " << engines.postgresError().toStdString());
    // Failures are collected rather than asserted one by one, so a single run lists them all.
    QStringList failures;
    int statements = 0;
    for (const sql::SqlDialect *d : {&sql::SqlDialect::sqlite(), &sql::SqlDialect::postgresql()}) {
        const ModuleRegistry &r = test::shippedRegistry(*d);
        for (const TModuleSQLClass *s : r.sqlRecords()) {
            if (s->RefFieldSQLStatement.isEmpty())
                continue;
            for (const QString &statement : {s->SQLStatement, s->NullRefFieldSQLStatement, s->RefFieldSQLStatement}) {
                const QString sql = sql::substituteCondition(statement, QString());
                // Each statement must not contain "--", IsNull(, "..", or " top " in any case.
                EXPECT_FALSE(sql.contains(QLatin1String("--"))) << sql.toStdString();
                EXPECT_FALSE(sql.contains(QLatin1String("IsNull("), Qt::CaseInsensitive)) << sql.toStdString();
                EXPECT_FALSE(sql.contains(QLatin1String(".."))) << sql.toStdString();
                EXPECT_FALSE(sql.contains(QLatin1String(" top "), Qt::CaseInsensitive)) << sql.toStdString();
                // Every statement counts, including an empty one, so each record adds three per
                // dialect.
                ++statements;
                QString error;
                if (d->isSqlite()) {
                    // Wrapping the statement in a subquery with limit 0 makes SQLite compile it
                    // and run it without returning rows.
                    if (!engines.lite().query(QStringLiteral("select * from (") + sql + QStringLiteral(") q limit 0"), {}, &error))
                        failures << QStringLiteral("sqlite %1/%2: %3\n%4").arg(r.ModuleCodeOf(s->ModuleNo)).arg(s->TableNo).arg(error, sql);
                } else {
                    // PostgreSQL only prepares the statement; a non-empty result is its error
                    // text.
                    error = engines.pg().prepare(sql);
                    if (!error.isEmpty())
                        failures << QStringLiteral("postgresql %1/%2: %3\n%4").arg(r.ModuleCodeOf(s->ModuleNo)).arg(s->TableNo).arg(error, sql);
                }
            }
            // A report grouped by each of its grouping columns (PostgreSQL is strict about GROUP BY).
            if (!isReportModule(*r.GetModuleByNo(s->ModuleNo)))
                continue;
            for (const TModuleFieldClass *f : r.moduleFields(s->ModuleNo, s->TableNo)) {
                if (!f->GroupByFlag)
                    continue;
                server::ModuleReadRequest request;
                request.moduleNo = s->ModuleNo;
                request.tableNo = s->TableNo;
                request.groupBy = f->FieldName;
                try {
                    // The composed read runs fully on the engine, so PostgreSQL's GROUP BY checks
                    // apply to the real select list.
                    const auto q = server::composeModuleRead(r, *d, request, 10);
                    QString error;
                    if (d->isSqlite()) {
                        if (!engines.lite().query(q.sql, q.parameters, &error))
                            failures << QStringLiteral("sqlite group %1 by %2: %3\n%4").arg(r.ModuleCodeOf(s->ModuleNo), f->FieldName, error, q.sql);
                    } else if (!engines.pg().query(q.sql, q.parameters, &error)) {
                        failures << QStringLiteral("postgresql group %1 by %2: %3\n%4").arg(r.ModuleCodeOf(s->ModuleNo), f->FieldName, error, q.sql);
                    }
                } catch (const server::RpcRefusal &e) {
                    failures << QStringLiteral("refused %1 by %2: %3").arg(r.ModuleCodeOf(s->ModuleNo), f->FieldName, e.text());
                }
            }
        }
    }
    // A lower bound on the number of statements shows that the registries were actually walked,
    // rather than the test passing with nothing checked.
    EXPECT_GT(statements, 300);
    QStringList headlines;
    for (const QString &f : failures)
        headlines << f.section(u'\n', 0, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " failures:\n" << headlines.join(u'\n').toStdString();
    if (!failures.isEmpty()) {
        QFile out(QDir::temp().filePath(u"tessaro-statement-failures.txt"_qs));
        if (out.open(QIODevice::WriteOnly))
            out.write(failures.join(u"\n\n").toUtf8());
    }
}

// "" when both engines gave the same rows (rows the ordering leaves tied may come in either
// order); else the first row that differs.
QString difference(QList<QStringList> lite, QList<QStringList> pg)
{
    auto byText = [](const QStringList &a, const QStringList &b) { return a.join(u'|') < b.join(u'|'); };
    std::sort(lite.begin(), lite.end(), byText);
    std::sort(pg.begin(), pg.end(), byText);
    // The row count is compared first, so a count mismatch is reported before any row-by-row
    // difference.
    if (lite.size() != pg.size())
        return QStringLiteral("%1 rows on SQLite, %2 on PostgreSQL").arg(lite.size()).arg(pg.size());
    for (int i = 0; i < lite.size(); ++i) {
        if (lite[i] != pg[i])
            return QStringLiteral("SQLite:     %1\nPostgreSQL: %2").arg(lite[i].join(u'|'), pg[i].join(u'|'));
    }
    return QString();
}

// The whole suite shares one Engines, filled once in SetUpTestSuite. Rows that later tests insert
// stay in it for the tests that run after them.
class SameRowsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_engines = new Engines();
        Engines &e = *s_engines;
        // The quote in "O'Neil" and the "%" in "100% 棉 T恤" feed the search case that escapes both.
        e.insert(u"frmSupplier"_qs, 1, {{"SupplierNo", 1}, {"SupplierCode", "S1"}, {"SupplierName", "甲供应商"}});
        e.insert(u"frmSupplier"_qs, 1, {{"SupplierNo", 2}, {"SupplierCode", "S2"}, {"SupplierName", "乙 O'Neil"}});
        e.insert(u"frmCustomer"_qs, 1, {{"CustomerNo", 1}, {"CustomerCode", "C1"}, {"CustomerName", "丙客户"}});
        e.insert(u"frmWarehouse"_qs, 1, {{"WarehouseNo", 1}, {"WarehouseCode", "01"}, {"WarehouseName", "一号库"}});
        e.insert(u"frmGoodsType"_qs, 1, {{"GoodsTypeNo", 1}, {"GoodsTypeCode", "01"}, {"GoodsTypeName", "上衣"}});
        e.insert(u"frmColor"_qs, 1, {{"ColorNo", 1}, {"ColorCode", "R"}, {"ColorName", "红"}});
        e.insert(u"frmSize"_qs, 1, {{"SizeNo", 1}, {"SizeCode", "M"}, {"SizeName", "中"}});
        // Only goods 1 has a PromotionBeginDate, which the date-range case relies on to expect 1
        // row.
        e.insert(u"frmGoods"_qs, 1, {{"GoodsNo", 1}, {"GoodsCode", "G1"}, {"GoodsName", "衬衫"}, {"GoodsTypeNo", 1},
                                     {"SupplierNo", 1}, {"RetailPrice", 12.5}, {"PromotionBeginDate", "2024-05-01 00:00:00"}});
        e.insert(u"frmGoods"_qs, 1, {{"GoodsNo", 2}, {"GoodsCode", "G2"}, {"GoodsName", "100% 棉 T恤"}, {"GoodsTypeNo", 1},
                                     {"SupplierNo", 2}, {"RetailPrice", 30.0}});
        e.insert(u"frmGoodsSKU"_qs, 1, {{"GoodsNo", 1}, {"ColorNo", 1}, {"SizeNo", 1}, {"SKU", "G1-R-M"}});
        e.insert(u"frmGoodsSKU"_qs, 1, {{"GoodsNo", 2}, {"ColorNo", 1}, {"SizeNo", 1}, {"SKU", "G2-R-M"}});
        struct Order
        {
            const char *module;
            qint64 no;
            const char *date;
            QVariantMap extra;
        } orders[] = {
            {"frmPurchaseOrder", 1001, "2024-05-01 00:00:00", {{"SupplierNo", 1}}},
            {"frmPurchaseOrder", 1002, "2024-06-15 00:00:00", {{"SupplierNo", 2}}},
            {"frmSaleOrder", 2001, "2024-06-20 00:00:00", {{"CustomerNo", 1}}},
        };
        // Every order gets its number and date, warehouse 1, AuditFlag 1, and an EditDate equal to
        // its OrderDate. Keys inserted here replace the same keys in extra.
        for (const Order &o : orders) {
            QVariantMap v = o.extra;
            v.insert(u"OrderNo"_qs, o.no);
            v.insert(u"OrderDate"_qs, QString::fromLatin1(o.date));
            v.insert(u"WarehouseNo"_qs, 1);
            v.insert(u"AuditFlag"_qs, 1);
            v.insert(u"EditDate"_qs, QString::fromLatin1(o.date));
            e.insert(QString::fromLatin1(o.module), 1, v);
        }
        struct Line
        {
            const char *module;
            qint64 order;
            int serial;
            int goods;
            double quantity;
            double amount;
        } lines[] = {
            {"frmPurchaseOrder", 1001, 1, 1, 10, 25},
            {"frmPurchaseOrder", 1001, 2, 2, 3.5, 10.5},
            {"frmPurchaseOrder", 1002, 1, 1, 4, 10},
            {"frmSaleOrder", 2001, 1, 1, 2, 9},
        };
        // The detail lines are inserted into table 2. Price is derived as amount / quantity, for
        // example 25 / 10 = 2.5 and 10.5 / 3.5 = 3.
        for (const Line &l : lines)
            e.insert(QString::fromLatin1(l.module), 2,
                     {{"OrderNo", l.order}, {"SerialNo", l.serial}, {"GoodsNo", l.goods}, {"ColorNo", 1}, {"SizeNo", 1},
                      {"Quantity", l.quantity}, {"Amount", l.amount}, {"Price", l.amount / l.quantity}});
    }
    static void TearDownTestSuite()
    {
        delete s_engines;
        s_engines = nullptr;
    }
    // The module number comes from the SQLite registry, and read passes it unchanged to both
    // compositions.
    static server::ModuleReadRequest request(const char *module, int tableNo, const QString &where, const QString &orderBy,
                                             const QString &groupBy = {}, const QString &fields = {})
    {
        server::ModuleReadRequest r;
        r.moduleNo = test::shippedRegistry(sql::SqlDialect::sqlite()).ModuleNoOfCode(QString::fromLatin1(module));
        r.tableNo = tableNo;
        r.where = where;
        r.orderBy = orderBy;
        r.groupBy = groupBy;
        r.fieldList = fields;
        return r;
    }
    static Engines *s_engines;
};

Engines *SameRowsTest::s_engines = nullptr;

// A rows value of -1 asks only for a non-empty SQLite result; any other value is the exact count.
// The ASSERT on the error stops at the first case whose read fails.
TEST_F(SameRowsTest, ReadsGiveTheSameRowsOnBothEngines)
{
    if (!s_engines->hasPostgres())
        SKIP_OR_FAIL_WITHOUT_POSTGRES("no PostgreSQL server reachable (scripts/test starts one): " << s_engines->postgresError().toStdString());
    struct Case
    {
        const char *title;
        server::ModuleReadRequest request;
        int rows;
    };
    // The counts follow from the suite's data. There are two purchase orders, 1001 has two lines,
    // goods 1 appears on lines of both 1001 and 1002, and the orders fall in May and June. The 0
    // for the quantity difference holds only while the rows added by the later quantity-difference
    // test are absent.
    const QList<Case> cases = {
        {"base data, null-reference form", request("frmGoods", 1, {}, u"a.GoodsNo"_qs), 2},
        {"base data, search with quote and percent", request("frmGoods", 1, u"a.GoodsName like '%100%%' or a.GoodsName like '%O''%'"_qs, u"a.GoodsNo"_qs), -1},
        {"base data, display column in the condition", request("frmGoods", 1, u"GoodsTypeName like '%衣%'"_qs, u"a.GoodsNo"_qs), 2},
        {"base data, date range", request("frmGoods", 1, u"a.PromotionBeginDate >= '2024-05-01' and a.PromotionBeginDate <= '2024-05-01 23:59:59'"_qs, u"a.GoodsNo"_qs), 1},
        {"document master", request("frmPurchaseOrder", 1, u"a.OrderDate >= '2024-05-01'"_qs, u"a.OrderNo"_qs), 2},
        {"document detail", request("frmPurchaseOrder", 2, u"b.OrderNo = 1001"_qs, u"b.SerialNo"_qs), 2},
        {"document detail, reference form", request("frmPurchaseOrder", 2, u"GoodsName like '%衬%'"_qs, u"b.OrderNo"_qs), 2},
        {"report rows", request("frmReportPurchaseOrder", 1, u"a.OrderDate <= '2024-12-31'"_qs, u"a.OrderNo, b.Quantity"_qs), 3},
        {"report grouped by supplier", request("frmReportPurchaseOrder", 1, {}, u"a.SupplierNo"_qs, u"SupplierName"_qs), 2},
        {"report grouped by year and month", request("frmReportPurchaseOrder", 1, {}, u"OrderMonth"_qs, u"OrderYear,OrderMonth"_qs), 2},
        {"union report", request("frmReportWarehouse", 1, u"a.OrderDate >= '2024-01-01'"_qs, u"a.ModuleNo, a.OrderNo"_qs), -1},
        {"historical inventory", request("frmReportHistoricalInventory", 1, u"a.OrderDate <= '2024-06-30'"_qs, u"a.GoodsNo"_qs), 2},
        {"warehouse profit", request("frmReportWarehouseProfit", 1, {}, u"a.OrderMonth, a.GoodsNo"_qs), -1},
        {"quantity difference", request("frmReportPurchaseQuantityDifference", 1, {}, u"a.OrderNo"_qs), 0},
    };
    for (const Case &c : cases) {
        const Engines::Outcome o = s_engines->read(c.request);
        ASSERT_TRUE(o.error.isEmpty()) << c.title << ": " << o.error.toStdString();
        // difference sorts both lists, so this checks the same rows but not the same order.
        EXPECT_EQ(difference(o.lite, o.pg), QString()) << c.title << "\n" << o.liteSql.toStdString();
        if (c.rows >= 0)
            EXPECT_EQ(o.lite.size(), c.rows) << c.title << "\n" << o.liteSql.toStdString();
        else
            EXPECT_FALSE(o.lite.isEmpty()) << c.title << "\n" << o.liteSql.toStdString();
    }
}

// This test has no hasPostgres check. Without a server, read fills only the SQLite rows, and the
// checks use those alone.
TEST_F(SameRowsTest, GroupedSumsAndStockMovementsAreRight)
{
    // Purchases per supplier: 10 + 3.5 from supplier 1, 4 from supplier 2.
    const auto grouped = s_engines->read(request("frmReportPurchaseOrder", 1, {}, u"a.SupplierNo"_qs, u"SupplierName"_qs));
    ASSERT_TRUE(grouped.error.isEmpty()) << grouped.error.toStdString();
    const QString sql = grouped.liteSql;
    // Rows come in the order a.SupplierNo gives, so row 0 is supplier 1 (10 + 3.5 = 13.5) and row
    // 1 is supplier 2 (4).
    ASSERT_EQ(grouped.lite.size(), 2);
    // The grouped select: the key, the display column (filled by the client), then the sums.
    EXPECT_TRUE(sql.contains(QLatin1String("as \"SupplierNo\""))) << sql.toStdString();
    EXPECT_TRUE(grouped.lite[0].contains(u"13.5"_qs)) << grouped.lite[0].join(u'|').toStdString();
    EXPECT_TRUE(grouped.lite[1].contains(u"4"_qs)) << grouped.lite[1].join(u'|').toStdString();

    // Stock by warehouse and SKU up to a date: purchases in minus sales out.
    const auto stock = s_engines->read(request("frmReportHistoricalInventory", 1, u"a.OrderDate <= '2024-06-30'"_qs, u"a.GoodsNo"_qs));
    ASSERT_TRUE(stock.error.isEmpty()) << stock.error.toStdString();
    // Ordered by a.GoodsNo, so goods 1 comes first. Goods 1 has purchases of 10 and 4 and a sale
    // of 2, giving 12. Goods 2 has a single purchase of 3.5.
    ASSERT_EQ(stock.lite.size(), 2);
    EXPECT_TRUE(stock.lite[0].contains(u"12"_qs)) << stock.lite[0].join(u'|').toStdString();   // 10 + 4 - 2
    EXPECT_TRUE(stock.lite[1].contains(u"3.5"_qs)) << stock.lite[1].join(u'|').toStdString();
    // An empty condition reads everything; a leading "and" is dropped.
    EXPECT_TRUE(s_engines->read(request("frmReportHistoricalInventory", 1, {}, {})).error.isEmpty());
    EXPECT_TRUE(s_engines->read(request("frmReportHistoricalInventory", 1, u" and a.OrderDate<='2024-05-31'"_qs, {})).error.isEmpty());
}

}

namespace {

// An unknown module code throws std::runtime_error with the code as its message. Google Test
// reports that as a failure of the calling test.
const TModuleClass &shippedModule(const char *code)
{
    const TModuleClass *m = test::shippedRegistry(sql::SqlDialect::sqlite()).GetModuleByCode(QString::fromLatin1(code));
    if (!m)
        throw std::runtime_error(code);
    return *m;
}

// Needs no database; it only inspects the SQL records in the shipped SQLite registry.
TEST(ReportShapesTest, OneDocumentGivesMasterDetailSeveralGiveAUnion)
{
    const ModuleRegistry &r = test::shippedRegistry(sql::SqlDialect::sqlite());
    // A report over one document starts from a plain table reference with the alias a. A report
    // over several documents starts with a subquery, whose text begins with an opening
    // parenthesis, CRLF, and select.
    EXPECT_TRUE(r.GetModuleSQL(shippedModule("frmReportPurchaseOrder").ModuleNo, 1)->TableName.startsWith(u"\"PurchaseOrder\" \"a\""_qs));
    EXPECT_TRUE(r.GetModuleSQL(shippedModule("frmReportPaymentOrder").ModuleNo, 1)->TableName.startsWith(u"(\r\nselect "_qs));
    // The unfinished-parent reports keep audited, not abandoned, not finished lines; written in
    // the grammar's portable form, never with IsNull.
    const TModuleClass &plan = shippedModule("frmPurchasePlanOrder");
    const QString unfinished = r.GetModuleSQL(shippedModule("frmReportPurchasePlanOrderUnfinished").ModuleNo, 1)->SQLCondition;
    // The expected condition is built from the plan module's own field names, so renaming those
    // fields does not break the test.
    EXPECT_EQ(unfinished, QStringLiteral("a.%1=1 and coalesce(a.%2,0)=0 and coalesce(b.%3,0)=0")
                              .arg(plan.AuditFlagField, plan.QuantityAbandonFinishFlagField, plan.DetailQuantityFinishFlagField));
}

// Adds transfer 3001, one line of 100 from account 1 to account 2. These rows stay in the shared
// engines for later tests.
TEST_F(SameRowsTest, TransfersGiveTwoRowsWithNegatedStatistics)
{
    if (!s_engines->hasPostgres())
        SKIP_OR_FAIL_WITHOUT_POSTGRES("no PostgreSQL server reachable (scripts/test starts one)");
    const TModuleClass &transfer = shippedModule("frmTransferAccountOrder");
    s_engines->insert(u"frmTransferAccountOrder"_qs, 1,
                      {{"OrderNo", 3001}, {"OrderDate", "2024-06-01 00:00:00"}, {transfer.AuditFlagField, 1},
                       {"EditDate", "2024-06-01 00:00:00"}});
    s_engines->insert(u"frmTransferAccountOrder"_qs, 2,
                      {{"OrderNo", 3001}, {"SerialNo", 1}, {transfer.AccountNoField, 1}, {transfer.ToAccountNoField, 2},
                       {transfer.AccountPaymentAmountField, 100.0}});
    // The read is filtered to the transfer module's number and limited to two columns. Ordering by
    // a.AccountNo gives account 1 first.
    const auto o = s_engines->read(request("frmReportPaymentOrder", 1, u"a.ModuleNo = "_qs + QString::number(transfer.ModuleNo),
                                           u"a.AccountNo"_qs, {}, u"a.AccountNo, a.StatisticsAccountPaymentAmount"_qs));
    ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(difference(o.lite, o.pg), QString());
    // The exact lists are compared after canonical form, so the source account shows -100 and the
    // target account shows 100.
    EXPECT_EQ(o.lite, (QList<QStringList>{{u"1"_qs, u"-100"_qs}, {u"2"_qs, u"100"_qs}}));
}

TEST_F(SameRowsTest, QuantityDifferencesCountNullAsZeroAndShowNoZeroDifference)
{
    if (!s_engines->hasPostgres())
        SKIP_OR_FAIL_WITHOUT_POSTGRES("no PostgreSQL server reachable (scripts/test starts one)");
    // Plan 4001 has goods 1 at 10 and goods 2 at 5. Supplier sale 5001 points to it with the same
    // quantities. Purchase orders 1003 and 1004 each point to it with 5 of goods 1.
    const TModuleClass &plan = shippedModule("frmPurchasePlanOrder");
    const TModuleClass &supplierSale = shippedModule("frmSupplierSaleOrder");
    const TModuleClass &purchase = shippedModule("frmPurchaseOrder");
    s_engines->insert(u"frmPurchasePlanOrder"_qs, 1, {{"OrderNo", 4001}, {"OrderDate", "2024-07-01 00:00:00"}, {plan.AuditFlagField, 1}});
    for (auto [goods, quantity] : {std::pair{1, 10.0}, std::pair{2, 5.0}})
        s_engines->insert(u"frmPurchasePlanOrder"_qs, 2, {{"OrderNo", 4001}, {"SerialNo", goods}, {"GoodsNo", goods}, {"ColorNo", 1},
                                                          {"SizeNo", 1}, {plan.QuantityField, quantity}});
    // The supplier sold both lines as planned; only goods 1 was ordered (in two documents).
    s_engines->insert(u"frmSupplierSaleOrder"_qs, 1, {{"OrderNo", 5001}, {supplierSale.ParentOrderNoField, 4001}});
    for (auto [goods, quantity] : {std::pair{1, 10.0}, std::pair{2, 5.0}})
        s_engines->insert(u"frmSupplierSaleOrder"_qs, 2, {{"OrderNo", 5001}, {"SerialNo", goods}, {"GoodsNo", goods}, {"ColorNo", 1},
                                                          {"SizeNo", 1}, {supplierSale.QuantityField, quantity}});
    for (qint64 no : {1003, 1004}) {
        s_engines->insert(u"frmPurchaseOrder"_qs, 1, {{"OrderNo", no}, {purchase.ParentOrderNoField, 4001}});
        s_engines->insert(u"frmPurchaseOrder"_qs, 2, {{"OrderNo", no}, {"SerialNo", 1}, {"GoodsNo", 1}, {"ColorNo", 1}, {"SizeNo", 1},
                                                      {purchase.QuantityField, 5.0}});
    }
    // Ordered by b.GoodsNo and limited to the goods number and the two differences. The result is
    // compared as an exact list of canonical cells.
    const auto o = s_engines->read(request("frmReportPurchaseQuantityDifference", 1, {}, u"b.GoodsNo"_qs, {},
                                           u"b.GoodsNo, QuantityDifference1, QuantityDifference2"_qs));
    ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(difference(o.lite, o.pg), QString());
    // Goods 1: 10 planned, 10 sold, 5 + 5 ordered: no difference, not listed. Goods 2: the
    // missing order counts as 0; the supplier's equal quantity shows no difference (NULL).
    EXPECT_EQ(o.lite, (QList<QStringList>{{u"2"_qs, u"<null>"_qs, u"-5"_qs}}));
}

}
