/*
 * Builds shared test data for the dataset tests. allKindsFields gives one field of each kind, and
 * allKindsDataSet fills three rows over those fields. sameRows compares two datasets cell by cell.
 * Round-trip tests encode or pack allKindsDataSet, then check the decoded copy with sameRows.
 */
#pragma once

#include "core/data/DataSet.h"
#include "core/data/DateTimeValue.h"

namespace tessaro::testdata {

// One field of every kind, in the order Bool, Int32, Int64, Float64, Currency, DateTime,
// Text, Blob.
inline QList<FieldDef> allKindsFields()
{
    return {
        *FieldDef::fromSqlType("StopFlag", "bit"),
        *FieldDef::fromSqlType("GoodsNo", "int", FieldKey),
        *FieldDef::fromSqlType("OrderNo", "bigint"),
        *FieldDef::fromSqlType("Longitude", "numeric(22,16)"),
        *FieldDef::fromSqlType("Price", "numeric(18,2)"),
        *FieldDef::fromSqlType("EditDate", "datetime"),
        *FieldDef::fromSqlType("GoodsName", "nvarchar(3072)"),
        *FieldDef::fromSqlType("Picture", "varbinary"),
    };
}

// Three rows: typical values, extremes, and all null.
inline DataSet allKindsDataSet()
{
    DataSet ds(allKindsFields());
    // Column indices follow allKindsFields, so column 0 is Bool and column 7 is Blob; each kind
    // has its own setter.
    int r = ds.appendRow();
    ds.setBool(r, 0, true);
    ds.setInt32(r, 1, 42);
    ds.setInt64(r, 2, 9000000000LL);
    ds.setFloat64(r, 3, 116.3974589999999);
    ds.setCurrency(r, 4, *Currency::parse(u"1234.56"));
    ds.setDateTimeMs(r, 5, *DateTimeValue::fromDate(QDate(2024, 2, 29), QTime(13, 45, 7)));
    ds.setText(r, 6, QStringLiteral("红色连衣裙 M码"));
    ds.setBlob(r, 7, QByteArray("\x00\x01\xff", 3));

    r = ds.appendRow();
    ds.setBool(r, 0, false);
    // The second row holds range ends: the smallest Int32, the largest Int64, the smallest raw
    // Currency and DateTimeValue::MinMs, plus an empty text and an empty blob.
    ds.setInt32(r, 1, std::numeric_limits<std::int32_t>::min());
    ds.setInt64(r, 2, std::numeric_limits<std::int64_t>::max());
    ds.setFloat64(r, 3, -0.0000000000000001);
    ds.setCurrency(r, 4, Currency::fromRaw(std::numeric_limits<std::int64_t>::min()));
    ds.setDateTimeMs(r, 5, DateTimeValue::MinMs);
    ds.setText(r, 6, QString(""));
    ds.setBlob(r, 7, QByteArray(""));

    // Nothing is set in the third row, so every cell in it stays null.
    ds.appendRow();
    return ds;
}

inline bool sameRows(const DataSet &a, const DataSet &b)
{
    // If the row counts or the field lists differ, the result is false at once; otherwise
    // valuesEqual is asked for each cell at the same row and column.
    if (a.rowCount() != b.rowCount() || a.fields() != b.fields())
        return false;
    for (int r = 0; r < a.rowCount(); ++r)
        for (int c = 0; c < a.fieldCount(); ++c)
            if (!a.valuesEqual(r, c, b, r, c))
                return false;
    return true;
}

}
