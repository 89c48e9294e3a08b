/*
 * Turns a condition text into a flat token vector in one left-to-right pass and stops at the first
 * character that does not fit the grammar. Each pass of the main loop picks a token kind by its
 * first character, tried in this order: quoted text, bare word, bracketed name, number, then
 * operators. Each token records its start offset and its source length, so the parser can point
 * errors back into the text. Every refusal goes through fail, which fills the optional error, and
 * the function then returns no tokens. On success the vector ends with an End token placed at the
 * text length.
 */
#include "core/sql/ConditionLexer.h"

#include <QSet>

namespace tessaro::sql {

namespace {

// Only ASCII letters and underscore start a name. Any other letter, such as an accented one, falls
// through to the operator branch and is refused as an unexpected character.
bool isIdentStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isIdentChar(QChar c)
{
    return isIdentStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Words that only another statement, a sub-query or a clause of its own would use.
const QSet<QString> &forbiddenWords()
{
    // Built once on first use and held in lower case. The tokenizer lowers each finished word
    // before the lookup, so DROP and Drop are refused alike.
    static const QSet<QString> words = {
        QStringLiteral("union"),   QStringLiteral("intersect"), QStringLiteral("except"),
        QStringLiteral("insert"),  QStringLiteral("update"),    QStringLiteral("delete"),
        QStringLiteral("drop"),    QStringLiteral("create"),    QStringLiteral("alter"),
        QStringLiteral("truncate"), QStringLiteral("merge"),    QStringLiteral("replace"),
        QStringLiteral("exec"),    QStringLiteral("execute"),   QStringLiteral("declare"),
        QStringLiteral("grant"),   QStringLiteral("revoke"),    QStringLiteral("into"),
        QStringLiteral("from"),    QStringLiteral("where"),     QStringLiteral("having"),
        QStringLiteral("join"),    QStringLiteral("pragma"),    QStringLiteral("attach"),
        QStringLiteral("detach"),  QStringLiteral("vacuum"),    QStringLiteral("with"),
        QStringLiteral("values"),  QStringLiteral("returning"), QStringLiteral("limit"),
        QStringLiteral("offset"),  QStringLiteral("waitfor"),   QStringLiteral("copy"),
        QStringLiteral("begin"),   QStringLiteral("commit"),    QStringLiteral("rollback"),
        QStringLiteral("savepoint"), QStringLiteral("release"), QStringLiteral("shutdown"),
        QStringLiteral("call"),    QStringLiteral("do"),        QStringLiteral("set"),
        QStringLiteral("analyze"), QStringLiteral("reindex"),   QStringLiteral("load"),
    };
    return words;
}

// Always returns false, so a caller can report and give up in one step. The detail is cleared so
// that a message from an earlier failure does not stay with the new code. A null error only drops
// the report.
bool fail(ConditionError *error, ConditionErrorCode code, ConditionPart part, QString piece, int position)
{
    if (error) {
        error->code = code;
        error->part = part;
        error->piece = std::move(piece);
        error->position = position;
        error->detail.clear();
    }
    return false;
}

// Renders the offending character for the error piece. A complete surrogate pair is shown as
// itself. A non-printable, blank or lone surrogate character is shown as U+ and four upper-case
// hex digits, so a no-break space (0xA0) becomes U+00A0.
QString describeCharacter(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return text.mid(i, 2).toString();
    if (!c.isPrint() || c.isSpace() || c.isSurrogate())
        return QStringLiteral("U+") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QString(c);
}

}

std::optional<std::vector<ConditionToken>> tokenizeCondition(QStringView text, ConditionPart part,
                                                             ConditionError *error)
{
    using K = ConditionToken::Kind;
    using C = ConditionErrorCode;
    // The length check runs before any scanning. An oversized text is refused with position -1 and
    // a detail giving its length and the limit, e.g. 200001 against 200000.
    if (text.size() > ConditionLimits::MaxTextLength) {
        fail(error, C::TooLong, part, QString(), -1);
        if (error)
            error->detail = QStringLiteral("%1 个字符，最多 %2 个").arg(text.size()).arg(ConditionLimits::MaxTextLength);
        return std::nullopt;
    }

    std::vector<ConditionToken> tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const int start = int(i);
        if (isBlank(c)) {
            ++i;
            continue;
        }
        ConditionToken t;
        t.position = start;

        // Texts: '...' and N'...', quotes doubled inside.
        if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && text[i + 1] == u'\'')) {
            // Skips the opening quote, or the N and the quote. N'x' yields the same Text token as
            // 'x'; only its length differs (4 against 3).
            i += c == u'\'' ? 1 : 2;
            QString value;
            bool closed = false;
            while (i < n) {
                const QChar d = text[i];
                if (d == u'\'') {
                    // A doubled quote adds one quote to the value and does not close the text, so
                    // 'it''s' gives it's.
                    if (i + 1 < n && text[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                // A high surrogate is kept only together with the low surrogate right after it. A
                // pair cut off at the end of the text is refused, and so is a stray low surrogate
                // below.
                if (d.isHighSurrogate()) {
                    if (i + 1 >= n || !text[i + 1].isLowSurrogate()) {
                        fail(error, C::UnexpectedCharacter, part, describeCharacter(text, i), int(i));
                        return std::nullopt;
                    }
                    value += d;
                    value += text[i + 1];
                    i += 2;
                    continue;
                }
                // Tab, CR and LF stay allowed inside texts. Every other C0 control character and
                // DEL (0x7f) is refused.
                if (d.isLowSurrogate() || (d.unicode() < 0x20 && !isBlank(d)) || d.unicode() == 0x7f) {
                    fail(error, C::UnexpectedCharacter, part, describeCharacter(text, i), int(i));
                    return std::nullopt;
                }
                value += d;
                ++i;
            }
            // Reaching the end without a closing quote is reported at the opening position, with
            // at most the first 20 characters as the piece.
            if (!closed) {
                fail(error, C::UnterminatedText, part, text.mid(start, 20).toString(), start);
                return std::nullopt;
            }
            t.kind = K::Text;
            t.text = value;
            t.length = int(i) - start;
            tokens.push_back(std::move(t));
            continue;
        }

        if (isIdentStart(c)) {
            while (i < n && isIdentChar(text[i]))
                ++i;
            t.kind = K::Identifier;
            t.text = text.mid(start, i - start).toString();
            t.length = int(i) - start;
            // Keywords are checked only once the whole word is read, so names such as selected or
            // fromDate pass. select gets its own SubQuery code ahead of the forbidden-word check.
            const QString lower = t.text.toLower();
            if (lower == u"select") {
                fail(error, C::SubQuery, part, t.text, start);
                return std::nullopt;
            }
            if (forbiddenWords().contains(lower)) {
                fail(error, C::ForbiddenKeyword, part, t.text, start);
                return std::nullopt;
            }
            tokens.push_back(std::move(t));
            continue;
        }

        // A bracketed name must start with a letter or underscore, hold only name characters and
        // close with ]. So [], [1a], [a b] and an unclosed [a are syntax errors. This branch has
        // no forbidden-word check, so [from] can name a column.
        if (c == u'[') {
            ++i;
            while (i < n && isIdentChar(text[i]))
                ++i;
            if (i == start + 1 || i >= n || text[i] != u']' || !isIdentStart(text[start + 1])) {
                fail(error, C::Syntax, part, text.mid(start, qMin<qsizetype>(i - start + 1, 20)).toString(), start);
                return std::nullopt;
            }
            t.kind = K::Identifier;
            t.quoted = true;
            // The token text leaves out the brackets, while its length covers them.
            t.text = text.mid(start + 1, i - start - 1).toString();
            ++i;
            t.length = int(i) - start;
            tokens.push_back(std::move(t));
            continue;
        }

        if (isDigit(c)) {
            while (i < n && isDigit(text[i]))
                ++i;
            // A fraction is taken only when a digit follows the dot, so in 1. the dot is left over
            // and is caught by the check below.
            if (i + 1 < n && text[i] == u'.' && isDigit(text[i + 1])) {
                ++i;
                while (i < n && isDigit(text[i]))
                    ++i;
            }
            // A number running straight into a letter, digit, underscore or another dot is
            // refused, as in 1e5, 12abc, 1.2.3 or 1. A number longer than 40 characters is also
            // refused. The piece spans the whole run, capped at 40 characters.
            if ((i < n && (isIdentChar(text[i]) || text[i] == u'.')) || i - start > ConditionLimits::MaxNumberLength) {
                qsizetype end = i;
                while (end < n && (isIdentChar(text[end]) || text[end] == u'.'))
                    ++end;
                fail(error, C::InvalidNumber, part, text.mid(start, qMin<qsizetype>(end - start, 40)).toString(), start);
                return std::nullopt;
            }
            t.kind = K::Number;
            t.text = text.mid(start, i - start).toString();
            t.length = int(i) - start;
            tokens.push_back(std::move(t));
            continue;
        }

        // Operators and punctuation.
        auto two = [&](QStringView s) { return i + 1 < n && text[i] == s[0] && text[i + 1] == s[1]; };
        // Statement separators, comment markers and string concatenation each get their own error
        // code rather than the generic unexpected-character one.
        if (c == u';') {
            fail(error, C::StatementSeparator, part, QStringLiteral(";"), start);
            return std::nullopt;
        }
        if (two(u"--") || two(u"/*") || two(u"*/")) {
            fail(error, C::Comment, part, text.mid(start, 2).toString(), start);
            return std::nullopt;
        }
        if (two(u"||")) {
            fail(error, C::Concatenation, part, QStringLiteral("||"), start);
            return std::nullopt;
        }
        QString symbol;
        // Two-character operators are tried first, so <= is not read as < followed by =.
        if (two(u"<>") || two(u"!=") || two(u"<=") || two(u">="))
            symbol = text.mid(i, 2).toString();
        else if (c == u'=' || c == u'<' || c == u'>' || c == u'+' || c == u'-' || c == u'*' || c == u'/'
                 || c == u'(' || c == u')' || c == u',' || c == u'.')
            symbol = QString(c);
        // Anything left ends tokenizing, including every character outside ASCII; the character is
        // described at its position.
        if (symbol.isEmpty()) {
            fail(error, C::UnexpectedCharacter, part, describeCharacter(text, i), start);
            return std::nullopt;
        }
        i += symbol.size();
        t.kind = K::Symbol;
        t.text = symbol;
        t.length = int(symbol.size());
        tokens.push_back(std::move(t));
    }
    // The End token sits at the text length with zero length, which gives the parser a position
    // for errors at the end of the text.
    ConditionToken end;
    end.kind = K::End;
    end.position = int(n);
    tokens.push_back(end);
    return tokens;
}

}
