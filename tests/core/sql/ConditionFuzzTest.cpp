// Random token soup: whatever the grammar accepts must run on SQLite, and the filter must pick the
// rows SQLite picks.

#include "core/sql/ConditionFilter.h"
#include "core/sql/ConditionSql.h"
#include "core/sql/SqlLiteral.h"

#include "QStringPrinter.h"
#include "SqliteScratch.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace tessaro;
using namespace tessaro::sql;

// Loads four rows into SQLite and copies them into a DataSet by reading them back. It then builds
// 10000 random conditions from a small grammar, cutting about one in ten. SQLite and the filter
// must accept and refuse alike and pick the same Ids.
TEST(ConditionFuzz, AcceptedTextsRunAndAgreeWithTheFilter)
{
    SqliteScratch db;
    // The rows mix NULLs in every column but Id, negative and zero numbers, a name holding %, _
    // and a quote, and a leap day, so generated texts meet edge values.
    ASSERT_EQ(db.exec(u"create table \"T\" (\"Id\" int, \"Name\" nvarchar(3072), \"Qty\" int, \"Price\" numeric(18,2),"
                      " \"Day\" datetime);"
                      "insert into \"T\" values (1, 'Abc', 3, 2.5, '2024-05-01 00:00:00');"
                      "insert into \"T\" values (2, '红色', -1, null, '2023-12-31 23:59:59');"
                      "insert into \"T\" values (3, null, null, 0, null);"
                      "insert into \"T\" values (4, 'a%_''', 0, -7.25, '2024-02-29 12:00:00');"_qs),
              QString());
    ColumnAllowList allowed;
    QList<FieldDef> fields;
    // Must follow the create-table column order, because the loop below fills DataSet column c
    // from cell c of "select *".
    const char *cols[][2] = {{"Id", "int"}, {"Name", "nvarchar(3072)"}, {"Qty", "int"}, {"Price", "numeric(18,2)"}, {"Day", "datetime"}};
    for (const auto &c : cols) {
        allowed.add(u"a"_qs, QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
        fields << *FieldDef::fromSqlType(QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
    }
    DataSet ds(fields);
    // The DataSet is filled from SQLite's own stored values, so both sides start from identical
    // data. Cells read back as "<null>" are left unset as NULL.
    const auto rows = db.query(u"select * from \"T\" order by \"Id\""_qs, {});
    ASSERT_TRUE(rows);
    for (const QStringList &r : *rows) {
        const int row = ds.appendRow();
        for (int c = 0; c < r.size(); ++c) {
            if (r[c] == u"<null>")
                continue;
            if (ds.kind(c) == FieldKind::DateTime)
                ds.setDateTimeMs(row, c, *SqlLiteral::parseDateTimeLiteral(r[c]));
            else
                ASSERT_TRUE(ds.setValue(row, c, r[c]));
        }
    }

    // A fixed seed keeps runs repeatable; TESSARO_FUZZ_SEED explores others.
    const unsigned seed = qEnvironmentVariableIsSet("TESSARO_FUZZ_SEED") ? qEnvironmentVariableIntValue("TESSARO_FUZZ_SEED") : 20240501u;
    // The same seed gives the same 10000 texts, so a failing text is reproduced by rerunning with
    // that seed.
    std::mt19937 random(seed);
    auto pick = [&](const QStringList &list) { return list[int(random() % list.size())]; };
    const QStringList columns = {u"a.Name"_qs, u"Qty"_qs, u"a.Price"_qs, u"a.Day"_qs, u"Id"_qs};
    const QStringList literals = {u"'Abc'"_qs, u"'abc'"_qs, u"'2024-05-01'"_qs, u"'3'"_qs, u"N'红色'"_qs, u"1"_qs,
                                  u"2.5"_qs, u"0"_qs, u"-7.25"_qs, u"null"_qs, u"''"_qs};
    const QStringList patterns = {u"'%a%'"_qs, u"'A_c'"_qs, u"N'红%'"_qs, u"'%''%'"_qs, u"'2024%'"_qs, u"'%5'"_qs, u"'%'"_qs};
    const QStringList compares = {u"="_qs, u"<>"_qs, u"<"_qs, u"<="_qs, u">"_qs, u">="_qs, u"!="_qs};
    // Builds a value expression. Past depth 2 only a column or a literal is chosen, so nesting
    // stays shallow and the recursion ends.
    std::function<QString(int)> value = [&](int depth) -> QString {
        switch (depth > 2 ? int(random() % 2) : int(random() % 9)) {
        case 0: return pick(columns);
        case 1: return pick(literals);
        // Operands may be text, date or number, so many of these texts are refused; what is
        // checked is that both sides refuse the same ones.
        case 2: return value(depth + 1) + u' ' + pick({u"+"_qs, u"-"_qs, u"*"_qs, u"/"_qs}) + u' ' + value(depth + 1);
        case 3: return u"coalesce("_qs + value(depth + 1) + u", "_qs + value(depth + 1) + u')';
        case 4: return pick({u"year("_qs, u"month("_qs, u"abs("_qs, u"upper("_qs, u"length("_qs, u"round("_qs}) + value(depth + 1) + u')';
        case 5: return u"cast("_qs + value(depth + 1) + u" as "_qs + pick({u"int"_qs, u"varchar(2)"_qs, u"numeric(18,1)"_qs, u"date"_qs}) + u')';
        case 6: return u"case when "_qs + value(depth + 1) + u" = "_qs + value(depth + 1) + u" then "_qs + value(depth + 1) + u" else "_qs + value(depth + 1) + u" end"_qs;
        case 7: return u"-"_qs + pick(columns);
        default: return u'(' + value(depth + 1) + u')';
        }
    };
    // Builds a condition. Past depth 2 only leaf comparisons are chosen, and those call value at
    // that same depth, which then yields a single column or literal.
    std::function<QString(int)> condition = [&](int depth) -> QString {
        switch (depth > 2 ? int(random() % 5) : int(random() % 8)) {
        case 0: return value(depth) + u' ' + pick(compares) + u' ' + value(depth);
        case 1: return value(depth) + pick({u" like "_qs, u" not like "_qs}) + pick(patterns);
        case 2: return value(depth) + pick({u" between "_qs, u" not between "_qs}) + value(depth) + u" and "_qs + value(depth);
        case 3: return value(depth) + pick({u" in ("_qs, u" not in ("_qs}) + value(depth) + u", "_qs + value(depth) + u')';
        case 4: return value(depth) + pick({u" is null"_qs, u" is not null"_qs});
        case 5: return u"not ("_qs + condition(depth + 1) + u')';
        case 6: return condition(depth + 1) + pick({u" and "_qs, u" or "_qs}) + condition(depth + 1);
        default: return u'(' + condition(depth + 1) + u')';
        }
    };
    int accepted = 0;
    for (int i = 0; i < 10000; ++i) {
        // The trailing underscore avoids clashing with the condition lambda; the const reference
        // below shadows the lambda once the text is final.
        QString condition_ = condition(0);
        // About one text in ten loses one to four characters at a random place, giving broken
        // texts. The generated text is never empty, so the modulo is defined.
        if (random() % 10 == 0) {
            // A broken variant: a piece cut out.
            const int at = int(random() % condition_.size());
            condition_.remove(at, 1 + int(random() % 4));
        }
        const QString &condition = condition_;
        ConditionError sqlError;
        const auto sql = composeReadRequest(SqlDialect::sqlite(), allowed, condition, {}, {}, {}, &sqlError);
        // Compiled without an error argument. The check below lets through only one mismatch: the
        // composer refusing with UnknownColumn while the filter accepts. Any other disagreement
        // fails.
        const auto filter = ConditionFilter::compile(condition, ds);
        // The filter reads "x.Price" as the dataset's Price whatever the alias; the statement knows
        // only its own aliases.
        if (!sql && filter)
            ASSERT_EQ(sqlError.code, ConditionErrorCode::UnknownColumn) << qPrintable(condition);
        else
            ASSERT_EQ(sql.has_value(), filter.has_value()) << qPrintable(condition);
        if (!sql || !filter)
            continue;
        ++accepted;
        QString error;
        // "order by 1" sorts by Id, which matches the DataSet's insertion order used by the filter
        // loop.
        const auto result = db.query(u"select \"a\".\"Id\" from \"T\" \"a\""_qs + whereClause({sql->where})
                                         + u" order by 1"_qs,
                                     sql->parameters, &error);
        // Every text both sides accept must also run on SQLite; a failure shows the text, the
        // written where clause and SQLite's error.
        ASSERT_TRUE(result.has_value()) << qPrintable(condition) << " -> " << qPrintable(sql->where) << ": "
                                        << qPrintable(error);
        QStringList fromSqlite, fromFilter;
        for (const QStringList &r : *result)
            fromSqlite << r.at(0);
        for (int r = 0; r < ds.rowCount(); ++r) {
            if (filter->matches(ds, r))
                fromFilter << QString::number(ds.int32Value(r, 0));
        }
        EXPECT_EQ(fromFilter.join(u','), fromSqlite.join(u',')) << qPrintable(condition) << " -> "
                                                                 << qPrintable(sql->where);
    }
    // At least 1500 of the 10000 texts must be accepted, so the comparison covers a real share of
    // the generated conditions.
    EXPECT_GT(accepted, 1500);
}
