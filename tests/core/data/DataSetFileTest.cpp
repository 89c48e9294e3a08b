// Dataset files are written whole or not at all.
#include "DataFixtures.h"

#include "core/data/DataSetFile.h"
#include "core/data/Packet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaro;

TEST(DataSetFileTest, AWriteReplacesTheFileWholeOrLeavesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("frmGoods_1.dataset"));
    const DataSet rows = testdata::allKindsDataSet();
    ASSERT_EQ(writeDataSetFile(path, rows), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DataSet back;
    EXPECT_EQ(decodePacket(file.readAll(), back), QString());
    EXPECT_EQ(back.rowCount(), rows.rowCount());
    file.close();

    // A second write replaces it; nothing is left beside it.
    DataSet fewer = rows;
    fewer.removeRow(0);
    ASSERT_EQ(writeDataSetFile(path, fewer), QString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("frmGoods_1.dataset")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), encodePacket(fewer));
    file.close();

    // A write that cannot happen says where and leaves the old file as it was.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.dataset"));
    const QString error = writeDataSetFile(missing, rows);
    EXPECT_TRUE(error.startsWith(missing + QStringLiteral(": "))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), encodePacket(fewer));
}
