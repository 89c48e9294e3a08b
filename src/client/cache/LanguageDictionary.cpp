/*
 * Keeps a phrase table keyed by Chinese text, with one string cell per language column, and
 * translates texts against it. build takes the columns and rows of the system table by position,
 * and extend lays further rows over it by column name. Both go through addRows, which keeps
 * m_index (Chinese text to row number) in step with m_rows. translate tries a whole phrase first,
 * then fixed suffix and prefix words, then splits off a tail of untranslated characters. A
 * process-wide instance is filled from a cache file and installed as the program's translation
 * hook.
 */
#include "client/cache/LanguageDictionary.h"

#include "client/cache/SimplifiedToTraditional.h"
#include "client/windows/base/TranslateText.h"
#include "core/data/Packet.h"
#include "client/app/LoginState.h"

#include <QFile>

namespace tessaro::cache {

namespace {

const char *const ChineseColumnName = "Chinese";

// Characters that may end a text without being translated: ASCII letters and digits, "_",
// blank, "%&()+:[]" and the arrows U+2190..U+2193.
bool isTailChar(QChar c)
{
    // Compared as UTF-16 code units, so non-ASCII letters such as accented Latin ones are not tail
    // characters.
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    switch (u) {
    case u'_': case u' ': case u'%': case u'&': case u'(': case u')': case u'+': case u':': case u'[': case u']':
        return true;
    default:
        return u >= 0x2190 && u <= 0x2193;
    }
}

QString cellText(const DataSet &table, int row, int column)
{
    // A NULL cell reads as the empty text, which addRows treats as no key, or in name mode as no
    // translation.
    if (table.isNull(row, column))
        return QString();
    // Non-text kinds go through their display form, so a numeric or date cell still yields a
    // string key.
    return table.kind(column) == FieldKind::Text ? table.text(row, column) : table.displayText(row, column);
}

}

void LanguageDictionary::clear()
{
    m_columns.clear();
    m_rows.clear();
    m_index.clear();
}

void LanguageDictionary::build(const DataSet &systemLanguage)
{
    // build starts over: the earlier columns, rows and index are dropped before the new column
    // list is taken from the table's fields.
    clear();
    for (const FieldDef &f : systemLanguage.fields())
        m_columns.append(f.name);
    m_index.reserve(systemLanguage.rowCount());
    addRows(systemLanguage, false);
}

void LanguageDictionary::extend(const DataSet &userLanguage)
{
    // Without a column list there is nothing to match names against, so a table given before build
    // is ignored.
    if (m_columns.isEmpty())
        return;
    addRows(userLanguage, true);
}

void LanguageDictionary::addRows(const DataSet &table, bool byName)
{
    int keyColumn = table.fieldIndex(QString::fromLatin1(ChineseColumnName));
    // In position mode a table lacking a "Chinese" column uses its first column as the key; in
    // name mode such a table adds nothing.
    if (keyColumn < 0 && !byName && table.fieldCount() > 0)
        keyColumn = 0;
    if (keyColumn < 0)
        return;
    // Language column -> column of the table.
    QList<int> sources(m_columns.size(), -1);
    for (int i = 0; i < m_columns.size(); ++i)
        sources[i] = byName ? table.fieldIndex(m_columns[i]) : (i < table.fieldCount() ? i : -1);
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString chinese = cellText(table, r, keyColumn);
        if (chinese.isEmpty())
            continue;
        // A repeated Chinese text reuses its row, so later rows overwrite cells instead of adding
        // a duplicate phrase.
        auto it = m_index.constFind(chinese);
        int row;
        if (it == m_index.constEnd()) {
            row = int(m_rows.size());
            m_index.insert(chinese, row);
            m_rows.append(QStringList());
            // Each new row gets one empty cell per language column, so cells[i] below stays in
            // range.
            m_rows.last().resize(m_columns.size());
        } else {
            row = it.value();
        }
        QStringList &cells = m_rows[row];
        for (int i = 0; i < m_columns.size(); ++i) {
            if (sources[i] < 0)
                continue;
            const QString value = cellText(table, r, sources[i]);
            // In name mode an empty cell keeps the translation already there; in position mode it
            // overwrites it.
            if (byName && value.isEmpty())
                continue;
            cells[i] = value;
        }
        // Cell 0 always ends up holding the key text, whichever table column it came from.
        cells[0] = chinese;
    }
}

QString LanguageDictionary::displayNameOf(QStringView column)
{
    // Built on first call; a column name not in the table gives an empty string.
    static const QHash<QString, QString> names = {
        {QStringLiteral("Chinese"), QStringLiteral("中文")},
        {QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("French"), QStringLiteral("Français")},
        {QStringLiteral("Spanish"), QStringLiteral("Español")},
        {QStringLiteral("Russian"), QStringLiteral("Русский язык")},
        {QStringLiteral("Arabic"), QStringLiteral("العربية")},
        {QStringLiteral("Portuguese"), QStringLiteral("Português")},
        {QStringLiteral("TraditionalChinese"), QStringLiteral("繁體中文")},
    };
    return names.value(column.toString());
}

QStringList LanguageDictionary::displayNames() const
{
    QStringList out;
    for (const QString &c : m_columns)
        out.append(displayNameOf(c));
    return out;
}

QString LanguageDictionary::phrase(const QString &chinese, int language) const
{
    return exact(chinese, language);
}

QString LanguageDictionary::exact(const QString &text, int language) const
{
    const auto it = m_index.constFind(text);
    // Unknown texts and out-of-range language numbers give an empty result instead of reading
    // outside the row.
    if (it == m_index.constEnd() || language < 0 || language >= m_columns.size())
        return QString();
    return m_rows[it.value()].at(language);
}

QString LanguageDictionary::exactOrSelf(const QString &text, int language) const
{
    const QString t = exact(text, language);
    // An empty cell counts as no translation, so the original text is kept.
    return t.isEmpty() ? text : t;
}

QString LanguageDictionary::translate(const QString &text, int language) const
{
    // Column 0 and negative language numbers return the text untranslated.
    if (language <= ChineseColumn || text.isEmpty())
        return text;
    // Column 7 is handled by the character mapping before the range check, so it works even when
    // the phrase table has fewer columns.
    if (language == TraditionalChineseColumn)
        return toTraditionalChinese(text);
    if (language >= m_columns.size())
        return text;

    const QString whole = exact(text, language);
    if (!whole.isEmpty())
        return whole;

    static const char16_t *const suffixes[] = {u"序号", u"编号", u"名称", u"报表", u"审核标志"};
    for (const char16_t *word : suffixes) {
        const QString w = QString::fromUtf16(word);
        // The text must be longer than the word, and its front must itself be a known phrase.
        // Example: a text whose front is known as "Goods" becomes "Goods " plus the cell of the
        // suffix word, or the suffix word itself when that cell is empty.
        if (text.size() > w.size() && text.endsWith(w)) {
            const QString front = exact(text.left(text.size() - w.size()), language);
            if (!front.isEmpty())
                return front + u' ' + exactOrSelf(w, language);
        }
    }
    static const char16_t *const prefixes[] = {u"入库", u"退回", u"统计"};
    for (const char16_t *word : prefixes) {
        const QString w = QString::fromUtf16(word);
        // Same rule at the front: the prefix word's translation (or the word itself), a blank,
        // then the translated rest.
        if (text.size() > w.size() && text.startsWith(w)) {
            const QString rest = exact(text.mid(w.size()), language);
            if (!rest.isEmpty())
                return exactOrSelf(w, language) + u' ' + rest;
        }
    }

    qsizetype split = text.size() - 1;
    // Walks back from the end over tail characters, so split ends on the last character that needs
    // translating.
    while (split >= 0 && isTailChar(text.at(split)))
        --split;
    // A text made only of tail characters has nothing to translate.
    if (split < 0)
        return text;
    const QString head = text.left(split + 1);
    const QString tail = text.mid(split + 1);
    // Example: for a text ending in " (kg)", that tail is kept as it is and the front goes through
    // every rule again.
    if (!tail.isEmpty())
        return translate(head, language) + tail;
    // Reached only when the last character is not a tail character and no earlier rule matched.
    // Each side of the first "|" is translated again, and an empty right side stays empty.
    const qsizetype bar = head.indexOf(u'|');
    if (bar >= 0) {
        const QString right = head.mid(bar + 1);
        return translate(head.left(bar), language) + u'|' + (right.isEmpty() ? right : translate(right, language));
    }
    return text;
}

QString LanguageDictionary::languageFieldName(const QString &fieldName, int language) const
{
    // Column 0 and out-of-range numbers give the plain field name.
    if (language <= 0 || language >= m_columns.size())
        return fieldName;
    return fieldName + u'_' + m_columns[language];
}

QString LanguageDictionary::primaryNameValue(const DataSet &rows, int row, const QString &fieldName, int language) const
{
    // Example: for a language column named "English", field "ColorName" is first looked up as
    // "ColorName_English" in the row's dataset.
    if (language > 0) {
        const int c = rows.fieldIndex(languageFieldName(fieldName, language));
        if (c >= 0 && !rows.isNull(row, c)) {
            const QString v = cellText(rows, row, c);
            if (!v.isEmpty())
                return v;
        }
    }
    const int c = rows.fieldIndex(fieldName);
    // A missing field gives an empty text rather than an error.
    return c < 0 ? QString() : cellText(rows, row, c);
}

LanguageDictionary &languageDictionary()
{
    static LanguageDictionary dictionary;
    return dictionary;
}

QString buildLanguageDictionaryFromCache(const QString &systemDataFolder)
{
    QString folder = systemDataFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString path = folder + QStringLiteral("frmSystemLanguage.dataset");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + QStringLiteral(": ") + file.errorString();
    DataSet rows;
    // The whole file is decoded as one packet; on any error the dictionary is left as it was and
    // the reason is returned with the path.
    const QString error = decodePacket(file.readAll(), rows);
    if (!error.isEmpty())
        return path + QStringLiteral(": ") + error;
    languageDictionary().build(rows);
    return QString();
}

QString translateWithDictionary(const QString &text)
{
    return languageDictionary().translate(text, loginState().LanguageFlag);
}

void installTranslation()
{
    // The lambda calls translateWithDictionary, so each translation reads the login's current
    // language at call time.
    setTranslateTextHook([](const QString &text) { return translateWithDictionary(text); });
}

}
