/*
 * Evaluates a bound condition against one row of an in-memory DataSet, using SQLite's rules for
 * nulls, numeric reading of texts, byte order of texts and LIKE. compile() parses the text if
 * needed, resolves each column name to a dataset index and value type through bindCondition, and
 * keeps the bound tree behind a shared pointer. For each row, matches() and predicate() build a
 * short-lived Evaluator that walks the tree: value() computes values and truth() computes
 * three-valued conditions. A row matches only when the result is True, so rows that give Unknown
 * are excluded. An empty condition compiles to a filter with no tree, and that filter accepts
 * every row.
 */
#include "core/sql/ConditionFilter.h"

#include "core/data/DateTimeValue.h"
#include "core/sql/ConditionBinder.h"
#include "core/sql/SqlLiteral.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tessaro::sql {

namespace {

using Kind = ConditionNode::Kind;

// Three-valued truth.
enum class Truth : std::uint8_t { False, True, Unknown };

// Not of Unknown stays Unknown, as in SQL three-valued logic.
Truth notOf(Truth t)
{
    return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True);
}

// One evaluated value. Text is always read through view. A value made by text() owns its bytes,
// and the copy operations re-point view at the copy's own buffer, so a copy never refers into
// another Value's storage. Texts that view dataset or literal bytes have a null owned, and copies
// reuse their view unchanged.
struct Value
{
    enum class T : std::uint8_t { Null, Int, Real, Text, DateTime };
    T t = T::Null;
    std::int64_t i = 0;  // Int value, DateTime milliseconds
    double d = 0;
    QByteArrayView view;  // Text bytes (UTF-8), pointing into the dataset or into `owned`
    QByteArray owned;

    bool isNull() const { return t == T::Null; }
    bool isNumber() const { return t == T::Int || t == T::Real; }
    double number() const { return t == T::Int ? double(i) : d; }

    static Value integer(std::int64_t v) { Value x; x.t = T::Int; x.i = v; return x; }
    static Value real(double v)
    {
        Value x;
        // NaN becomes null. For example, Inf - Inf in arithmetic yields null rather than a value
        // that is unequal to everything.
        if (std::isnan(v))
            return x;
        x.t = T::Real;
        x.d = v;
        return x;
    }
    static Value dateTime(std::int64_t ms) { Value x; x.t = T::DateTime; x.i = ms; return x; }
    static Value text(QByteArray bytes)
    {
        Value x;
        x.t = T::Text;
        x.owned = std::move(bytes);
        // An empty text must still own a non-null array. The copy operations test owned.isNull()
        // to decide whether to re-point view, and a null array would leave a copy viewing this
        // value's buffer.
        if (x.owned.isNull())
            x.owned = QByteArray("");
        x.view = QByteArrayView(x.owned);
        return x;
    }
    Value(const Value &o) : t(o.t), i(o.i), d(o.d), view(o.view), owned(o.owned)
    {
        if (!owned.isNull())
            view = QByteArrayView(owned);
    }
    Value &operator=(const Value &o)
    {
        t = o.t;
        i = o.i;
        d = o.d;
        owned = o.owned;
        view = owned.isNull() ? o.view : QByteArrayView(owned);
        return *this;
    }
    Value() = default;
};

// SQLite's text of a floating-point value ("%!.15g": an integral value keeps ".0").
QByteArray realText(double d)
{
    // Infinities get SQLite's spelling. For finite values, %.15g keeps up to 15 significant
    // digits, and ".0" is added only when there is no point, exponent, or nan/inf letter: 3.0
    // prints as "3.0" and 1e20 as "1e+20".
    if (std::isinf(d))
        return d > 0 ? QByteArray("Inf") : QByteArray("-Inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    QByteArray out(buf);
    if (!out.contains('.') && !out.contains('e') && !out.contains('n') && !out.contains('N'))
        out += ".0";
    return out;
}

// A null value gives a null array, and a date is rendered through SqlLiteral's date-time text.
QByteArray textOf(const Value &v)
{
    switch (v.t) {
    case Value::T::Null: return QByteArray();
    case Value::T::Int: return QByteArray::number(qlonglong(v.i));
    case Value::T::Real: return realText(v.d);
    case Value::T::Text: return v.view.toByteArray();
    case Value::T::DateTime: return SqlLiteral::dateTimeText(v.i).toUtf8();
    }
    return QByteArray();
}

// The leading number of a text the way SQLite reads it in numeric context ("12abc" -> 12,
// "1.5x" -> 1.5, "abc" -> 0).
Value numberPrefix(QByteArrayView s)
{
    // Leading ASCII whitespace is skipped first, then an optional sign. The slice taken later
    // starts at the sign.
    qsizetype i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    const qsizetype start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    qsizetype digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++digits;
    }
    bool real = false;
    // A point is consumed only when a digit stands on at least one side of it: ".5" reads 0.5,
    // "5." reads the real 5.0, and a lone "." reads 0.
    if (i < s.size() && s[i] == '.') {
        qsizetype j = i + 1;
        qsizetype fraction = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            ++j;
            ++fraction;
        }
        if (digits + fraction > 0) {
            real = fraction > 0 || digits > 0;
            i = j;
            digits += fraction;
        }
    }
    // A text with no digits at all, such as "abc", "-" or an empty text, reads as the integer 0.
    if (digits == 0)
        return Value::integer(0);
    // An exponent counts only when digits follow it: "2e3" reads as the real 2000.0, while "2e"
    // stops before the e and reads as the integer 2.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+'))
            ++j;
        const qsizetype expStart = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        if (j > expStart) {
            i = j;
            real = true;
        }
    }
    const QByteArray number = s.sliced(start, i - start).toByteArray();
    // An integer text too large for 64 bits fails toLongLong and falls back to a double, for
    // example a 25-digit text.
    if (!real) {
        bool ok = false;
        const qlonglong v = number.toLongLong(&ok);
        if (ok)
            return Value::integer(v);
    }
    return Value::real(number.toDouble());
}

// Null and numbers pass through unchanged. Texts, and dates through their rendered text, are read
// as their leading number.
Value asNumber(const Value &v)
{
    switch (v.t) {
    case Value::T::Null:
    case Value::T::Int:
    case Value::T::Real: return v;
    case Value::T::Text: return numberPrefix(v.view);
    case Value::T::DateTime: return numberPrefix(textOf(v));
    }
    return v;
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    // Texts are ordered by memcmp, then shorter first when one is a prefix of the other: "ab" <
    // "abc". memcmp is skipped when n is 0, since an empty view may have no data pointer.
    const qsizetype n = qMin(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), std::size_t(n)) : 0;
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareNumbers(const Value &a, const Value &b)
{
    // Two integers compare exactly. Any other pair is compared as doubles, so an integer above
    // 2^53 can compare equal to a nearby real.
    if (a.t == Value::T::Int && b.t == Value::T::Int)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.number(), y = b.number();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Order of two non-null values as SQLite orders values without affinity: numbers by value,
// texts by bytes, numbers before texts (dates are texts). The binder refuses comparisons of typed
// values of different kinds, so mixed pairs only come from untyped expressions.
int compareValues(const Value &a, const Value &b)
{
    const bool an = a.isNumber(), bn = b.isNumber();
    if (an && bn)
        return compareNumbers(a, b);
    if (an != bn)
        return an ? -1 : 1;
    // Two dates compare by milliseconds. A date against a text falls through to comparing the
    // date's rendered text with the text bytes.
    if (a.t == Value::T::DateTime && b.t == Value::T::DateTime)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    if (a.t == Value::T::Text && b.t == Value::T::Text)
        return compareBytes(a.view, b.view);
    return compareBytes(textOf(a), textOf(b));
}

Truth compareTruth(CompareOp op, const Value &a, const Value &b)
{
    // A null operand on either side gives Unknown, so no comparison with null is ever True here.
    if (a.isNull() || b.isNull())
        return Truth::Unknown;
    const int c = compareValues(a, b);
    bool r = false;
    switch (op) {
    case CompareOp::Equal: r = c == 0; break;
    case CompareOp::NotEqual: r = c != 0; break;
    case CompareOp::Less: r = c < 0; break;
    case CompareOp::LessEqual: r = c <= 0; break;
    case CompareOp::Greater: r = c > 0; break;
    case CompareOp::GreaterEqual: r = c >= 0; break;
    }
    return r ? Truth::True : Truth::False;
}

// Advances from i to the start of the next UTF-8 character by skipping continuation bytes
// (10xxxxxx), and stops at s.size().
qsizetype nextCharacter(QByteArrayView s, qsizetype i)
{
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

bool sameByte(char p, char s)
{
    if (p == s)
        return true;
    // Only ASCII letters fold case. Bytes of multibyte characters must match exactly.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return lower(p) == lower(s);
}

// LIKE: "%" any run of characters, "_" one character (UTF-8 sequence), other characters equal
// with ASCII letters compared without case. No escape character.
bool likeMatches(QByteArrayView s, QByteArrayView p)
{
    // A greedy matcher with a single backtrack point: starP is the pattern position after the last
    // run of %, and starS is the subject position that run was last tried from. On a mismatch, the
    // % absorbs one more character and matching restarts there. Trace for "abcx" against "a%x": %
    // sets starS to 1; x fails on b and then on c, while starS moves to 2 and then 3; x then
    // matches x and the match succeeds.
    qsizetype si = 0, pi = 0;
    qsizetype starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '%') {
            while (pi < p.size() && p[pi] == '%')
                ++pi;
            starP = pi;
            starS = si;
            continue;
        }
        if (pi < p.size() && p[pi] == '_') {
            // _ consumes a whole UTF-8 character, so one _ matches a two-byte character.
            si = nextCharacter(s, si);
            ++pi;
            continue;
        }
        if (pi < p.size() && sameByte(p[pi], s[si])) {
            ++pi;
            ++si;
            continue;
        }
        if (starP >= 0) {
            starS = nextCharacter(s, starS);
            si = starS;
            pi = starP;
            continue;
        }
        return false;
    }
    // A trailing run of % matches the empty rest, so "ab" matches "ab%%".
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

QByteArray asciiCase(QByteArray bytes, bool upper)
{
    // Only ASCII letters change case. Every other byte, including those of multibyte UTF-8
    // characters, is kept as is.
    for (char &c : bytes) {
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

qsizetype characterCount(QByteArrayView s)
{
    qsizetype n = 0;
    // Counts UTF-8 characters rather than bytes, so "héllo" counts 5.
    for (qsizetype i = 0; i < s.size(); i = nextCharacter(s, i))
        ++n;
    return n;
}

// Characters [start, start + length) counted from 1.
QByteArray substring(QByteArrayView s, std::int64_t start, std::int64_t length)
{
    // A start of 1 or less begins at the first character, and a length of 0 or less gives an empty
    // text. Both loops stop at the end of the text. Example: "héllo" with start 2 and length 3
    // gives "éll".
    qsizetype i = 0;
    for (std::int64_t k = 1; k < start && i < s.size(); ++k)
        i = nextCharacter(s, i);
    qsizetype j = i;
    for (std::int64_t k = 0; k < length && j < s.size(); ++k)
        j = nextCharacter(s, j);
    return s.sliced(i, j - i).toByteArray();
}

std::optional<std::int64_t> dateOf(const Value &v)
{
    // A date gives its milliseconds and a text is parsed as a date literal. A number gives
    // nullopt, which every caller turns into null.
    if (v.t == Value::T::DateTime)
        return v.i;
    if (v.t == Value::T::Text)
        return SqlLiteral::parseDateTimeLiteral(QString::fromUtf8(v.view));
    return std::nullopt;
}

// round(x, digits), halves away from zero on the decimal value (a value within a tiny distance
// of a half counts as the half, so exact decimal amounts round as written).
double roundHalfAway(double x, int digits)
{
    // Rounds |x·10^digits|, rounding up when the fraction is at least 0.5 - 1e-9, then restores
    // the sign. Example: 2.675 with 2 digits scales to about 267.49999999999997, which passes the
    // tolerance, so the result is 2.68.
    const double scale = std::pow(10.0, digits);
    const double scaled = x * scale;
    const double floorPart = std::floor(std::fabs(scaled));
    const double fraction = std::fabs(scaled) - floorPart;
    double r = fraction >= 0.5 - 1e-9 ? floorPart + 1 : floorPart;
    if (scaled < 0)
        r = -r;
    return r / scale;
}

// Evaluates one row. It holds only a reference to the dataset and the row number, so it is cheap
// to build per row and must not outlive the dataset. Values of Text columns are views into the
// dataset's bytes.
class Evaluator
{
public:
    Evaluator(const DataSet &ds, int row) : m_ds(ds), m_row(row) {}

    Value column(const BoundNode &n) const
    {
        const int c = n.column.index;
        // A null cell gives null for every column kind. A Blob cell also gives null, through the
        // break below.
        if (m_ds.isNull(m_row, c))
            return Value();
        switch (m_ds.kind(c)) {
        case FieldKind::Bool: return Value::integer(m_ds.boolValue(m_row, c) ? 1 : 0);
        case FieldKind::Int32: return Value::integer(m_ds.int32Value(m_row, c));
        case FieldKind::Int64: return Value::integer(m_ds.int64Value(m_row, c));
        // Numeric columns hold whole values as integers, as SQLite's numeric affinity stores them
        // (so their text is "3", not "3.0").
        case FieldKind::Float64: {
            const double d = m_ds.float64Value(m_row, c);
            // The 9.0e15 bound keeps the conversion in the range a double holds exactly. For
            // example, 3.0 becomes the integer 3, while 2.5 stays real.
            if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
                return Value::integer(std::int64_t(d));
            return Value::real(d);
        }
        case FieldKind::Currency: {
            const std::int64_t raw = m_ds.currencyValue(m_row, c).raw();
            // Currency raw values carry four decimal places: raw 120000 becomes the integer 12,
            // and raw 125500 becomes the real 12.55.
            if (raw % 10000 == 0)
                return Value::integer(raw / 10000);
            return Value::real(double(raw) / 10000.0);
        }
        case FieldKind::DateTime: return Value::dateTime(m_ds.dateTimeMs(m_row, c));
        case FieldKind::Text: {
            Value v;
            v.t = Value::T::Text;
            v.view = m_ds.bytesView(m_row, c);
            return v;
        }
        case FieldKind::Blob: break;
        }
        return Value();
    }

    // A text literal is a view of the node's utf8 bytes. It stays valid because the tree is kept
    // behind a shared pointer for as long as the filter or its predicate exists.
    static Value literal(const BoundNode &n)
    {
        const SqlParameter &p = n.value;
        switch (p.type) {
        case SqlParameter::Type::Integer: return Value::integer(p.integer);
        case SqlParameter::Type::Decimal: return Value::real(p.decimal);
        case SqlParameter::Type::DateTime: return Value::dateTime(p.msecs);
        case SqlParameter::Type::Text: break;
        }
        Value v;  // a view of the bytes kept in the compiled tree: no copy per row
        v.t = Value::T::Text;
        v.view = QByteArrayView(n.utf8);
        return v;
    }

    // Null in either operand gives null. Both operands are first read as numbers. Two integers use
    // checked 64-bit arithmetic, and on overflow fall through to doubles: 9223372036854775807 + 1
    // gives about 9.22e18 as a real. Division by zero gives null on both paths, and integer
    // division truncates, so 7 / 2 is 3.
    Value arithmetic(ArithOp op, Value a, Value b) const
    {
        if (a.isNull() || b.isNull())
            return Value();
        a = asNumber(a);
        b = asNumber(b);
        if (a.t == Value::T::Int && b.t == Value::T::Int) {
            std::int64_t r = 0;
            switch (op) {
            case ArithOp::Add:
                if (!__builtin_add_overflow(a.i, b.i, &r))
                    return Value::integer(r);
                break;
            case ArithOp::Subtract:
                if (!__builtin_sub_overflow(a.i, b.i, &r))
                    return Value::integer(r);
                break;
            case ArithOp::Multiply:
                if (!__builtin_mul_overflow(a.i, b.i, &r))
                    return Value::integer(r);
                break;
            case ArithOp::Divide:
                if (b.i == 0)
                    return Value();
                // min / -1 would overflow int64, so that case is computed in doubles.
                if (!(a.i == std::numeric_limits<std::int64_t>::min() && b.i == -1))
                    return Value::integer(a.i / b.i);
                break;
            }
        }
        const double x = a.number(), y = b.number();
        switch (op) {
        case ArithOp::Add: return Value::real(x + y);
        case ArithOp::Subtract: return Value::real(x - y);
        case ArithOp::Multiply: return Value::real(x * y);
        case ArithOp::Divide: return y == 0 ? Value() : Value::real(x / y);
        }
        return Value();
    }

    Value castTo(const Value &v, const SqlType &to) const
    {
        if (v.isNull())
            return v;
        switch (to.valueType()) {
        // Reals are truncated toward zero and clamped at the int64 limits: 3.9 gives 3, -3.9 gives
        // -3, and 1e19 gives the maximum.
        case ValueType::Integer: {
            const Value n = asNumber(v);
            if (n.t == Value::T::Int)
                return n;
            const double t = std::trunc(n.d);
            if (t >= 9.2233720368547758e18)
                return Value::integer(std::numeric_limits<std::int64_t>::max());
            if (t <= -9.2233720368547758e18)
                return Value::integer(std::numeric_limits<std::int64_t>::min());
            return Value::integer(std::int64_t(t));
        }
        case ValueType::Decimal: {
            const double x = asNumber(v).number();
            // A Float cast keeps the value as it is. Any other decimal type rounds to its scale,
            // so with scale 2, 12.345 becomes 12.35.
            if (to.base == SqlType::Base::Float)
                return Value::real(x);
            return Value::real(roundHalfAway(x, to.scale));
        }
        case ValueType::Text: {
            const QByteArray t = textOf(v);
            // Char and VarChar with a size keep at most that many characters, so varchar(3) of
            // "abcdef" gives "abc". Other text types keep the whole text.
            if ((to.base == SqlType::Base::VarChar || to.base == SqlType::Base::Char) && to.size > 0)
                return Value::text(substring(t, 1, to.size));
            return Value::text(t);
        }
        case ValueType::DateTime: {
            const auto ms = dateOf(v);
            if (!ms)
                return Value();
            // Drops the milliseconds by flooring to whole seconds, also for negative values: 1500
            // gives 1000, and -1500 gives -2000.
            std::int64_t r = *ms - ((*ms % 1000) + 1000) % 1000;
            // A Date cast keeps only the day. If the day cannot be converted back, the value
            // truncated to seconds is kept instead.
            if (to.base == SqlType::Base::Date) {
                const auto day = DateTimeValue::fromDate(DateTimeValue::toDate(*ms));
                if (day)
                    r = *day;
            }
            return Value::dateTime(r);
        }
        default: break;
        }
        return Value();
    }

    Value function(const BoundNode &n) const
    {
        switch (n.function) {
        // Arguments are evaluated in order, and evaluation stops at the first non-null one.
        case FunctionId::Coalesce:
            for (const auto &c : n.children) {
                Value v = value(c);
                if (!v.isNull())
                    return v;
            }
            return Value();
        case FunctionId::Year:
        case FunctionId::Month:
        case FunctionId::Day: {
            // Accepts dates and date texts. Any other value, or a text that does not parse, gives
            // null.
            const auto ms = dateOf(value(n.children[0]));
            if (!ms)
                return Value();
            const QDate d = DateTimeValue::toDate(*ms);
            return Value::integer(n.function == FunctionId::Year ? d.year()
                                  : n.function == FunctionId::Month ? d.month() : d.day());
        }
        case FunctionId::Abs: {
            Value v = value(n.children[0]);
            if (v.isNull())
                return v;
            v = asNumber(v);
            // The int64 minimum has no positive counterpart, so its absolute value is taken as a
            // double.
            if (v.t == Value::T::Int && v.i != std::numeric_limits<std::int64_t>::min())
                return Value::integer(v.i < 0 ? -v.i : v.i);
            return Value::real(std::fabs(v.number()));
        }
        case FunctionId::Round: {
            Value v = value(n.children[0]);
            if (v.isNull())
                return v;
            // The digit count is read from the second child's literal value; without that child,
            // rounding is to a whole number. The result is always real, so round(2.5) gives 3.0.
            const int digits = n.children.size() > 1 ? int(n.children[1].value.integer) : 0;
            return Value::real(roundHalfAway(asNumber(v).number(), digits));
        }
        case FunctionId::Upper:
        case FunctionId::Lower: {
            const Value v = value(n.children[0]);
            if (v.isNull())
                return v;
            return Value::text(asciiCase(textOf(v), n.function == FunctionId::Upper));
        }
        case FunctionId::Length: {
            const Value v = value(n.children[0]);
            if (v.isNull())
                return v;
            // A text value is counted in place. Any other value is counted through its text, so
            // length(12.5) is 4.
            if (v.t == Value::T::Text)
                return Value::integer(characterCount(v.view));
            return Value::integer(characterCount(textOf(v)));
        }
        case FunctionId::Substring: {
            const Value v = value(n.children[0]);
            if (v.isNull())
                return v;
            const QByteArray t = textOf(v);
            // Start and length are taken from the literal integer values of the second and third
            // children.
            return Value::text(substring(t, n.children[1].value.integer, n.children[2].value.integer));
        }
        }
        return Value();
    }

    Value value(const BoundNode &n) const
    {
        switch (n.kind) {
        case Kind::Text:
        case Kind::Number: return literal(n);
        case Kind::Null: return Value();
        case Kind::Column: return column(n);
        case Kind::Negate: {
            Value v = value(n.children[0]);
            if (v.isNull())
                return v;
            v = asNumber(v);
            if (v.t == Value::T::Int && v.i != std::numeric_limits<std::int64_t>::min())
                return Value::integer(-v.i);
            return Value::real(-v.number());
        }
        case Kind::Arithmetic: return arithmetic(n.arith, value(n.children[0]), value(n.children[1]));
        case Kind::Cast: return castTo(value(n.children[0]), n.castType);
        case Kind::Case: {
            // The children are condition/result pairs, followed by an optional else child: 5
            // children with an else make 2 pairs. A pair is chosen only when its condition is
            // True, so Unknown falls through like False.
            const std::size_t pairs = (n.children.size() - (n.hasElse ? 1 : 0)) / 2;
            for (std::size_t k = 0; k < pairs; ++k) {
                if (truth(n.children[2 * k]) == Truth::True)
                    return value(n.children[2 * k + 1]);
            }
            return n.hasElse ? value(n.children.back()) : Value();
        }
        case Kind::Function: return function(n);
        default: break;
        }
        return Value();
    }

    Truth truth(const BoundNode &n) const
    {
        switch (n.kind) {
        case Kind::And: {
            // Any False decides the result at once. Otherwise, any Unknown makes the whole result
            // Unknown.
            Truth r = Truth::True;
            for (const auto &c : n.children) {
                const Truth t = truth(c);
                if (t == Truth::False)
                    return Truth::False;
                if (t == Truth::Unknown)
                    r = Truth::Unknown;
            }
            return r;
        }
        case Kind::Or: {
            // Any True decides the result at once. Otherwise, any Unknown makes the whole result
            // Unknown.
            Truth r = Truth::False;
            for (const auto &c : n.children) {
                const Truth t = truth(c);
                if (t == Truth::True)
                    return Truth::True;
                if (t == Truth::Unknown)
                    r = Truth::Unknown;
            }
            return r;
        }
        case Kind::Not: return notOf(truth(n.children[0]));
        case Kind::Compare: return compareTruth(n.compare, value(n.children[0]), value(n.children[1]));
        case Kind::IsNull: {
            // IS NULL never yields Unknown, and negated turns it into IS NOT NULL.
            const bool isNull = value(n.children[0]).isNull();
            return (isNull != n.negated) ? Truth::True : Truth::False;
        }
        case Kind::Like: {
            const Value s = value(n.children[0]);
            const Value p = value(n.children[1]);
            if (s.isNull() || p.isNull())
                return Truth::Unknown;
            // Operands that are not texts are matched through their text, so 123 LIKE '1%' holds.
            const bool m = s.t == Value::T::Text && p.t == Value::T::Text ? likeMatches(s.view, p.view)
                                                                           : likeMatches(textOf(s), textOf(p));
            return (m != n.negated) ? Truth::True : Truth::False;
        }
        case Kind::Between: {
            const Value x = value(n.children[0]);
            const Truth low = compareTruth(CompareOp::GreaterEqual, x, value(n.children[1]));
            const Truth high = compareTruth(CompareOp::LessEqual, x, value(n.children[2]));
            Truth r;
            // BETWEEN is x >= low AND x <= high in three-valued logic. With x = 5, a null low and
            // a high of 3, the result is False, because the high side is False.
            if (low == Truth::False || high == Truth::False)
                r = Truth::False;
            else if (low == Truth::Unknown || high == Truth::Unknown)
                r = Truth::Unknown;
            else
                r = Truth::True;
            return n.negated ? notOf(r) : r;
        }
        case Kind::In: {
            const Value x = value(n.children[0]);
            Truth r = Truth::False;
            // A null tested value gives Unknown, and any equal item gives True. Otherwise a null
            // in the list makes the result Unknown rather than False, so NOT IN with a null in the
            // list is never True.
            if (x.isNull()) {
                r = Truth::Unknown;
            } else {
                for (std::size_t i = 1; i < n.children.size(); ++i) {
                    const Truth t = compareTruth(CompareOp::Equal, x, value(n.children[i]));
                    if (t == Truth::True) {
                        r = Truth::True;
                        break;
                    }
                    if (t == Truth::Unknown)
                        r = Truth::Unknown;
                }
            }
            return n.negated ? notOf(r) : r;
        }
        default: break;
        }
        return Truth::Unknown;
    }

private:
    const DataSet &m_ds;
    int m_row;
};

ValueType valueTypeOf(FieldKind kind)
{
    // Bool is typed as an integer because the evaluator reads it as 0 or 1. Float64 and Currency
    // are both typed as decimal.
    switch (kind) {
    case FieldKind::Bool:
    case FieldKind::Int32:
    case FieldKind::Int64: return ValueType::Integer;
    case FieldKind::Float64:
    case FieldKind::Currency: return ValueType::Decimal;
    case FieldKind::DateTime: return ValueType::DateTime;
    case FieldKind::Text: return ValueType::Text;
    case FieldKind::Blob: return ValueType::Blob;
    }
    return ValueType::Unknown;
}

}

std::optional<ConditionFilter> ConditionFilter::compile(const Condition &condition, const DataSet &dataSet,
                                                        ConditionError *error)
{
    ConditionFilter f;
    // An empty condition leaves m_root null, which matches() and predicate() treat as accepting
    // every row.
    if (condition.isEmpty())
        return f;
    // Names are looked up with fieldIndex, and an unknown name is reported as UnknownColumn at the
    // column's position. The bound indices belong to this dataSet, and matches() applies them to
    // whichever dataset it is given.
    const ColumnResolver resolver = [&dataSet](const ConditionNode &col, ConditionError *err) -> std::optional<ColumnBinding> {
        const int index = dataSet.fieldIndex(col.text);
        if (index < 0) {
            if (err) {
                err->code = ConditionErrorCode::UnknownColumn;
                err->part = ConditionPart::Condition;
                err->piece = col.columnText();
                err->position = col.position;
                err->detail.clear();
            }
            return std::nullopt;
        }
        ColumnBinding b;
        b.index = index;
        b.type = valueTypeOf(dataSet.kind(index));
        b.name = dataSet.field(index).name;
        return b;
    };
    auto bound = bindCondition(*condition.root(), ConditionPart::Condition, resolver, error);
    if (!bound)
        return std::nullopt;
    // The tree is shared and const, so copies of the filter and the predicates they hand out keep
    // the same tree, including its literal bytes, alive.
    f.m_root = std::make_shared<const BoundNode>(std::move(*bound));
    return f;
}

std::optional<ConditionFilter> ConditionFilter::compile(QStringView text, const DataSet &dataSet,
                                                        ConditionError *error)
{
    // Parse errors and bind errors are both written to error. Binding runs only when parsing
    // succeeded.
    const auto condition = Condition::parse(text, error);
    if (!condition)
        return std::nullopt;
    return compile(*condition, dataSet, error);
}

bool ConditionFilter::matches(const DataSet &dataSet, int row) const
{
    if (!m_root)
        return true;
    // Only True accepts a row. False and Unknown both reject it, as a SQL WHERE does.
    return Evaluator(dataSet, row).truth(*m_root) == Truth::True;
}

DataView::Predicate ConditionFilter::predicate() const
{
    // For an empty condition an empty function is returned, rather than one that always accepts.
    if (!m_root)
        return {};
    auto root = m_root;
    // The lambda holds its own copy of the shared pointer, so the predicate stays valid after this
    // filter is destroyed.
    return [root](const DataSet &ds, int row) { return Evaluator(ds, row).truth(*root) == Truth::True; };
}

}
