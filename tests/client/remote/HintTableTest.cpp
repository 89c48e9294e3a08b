/*
 * Tests the hint table, which maps numbered hints to names and texts, and the user-facing texts
 * composed from it. A HintTable is filled from a list of rows or from a data set with
 * InterfaceHintNo, InterfaceHintCode and InterfaceHintName columns, together with a caption that
 * appears in the unknown-code text. Before it is filled, it reports -1 as the network error code.
 * UsageHintText combines the table with a ModuleInfoLookup to say which record of which module
 * uses the data, and SmallModuleLookup is a fixed lookup for that. The translate hook is reset
 * around each test because it is set through a free function that every test shares.
 */
#include "RemoteTestSupport.h"

#include "client/remote/HintTable.h"
#include "client/remote/UsageHint.h"
#include "core/data/DataSet.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::remote;

namespace {

class HintTableTest : public ::testing::Test
{
protected:
    // Tests that install a translate hook would otherwise change the expected texts of later
    // tests.
    void SetUp() override { setTranslateHook({}); }
    void TearDown() override { setTranslateHook({}); }
};

TEST_F(HintTableTest, CodesAndTextsOfTheTable)
{
    HintTable hints;
    EXPECT_FALSE(hints.isLoaded());
    // Before the system data is loaded a failed call must not read as success.
    EXPECT_EQ(hints.networkConnectionErrorCode(), -1);
    // Before any fill, the unknown-code text uses frmInterfaceHint as its caption. After a fill it
    // uses the caption passed to fill.
    EXPECT_EQ(hints.textOf(5), QStringLiteral("【frmInterfaceHint】未知错误。"));

    hints.fill(test::testHintRows(), QStringLiteral("界面提示"));
    EXPECT_TRUE(hints.isLoaded());
    EXPECT_EQ(hints.networkConnectionErrorCode(), test::TestNetworkErrorCode);

    // An empty name maps to 0, and code 0 has an empty text, so "no hint" shows nothing. Unknown
    // names map to -1.
    EXPECT_EQ(hints.codeOf(QString()), 0);
    EXPECT_EQ(hints.codeOf(QStringLiteral("SaveHint_EditByOthers")), test::TestEditByOthersCode);
    EXPECT_EQ(hints.codeOf(QStringLiteral("NoSuchHint")), -1);
    EXPECT_EQ(hints.codeOf(QStringLiteral("savehint_editbyothers")), -1) << "names are case-sensitive";

    EXPECT_EQ(hints.textOf(0), QString());
    EXPECT_EQ(hints.textOf(test::TestEditByOthersCode), QStringLiteral("数据已被其他人修改，请刷新后再保存。"));
    EXPECT_EQ(hints.textOf(999), QStringLiteral("【界面提示】未知错误。"));
    // An unknown name gives -1, whose text is the unknown-code text.
    EXPECT_EQ(hints.textOfName(QStringLiteral("NoSuchHint")), QStringLiteral("【界面提示】未知错误。"));
    // An empty name gives code 0, and therefore empty text rather than the unknown-code text.
    EXPECT_EQ(hints.textOfName(QString()), QString());

    // A table without the network hint keeps -1.
    hints.fill({{3, QStringLiteral("Other"), QStringLiteral("其他")}});
    EXPECT_EQ(hints.networkConnectionErrorCode(), -1);
    EXPECT_EQ(hints.codeOf(QStringLiteral("SaveHint_EditByOthers")), -1);
}

TEST_F(HintTableTest, TextsAreTranslatedPieceByPiece)
{
    HintTable hints;
    hints.fill(test::testHintRows(), QStringLiteral("界面提示"));
    // The hook wraps each translated piece in angle brackets. The expected text shows that the
    // caption and "未知错误。" are translated separately, while the 【】 brackets around the caption are
    // not.
    setTranslateHook([](const QString &s) { return QStringLiteral("<") + s + QStringLiteral(">"); });
    EXPECT_EQ(hints.textOf(12), QStringLiteral("<数据已被其他记录使用。>"));
    EXPECT_EQ(hints.textOf(999), QStringLiteral("【<界面提示>】<未知错误。>"));
}

TEST_F(HintTableTest, FillsFromTheHintDataSet)
{
    DataSet table({FieldDef::make(QStringLiteral("InterfaceHintNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("InterfaceHintCode"), FieldKind::Text),
                   FieldDef::make(QStringLiteral("InterfaceHintName"), FieldKind::Text)});
    const auto add = [&table](int code, const QString &name, const QString &text) {
        const int r = table.appendRow();
        table.setInt32(r, 0, code);
        table.setText(r, 1, name);
        table.setText(r, 2, text);
    };
    add(90, QStringLiteral("NetworkConnectionError"), QStringLiteral("网络连接失败。"));
    add(7, QStringLiteral("SaveHint_EditByOthers"), QStringLiteral("已被修改。"));
    // This row has every field null, and it must not produce an entry.
    table.appendRow();  // a row without key is skipped

    HintTable hints;
    QString error;
    // Filling from a data set reports failure through the return value, with the reason in error.
    ASSERT_TRUE(hints.fill(table, QStringLiteral("界面提示"), &error)) << error.toStdString();
    EXPECT_EQ(hints.networkConnectionErrorCode(), 90);
    EXPECT_EQ(hints.textOf(7), QStringLiteral("已被修改。"));
    EXPECT_EQ(hints.codeOf(QStringLiteral("SaveHint_EditByOthers")), 7);

    DataSet wrong({FieldDef::make(QStringLiteral("InterfaceHintNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("InterfaceHintCode"), FieldKind::Text)});
    // The data set lacks the name column, so the fill fails and the error names that column.
    EXPECT_FALSE(hints.fill(wrong, QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("InterfaceHintName")));
    // A failed fill leaves the table as it was.
    EXPECT_EQ(hints.textOf(7), QStringLiteral("已被修改。"));
}

// Modules: 300 "客户" is base data with code field "CustomerCode" and name field "CustomerName";
// 301 "商品" is base data with a name field only; 400 "销售单" is a document module.
class SmallModuleLookup : public ModuleInfoLookup
{
public:
    // Modules 300 and 301 are base data; 400 is known only by name.
    QString moduleName(int moduleNo) const override
    {
        return QHash<int, QString>{{300, QStringLiteral("客户")}, {301, QStringLiteral("商品")},
                                   {400, QStringLiteral("销售单")}}
            .value(moduleNo);
    }
    bool isBaseDataModule(int moduleNo) const override { return moduleNo == 300 || moduleNo == 301; }
    QString codeFieldName(int moduleNo) const override
    {
        return moduleNo == 300 ? QStringLiteral("CustomerCode") : QString();
    }
    QString nameFieldName(int moduleNo) const override
    {
        return moduleNo == 300 ? QStringLiteral("CustomerName") : moduleNo == 301 ? QStringLiteral("GoodsName") : QString();
    }
    // Captions are keyed "moduleNo.field". nullopt means the main table lacks the field, and
    // UsageHintText then shows the key without a field part.
    std::optional<QString> mainTableFieldCaption(int moduleNo, const QString &field) const override
    {
        static const QHash<QString, QString> captions{{QStringLiteral("300.CustomerCode"), QStringLiteral("客户编号")},
                                                      {QStringLiteral("300.CustomerName"), QStringLiteral("客户名称")},
                                                      {QStringLiteral("301.GoodsName"), QStringLiteral("商品名称")}};
        const QString key = QString::number(moduleNo) + u'.' + field;
        if (!captions.contains(key))
            return std::nullopt;
        return captions.value(key);
    }
    // Values are keyed "moduleNo.key.field". nullopt means the record was not found, while
    // 301.8.GoodsName gives an empty string: a found record whose value is empty.
    std::optional<QString> recordFieldValue(int moduleNo, const QString &keyValue, const QString &field) const override
    {
        static const QHash<QString, QString> values{{QStringLiteral("300.5.CustomerCode"), QStringLiteral("C005")},
                                                    {QStringLiteral("300.5.CustomerName"), QStringLiteral("华东贸易")},
                                                    {QStringLiteral("301.8.GoodsName"), QString()}};
        const QString key = QString::number(moduleNo) + u'.' + keyValue + u'.' + field;
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
};

TEST_F(HintTableTest, UsageHintText)
{
    HintTable hints;
    hints.fill(test::testHintRows(), QStringLiteral("界面提示"));
    const SmallModuleLookup modules;
    const QString used = QStringLiteral("数据已被其他记录使用。");
    const QString rn = QStringLiteral("\r\n");

    struct Case
    {
        const char *what;
        int code;
        int usingModule;
        QString key;
        QString field;
        QString expected;
    };
    // Worked example: code 12, module 300, key 5, no field uses the code field CustomerCode. That
    // gives the caption 客户编号 and the value C005, so the text is two CRLFs, the module and field
    // line, the value line in 【 】, two CRLFs, then the hint text. Module 301 has no code field, so
    // the name field is used, and its empty value drops the value line. Key 77 keeps the field
    // caption but shows the key. Module 400 is not base data and shows only its key. Code 55 ends
    // with the unknown-code text.
    const QList<Case> cases = {
        {"code 0", 0, 300, QStringLiteral("5"), QString(), QString()},
        {"no using module", 12, 0, QStringLiteral("5"), QString(), used},
        {"no key", 12, 300, QString(), QString(), used},
        {"base data: code field and its value", 12, 300, QStringLiteral("5"), QString(),
         rn + rn + QStringLiteral("模块【客户】 - 字段【 客户编号 】") + rn + QStringLiteral("【 C005 】") + rn + rn + used},
        {"base data: the given field", 12, 300, QStringLiteral("5"), QStringLiteral("CustomerName"),
         rn + rn + QStringLiteral("模块【客户】 - 字段【 客户名称 】") + rn + QStringLiteral("【 华东贸易 】") + rn + rn + used},
        {"base data: name field when there is no code field; an empty value is left out", 12, 301,
         QStringLiteral("8"), QString(), rn + rn + QStringLiteral("模块【商品】 - 字段【 商品名称 】") + rn + rn + used},
        {"base data: a field the main table lacks shows the key", 12, 300, QStringLiteral("5"),
         QStringLiteral("Remark"), rn + rn + QStringLiteral("模块【客户】") + rn + QStringLiteral("【 5 】") + rn + rn + used},
        {"base data: a record the library lacks shows the key", 12, 300, QStringLiteral("77"), QString(),
         rn + rn + QStringLiteral("模块【客户】 - 字段【 客户编号 】") + rn + QStringLiteral("【 77 】") + rn + rn + used},
        {"document module: the key", 12, 400, QStringLiteral("20240501001"), QString(),
         rn + rn + QStringLiteral("模块【销售单】") + rn + QStringLiteral("【 20240501001 】") + rn + rn + used},
        {"unknown code", 55, 400, QStringLiteral("1"), QString(),
         rn + rn + QStringLiteral("模块【销售单】") + rn + QStringLiteral("【 1 】") + rn + rn
             + QStringLiteral("【界面提示】未知错误。")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UsageHintText(hints, modules, c.code, c.usingModule, c.key, c.field), c.expected) << c.what;
}

TEST_F(HintTableTest, MessageTexts)
{
    EXPECT_EQ(composeConnectionErrorText(),
              QStringLiteral("无法连接到服务器。\r\n如果您的设备无法连接网络，请向网络管理员寻求帮助。\r\n"
                             "如果您的设备可以正常连接网络，则可能是服务器出现了异常，请与软件提供商联系。"));
    // The server's version comes first and the client's second, each on its own CRLF-separated
    // line.
    EXPECT_EQ(composeVersionMismatch(654, 653),
              QStringLiteral("服务器已经升级。\r\n服务器[版本号]: 654\r\n您的[版本号]: 653\r\n请重新登陆。"));
    EXPECT_EQ(composePartnerUnreachable(QStringLiteral("10.0.0.8"), 605),
              QStringLiteral("无法连接到服务器。\r\n服务器地址：10.0.0.8端口号：605"));
    // With an empty first text, only the second is returned. Otherwise the two are joined by CRLF.
    EXPECT_EQ(composeConnectionFailure(QString(), QStringLiteral("Connection")), QStringLiteral("Connection"));
    EXPECT_EQ(composeConnectionFailure(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("A\r\nB"));

    setTranslateHook([](const QString &s) { return QStringLiteral("<") + s + QStringLiteral(">"); });
    // Each fixed piece is translated on its own, including the words inside the square brackets.
    // The version numbers are not translated.
    EXPECT_EQ(composeVersionMismatch(654, 653),
              QStringLiteral("<服务器已经升级。>\r\n<服务器>[<版本号>]: 654\r\n<您的>[<版本号>]: 653\r\n<请重新登陆。>"));
}

}
