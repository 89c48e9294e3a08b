/*
 * Turns trusted metadata texts into dialect SQL with their literals written in.
 * translateTrustedExpression parses a text with the condition grammar, either as a whole condition
 * or as a field list that must hold one plain item. ConditionSqlWriter writes it out and collects
 * the bound parameters. inlineParameters then swaps each numbered marker for the literal that
 * literalOf makes. When a column list is given and writing against it fails for any reason, the
 * text is written again against ColumnAllowList::anyColumn().
 */
#include "core/sql/ModuleQueryExpression.h"

#include "core/sql/ConditionSql.h"
#include "core/sql/SqlLiteral.h"

namespace tessaro::sql {

namespace {

// Integers and texts are written by the dialect, and dates go through as text literals. A negative
// decimal is wrapped in parentheses, so "-2.5" becomes "(-2.5)" and stays one operand wherever its
// marker sat. A type outside the switch gives "null".
QString literalOf(const SqlDialect &d, const SqlParameter &p)
{
    switch (p.type) {
    case SqlParameter::Type::Integer: return d.integerLiteral(p.integer);
    case SqlParameter::Type::Decimal:
        return p.text.startsWith(u'-') ? u'(' + p.text + u')' : p.text;
    case SqlParameter::Type::DateTime:
    case SqlParameter::Type::Text: return d.textLiteral(p.text);
    }
    return QStringLiteral("null");
}

std::optional<QString> write(const SqlDialect &dialect, const QString &text, const ColumnAllowList &columns,
                             bool condition, SqlParameterList &params, ConditionError *error)
{
    ConditionSqlWriter writer(dialect, columns, &params);
    if (condition) {
        const auto parsed = Condition::parse(text, error);
        if (!parsed)
            return std::nullopt;
        return writer.condition(*parsed, error);
    }
    const auto parsed = FieldList::parse(text, error);
    if (!parsed)
        return std::nullopt;
    // A value expression must be exactly one item. A second item, a "top n" prefix or an "as"
    // alias is refused as a syntax error on the whole text, with position -1.
    if (parsed->items.size() != 1 || parsed->top || !parsed->items.front().alias.isEmpty()) {
        if (error) {
            error->code = ConditionErrorCode::Syntax;
            error->part = ConditionPart::FieldList;
            error->piece = text;
            error->position = -1;
        }
        return std::nullopt;
    }
    return writer.fieldList(*parsed, error);
}

}

QString translateTrustedExpression(const SqlDialect &dialect, const QString &text, const ColumnAllowList *columns,
                                   bool condition, QString *error)
{
    SqlParameterList params;
    ConditionError e;
    std::optional<QString> sql;
    if (columns)
        sql = write(dialect, text, *columns, condition, params, &e);
    // The retry runs after any failure, not only after an unknown column. params is cleared first
    // so that only the retry's parameters are inlined.
    if (!sql) {
        params.clear();
        sql = write(dialect, text, ColumnAllowList::anyColumn(), condition, params, &e);
    }
    // e holds the last attempt's error, so the message describes the any-column attempt whenever a
    // list was given.
    if (!sql) {
        if (error)
            *error = e.message();
        return QString();
    }
    if (error)
        error->clear();
    return inlineParameters(dialect, *sql, params);
}

QString inlineParameters(const SqlDialect &dialect, const QString &sql, const SqlParameterList &parameters)
{
    if (parameters.isEmpty())
        return sql;
    // SQLite markers are "?n"; any other dialect is scanned for "$n".
    const QChar marker = dialect.isSqlite() ? u'?' : u'$';
    QString out;
    out.reserve(sql.size() + 16 * parameters.size());
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Example: in "'it''s' = ?1" the doubled quote does not end the text, so "?1" is only
        // replaced outside it.
        if (c == u'\'' || c == u'"') {
            // Copy a quoted text or name as it stands (doubled quotes stay inside).
            qsizetype j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // If the closing quote is missing, j reaches the end and the min clamps the copy to
            // the last character. That ends the scan.
            out += QStringView(sql).mid(i, std::min(j, sql.size() - 1) - i + 1);
            i = j;
            continue;
        }
        // A marker with no digits, or one out of range (such as "?0", or "?4" with three
        // parameters), is copied as written, one character per turn.
        if (c == marker && i + 1 < sql.size() && sql[i + 1].isDigit()) {
            qsizetype j = i + 1;
            while (j < sql.size() && sql[j].isDigit())
                ++j;
            const int n = QStringView(sql).mid(i + 1, j - i - 1).toInt();
            if (n >= 1 && n <= parameters.size()) {
                out += literalOf(dialect, parameters[n - 1]);
                // i is set one short because the loop's ++i moves it onto the first character
                // after the digits.
                i = j - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}
