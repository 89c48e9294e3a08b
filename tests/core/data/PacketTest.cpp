/*
 * Checks the packet codec end to end: encodePacket, encodeChangeLog and PacketWriter produce bytes
 * that decodePacket turns back into an equal DataSet, and damaged bytes are refused. decodePacket
 * signals failure by returning a non-empty error text, and the tests also require that a refused
 * decode leaves the output DataSet without rows. The damage tests find header fields and row
 * values at fixed byte offsets, so they depend on the layout given by the mutation table and its
 * comment. The fuzzing tests ask only for a clean refusal or output that encodes again, never for
 * particular values.
 */
#include "DataFixtures.h"

#include "core/data/Packet.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::testdata;

namespace {

// The eight-field fixture in plain form; the truncation and byte-flip tests mutate this packet.
QByteArray smallPacket()
{
    return encodePacket(allKindsDataSet());
}

// Offset of the first row of a packet.
qsizetype rowsOffset(const DataSet &ds)
{
    // An empty dataset with the same fields encodes only the header and field definitions, so its
    // size is where row 0 starts in the full packet. This holds because the record count is a
    // fixed four bytes at offset 12, the same width whether it is zero or not.
    DataSet empty(ds.fields());
    return encodePacket(empty).size();
}

} // namespace

TEST(PacketTest, RoundTripKeepsEveryKindNullsAndEmptyValues)
{
    // Row 0 holds ordinary values, row 1 holds empty and extreme values, and row 2 is all null;
    // field metadata such as SQL type, scale and key flag must survive as well.
    const DataSet original = allKindsDataSet();
    DataSet decoded;
    ASSERT_EQ(decodePacket(encodePacket(original), decoded), QString());
    EXPECT_TRUE(sameRows(original, decoded));
    EXPECT_EQ(decoded.fields(), original.fields());
    EXPECT_EQ(decoded.text(0, 6), QStringLiteral("红色连衣裙 M码"));
    EXPECT_EQ(decoded.blob(0, 7), QByteArray("\x00\x01\xff", 3));
    // Empty text and blob stay non-null; the third row is all null.
    EXPECT_FALSE(decoded.isNull(1, 6));
    EXPECT_TRUE(decoded.text(1, 6).isEmpty());
    EXPECT_FALSE(decoded.isNull(1, 7));
    for (int c = 0; c < decoded.fieldCount(); ++c)
        EXPECT_TRUE(decoded.isNull(2, c)) << c;
    // The currency in row 1 is the smallest int64, so its raw 64-bit value must come back exactly.
    EXPECT_EQ(decoded.currencyValue(1, 4).raw(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decoded.field(4).sqlType, QStringLiteral("numeric(18,2)"));
    EXPECT_EQ(decoded.field(4).scale, 2);
    EXPECT_TRUE(decoded.field(1).isKey());
    // Decoding is not an edit: the result starts with an empty change log.
    EXPECT_FALSE(decoded.hasChanges());
}

TEST(PacketTest, EmptyDataSetsRoundTrip)
{
    DataSet decoded;
    // A dataset with no fields and one with fields but no rows are separate cases; the second must
    // still bring back all eight field definitions.
    ASSERT_EQ(decodePacket(encodePacket(DataSet()), decoded), QString());
    EXPECT_EQ(decoded.fieldCount(), 0);
    DataSet noRows(allKindsFields());
    ASSERT_EQ(decodePacket(encodePacket(noRows), decoded), QString());
    EXPECT_EQ(decoded.fieldCount(), 8);
    EXPECT_EQ(decoded.rowCount(), 0);
}

TEST(PacketTest, ManyFieldsAndLongTextsRoundTrip)
{
    QList<FieldDef> fields;
    // Nineteen fields alternate Int32 (even columns) and Text (odd columns), and 300 rows are
    // built, which is well beyond the fixture's eight fields and three rows.
    for (int i = 0; i < 19; ++i)
        fields.append(FieldDef::make(QStringLiteral("F%1").arg(i), i % 2 ? FieldKind::Text : FieldKind::Int32));
    DataSet ds(fields);
    const QString longText(100000, QChar(0x4E2D));
    for (int r = 0; r < 300; ++r) {
        ds.appendRow();
        for (int c = 0; c < 19; ++c) {
            // Cells where r + c is divisible by 5 stay null, so the null columns shift from row to
            // row. In row 7 they are columns 3, 8, 13 and 18, which leaves column 1 holding the
            // long text that is read back below.
            if ((r + c) % 5 == 0)
                continue;
            if (c % 2)
                ds.setText(r, c, r == 7 ? longText : QStringLiteral("行%1列%2").arg(r).arg(c));
            else
                ds.setInt32(r, c, r * 100 + c);
        }
    }
    DataSet decoded;
    ASSERT_EQ(decodePacket(encodePacket(ds), decoded), QString());
    EXPECT_TRUE(sameRows(ds, decoded));
    EXPECT_EQ(decoded.text(7, 1), longText);
}

TEST(PacketTest, WriterProducesTheSameBytesAsTheDataSetEncoder)
{
    const DataSet ds = allKindsDataSet();
    // The writer gets the data in the order the dataset encoder sees it: beginRow, then one add
    // call per field in field order with addNull for null cells, then endRow, and finally finish.
    // Identical bytes show that the streaming path and the dataset path share one layout.
    PacketWriter w(ds.fields());
    for (int r = 0; r < ds.rowCount(); ++r) {
        w.beginRow();
        for (int c = 0; c < ds.fieldCount(); ++c) {
            if (ds.isNull(r, c)) {
                w.addNull();
                continue;
            }
            switch (ds.kind(c)) {
            case FieldKind::Bool: w.addBool(ds.boolValue(r, c)); break;
            case FieldKind::Int32: w.addInt32(ds.int32Value(r, c)); break;
            case FieldKind::Int64: w.addInt64(ds.int64Value(r, c)); break;
            case FieldKind::Float64: w.addFloat64(ds.float64Value(r, c)); break;
            case FieldKind::Currency: w.addCurrency(ds.currencyValue(r, c)); break;
            case FieldKind::DateTime: w.addDateTimeMs(ds.dateTimeMs(r, c)); break;
            case FieldKind::Text: w.addText(ds.text(r, c)); break;
            case FieldKind::Blob: w.addBlob(ds.blob(r, c)); break;
            }
        }
        w.endRow();
    }
    EXPECT_EQ(w.finish(), encodePacket(ds));
}

TEST(PacketTest, NestedPacketsAreStoredUnpackedAndDecodedOnRequest)
{
    DataSet inner = allKindsDataSet();
    // A field whose SQL type is "packet" becomes a nested blob field that holds a whole packet.
    DataSet outer({*FieldDef::fromSqlType("DataBlobFieldName", "packet")});
    EXPECT_TRUE(outer.field(0).isNested());
    const QByteArray innerBytes = encodePacket(inner);
    outer.setBlob(outer.appendRow(), 0, innerBytes);
    outer.appendRow();  // a null packet
    const QByteArray outerBytes = encodePacket(outer);
    // The inner bytes appear verbatim inside the outer packet, so nesting stores the packet as it
    // is rather than re-encoding its rows.
    EXPECT_TRUE(outerBytes.contains(innerBytes));

    DataSet decoded;
    ASSERT_EQ(decodePacket(outerBytes, decoded), QString());
    DataSet nested;
    ASSERT_EQ(decoded.nestedDataSet(0, 0, nested), QString());
    EXPECT_TRUE(sameRows(inner, nested));
    // A null nested cell opens as an empty dataset with no fields, not as an error.
    ASSERT_EQ(decoded.nestedDataSet(1, 0, nested), QString());
    EXPECT_EQ(nested.fieldCount(), 0);

    // A damaged nested packet is refused when it is opened, not before.
    DataSet bad({*FieldDef::fromSqlType("DataBlobFieldName", "packet")});
    // Dropping the last byte truncates the inner packet. The outer decode still succeeds because
    // only nestedDataSet checks the blob.
    bad.setBlob(bad.appendRow(), 0, innerBytes.left(innerBytes.size() - 1));
    ASSERT_EQ(decodePacket(encodePacket(bad), decoded), QString());
    EXPECT_FALSE(decoded.nestedDataSet(0, 0, nested).isEmpty());
}

TEST(PacketTest, ChangeLogRoundTripKeepsStatesOriginalsAndDeletedRows)
{
    DataSet ds = allKindsDataSet();
    // This is set while logging is off, so it is not part of the change log.
    ds.setBool(2, 0, true);  // the all-null row gets a value before logging
    ds.setLogChanges(true);
    ds.setText(0, 6, QStringLiteral("改名"));
    ds.setInt32(0, 1, 43);  // the original keeps the first values
    ds.removeRow(1);
    const int inserted = ds.appendRow();
    ds.setText(inserted, 6, QStringLiteral("新商品"));
    // Two edits to row 0 count as one modified row; with one deletion and one insertion that makes
    // three changes.
    ASSERT_EQ(ds.changeCount(), 3);

    DataSet decoded;
    const QByteArray delta = encodeChangeLog(ds);
    ASSERT_EQ(decodePacket(delta, decoded), QString());
    EXPECT_TRUE(decoded.logChanges());
    // Unchanged row 2 is left out, and the deleted row travels separately in deletedRows.
    ASSERT_EQ(decoded.rowCount(), 2);  // modified, then inserted
    EXPECT_EQ(decoded.rowState(0), RowState::Modified);
    EXPECT_EQ(decoded.text(0, 6), QStringLiteral("改名"));
    EXPECT_EQ(decoded.int32Value(0, 1), 43);
    // The modified row links to its pre-edit copy in originals(), which holds the value from
    // before logging began (42), not the edit (43).
    const int orig = decoded.originalRow(0);
    ASSERT_GE(orig, 0);
    EXPECT_EQ(decoded.originals().text(orig, 6), QStringLiteral("红色连衣裙 M码"));
    EXPECT_EQ(decoded.originals().int32Value(orig, 1), 42);
    EXPECT_EQ(decoded.rowState(1), RowState::Inserted);
    EXPECT_EQ(decoded.text(1, 6), QStringLiteral("新商品"));
    ASSERT_EQ(decoded.deletedRows().rowCount(), 1);
    // Row 1 of the fixture holds the smallest int32 in column 1, which identifies the deleted row.
    EXPECT_EQ(decoded.deletedRows().int32Value(0, 1), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(decoded.changeCount(), 3);
    // Encoding the decoded change log again gives the same bytes.
    EXPECT_EQ(encodeChangeLog(decoded), delta);

    // Accepting the changes leaves an empty change log.
    ds.mergeChangeLog();
    // mergeChangeLog accepts every pending change, so encoding afterwards gives a change log with
    // no rows and no deletions.
    ASSERT_EQ(decodePacket(encodeChangeLog(ds), decoded), QString());
    EXPECT_EQ(decoded.rowCount(), 0);
    EXPECT_EQ(decoded.deletedRows().rowCount(), 0);
}

TEST(PacketTest, EveryTruncationIsRefused)
{
    const QByteArray full = smallPacket();
    DataSet out;
    // Every proper prefix, from length 0 to size - 1, must fail. Because out is reused, the next
    // checks also show that a failed decode leaves it empty even after earlier attempts.
    for (qsizetype n = 0; n < full.size(); ++n) {
        const QString error = decodePacket(QByteArrayView(full.constData(), n), out);
        EXPECT_FALSE(error.isEmpty()) << "length " << n;
        EXPECT_EQ(out.fieldCount(), 0);
        EXPECT_EQ(out.rowCount(), 0);
    }
    // The same for the change-log form.
    DataSet ds = allKindsDataSet();
    // The change-log form also carries row states, originals and deleted rows, so its prefixes are
    // tested too.
    ds.setLogChanges(true);
    ds.setInt32(0, 1, 7);
    ds.removeRow(1);
    ds.appendRow();
    const QByteArray delta = encodeChangeLog(ds);
    for (qsizetype n = 0; n < delta.size(); ++n)
        EXPECT_FALSE(decodePacket(QByteArrayView(delta.constData(), n), out).isEmpty()) << "length " << n;
}

TEST(PacketTest, DamagedHeadersAndValuesAreRefused)
{
    const DataSet ds = allKindsDataSet();
    const QByteArray good = encodePacket(ds);
    // The offset of row 0 is computed rather than hard-coded, so the row-value mutations follow
    // any change to the fixture's field names.
    const qsizetype rows = rowsOffset(ds);
    // Row 0: bitmap (1 byte), Bool at rows+1, Int32 at rows+2, Int64 at rows+6,
    // Float64 at rows+14, Currency at rows+22, DateTime at rows+30, Text length at rows+38.
    auto u32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto i64 = [](qint64 v) { QByteArray b(8, 0); qToLittleEndian(v, b.data()); return b; };
    double nan = std::numeric_limits<double>::quiet_NaN();
    QByteArray nanBytes(8, 0);
    // The NaN's bytes are copied from a double in the machine's byte order, for the Float64 slot.
    std::memcpy(nanBytes.data(), &nan, 8);

    struct Mutation { const char *name; qsizetype at; QByteArray bytes; };
    // Each entry overwrites bytes at an offset. For example, "field count +1" writes 9 over the
    // fixture's 8 fields, and "record count +1" writes 4 where there are 3 rows. The unknown-kind
    // offset assumes the first field name takes one length byte and eight name bytes.
    const Mutation mutations[] = {
        {"magic", 0, "XSPK"},
        {"version", 4, QByteArray("\x02\x00", 2)},
        {"form", 6, QByteArray("\x07", 1)},
        {"reserved", 7, QByteArray("\x01", 1)},
        {"field count +1", 8, u32(9)},
        {"field count huge", 8, u32(0xFFFFFFFFu)},
        {"field count 0 with rows", 8, u32(0)},
        {"record count +1", 12, u32(4)},
        {"record count huge", 12, u32(0x7FFFFFFFu)},
        {"field name length huge", 16, QByteArray("\xFF\xFF\xFF\xFF\x0F", 5)},
        {"field name empty", 16, QByteArray("\x00", 1)},
        {"unknown kind", 16 + 1 + 8, QByteArray("\x09", 1)},
        {"bad bool", rows + 1, QByteArray("\x02", 1)},
        {"nan", rows + 14, nanBytes},
        {"date before year 1", rows + 30, i64(DateTimeValue::MinMs - 1)},
        {"date after 9999", rows + 30, i64(DateTimeValue::MaxMs + 1)},
        {"text length past end", rows + 38, QByteArray("\xFF\xFF\x03", 3)},
        {"overlong varuint", rows + 38, QByteArray("\xFF\xFF\xFF\xFF\xFF", 5)},
    };
    for (const Mutation &m : mutations) {
        QByteArray bad = good;
        // The replaced span has the same length as the new bytes, so the packet size stays the
        // same and only its content is damaged.
        bad.replace(m.at, m.bytes.size(), m.bytes);
        DataSet out;
        const QString error = decodePacket(bad, out);
        EXPECT_FALSE(error.isEmpty()) << m.name;
        EXPECT_EQ(out.rowCount(), 0) << m.name;
    }

    DataSet out;
    // One extra zero byte after a valid packet is enough to refuse it.
    EXPECT_FALSE(decodePacket(good + QByteArray(1, '\0'), out).isEmpty()) << "trailing byte";

    // Field names that differ only in case.
    PacketWriter dup({FieldDef::make("Name", FieldKind::Int32), FieldDef::make("NAME", FieldKind::Text)});
    EXPECT_FALSE(decodePacket(dup.finish(), out).isEmpty());

    // Flags: an unknown bit, and the nested flag on a non-blob field.
    DataSet one({FieldDef::make("A", FieldKind::Int32)});
    // With one field and no rows, the packet's last byte is that field's flags byte.
    QByteArray flags = encodePacket(one);
    flags[flags.size() - 1] = char(0x40);
    EXPECT_FALSE(decodePacket(flags, out).isEmpty());
    flags[flags.size() - 1] = char(FieldNested);
    EXPECT_FALSE(decodePacket(flags, out).isEmpty());

    // A null bitmap with bits set beyond the last field.
    one.appendRow();
    QByteArray bitmap = encodePacket(one);
    bitmap[bitmap.size() - 1] = char(0x03);
    EXPECT_FALSE(decodePacket(bitmap, out).isEmpty());

    // An unknown record state in a change log.
    one.setLogChanges(true);
    one.appendRow();
    QByteArray delta = encodeChangeLog(one);
    // In the change log, the first byte after the header and field definitions is the first
    // record's state; 9 is not a known state.
    delta[rowsOffset(one)] = char(9);
    EXPECT_FALSE(decodePacket(delta, out).isEmpty());
}

TEST(PacketTest, ByteFlipsNeverCrash)
{
    // Every byte of a small packet replaced by a few values: each result is either a clean
    // refusal or a dataset that encodes again.
    DataSet ds = allKindsDataSet();
    ds.setLogChanges(true);
    ds.setInt32(0, 1, 5);
    ds.appendRow();
    for (const QByteArray &good : {smallPacket(), encodeChangeLog(ds)}) {
        for (qsizetype i = 0; i < good.size(); ++i) {
            // Five values for each position cover zero, one, the top of the 7-bit range, the high
            // bit alone and all bits set.
            for (char v : {char(0x00), char(0x01), char(0x7F), char(0x80), char(0xFF)}) {
                QByteArray bad = good;
                bad[i] = v;
                DataSet out;
                const QString error = decodePacket(bad, out);
                // An accepted result need only encode again without crashing; a refused one must
                // leave no rows.
                if (error.isEmpty())
                    encodePacket(out);
                else
                    EXPECT_EQ(out.rowCount(), 0);
            }
        }
    }
}

TEST(PacketTest, RandomMutationsAreRefusedOrDecodeToSomethingEncodable)
{
    // Deterministic fuzzing: several bytes changed, runs deleted or duplicated, in both forms.
    DataSet ds = allKindsDataSet();
    ds.setLogChanges(true);
    ds.setInt32(0, 1, 5);
    ds.removeRow(1);
    ds.appendRow();
    const QByteArray seeds[] = {smallPacket(), encodeChangeLog(ds)};
    // The fixed seed 7 makes the 20000 cases repeat exactly on every run.
    unsigned state = 7;
    // A 32-bit linear congruential step; shifting off the low 8 bits drops the bits with the
    // shortest period.
    auto next = [&] { state = state * 1664525u + 1013904223u; return state >> 8; };
    for (int i = 0; i < 20000; ++i) {
        // Even iterations mutate the plain packet and odd ones the change log.
        QByteArray bad = seeds[i % 2];
        switch (next() % 3) {
        case 0:
            // Overwrites 1 to 4 bytes at random positions.
            for (unsigned k = next() % 4 + 1; k; --k)
                bad[next() % bad.size()] = char(next());
            break;
        case 1:
            // Deletes a run of 1 to 8 bytes; remove clips the run at the end of the array.
            bad.remove(next() % bad.size(), next() % 8 + 1);
            break;
        default: {
            const qsizetype at = next() % bad.size();
            // Duplicates a run of up to 8 bytes in place, shifting the rest of the packet back.
            bad.insert(at, bad.mid(at, next() % 8 + 1));
            break;
        }
        }
        DataSet out;
        if (decodePacket(bad, out).isEmpty()) {
            DataSet again;
            // Anything accepted must re-encode in its own form and decode again without error, so
            // the decoder accepts no state that the encoder cannot write back.
            EXPECT_EQ(decodePacket(out.logChanges() ? encodeChangeLog(out) : encodePacket(out), again), QString());
        } else {
            EXPECT_EQ(out.rowCount(), 0);
        }
    }
}
