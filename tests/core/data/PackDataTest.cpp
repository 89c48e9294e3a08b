#include "DataFixtures.h"

#include "core/data/PackData.h"
#include "core/data/Packet.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace tessaro;

namespace {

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

QByteArray withLength(quint32 declared, const QByteArray &stream)
{
    QByteArray out(4, 0);
    qToLittleEndian(declared, out.data());
    return out + stream;
}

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
    ASSERT_EQ(unpackDataSet(packed, back, &isNull), QString());
    EXPECT_FALSE(isNull);
    EXPECT_TRUE(testdata::sameRows(ds, back));
    ASSERT_EQ(unpackDataSet(QByteArray(), back, &isNull), QString());
    EXPECT_TRUE(isNull);
    EXPECT_FALSE(unpackDataSet(packed.left(packed.size() - 1), back).isEmpty());
    // A packed value that is not a packet inside.
    EXPECT_FALSE(unpackDataSet(PackData("hello"), back).isEmpty());
}
