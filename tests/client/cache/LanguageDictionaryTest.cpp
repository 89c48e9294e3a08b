// The phrase table and the translation rules.
#include "client/cache/LanguageDictionary.h"
#include "client/cache/SimplifiedToTraditional.h"

#include "client/app/SeedCacheFiles.h"
#include "client/basedata/list/RefreshAgeText.h"
#include "client/remote/RemoteTexts.h"
#include "client/windows/base/TranslateText.h"
#include "core/util/DateTranslation.h"
#include "client/app/LoginState.h"

#include <gtest/gtest.h>

using namespace tessaro;
using namespace tessaro::cache;

namespace {

// The position in this list is the language number passed to translate: 0 Chinese, 1 English, 2
// French, 4 Russian, 7 TraditionalChinese.
const QStringList Languages = {"Chinese", "English", "French", "Spanish", "Russian", "Arabic", "Portuguese",
                               "TraditionalChinese"};

// Every column is text. Column 0 gets the Chinese and column 1 the English, and column 2, when the
// table has it, gets "fr:" plus the English, so French results can be predicted. All other columns
// stay NULL.
DataSet phraseTable(std::initializer_list<std::pair<const char *, const char *>> phrases, const QStringList &columns = Languages)
{
    QList<FieldDef> fields;
    for (const QString &c : columns)
        fields.append(FieldDef::make(c, FieldKind::Text));
    DataSet d(fields);
    for (const auto &[chinese, english] : phrases) {
        const int r = d.appendRow();
        d.setText(r, 0, QString::fromUtf8(chinese));
        d.setText(r, 1, QString::fromUtf8(english));
        if (columns.size() > 2)
            d.setText(r, 2, QStringLiteral("fr:") + QString::fromUtf8(english));
    }
    return d;
}

// Eight phrases; "空白" has an empty English cell, which lets the tests check how an empty
// translation is treated.
LanguageDictionary dictionary()
{
    LanguageDictionary d;
    d.build(phraseTable({{"商品", "Goods"}, {"编号", "Code"}, {"数量", "Quantity"}, {"入库", "Stock In"},
                         {"统计", "Statistics"}, {"客户", "Customer"}, {"供应商", "Supplier"}, {"空白", ""}}));
    return d;
}

}

TEST(LanguageDictionaryTest, TranslationRules)
{
    const LanguageDictionary d = dictionary();
    struct Case
    {
        const char *text;
        int language;
        const char *expected;
    };
    // The cases show how a phrase is found inside a longer text: known words are translated and
    // joined with a space, an ASCII tail is kept, and each side of "|" is translated on its own.
    const Case cases[] = {
        {"商品", 0, "商品"},                        // Chinese leaves every text alone
        {"商品", 1, "Goods"},                       // an exact phrase
        {"商品", 2, "fr:Goods"},
        {"未知的词", 1, "未知的词"},                 // a missing phrase stays
        {"", 1, ""},
        {"商品编号", 1, "Goods Code"},              // suffix word after a known phrase
        {"入库统计", 1, "Stock In Statistics"},     // prefix word before a known phrase
        {"数量:", 1, "Quantity:"},                  // an ASCII tail stays as it is
        {"数量(F2)", 1, "Quantity(F2)"},
        {"客户|供应商", 1, "Customer|Supplier"},    // both halves of "|"
        {"客户|", 1, "Customer|"},
        {"F2", 1, "F2"},                            // only tail characters
        {"空白", 1, "空白"},                         // an empty cell counts as unknown
        {"商品", 9, "商品"},                         // a column the table does not have
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(d.translate(QString::fromUtf8(c.text), c.language), QString::fromUtf8(c.expected));
    }
}

TEST(LanguageDictionaryTest, TraditionalChineseByMapping)
{
    const LanguageDictionary d = dictionary();
    // Language 7 has only NULL cells in the table, so the result comes from the character mapping.
    // Characters that do not change ("商品") and the ASCII after ":" pass through as they are.
    EXPECT_EQ(d.translate(QStringLiteral("发展这个软件"), 7), QStringLiteral("發展這個軟件"));
    EXPECT_EQ(d.translate(QStringLiteral("商品编号:A1"), 7), QStringLiteral("商品編號:A1"));
    // A floor on the mapping's size, so an empty or cut-down table fails here.
    EXPECT_GT(simplifiedToTraditionalPairCount(), 2000);
    // Characters outside the mapping, and a lone surrogate, pass unchanged.
    const QString odd = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    EXPECT_EQ(toTraditionalChinese(odd), odd);
}

TEST(LanguageDictionaryTest, UserPhrasesExtendAndOverride)
{
    LanguageDictionary d = dictionary();
    // The user's table: language columns by name, its own key after them; empty cells keep
    // the known translation.
    DataSet user = phraseTable({{"商品", "Product"}, {"仓库", "Warehouse"}, {"客户", ""}},
                               {"Chinese", "English", "UserLanguageNo"});
    // Merges by column name. A non-empty user cell overrides ("商品" becomes Product in English,
    // while French keeps fr:Goods), and a new phrase is added. The empty English cell for "客户"
    // keeps Customer. Eight phrases plus "仓库" makes nine.
    d.extend(user);
    EXPECT_EQ(d.translate(QStringLiteral("商品"), 1), QStringLiteral("Product"));
    EXPECT_EQ(d.translate(QStringLiteral("商品"), 2), QStringLiteral("fr:Goods"));
    EXPECT_EQ(d.translate(QStringLiteral("仓库"), 1), QStringLiteral("Warehouse"));
    EXPECT_EQ(d.translate(QStringLiteral("客户"), 1), QStringLiteral("Customer"));
    EXPECT_EQ(d.phraseCount(), 9);
    EXPECT_EQ(d.displayNames().at(4), QStringLiteral("Русский язык"));
    // A non-Chinese language appends "_" and its column name to the field; language 0 returns the
    // base name.
    EXPECT_EQ(d.languageFieldName(QStringLiteral("ColorName"), 1), QStringLiteral("ColorName_English"));
    EXPECT_EQ(d.languageFieldName(QStringLiteral("ColorName"), 0), QStringLiteral("ColorName"));
}

TEST(LanguageDictionaryTest, PrimaryNameInTheCurrentLanguage)
{
    const LanguageDictionary d = dictionary();
    // Only the base and the English columns exist, so language 2 has no column of its own.
    DataSet colours({FieldDef::make(QStringLiteral("ColorName"), FieldKind::Text),
                     FieldDef::make(QStringLiteral("ColorName_English"), FieldKind::Text)});
    colours.appendRow();
    colours.setText(0, 0, QStringLiteral("红"));
    colours.setText(0, 1, QStringLiteral("Red"));
    colours.appendRow();
    colours.setText(1, 0, QStringLiteral("蓝"));
    // Row 0 has an English value; row 1's English cell is NULL and falls back to the base name, as
    // does language 2, which has no column at all.
    EXPECT_EQ(d.primaryNameValue(colours, 0, QStringLiteral("ColorName"), 1), QStringLiteral("Red"));
    EXPECT_EQ(d.primaryNameValue(colours, 1, QStringLiteral("ColorName"), 1), QStringLiteral("蓝"));
    EXPECT_EQ(d.primaryNameValue(colours, 0, QStringLiteral("ColorName"), 2), QStringLiteral("红"));
}

TEST(LanguageDictionaryTest, InstalledAsTheProgramsTranslation)
{
    // The global dictionary is installed as the program's translation. The login state's language
    // flag then selects English for TranslateText, remote::translated and translateDateText alike.
    languageDictionary() = dictionary();
    installTranslation();
    setLanguageFlag(loginState(), 1);
    EXPECT_EQ(TranslateText("商品编号"), QStringLiteral("Goods Code"));
    EXPECT_EQ(remote::translated(QStringLiteral("数量")), QStringLiteral("Quantity"));
    EXPECT_EQ(translateDateText(QStringLiteral("客户")), QStringLiteral("Customer"));
    setLanguageFlag(loginState(), 0);
    EXPECT_EQ(TranslateText("商品"), QStringLiteral("商品"));
    // Clears the global hook and dictionary so later tests in the same process see untranslated
    // text.
    setTranslateTextHook({});
    languageDictionary().clear();
}

// The English interface with the program's own phrase table: texts a user met still in Chinese
// are translated, and the age of the last refresh reads as a sentence.
TEST(EnglishInterface, PhrasesOfTheListsAndTheRefreshAge)
{
    // Reads the authored phrase table from the source tree; an empty text means the read
    // succeeded.
    DataSet phrases;
    ASSERT_EQ(ReadAuthoredSystemTable(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"), QStringLiteral("frmSystemLanguage"), phrases),
              QString());
    LanguageDictionary dictionary;
    dictionary.build(phrases);
    // The hook captures the local dictionary by reference, so it is removed at the end, before
    // that dictionary goes out of scope.
    setTranslateTextHook([&dictionary](const QString &text) { return dictionary.translate(text, 1); });
    const struct
    {
        const char *chinese;
        const char *english;
    } cases[] = {{"查找", "Find"},
                 {"筛选", "Filter"},
                 {"输入编码或名称筛选", "Type a code or name to filter"},
                 {"记住【密码】", "Remember [password]"},
                 {"此功能在本版本中尚未提供。", "This function is not available in this version yet."}};
    for (const auto &c : cases)
        EXPECT_EQ(TranslateText(QString::fromUtf8(c.chinese)), QString::fromUtf8(c.english)) << c.chinese;
    // 67 seconds gives 1 minute 7 seconds, and 2 * 86400 + 3600 gives 2 days 1 hour. The caption
    // also passes through the translate hook: once the hook is cleared, the same call comes out in
    // Chinese.
    EXPECT_EQ(LastRefreshCaption(67), QStringLiteral("Last refresh: 1 minute 7 seconds ago"));
    EXPECT_EQ(ElapsedTimeText(2 * 86400 + 3600), QStringLiteral("2 days 1 hour"));
    EXPECT_EQ(ElapsedTimeText(0), QStringLiteral("0 seconds"));
    setTranslateTextHook({});
    EXPECT_EQ(LastRefreshCaption(67), QStringLiteral("最后【刷新】：1 分钟 7 秒 以前"));
}
