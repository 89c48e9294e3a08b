#pragma once

#include "core/data/Currency.h"
#include "core/sql/SqlParameter.h"
#include "core/sql/SqlType.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro::sql {

enum class DialectKind : std::uint8_t { SQLite, PostgreSQL };
enum class DatePart : std::uint8_t { Year, Month, Day };

// The SQL spelling of one database engine. Every piece of SQL that differs between SQLite and
// PostgreSQL is written by exactly one routine here; composers never spell engine-specific SQL
// themselves and never rewrite composed text afterwards.
//
// Conventions both engines share through this object:
// - identifiers are always double-quoted, so names keep their case (PostgreSQL tables are
//   created with quoted names too, and result columns come back as they were written);
// - no "..Table" prefixes and no [bracket] quoting: a table in another schema is schema.table;
// - NULL replacement is coalesce(), row limits are LIMIT n at the end of the statement;
// - date-times are text "YYYY-MM-DD HH:NN:SS" in SQLite and timestamp(0)/date in PostgreSQL;
//   literals are written in that text form, independent of the locale;
// - numbers are written with "." and negative numbers in parentheses, so no composed text can
//   ever contain "--".
class SqlDialect
{
public:
    static const SqlDialect &sqlite();
    static const SqlDialect &postgresql();
    static const SqlDialect &forKind(DialectKind kind);

    DialectKind kind() const { return m_kind; }
    bool isSqlite() const { return m_kind == DialectKind::SQLite; }
    const char *name() const;

    // ---- names
    // "Name" with every '"' doubled.
    QString quoteIdentifier(QStringView name) const;
    // "a"."Name", or "Name" without an alias.
    QString columnReference(QStringView alias, QStringView column) const;
    // "Table", or "schema"."Table". (Never "..Table".)
    QString tableReference(QStringView table, QStringView schema = {}) const;

    // ---- literals (program-made values only; outside values are bound parameters)
    QString integerLiteral(std::int64_t value) const;
    QString currencyLiteral(Currency value) const;
    // Shortest exact text of a double; "null" for NaN and infinities.
    QString doubleLiteral(double value) const;
    QString textLiteral(QStringView text) const;
    // SQLite: '2024-05-01 08:00:00'; PostgreSQL: timestamp '2024-05-01 08:00:00'. A value
    // outside years 1..9999 gives "null".
    QString dateTimeLiteral(std::int64_t msecs) const;
    QString dateTimeLiteral(const QDateTime &value) const;

    // Placeholder for parameter `number` (counting from 1) of the statement. SQLite: ?n.
    // PostgreSQL: $n, cast to integer, bigint, numeric or timestamp for those parameter types
    // (text stays untyped so the server coerces it to the compared column's type).
    QString parameter(int number, const SqlParameter &value) const;

    // ---- types
    // The column type for a field data type: SQLite keeps the code itself (its affinity rules
    // read it, and the declared type tells the packet builder the field's type); PostgreSQL
    // maps it (tinyint/bit -> smallint, nvarchar -> varchar, datetime -> timestamp(0) ...).
    QString columnType(const SqlType &type) const;
    // cast(null as <type>): a NULL of the field data type, for placeholder columns.
    QString typedNull(const SqlType &type) const;
    std::optional<QString> typedNull(QStringView dataTypeCode) const;
    // The value of `expr` (whose type is `from`) converted to `to`. SQLite: integer types via
    // cast as integer, numeric(p,s) via round(.., s), bounded texts cut to their length, dates
    // as "YYYY-MM-DD 00:00:00" text; PostgreSQL: cast, with decimals truncated first when cast
    // to an integer type (SQLite truncates, PostgreSQL would round). Blob targets are not
    // castable (empty text).
    QString cast(const QString &expr, ValueType from, const SqlType &to) const;

    // ---- functions and operators
    QString coalesce(const QStringList &args) const;
    // (a || b || c)
    QString concat(const QStringList &parts) const;
    // " limit n" (appended after ORDER BY).
    QString limitClause(std::int64_t rows) const;
    // Year, month or day of a date-time as an integer.
    QString datePart(DatePart part, const QString &expr, ValueType exprType) const;
    // Case-insensitive LIKE for ASCII letters only, with no escape character: SQLite's LIKE as
    // it is; PostgreSQL: ILIKE under collate "C" (which folds ASCII letters only) with ESCAPE ''
    // over the value's text.
    QString like(const QString &subject, ValueType subjectType, const QString &pattern,
                 bool negated) const;
    // The value as text the way SQLite shows it (dates "YYYY-MM-DD HH:NN:SS").
    QString textOf(const QString &expr, ValueType type) const;
    // a / b; a division by zero gives NULL on both engines.
    QString divide(const QString &a, const QString &b) const;
    // round(x, digits), half away from zero on PostgreSQL's exact numeric.
    QString round(const QString &expr, const QString &digits) const;
    QString substring(const QString &expr, ValueType type, const QString &start,
                      const QString &length) const;
    QString length(const QString &expr, ValueType type) const;
    // Upper and lower case of ASCII letters only (SQLite's rule; PostgreSQL under collate "C").
    QString upper(const QString &expr, ValueType type) const;
    QString lower(const QString &expr, ValueType type) const;
    // Texts ordered by code point (SQLite's BINARY order; PostgreSQL: collate "C").
    QString binaryCollation(const QString &expr) const;

private:
    explicit SqlDialect(DialectKind kind) : m_kind(kind) {}
    DialectKind m_kind;
};

}
