#pragma once

#include "core/sql/ConditionError.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaro::sql {

// Limits of every text the grammar reads.
namespace ConditionLimits {
constexpr int MaxTextLength = 200000;  // characters of one text
constexpr int MaxDepth = 64;           // nesting of parentheses, NOT and expressions
constexpr int MaxValues = 10000;       // literals (bound parameters) in one text
constexpr int MaxNumberLength = 40;    // characters of one number
}

struct ConditionToken
{
    enum class Kind : std::uint8_t {
        End,
        Identifier,  // name, or [name]; `quoted` tells which
        Number,      // digits with an optional fraction
        Text,        // '...' or N'...'; `text` holds the value with quotes undoubled
        Symbol,      // = <> != < <= > >= + - * / ( ) , .
    };

    Kind kind = Kind::End;
    QString text;
    int position = 0;  // offset in the source text
    int length = 0;    // characters in the source text
    bool quoted = false;

    bool isSymbol(QStringView s) const { return kind == Kind::Symbol && text == s; }
    // An unquoted identifier equal to the keyword, ignoring ASCII case.
    bool isKeyword(QStringView keyword) const
    {
        return kind == Kind::Identifier && !quoted && text.compare(keyword, Qt::CaseInsensitive) == 0;
    }
};

// Splits a text into tokens. Refuses statement separators, comments, "||", characters outside
// the grammar (anything outside quotes that is not ASCII letters, digits, blanks and the
// operators above), unclosed quotes, control characters and broken surrogates, and the words
// that would start another statement or a sub-query (select, union, insert, update, delete,
// drop, exec ...). The last token is always End.
std::optional<std::vector<ConditionToken>> tokenizeCondition(QStringView text, ConditionPart part,
                                                             ConditionError *error);

}
