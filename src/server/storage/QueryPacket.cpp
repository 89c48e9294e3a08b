/*
 * Turns the result rows of a prepared Statement into a packet. queryToPacket steps once to learn
 * whether a first row exists, then asks columnFields for one FieldDef per column: the declared SQL
 * type first, else the storage class of that first row's value. It then writes each row through
 * addColumnValue until the statement is done or the row cap is reached. Stored date texts become
 * milliseconds through parseStoredDateTime, which validates the calendar and counts days with
 * daysFromCivil.
 */
#include "server/storage/QueryPacket.h"

#include "core/data/Currency.h"
#include "core/data/Packet.h"
#include "server/storage/Database.h"

namespace tessaro::server {

namespace {

// Counts days from the Unix epoch with years that start in March, so a leap day falls at the end
// of its year; 146097 is the day count of a 400-year cycle. For y=1970 m=1 d=1: y becomes 1969,
// era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 gives 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

bool digits(const char *p, int n, int &out)
{
    out = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        out = out * 10 + (p[i] - '0');
    }
    return true;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}

static FieldDef fieldFromValueType(const QString &name, ValueType type)
{
    switch (type) {
    case ValueType::Integer: return FieldDef::make(name, FieldKind::Int64);
    case ValueType::Real: return FieldDef::make(name, FieldKind::Float64);
    case ValueType::Blob: return FieldDef::make(name, FieldKind::Blob);
    // Text, and any other storage class such as NULL in the first row, becomes a text field.
    default: return *FieldDef::fromSqlType(name, QStringLiteral("nvarchar(3072)"));
    }
}

void addColumnValue(PacketWriter &w, const FieldDef &f, const Statement &st, int col)
{
    if (st.isNull(col)) {
        w.addNull();
        return;
    }
    switch (f.kind) {
    case FieldKind::Bool: w.addBool(st.int64(col) != 0); return;
    case FieldKind::Int32: w.addInt32(std::int32_t(st.int64(col))); return;
    case FieldKind::Int64: w.addInt64(st.int64(col)); return;
    case FieldKind::Float64: w.addFloat64(st.real(col)); return;
    case FieldKind::Currency: {
        // Read exactly, then rounded to the scale.
        if (const std::optional<Currency> c = st.currency(col))
            w.addCurrency(c->rounded(std::min<int>(f.scale, 4)));
        else
            w.addNull();
        return;
    }
    case FieldKind::DateTime: {
        const QByteArrayView t = st.textUtf8(col);
        auto ms = parseStoredDateTime(t.data(), int(t.size()));
        if (ms)
            w.addDateTimeMs(*ms);
        else
            w.addNull();
        return;
    }
    case FieldKind::Text: w.addTextUtf8(st.textUtf8(col)); return;
    case FieldKind::Blob: w.addBlob(st.blobView(col)); return;
    }
    // Kinds the switch does not list still add a value, so every row keeps one entry per field.
    w.addNull();
}

std::optional<std::int64_t> parseStoredDateTime(const char *p, int n)
{
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    if (n < 10 || p[4] != '-' || p[7] != '-' || !digits(p, 4, y) || !digits(p + 5, 2, mo) || !digits(p + 8, 2, d))
        return std::nullopt;
    if (n > 10) {
        if (n < 19 || (p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':' || !digits(p + 11, 2, h)
            || !digits(p + 14, 2, mi) || !digits(p + 17, 2, s))
            return std::nullopt;
        if (n > 19) {
            // The fraction has one to three digits; n==20 is a bare dot and n>23 means more than
            // three digits. Shorter fractions are scaled up: ".5" reads 5 and the loop multiplies
            // twice, giving 500 ms.
            if (p[19] != '.' || n > 23 || n == 20 || !digits(p + 20, n - 20, ms))
                return std::nullopt;
            for (int i = n - 20; i < 3; ++i)
                ms *= 10;
        }
    }
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The day is checked against its month, with a 29th of February only in leap years; seconds
    // above 59 are rejected.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] + (mo == 2 && isLeap(y)) || h > 23 || mi > 59
        || s > 59)
        return std::nullopt;
    return ((daysFromCivil(y, unsigned(mo), unsigned(d)) * 24 + h) * 60 + mi) * 60000ll + s * 1000ll + ms;
}

QList<FieldDef> columnFields(Statement &statement, bool haveRow)
{
    QList<FieldDef> fields;
    const int n = statement.columnCount();
    for (int i = 0; i < n; ++i) {
        const QString name = statement.columnName(i);
        const QString decl = statement.declaredType(i);
        std::optional<FieldDef> f;
        if (!decl.isEmpty())
            f = FieldDef::fromSqlType(name, decl);
        // Also taken when the declared type is one that fromSqlType does not recognise.
        if (!f)
            f = fieldFromValueType(name, haveRow ? statement.type(i) : ValueType::Text);
        fields.append(*f);
    }
    return fields;
}

QueryPacketResult queryToPacket(Statement &statement, int rowCap)
{
    QueryPacketResult r;
    // The first step runs before the fields are built because the fallback types come from the
    // first row's values.
    const bool haveRow = statement.step();
    const QList<FieldDef> fields = columnFields(statement, haveRow);
    PacketWriter w(fields);
    bool more = haveRow;
    while (more) {
        // The cap is checked only once another row exists, so truncated is set only when rows were
        // really left. With rowCap 2 and three rows, two are written and the third step sets it;
        // with exactly two rows it stays false.
        if (rowCap > 0 && r.rows >= rowCap) {
            r.truncated = true;
            break;
        }
        w.beginRow();
        for (int c = 0; c < fields.size(); ++c)
            addColumnValue(w, fields[c], statement, c);
        w.endRow();
        ++r.rows;
        more = statement.step();
    }
    r.packet = w.finish();
    return r;
}

}
