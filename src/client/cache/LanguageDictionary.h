#pragma once

#include "core/data/DataSet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tessaro::cache {

// The phrase table every displayed text is translated with: one column per language, as the
// columns of the system table "frmSystemLanguage" come ("Chinese", "English", ..., column 0 the
// Chinese text), one row per distinct Chinese text. The account set's own phrases
// ("frmUserLanguage") are laid over it by column name: they add phrases or replace cells.
class LanguageDictionary
{
public:
    static constexpr int ChineseColumn = 0;
    static constexpr int TraditionalChineseColumn = 7;

    // Replaces columns and phrases with those of the phrase table. Rows without a Chinese text
    // are skipped; a Chinese text met again updates its row.
    void build(const DataSet &systemLanguage);
    // Adds or overrides phrases from another table with a "Chinese" column; its other columns
    // are matched to the language columns by name (others are ignored). An empty cell does not
    // clear a known translation.
    void extend(const DataSet &userLanguage);
    void clear();

    bool isBuilt() const { return !m_columns.isEmpty(); }
    // The language columns in column order, and their display names ("中文", "English",
    // "Français", "Español", "Русский язык", "العربية", "Português", "繁體中文"; empty for other
    // columns).
    const QStringList &languageColumns() const { return m_columns; }
    QStringList displayNames() const;
    static QString displayNameOf(QStringView column);
    int phraseCount() const { return int(m_rows.size()); }

    // The cell of a phrase in a language column; empty when the phrase or the cell is missing.
    QString phrase(const QString &chinese, int language) const;

    // The text in language `language` (the column index):
    // 1. language 0 and the empty text are returned unchanged;
    // 2. language 7 is the character mapping to Traditional Chinese, without the phrase table;
    // 3. a known phrase gives its cell (an empty cell counts as unknown);
    // 4. a text ending in "序号", "编号", "名称", "报表" or "审核标志" whose front is a known
    //    phrase: translated front + " " + translated word;
    // 5. a text starting with "入库", "退回" or "统计" whose rest is a known phrase: translated
    //    word + " " + translated rest;
    // 6. otherwise a tail of ASCII letters, digits, "_", blanks, "%&()+:[]" and the arrows
    //    U+2190..U+2193 stays as it is and the text before it is translated; without a tail, a
    //    text holding "|" is translated on both sides of the first "|"; else it is unchanged.
    QString translate(const QString &text, int language) const;

    // Name of a field in a language column: the name itself for column 0, else name + "_" +
    // the column's name ("ColorName_English").
    QString languageFieldName(const QString &fieldName, int language) const;
    // A PrimaryName value in the current language: the language field's value when the row has
    // that column and it is not empty, else the field's own value (as display text).
    QString primaryNameValue(const DataSet &rows, int row, const QString &fieldName, int language) const;

private:
    void addRows(const DataSet &table, bool byName);
    // Exact phrase or empty.
    QString exact(const QString &text, int language) const;
    // Exact phrase, or the text itself.
    QString exactOrSelf(const QString &text, int language) const;

    QStringList m_columns;
    QList<QStringList> m_rows;
    QHash<QString, int> m_index;
};

// The process-wide phrase table.
LanguageDictionary &languageDictionary();

// Builds the process-wide table from the cache file "frmSystemLanguage.dataset" of a cache folder
// (at the very start, before the system data is loaded). Empty text on success, else the reason;
// the caller shows "安装包不正确。" with it.
QString buildLanguageDictionaryFromCache(const QString &systemDataFolder);

// The text in the language of the login (LoginState::LanguageFlag), through the process-wide table.
QString translateWithDictionary(const QString &text);
// Makes translateWithDictionary the program's TranslateText (and so the translation of the
// server-call messages and the date captions).
void installTranslation();

}
