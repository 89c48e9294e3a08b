/*
 * Builds the text shown to the user for a ConditionError, plus a fixed identifier for each error
 * code. message() joins five pieces in order: a label for the refused part, the quoted offending
 * piece, a reason chosen by code, optional detail, and a 1-based position. partName and reason
 * supply the fixed texts that message() joins. conditionErrorCodeName gives each code's enumerator
 * spelling, which does not depend on the display language.
 */
#include "core/sql/ConditionError.h"

namespace tessaro::sql {

namespace {

// Maps each part to its label. The empty result after the switch is reached only for a value
// outside the enum.
QString partName(ConditionPart part)
{
    switch (part) {
    case ConditionPart::Condition: return QStringLiteral("查询条件");
    case ConditionPart::FieldList: return QStringLiteral("字段列表");
    case ConditionPart::OrderBy: return QStringLiteral("排序字段");
    case ConditionPart::GroupBy: return QStringLiteral("分组字段");
    }
    return QString();
}

// Each reason is appended directly after the quoted piece, or after the part label when there is
// no piece, with no separator between them.
QString reason(ConditionErrorCode code)
{
    using C = ConditionErrorCode;
    switch (code) {
    case C::TooLong: return QStringLiteral("文字过长");
    case C::TooDeep: return QStringLiteral("括号或条件嵌套过深");
    case C::TooManyValues: return QStringLiteral("值的个数过多");
    case C::UnexpectedCharacter: return QStringLiteral("是不允许使用的字符");
    case C::StatementSeparator: return QStringLiteral("不允许使用语句分隔符");
    case C::Comment: return QStringLiteral("不允许使用注释");
    case C::Concatenation: return QStringLiteral("不允许拼接文字或对文字、日期做算术运算");
    case C::UnterminatedText: return QStringLiteral("文字缺少结束的单引号");
    case C::InvalidNumber: return QStringLiteral("不是有效的数字");
    case C::ForbiddenKeyword: return QStringLiteral("是不允许使用的关键字");
    case C::SubQuery: return QStringLiteral("不允许使用子查询");
    case C::UnknownFunction: return QStringLiteral("是不允许使用的函数");
    case C::UnknownColumn: return QStringLiteral("不是可查询的字段");
    case C::AmbiguousColumn: return QStringLiteral("字段不明确，请在前面加上表别名");
    case C::Syntax: return QStringLiteral("附近有语法错误");
    case C::ConditionExpected: return QStringLiteral("处应为条件");
    case C::ValueExpected: return QStringLiteral("处应为值，不能是条件");
    case C::NotANumber: return QStringLiteral("不是有效的数字");
    case C::NotADate: return QStringLiteral("不是有效的日期");
    case C::NullComparison: return QStringLiteral("只能用 = 或 <> 与 null 比较");
    case C::BadType: return QStringLiteral("不是允许的数据类型");
    case C::BadArgument: return QStringLiteral("的参数不正确");
    case C::BinaryColumn: return QStringLiteral("是二进制字段，不能用于条件");
    case C::TypeMismatch: return QStringLiteral("与相比较的值类型不一致");
    }
    return QString();
}

}

// The sentence is built in this order: part label and colon, bracketed piece, reason, detail in
// parentheses, position, closing full stop.
QString ConditionError::message() const
{
    QString text = partName(part) + QStringLiteral("无效：");
    if (!piece.isEmpty()) {
        QString shown = piece;
        // A piece longer than 40 characters is cut to its first 40 and gets an ellipsis, so a
        // 100-character piece shows 40 characters followed by the ellipsis.
        if (shown.size() > 40)
            shown = shown.left(40) + QStringLiteral("…");
        text += QStringLiteral("【") + shown + QStringLiteral("】");
    }
    text += reason(code);
    if (!detail.isEmpty())
        text += QStringLiteral("（") + detail + QStringLiteral("）");
    // position is a 0-based offset but is shown counted from 1, so offset 0 appears as 1. The
    // value -1 means the whole text and adds no position.
    if (position >= 0)
        text += QStringLiteral("，位置 %1").arg(position + 1);
    text += QStringLiteral("。");
    return text;
}

// Returns the enumerator name as a static string, or "?" for a value outside the enum.
const char *conditionErrorCodeName(ConditionErrorCode code)
{
    using C = ConditionErrorCode;
    switch (code) {
    case C::TooLong: return "TooLong";
    case C::TooDeep: return "TooDeep";
    case C::TooManyValues: return "TooManyValues";
    case C::UnexpectedCharacter: return "UnexpectedCharacter";
    case C::StatementSeparator: return "StatementSeparator";
    case C::Comment: return "Comment";
    case C::Concatenation: return "Concatenation";
    case C::UnterminatedText: return "UnterminatedText";
    case C::InvalidNumber: return "InvalidNumber";
    case C::ForbiddenKeyword: return "ForbiddenKeyword";
    case C::SubQuery: return "SubQuery";
    case C::UnknownFunction: return "UnknownFunction";
    case C::UnknownColumn: return "UnknownColumn";
    case C::AmbiguousColumn: return "AmbiguousColumn";
    case C::Syntax: return "Syntax";
    case C::ConditionExpected: return "ConditionExpected";
    case C::ValueExpected: return "ValueExpected";
    case C::NotANumber: return "NotANumber";
    case C::NotADate: return "NotADate";
    case C::NullComparison: return "NullComparison";
    case C::BadType: return "BadType";
    case C::BadArgument: return "BadArgument";
    case C::BinaryColumn: return "BinaryColumn";
    case C::TypeMismatch: return "TypeMismatch";
    }
    return "?";
}

}
