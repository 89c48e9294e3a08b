// The tables a real server serves from the shipped system data equal the folder's conversion in
// core, which the client uses to picture windows without a server and the metadata walk uses.
#include "core/data/PackData.h"
#include "core/protocol/RpcTransport.h"
#include "core/systemdata/SystemDataFiles.h"
#include "core/systemdata/SystemTablesFromFiles.h"
#include "support/ServerProcess.h"
#include "support/TestCalls.h"

#include <gtest/gtest.h>

using namespace tessaro;
using protocol::Value;

namespace {

// The entry names of the system-data list, as the client derives them from "frmModule".
QStringList entryNames(const DataSet &modules)
{
    QStringList names{QStringLiteral("frmModule"), QStringLiteral("frmModuleSQL"), QStringLiteral("frmModuleField"),
                      QStringLiteral("frmOrderModuleFieldTemplate"), QStringLiteral("frmReportModuleFieldTemplate")};
    const int no = modules.fieldIndex(u"ModuleNo"), code = modules.fieldIndex(u"ModuleCode"),
              type = modules.fieldIndex(u"ModuleTypeCode");
    for (int row = 0; row < modules.rowCount(); ++row) {
        if (modules.text(row, type) != QLatin1String("BaseData"))
            continue;
        if (modules.integerValue(row, no) > 9999)
            break;
        const QString c = modules.text(row, code);
        if (c.size() > 3 && !names.contains(c))
            names << c;
    }
    return names;
}

// The first difference of names, row counts or cell values; empty when the tables agree.
QString firstDifference(const DataSet &served, const DataSet &converted)
{
    QStringList servedNames, convertedNames;
    for (const FieldDef &f : served.fields())
        servedNames << f.name;
    for (const FieldDef &f : converted.fields())
        convertedNames << f.name;
    if (servedNames != convertedNames)
        return QStringLiteral("columns %1 / %2").arg(servedNames.join(u','), convertedNames.join(u','));
    if (served.rowCount() != converted.rowCount())
        return QStringLiteral("rows %1 / %2").arg(served.rowCount()).arg(converted.rowCount());
    for (int row = 0; row < served.rowCount(); ++row) {
        for (int c = 0; c < served.fieldCount(); ++c) {
            if (served.isNull(row, c) != converted.isNull(row, c) || served.keyText(row, c) != converted.keyText(row, c))
                return QStringLiteral("row %1 %2: '%3' / '%4'")
                    .arg(row)
                    .arg(servedNames[c], served.keyText(row, c), converted.keyText(row, c));
        }
    }
    return {};
}

TEST(ServedSystemTables, EqualTheFolderConversion)
{
    systemdata::SystemDataSet files;
    systemdata::SystemDataError error;
    const QString folder = QStringLiteral(TESSARO_SOURCE_DIR "/systemdata");
    ASSERT_TRUE(systemdata::SystemDataFiles::load(folder, &files, &error)) << error.toString().toStdString();
    const SystemTables converted = systemdata::SystemTablesFromFiles(files);

    test::ServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--system-data"), folder})) << server.output().toStdString();
    protocol::RpcTransport rpc(QStringLiteral("127.0.0.1"), server.port());

    const QStringList names = entryNames(converted.value(QStringLiteral("frmModule")));
    ASSERT_GT(names.size(), 5);
    for (int i = 0; i < names.size(); ++i) {
        auto reply = test::callMethod(rpc, "InterfaceGetSystemDataByIndex", {Value::fromInteger(i), Value::fromInteger(0)});
        ASSERT_TRUE(reply.ok()) << qPrintable(names[i]);
        DataSet served;
        ASSERT_EQ(unpackDataSet(reply.reply.result.toPacket(), served), QString()) << qPrintable(names[i]);
        ASSERT_TRUE(converted.contains(names[i])) << qPrintable(names[i]);
        EXPECT_EQ(firstDifference(served, converted.value(names[i])).toStdString(), "") << qPrintable(names[i]);
    }
    // The list has no entry past the last one derived here.
    auto past = test::callMethod(rpc, "InterfaceGetSystemDataByIndex", {Value::fromInteger(int(names.size())), Value::fromInteger(0)});
    EXPECT_TRUE(past.reply.result.isNull());
}

}
