// The condition grammar: strWhere, strFieldList, strOrderByField and strGroupByField as the
// server receives them (parsed, checked against the statement's columns, written as SQL of both
// dialects), and a condition used as a local filter over a few rows of every kind.
// Input: the four texts separated by NUL bytes.

#include "FuzzCommon.h"

#include "core/data/DataSet.h"
#include "core/sql/ColumnAllowList.h"
#include "core/sql/ConditionFilter.h"
#include "core/sql/ConditionParser.h"
#include "core/sql/ConditionSql.h"
#include "core/sql/SqlDialect.h"

#include <QDateTime>

using namespace tessaro;
using namespace tessaro::sql;

namespace {

// GoodsNo is listed under both a and b, so an input can name the same column through two tables.
// Total has no table and carries the expression (a.Price * 2) as a fourth argument.
ColumnAllowList columns()
{
    ColumnAllowList list;
    list.add(QStringLiteral("a"), QStringLiteral("GoodsNo"), QStringLiteral("int"));
    list.add(QStringLiteral("a"), QStringLiteral("GoodsCode"), QStringLiteral("nvarchar(50)"));
    list.add(QStringLiteral("a"), QStringLiteral("Price"), QStringLiteral("numeric(18,4)"));
    list.add(QStringLiteral("b"), QStringLiteral("OrderDate"), QStringLiteral("datetime"));
    list.add(QStringLiteral("b"), QStringLiteral("Rate"), QStringLiteral("float"));
    list.add(QStringLiteral("b"), QStringLiteral("GoodsNo"), QStringLiteral("int"));
    list.add(QString(), QStringLiteral("Total"), QStringLiteral("numeric(18,2)"),
             QStringLiteral("(a.Price * 2)"));
    return list;
}

// Three rows: one all null, one with minimum and edge values, and one with maximum values. The
// third row leaves Photo null. The text "G%_'1" holds LIKE wildcards and a quote, and the float in
// the second row is negative zero.
DataSet rows()
{
    DataSet data({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32),
                  FieldDef::make(QStringLiteral("Big"), FieldKind::Int64),
                  FieldDef::make(QStringLiteral("GoodsCode"), FieldKind::Text),
                  FieldDef::make(QStringLiteral("Price"), FieldKind::Currency),
                  FieldDef::make(QStringLiteral("Rate"), FieldKind::Float64),
                  FieldDef::make(QStringLiteral("OrderDate"), FieldKind::DateTime),
                  FieldDef::make(QStringLiteral("Stop"), FieldKind::Bool),
                  FieldDef::make(QStringLiteral("Photo"), FieldKind::Blob)});
    data.appendRow();  // all null
    const int r = data.appendRow();
    data.setInt32(r, 0, std::numeric_limits<std::int32_t>::min());
    data.setInt64(r, 1, std::numeric_limits<std::int64_t>::min());
    data.setText(r, 2, QStringLiteral("G%_'1"));
    data.setCurrency(r, 3, Currency::fromRaw(std::numeric_limits<std::int64_t>::max()));
    data.setFloat64(r, 4, -0.0);
    data.setDateTimeMs(r, 5, 0);
    data.setBool(r, 6, true);
    data.setBlob(r, 7, QByteArray("\0x", 2));
    const int s = data.appendRow();
    data.setInt32(s, 0, std::numeric_limits<std::int32_t>::max());
    data.setInt64(s, 1, std::numeric_limits<std::int64_t>::max());
    data.setText(s, 2, QString());
    data.setCurrency(s, 3, Currency::fromRaw(std::numeric_limits<std::int64_t>::min()));
    data.setFloat64(s, 4, 1e308);
    data.setDateTimeMs(s, 5, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)).toMSecsSinceEpoch());
    data.setBool(s, 6, false);
    return data;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Built on the first input and shared by every later one; none of them is changed by a call.
    static const ColumnAllowList allowed = columns();
    static const ColumnAllowList any = ColumnAllowList::anyColumn();
    static const DataSet local = rows();

    // Missing pieces come back empty, so "x=1\0GoodsNo" gives where "x=1", fields "GoodsNo", and
    // empty order and group texts.
    const QList<QByteArray> parts = fuzz::pieces(fuzz::bytes(data, size), 4);
    const QString where = QString::fromUtf8(parts[0]);
    const QString fields = QString::fromUtf8(parts[1]);
    const QString order = QString::fromUtf8(parts[2]);
    const QString group = QString::fromUtf8(parts[3]);

    // Each dialect composes twice: once against the fixed allow list and once against anyColumn.
    // The second result is discarded, and the same error object is reused.
    for (const SqlDialect *dialect : {&SqlDialect::sqlite(), &SqlDialect::postgresql()}) {
        ConditionError error;
        const auto sql = composeReadRequest(*dialect, allowed, where, fields, order, group, &error);
        // The message is built only on a refusal, so that its formatting runs on every kind of
        // error.
        if (!sql)
            (void)error.message();
        (void)composeReadRequest(*dialect, any, where, fields, order, group, &error);
    }

    // Each piece alone through its own parser (a refusal of one piece hides the others above).
    (void)FieldList::parse(fields);
    (void)OrderList::parse(order);
    (void)GroupList::parse(group);

    ConditionError error;
    // Compiled against the local rows, then matched against every one of them, including the
    // all-null row.
    if (const auto filter = ConditionFilter::compile(where, local, &error)) {
        for (int row = 0; row < local.rowCount(); ++row)
            (void)filter->matches(local, row);
    } else {
        (void)error.message();
    }
    // This target checks no property with require, so only a crash or a sanitizer report marks an
    // input.
    return 0;
}
