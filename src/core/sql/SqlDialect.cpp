/*
 * Produces SQL text for SQLite or PostgreSQL from one shared interface: one static instance per
 * dialect is handed out by kind, and each method branches on isSqlite(). Numeric literals are
 * wrapped in parentheses when negative. Parameters become ?N on SQLite and $N with an explicit
 * cast on PostgreSQL. On PostgreSQL, text functions first convert their argument through textOf()
 * and then apply the "C" collation, so that case folding and matching behave as they do on SQLite.
 */
#include "core/sql/SqlDialect.h"

#include "core/data/DateTimeValue.h"
#include "core/sql/SqlLiteral.h"

#include <cmath>

namespace tessaro::sql {

namespace {

// Wraps a negative literal in parentheses: "-5" becomes "(-5)". Otherwise an expression such as
// a-<literal> would read a--5, which SQL takes as the start of a comment.
QString negativeInParentheses(const QString &text)
{
    return text.startsWith(u'-') ? u'(' + text + u')' : text;
}

}

// Built once, on first use, and shared by every caller.
const SqlDialect &SqlDialect::sqlite()
{
    static const SqlDialect d(DialectKind::SQLite);
    return d;
}

const SqlDialect &SqlDialect::postgresql()
{
    static const SqlDialect d(DialectKind::PostgreSQL);
    return d;
}

// Every kind other than SQLite gets the PostgreSQL dialect.
const SqlDialect &SqlDialect::forKind(DialectKind kind)
{
    return kind == DialectKind::SQLite ? sqlite() : postgresql();
}

const char *SqlDialect::name() const
{
    return isSqlite() ? "sqlite" : "postgresql";
}

// Embedded double quotes are doubled and NUL characters dropped, so a"b becomes "a""b".
QString SqlDialect::quoteIdentifier(QStringView name) const
{
    QString out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (const QChar c : name) {
        if (c == u'"')
            out += QStringLiteral("\"\"");
        else if (c != QChar(0))
            out += c;
    }
    out += u'"';
    return out;
}

// With an empty alias the column is quoted on its own, with no qualifier.
QString SqlDialect::columnReference(QStringView alias, QStringView column) const
{
    if (alias.isEmpty())
        return quoteIdentifier(column);
    return quoteIdentifier(alias) + u'.' + quoteIdentifier(column);
}

// An empty schema yields just the quoted table name.
QString SqlDialect::tableReference(QStringView table, QStringView schema) const
{
    if (schema.isEmpty())
        return quoteIdentifier(table);
    return quoteIdentifier(schema) + u'.' + quoteIdentifier(table);
}

QString SqlDialect::integerLiteral(std::int64_t value) const
{
    return negativeInParentheses(SqlLiteral::integerText(value));
}

QString SqlDialect::currencyLiteral(Currency value) const
{
    return negativeInParentheses(SqlLiteral::currencyText(value));
}

QString SqlDialect::doubleLiteral(double value) const
{
    const QString t = SqlLiteral::doubleText(value);
    // When doubleText() gives no text, the literal is null.
    return t.isEmpty() ? QStringLiteral("null") : negativeInParentheses(t);
}

QString SqlDialect::textLiteral(QStringView text) const
{
    return SqlLiteral::quotedText(text);
}

QString SqlDialect::dateTimeLiteral(std::int64_t msecs) const
{
    const QString t = SqlLiteral::dateTimeText(msecs);
    if (t.isEmpty())
        return QStringLiteral("null");
    // PostgreSQL gets a typed timestamp literal. SQLite gets the plain quoted text, and an
    // unconvertible value gives null.
    return isSqlite() ? SqlLiteral::quotedText(t) : QStringLiteral("timestamp ") + SqlLiteral::quotedText(t);
}

QString SqlDialect::dateTimeLiteral(const QDateTime &value) const
{
    const auto ms = DateTimeValue::fromDateTime(value);
    return ms ? dateTimeLiteral(*ms) : QStringLiteral("null");
}

// SQLite binds ?N with no cast. PostgreSQL's $N is cast so the server knows the type: an integer
// within 32 bits gets integer, while 3000000000 gets bigint. Text is left untyped.
QString SqlDialect::parameter(int number, const SqlParameter &value) const
{
    if (isSqlite())
        return u'?' + QString::number(number);
    const QString p = u'$' + QString::number(number);
    switch (value.type) {
    case SqlParameter::Type::Text:
        return p;
    case SqlParameter::Type::Integer:
        if (value.integer >= INT32_MIN && value.integer <= INT32_MAX)
            return QStringLiteral("cast(%1 as integer)").arg(p);
        return QStringLiteral("cast(%1 as bigint)").arg(p);
    case SqlParameter::Type::Decimal:
        return QStringLiteral("cast(%1 as numeric)").arg(p);
    case SqlParameter::Type::DateTime:
        return QStringLiteral("cast(%1 as timestamp)").arg(p);
    }
    return p;
}

// SQLite keeps the type's own code. PostgreSQL maps bit and tinyint to smallint, and timestamp(0)
// drops fractional seconds.
QString SqlDialect::columnType(const SqlType &type) const
{
    if (isSqlite())
        return type.code();
    using B = SqlType::Base;
    switch (type.base) {
    case B::TinyInt:
    case B::SmallInt:
    case B::Bit: return QStringLiteral("smallint");
    case B::Int: return QStringLiteral("integer");
    case B::BigInt: return QStringLiteral("bigint");
    case B::Numeric: return QStringLiteral("numeric(%1,%2)").arg(type.size).arg(type.scale);
    case B::Float: return QStringLiteral("double precision");
    case B::VarChar:
        return type.size > 0 ? QStringLiteral("varchar(%1)").arg(type.size) : QStringLiteral("varchar");
    case B::Char: return QStringLiteral("char(%1)").arg(type.size);
    case B::Text: return QStringLiteral("text");
    case B::Date: return QStringLiteral("date");
    case B::DateTime: return QStringLiteral("timestamp(0)");
    case B::Blob: return QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

QString SqlDialect::typedNull(const SqlType &type) const
{
    // On PostgreSQL the null is cast to the mapped column type, so a union or case sees a typed
    // value.
    if (!isSqlite())
        return QStringLiteral("cast(null as %1)").arg(columnType(type));
    // SQLite's cast names its storage classes.
    QString storage;
    switch (type.valueType()) {
    case ValueType::Integer: storage = QStringLiteral("integer"); break;
    case ValueType::Decimal: storage = QStringLiteral("real"); break;
    case ValueType::Blob: storage = QStringLiteral("blob"); break;
    default: storage = QStringLiteral("text"); break;
    }
    return QStringLiteral("cast(null as %1)").arg(storage);
}

std::optional<QString> SqlDialect::typedNull(QStringView dataTypeCode) const
{
    const auto t = SqlType::fromCode(dataTypeCode);
    if (!t)
        return std::nullopt;
    return typedNull(*t);
}

// A blob target yields an empty string, meaning no cast is possible. On SQLite, numeric is rounded
// as real to the scale, and char/varchar with a size is cut with substr.
QString SqlDialect::cast(const QString &expr, ValueType from, const SqlType &to) const
{
    using B = SqlType::Base;
    if (to.base == B::Blob)
        return QString();
    if (isSqlite()) {
        switch (to.base) {
        case B::TinyInt:
        case B::SmallInt:
        case B::Int:
        case B::BigInt:
        case B::Bit: return QStringLiteral("cast(%1 as integer)").arg(expr);
        case B::Numeric: return QStringLiteral("round(cast(%1 as real), %2)").arg(expr, QString::number(to.scale));
        case B::Float: return QStringLiteral("cast(%1 as real)").arg(expr);
        case B::VarChar:
        case B::Char:
            if (to.size > 0)
                return QStringLiteral("substr(cast(%1 as text), 1, %2)").arg(expr, QString::number(to.size));
            return QStringLiteral("cast(%1 as text)").arg(expr);
        case B::Text: return QStringLiteral("cast(%1 as text)").arg(expr);
        case B::Date: return QStringLiteral("strftime('%Y-%m-%d 00:00:00', %1)").arg(expr);
        case B::DateTime: return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', %1)").arg(expr);
        case B::Blob: break;
        }
        return QString();
    }
    switch (to.base) {
    case B::TinyInt:
    case B::SmallInt:
    case B::Int:
    case B::BigInt:
    case B::Bit: {
        // PostgreSQL rounds when it casts a decimal to an integer, so trunc() first makes 2.7
        // become 2 rather than 3.
        const QString inner = from == ValueType::Decimal ? QStringLiteral("trunc(%1)").arg(expr) : expr;
        return QStringLiteral("cast(%1 as %2)").arg(inner, columnType(to));
    }
    case B::VarChar:
    case B::Char:
    case B::Text:
        // Date-times go through to_char(), so their text has the fixed YYYY-MM-DD HH24:MI:SS form.
        return QStringLiteral("cast(%1 as %2)").arg(from == ValueType::DateTime ? textOf(expr, from) : expr,
                                                    columnType(to));
    default:
        return QStringLiteral("cast(%1 as %2)").arg(expr, columnType(to));
    }
}

QString SqlDialect::coalesce(const QStringList &args) const
{
    return QStringLiteral("coalesce(") + args.join(QStringLiteral(", ")) + u')';
}

QString SqlDialect::concat(const QStringList &parts) const
{
    return u'(' + parts.join(QStringLiteral(" || ")) + u')';
}

QString SqlDialect::limitClause(std::int64_t rows) const
{
    // A negative row count becomes limit 0.
    return QStringLiteral(" limit ") + QString::number(qlonglong(rows < 0 ? 0 : rows));
}

QString SqlDialect::datePart(DatePart part, const QString &expr, ValueType exprType) const
{
    // SQLite reads the part with strftime() and casts it to integer. PostgreSQL uses extract(),
    // after casting a non-date-time expression to timestamp.
    if (isSqlite()) {
        const char *f = part == DatePart::Year ? "%Y" : part == DatePart::Month ? "%m" : "%d";
        return QStringLiteral("cast(strftime('%1', %2) as integer)").arg(QLatin1String(f), expr);
    }
    const char *f = part == DatePart::Year ? "year" : part == DatePart::Month ? "month" : "day";
    const QString value = exprType == ValueType::DateTime ? expr : QStringLiteral("cast(%1 as timestamp)").arg(expr);
    return QStringLiteral("cast(extract(%1 from %2) as integer)").arg(QLatin1String(f), value);
}

QString SqlDialect::like(const QString &subject, ValueType subjectType, const QString &pattern,
                         bool negated) const
{
    // On PostgreSQL, escape '' turns off backslash escaping in the pattern.
    if (isSqlite())
        return subject + (negated ? QStringLiteral(" not like ") : QStringLiteral(" like ")) + pattern;
    // Under the "C" collation ILIKE folds ASCII letters only, as SQLite's LIKE does.
    return binaryCollation(textOf(subject, subjectType))
           + (negated ? QStringLiteral(" not ilike ") : QStringLiteral(" ilike ")) + pattern + QStringLiteral(" escape ''");
}

QString SqlDialect::textOf(const QString &expr, ValueType type) const
{
    if (isSqlite() || type == ValueType::Text)
        return expr;
    if (type == ValueType::DateTime)
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(expr);
    return QStringLiteral("cast(%1 as text)").arg(expr);
}

QString SqlDialect::divide(const QString &a, const QString &b) const
{
    if (isSqlite())
        return a + QStringLiteral(" / ") + b;  // SQLite already gives NULL for a zero divisor
    // nullif turns a zero divisor into null, so PostgreSQL returns null instead of failing on
    // division by zero.
    return a + QStringLiteral(" / nullif(") + b + QStringLiteral(", 0)");
}

QString SqlDialect::round(const QString &expr, const QString &digits) const
{
    if (isSqlite())
        return QStringLiteral("round(%1, %2)").arg(expr, digits);
    // PostgreSQL's two-argument round() needs numeric, so the expression is cast first.
    return QStringLiteral("round(cast(%1 as numeric), %2)").arg(expr, digits);
}

QString SqlDialect::substring(const QString &expr, ValueType type, const QString &start,
                              const QString &length) const
{
    // The argument is made text first, so PostgreSQL can take substrings of numbers and
    // date-times.
    return QStringLiteral("substr(%1, %2, %3)").arg(textOf(expr, type), start, length);
}

QString SqlDialect::length(const QString &expr, ValueType type) const
{
    return QStringLiteral("length(%1)").arg(textOf(expr, type));
}

QString SqlDialect::upper(const QString &expr, ValueType type) const
{
    // The "C" collation limits PostgreSQL's case mapping to the collation's rules rather than the
    // database locale's.
    return QStringLiteral("upper(%1)").arg(binaryCollation(textOf(expr, type)));
}

QString SqlDialect::lower(const QString &expr, ValueType type) const
{
    return QStringLiteral("lower(%1)").arg(binaryCollation(textOf(expr, type)));
}

QString SqlDialect::binaryCollation(const QString &expr) const
{
    if (isSqlite())
        return expr;
    // Every PostgreSQL text comparison built here goes through this collation.
    return expr + QStringLiteral(" collate \"C\"");
}

}
