#pragma once

#include <QString>

#include <cstdint>

namespace tessaro::sql {

// Which text a refusal is about.
enum class ConditionPart : std::uint8_t { Condition, FieldList, OrderBy, GroupBy };

// Why a condition, field list, ordering or grouping text was refused.
enum class ConditionErrorCode : std::uint8_t {
    TooLong,              // text longer than the limit
    TooDeep,              // nesting deeper than the limit
    TooManyValues,        // more literals than the limit
    UnexpectedCharacter,  // a character outside the grammar (outside quotes)
    StatementSeparator,   // ";"
    Comment,              // "--" or "/*"
    Concatenation,        // "||", or arithmetic on texts
    UnterminatedText,     // a quote that is not closed
    InvalidNumber,        // "1e5", "12abc", a number too long
    ForbiddenKeyword,     // union, insert, drop, exec, from ...
    SubQuery,             // select
    UnknownFunction,
    UnknownColumn,
    AmbiguousColumn,      // a name without alias that several tables have
    Syntax,               // anything else that does not fit the grammar
    ConditionExpected,    // a value where a condition must stand
    ValueExpected,        // a condition where a value must stand
    NotANumber,           // a text compared with a number column that is no number
    NotADate,             // a text compared with a date column that is no date
    NullComparison,       // null with an operator other than = and <>
    BadType,              // a cast to a type outside the vocabulary
    BadArgument,          // wrong arguments of a function
    BinaryColumn,         // a blob column in a condition
    TypeMismatch,         // values of different kinds compared or combined (text with number ...)
};

// A refusal: what was wrong, the offending piece of text and where it starts (0-based offset
// into the text, -1 when the whole text is meant). message() is the text shown to the user.
struct ConditionError
{
    ConditionErrorCode code = ConditionErrorCode::Syntax;
    ConditionPart part = ConditionPart::Condition;
    QString piece;
    int position = -1;
    QString detail;  // extra words for some codes (the expected piece, the limit ...)

    QString message() const;
};

const char *conditionErrorCodeName(ConditionErrorCode code);

}
