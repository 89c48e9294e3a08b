/*
 * Tests the packed form of bytes and of datasets. PackData writes a four-byte little-endian length
 * followed by a zlib stream. UnpackData inflates it only when the length, the stream and its
 * checksum all agree. packDataSet, packChangeLog and unpackDataSet carry datasets through the same
 * form. Local helpers build packed inputs by hand, so that damaged or lying ones can be made.
 */
#include "DataFixtures.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace tessaro;

namespace {

// Sizes the output for the worst case with compressBound, then shrinks it to what compress2 wrote.
// A failing compress2 is reported through EXPECT_EQ without stopping the test.
QByteArray zlibCompress(const QByteArray &data, int level = Z_BEST_COMPRESSION)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                        reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), level),
              Z_OK);
    out.resize(qsizetype(size));
    return out;
}

// Puts a declared length, written little-endian, in front of any stream, so a stream can be paired
// with a wrong length.
QByteArray withLength(quint32 declared, const QByteArray &stream)
{
    QByteArray out(4, 0);
    qToLittleEndian(declared, out.data());
    return out + stream;
}

// 2000 short, repetitive UTF-8 records, large enough that compression has work to do.
QByteArray sample()
{
    QByteArray s;
    for (int i = 0; i < 2000; ++i)
        s += QStringLiteral("行%1,商品,").arg(i).toUtf8();
    return s;
}

} // namespace

TEST(PackDataTest, NullAndEmptyStayNull)
{
    EXPECT_TRUE(PackData(QByteArray()).isNull());
    // An empty but non-null array also packs to null, and unpacking null succeeds with null data.
    EXPECT_TRUE(PackData(QByteArray("")).isNull());
    const UnpackResult fromNull = UnpackData(QByteArray());
    EXPECT_TRUE(fromNull.ok());
    EXPECT_TRUE(fromNull.data.isNull());
    EXPECT_TRUE(UnpackData(QByteArray("")).data.isNull());
}

TEST(PackDataTest, LayoutIsLittleEndianLengthAndBestLevelZlibStream)
{
    const QByteArray data = sample();
    const QByteArray packed = PackData(data);
    ASSERT_GT(packed.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(packed.constData()), quint32(data.size()));
    EXPECT_EQ(packed.mid(4), zlibCompress(data));
    const UnpackResult back = UnpackData(packed);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.data, data);
}

TEST(PackDataTest, ZeroLengthStreamGivesAnEmptyPacket)
{
    // A declared length of 0 with a matching empty stream gives empty but non-null data, unlike
    // null input.
    const UnpackResult r = UnpackData(withLength(0, zlibCompress(QByteArray())));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_FALSE(r.data.isNull());
    EXPECT_TRUE(r.data.isEmpty());
}

TEST(PackDataTest, LyingOrDamagedInputIsRefused)
{
    const QByteArray data = sample();
    const QByteArray stream = zlibCompress(data);
    const quint32 n = quint32(data.size());
    QByteArray flipped = withLength(n, stream);
    // One copy has a byte in the middle of the deflate data changed; the other has its last byte
    // changed, which is part of the zlib checksum.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    QByteArray badChecksum = withLength(n, stream);
    badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);

    const struct { const char *name; QByteArray packed; } cases[] = {
        {"too short", QByteArray("\x01\x00\x00", 3)},
        {"length only", withLength(n, QByteArray())},
        {"length one short", withLength(n - 1, stream)},
        {"length one long", withLength(n + 1, stream)},
        {"length far too long", withLength(n * 100, stream)},
        {"length zero", withLength(0, stream)},
        {"trailing garbage", withLength(n, stream + "garbage")},
        {"trailing second stream", withLength(n, stream + stream)},
        {"truncated stream", withLength(n, stream.left(stream.size() / 2))},
        {"missing checksum", withLength(n, stream.left(stream.size() - 4))},
        {"flipped byte", flipped},
        {"bad checksum", badChecksum},
        {"not zlib", withLength(n, data)},
        {"raw deflate", withLength(n, stream.mid(2))},
        {"length beyond any ratio", withLength(0xFFFFFFFFu, stream)},
    };
    for (const auto &c : cases) {
        const UnpackResult r = UnpackData(c.packed);
        // Each failure must also leave the data null rather than a partial result.
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.data.isNull()) << c.name;
    }
}

TEST(PackDataTest, ZipBombIsRefusedByTheDeclaredLengthAndTheLimit)
{
    // 64 MiB of zeros deflate to about 64 KiB.
    const QByteArray zeros(64 << 20, '\0');
    const QByteArray stream = zlibCompress(zeros);
    ASSERT_LT(stream.size(), 100 * 1024);
    // Says 1000 bytes: inflation stops at 1001 and refuses.
    UnpackResult r = UnpackData(withLength(1000, stream));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QLatin1String("more than the declared"))) << r.error.toStdString();
    // Honest length above the configured maximum.
    r = UnpackData(withLength(quint32(zeros.size()), stream), 16 << 20);
    EXPECT_FALSE(r.ok());
    const qsizetype before = maxUnpackedSize();
    // The limit set here is global, so the earlier value is put back to keep later tests
    // unaffected.
    setMaxUnpackedSize(1 << 20);
    EXPECT_FALSE(UnpackData(withLength(quint32(zeros.size()), stream)).ok());
    setMaxUnpackedSize(before);
    // Within the limit it inflates.
    r = UnpackData(withLength(quint32(zeros.size()), stream));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.data.size(), zeros.size());
}

TEST(PackDataTest, DataSetsTravelPacked)
{
    const DataSet ds = testdata::allKindsDataSet();
    const QByteArray packed = packDataSet(ds);
    DataSet back;
    bool isNull = true;
    // isNull reports whether the input held no value: false here, true for the empty input below.
    ASSERT_EQ(unpackDataSet(packed, back, &isNull), QString());
    EXPECT_FALSE(isNull);
    EXPECT_TRUE(testdata::sameRows(ds, back));
    ASSERT_EQ(unpackDataSet(QByteArray(), back, &isNull), QString());
    EXPECT_TRUE(isNull);
    // Dropping the final byte cuts into the zlib checksum, so an error text is returned.
    EXPECT_FALSE(unpackDataSet(packed.left(packed.size() - 1), back).isEmpty());
    // A packed value that is not a packet inside.
    EXPECT_FALSE(unpackDataSet(PackData("hello"), back).isEmpty());
}

TEST(PackDataTest, StreamingDecodeHandlesRowsAcrossWindowsAndRefusesDamage)
{
    // Enough rows to cross many windows, texts of every length and one text larger than a
    // window.
    DataSet ds({FieldDef::make("No", FieldKind::Int32), FieldDef::make("Name", FieldKind::Text),
                FieldDef::make("Amount", FieldKind::Currency), FieldDef::make("Picture", FieldKind::Blob)});
    // Text lengths run from 1 to 300 characters, the Amount of every third row is null, and row
    // 15000 holds a 700 KiB blob.
    for (int i = 0; i < 30000; ++i) {
        ds.appendRow();
        ds.setInt32(i, 0, i);
        ds.setText(i, 1, QString(i % 300, QChar(u'a' + i % 26)) + QStringLiteral("货"));
        if (i % 3)
            ds.setCurrency(i, 2, Currency::fromRaw(i * 12345));
        if (i == 15000)
            ds.setBlob(i, 3, QByteArray(700 * 1024, 'x'));
    }
    const QByteArray packed = packDataSet(ds);
    DataSet back;
    ASSERT_EQ(unpackDataSet(packed, back), QString());
    EXPECT_TRUE(testdata::sameRows(ds, back));

    // The change log travels the same way.
    ds.setLogChanges(true);
    ds.setText(5, 1, QStringLiteral("改"));
    ds.removeRow(6);
    ASSERT_EQ(unpackDataSet(packChangeLog(ds), back), QString());
    // The change-log packet holds one modified row and one deleted row.
    EXPECT_EQ(back.rowCount(), 1);
    EXPECT_EQ(back.deletedRows().rowCount(), 1);

    // Damage anywhere in the packed form is refused by the streaming decoder as by UnpackData.
    for (qsizetype n = 0; n < packed.size(); n += 4999) {
        // Prefixes of 1, 5000, 9999 bytes and so on must each fail and leave back with no rows.
        EXPECT_FALSE(unpackDataSet(QByteArrayView(packed.constData(), n + 1), back).isEmpty()) << n;
        EXPECT_EQ(back.rowCount(), 0);
    }
    const QByteArray stream = packed.mid(4);
    const quint32 length = qFromLittleEndian<quint32>(packed.constData());
    // A length one too short or one too long, or a byte after the stream, is refused by
    // unpackDataSet and UnpackData alike.
    for (const QByteArray &bad : {withLength(length - 1, stream), withLength(length + 1, stream),
                                  withLength(length, stream + "x")}) {
        EXPECT_FALSE(unpackDataSet(bad, back).isEmpty());
        EXPECT_FALSE(UnpackData(bad).ok());
    }
    // A packed stream of valid zlib whose content is a packet with a lying row count.
    QByteArray lying = encodePacket(ds);
    qToLittleEndian<quint32>(0x7FFFFFFF, lying.data() + 12);
    // The damaged packet is wrapped in a valid pack, so only the packet decoding can refuse it.
    EXPECT_FALSE(unpackDataSet(PackData(lying), back).isEmpty());
}
