/*
 * Builds SqlParameter values of each kind, filling the canonical text next to the typed member
 * that kind uses, and turns a parameter into the QVariant that a binding receives. exactAmount
 * reads an Integer or Decimal parameter as a Currency, but only when that needs no rounding.
 */
#include "core/sql/SqlParameter.h"

#include "core/sql/SqlAmount.h"
#include "core/sql/SqlLiteral.h"

namespace tessaro::sql {

SqlParameter SqlParameter::fromText(const QString &text)
{
    SqlParameter p;
    p.type = Type::Text;
    p.text = text;
    return p;
}

SqlParameter SqlParameter::fromInteger(std::int64_t value)
{
    SqlParameter p;
    p.type = Type::Integer;
    p.integer = value;
    // The decimal member also holds an integer as a double; beyond 2^53 in magnitude that double
    // is only the nearest one.
    p.decimal = double(value);
    p.text = SqlLiteral::integerText(value);
    return p;
}

SqlParameter SqlParameter::fromDecimal(const QString &text)
{
    SqlParameter p;
    p.type = Type::Decimal;
    p.text = text;
    p.decimal = text.toDouble();  // QString::toDouble reads the C format, never the locale
    return p;
}

SqlParameter SqlParameter::fromDateTime(std::int64_t msecs)
{
    SqlParameter p;
    p.type = Type::DateTime;
    p.msecs = msecs;
    p.text = SqlLiteral::dateTimeText(msecs);
    return p;
}

QVariant SqlParameter::toVariant() const
{
    switch (type) {
    // Text and DateTime both fall through to the canonical text, so a date-time is bound as
    // "YYYY-MM-DD HH:NN:SS".
    case Type::Integer: return QVariant(qlonglong(integer));
    case Type::Decimal: return QVariant(decimal);
    case Type::Text:
    case Type::DateTime: break;
    }
    return QVariant(text);
}

std::optional<Currency> exactAmount(const SqlParameter &p)
{
    if (p.type == SqlParameter::Type::Integer)
        return Currency::fromUnits(p.integer);
    if (p.type != SqlParameter::Type::Decimal)
        return std::nullopt;
    const qsizetype point = p.text.indexOf(u'.');
    // With no '.', point is -1 and the check is skipped. "1.2345" has four fraction digits and is
    // parsed, while "1.23456" has five and gives nullopt.
    if (point >= 0 && p.text.size() - point - 1 > 4)
        return std::nullopt; // parse() would round it
    return Currency::parse(p.text);
}

}
