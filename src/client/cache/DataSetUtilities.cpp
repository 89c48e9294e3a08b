/*
 * Helpers over DataSet: they turn comma-separated field lists into column indices, give key texts
 * and key look-ups, sort by rebuilding rows in order, copy cells between sets whose column kinds
 * may differ, compare cells across kinds, and write values parsed from text or added to numbers.
 * The copy helpers check fieldsEqual before copyCell, so equal values are not rewritten and the
 * counts they return report only real writes.
 */
#include "client/cache/DataSetUtilities.h"

#include "core/data/DateTimeValue.h"
#include "core/util/DateUtil.h"
#include "core/util/TextConversions.h"
#include "core/util/TextLists.h"

#include <cmath>
#include <limits>

namespace tessaro::cache {

namespace {

// Parts are trimmed and empty ones dropped, so " A, ,B " gives A and B.
QList<QStringView> splitNames(QStringView list)
{
    QList<QStringView> names;
    for (QStringView part : list.split(u',')) {
        part = part.trimmed();
        if (!part.isEmpty())
            names.append(part);
    }
    return names;
}

bool isIntegerKind(FieldKind k)
{
    return k == FieldKind::Int32 || k == FieldKind::Int64;
}

bool isAmountKind(FieldKind k)
{
    return k == FieldKind::Float64 || k == FieldKind::Currency;
}

// An amount in ten-thousandths; nullopt when it does not fit.
std::optional<std::int64_t> amountRaw(const DataSet &d, int row, int column)
{
    switch (d.kind(column)) {
    case FieldKind::Currency: return d.currencyValue(row, column).raw();
    case FieldKind::Float64: {
        // Example: 1.23456 scales to 12345.6 and rounds to 12346. The 9.2e18 bound stays inside
        // qint64, and a NaN fails the test as well.
        const double scaled = std::nearbyint(d.float64Value(row, column) * double(Currency::Scale));
        if (!(std::fabs(scaled) < 9.2e18))
            return std::nullopt;
        return std::int64_t(scaled);
    }
    case FieldKind::Bool:
    case FieldKind::Int32:
    case FieldKind::Int64: {
        // Bools and integers are read as whole units; the result is empty when fromUnits gives
        // none.
        const auto c = Currency::fromUnits(d.integerValue(row, column));
        return c ? std::optional<std::int64_t>(c->raw()) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::int64_t floorSeconds(std::int64_t ms)
{
    // Rounds toward minus infinity, so -1 ms gives -1 second where plain division would give 0.
    // For example, 1999 ms gives 1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QString cellText(const DataSet &d, int row, int column)
{
    // Blobs compare as hex text of their bytes; every other kind compares through keyText.
    if (d.kind(column) == FieldKind::Blob)
        return QString::fromLatin1(d.bytesView(row, column).toByteArray().toHex());
    return d.keyText(row, column);
}

}

// Resolves names in list order and stops at the first unknown one, returning the columns found
// before it. Example: "A,X,B" with X missing gives only A's column and sets *complete to false. A
// blank list gives no columns, and complete is true.
QList<int> columnsOf(const DataSet &dataSet, QStringView fieldList, bool *complete)
{
    QList<int> columns;
    for (QStringView name : splitNames(fieldList)) {
        const int c = dataSet.fieldIndex(name);
        if (c < 0) {
            if (complete)
                *complete = false;
            return columns;
        }
        columns.append(c);
    }
    if (complete)
        *complete = true;
    return columns;
}

QString keyTextOf(const DataSet &dataSet, int row, QStringView fieldList)
{
    return dataSet.keyText(row, columnsOf(dataSet, fieldList));
}

// The first row of a repeated key is kept.
QHash<QString, int> keyHashOf(const DataSet &dataSet, QStringView fieldList)
{
    const QList<int> columns = columnsOf(dataSet, fieldList);
    QHash<QString, int> hash;
    hash.reserve(dataSet.rowCount());
    for (int r = 0; r < dataSet.rowCount(); ++r) {
        const QString key = dataSet.keyText(r, columns);
        if (!hash.contains(key))
            hash.insert(key, r);
    }
    return hash;
}

RowList rowsWithKey(const DataSet &dataSet, QStringView fieldList, QStringView keyText)
{
    const QList<int> columns = columnsOf(dataSet, fieldList);
    RowList rows;
    for (int r = 0; r < dataSet.rowCount(); ++r)
        if (dataSet.keyText(r, columns) == keyText)
            rows.push_back(r);
    return rows;
}

// For each neighbouring pair, the first key that differs decides, and descending keys flip the
// sign. Rows that are equal in every key count as sorted.
bool isSorted(const DataSet &dataSet, const QList<SortKey> &keys)
{
    for (int r = 1; r < dataSet.rowCount(); ++r) {
        for (const SortKey &k : keys) {
            int c = dataSet.compareCells(r - 1, r, k.column);
            if (k.descending)
                c = -c;
            if (c < 0)
                break;
            if (c > 0)
                return false;
        }
    }
    return true;
}

QString sortDataSet(DataSet &dataSet, const QList<SortKey> &keys, bool *reordered)
{
    if (reordered)
        *reordered = false;
    // With no keys, fewer than two rows or rows already in order, nothing is done and *reordered
    // stays false.
    if (keys.isEmpty() || dataSet.rowCount() < 2 || isSorted(dataSet, keys))
        return QString();
    // A set holding pending changes is refused with an error text.
    if (dataSet.hasChanges())
        return QStringLiteral("数据集有未保存的修改，不能排序。");
    RowList rows = dataSet.allRows();
    dataSet.sortRows(rows, keys);
    // The sorted rows go into a new DataSet, which then gets the old key columns and the old
    // logging flag.
    DataSet sorted(dataSet.fields());
    sorted.reserve(dataSet.rowCount());
    for (int r : rows)
        sorted.appendRowFrom(dataSet, r);
    const QList<int> keyColumns = dataSet.keyColumns();
    const bool logging = dataSet.logChanges();
    dataSet = std::move(sorted);
    dataSet.setKeyColumns(keyColumns);
    dataSet.setLogChanges(logging);
    if (reordered)
        *reordered = true;
    return QString();
}

QString sortDataSet(DataSet &dataSet, QStringView orderText)
{
    // Blank order text does nothing. A parse failure returns the parser's error unchanged.
    if (orderText.trimmed().isEmpty())
        return QString();
    QString error;
    const auto keys = dataSet.parseSortText(orderText, &error);
    if (!keys)
        return error;
    return sortDataSet(dataSet, *keys);
}

// A blank list copies every field. Otherwise the named fields present in source are copied in list
// order, and unknown names are skipped. Any rows in target are replaced by an empty set.
void copyStructure(const DataSet &source, DataSet &target, QStringView fieldList)
{
    QList<FieldDef> fields;
    if (fieldList.trimmed().isEmpty()) {
        fields = source.fields();
    } else {
        for (QStringView name : splitNames(fieldList)) {
            const int c = source.fieldIndex(name);
            if (c >= 0)
                fields.append(source.field(c));
        }
    }
    target = DataSet(fields);
}

bool copyCell(const DataSet &source, int sourceRow, int sourceColumn, DataSet &target, int targetRow,
              int targetColumn)
{
    // A null copies as a null whatever the kinds are.
    if (source.isNull(sourceRow, sourceColumn)) {
        target.setNull(targetRow, targetColumn);
        return true;
    }
    const FieldKind k = source.kind(sourceColumn);
    // Kinds that differ go through value and setValue, so the conversion and its success are
    // setValue's.
    if (k != target.kind(targetColumn))
        return target.setValue(targetRow, targetColumn, source.value(sourceRow, sourceColumn));
    switch (k) {
    case FieldKind::Bool: target.setBool(targetRow, targetColumn, source.boolValue(sourceRow, sourceColumn)); return true;
    case FieldKind::Int32: target.setInt32(targetRow, targetColumn, source.int32Value(sourceRow, sourceColumn)); return true;
    case FieldKind::Int64: target.setInt64(targetRow, targetColumn, source.int64Value(sourceRow, sourceColumn)); return true;
    case FieldKind::Float64: target.setFloat64(targetRow, targetColumn, source.float64Value(sourceRow, sourceColumn)); return true;
    case FieldKind::Currency: target.setCurrency(targetRow, targetColumn, source.currencyValue(sourceRow, sourceColumn)); return true;
    case FieldKind::DateTime: return target.setDateTimeMs(targetRow, targetColumn, source.dateTimeMs(sourceRow, sourceColumn));
    case FieldKind::Text: return target.setTextUtf8(targetRow, targetColumn, source.bytesView(sourceRow, sourceColumn));
    case FieldKind::Blob: return target.setBlob(targetRow, targetColumn, source.bytesView(sourceRow, sourceColumn));
    }
    return false;
}

// Columns are matched by name. Every source row is appended, and the return value is the source
// row count whatever each cell copy gives.
int copyRows(const DataSet &source, DataSet &target)
{
    QList<std::pair<int, int>> pairs;  // source column, target column
    for (int c = 0; c < source.fieldCount(); ++c) {
        const int t = target.fieldIndex(source.field(c).name);
        if (t >= 0)
            pairs.append({c, t});
    }
    target.reserve(target.rowCount() + source.rowCount());
    for (int r = 0; r < source.rowCount(); ++r) {
        const int row = target.appendRow();
        for (const auto &[s, t] : pairs)
            copyCell(source, r, s, target, row, t);
    }
    return source.rowCount();
}

bool fieldsEqual(const DataSet &a, int rowA, int columnA, const DataSet &b, int rowB, int columnB)
{
    const bool nullA = a.isNull(rowA, columnA);
    const bool nullB = b.isNull(rowB, columnB);
    // A null equals only another null.
    if (nullA || nullB)
        return nullA && nullB;
    const FieldKind ka = a.kind(columnA);
    const FieldKind kb = b.kind(columnB);
    if (isIntegerKind(ka) && isIntegerKind(kb))
        return a.integerValue(rowA, columnA) == b.integerValue(rowB, columnB);
    if (ka == FieldKind::Bool && kb == FieldKind::Bool)
        return a.boolValue(rowA, columnA) == b.boolValue(rowB, columnB);
    if (ka == FieldKind::DateTime && kb == FieldKind::DateTime)
        return floorSeconds(a.dateTimeMs(rowA, columnA)) == floorSeconds(b.dateTimeMs(rowB, columnB));
    // When either side is Float64 or Currency and neither is Text, Blob or DateTime, both sides
    // are compared in ten-thousandths. Example: Float64 2.00004 and Currency 2.0000 are equal. A
    // value that cannot convert makes the pair unequal.
    if ((isAmountKind(ka) || isAmountKind(kb)) && ka != FieldKind::Text && kb != FieldKind::Text
        && ka != FieldKind::Blob && kb != FieldKind::Blob && ka != FieldKind::DateTime && kb != FieldKind::DateTime) {
        const auto x = amountRaw(a, rowA, columnA);
        const auto y = amountRaw(b, rowB, columnB);
        return x && y && *x == *y;
    }
    return cellText(a, rowA, columnA) == cellText(b, rowB, columnB);
}

bool copyFieldValue(const DataSet &source, int sourceRow, const QString &sourceField, DataSet &target,
                    int targetRow, const QString &targetField)
{
    const int s = source.fieldIndex(sourceField);
    const int t = target.fieldIndex(targetField.isEmpty() ? sourceField : targetField);
    // An empty targetField reuses the source field's name. A missing field, a read-only target or
    // an equal value gives false, so true means a value was written.
    if (s < 0 || t < 0 || target.field(t).isReadOnly())
        return false;
    if (fieldsEqual(source, sourceRow, s, target, targetRow, t))
        return false;
    return copyCell(source, sourceRow, s, target, targetRow, t);
}

int copyFieldValues(const DataSet &source, int sourceRow, QStringView sourceFields, DataSet &target,
                    int targetRow, QStringView targetFields)
{
    const QList<QStringView> from = splitNames(sourceFields);
    const QList<QStringView> to = targetFields.trimmed().isEmpty() ? from : splitNames(targetFields);
    int written = 0;
    // Fields are paired by position and stop at the shorter list. A blank target list reuses the
    // source names.
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i)
        written += copyFieldValue(source, sourceRow, from[i].toString(), target, targetRow, to[i].toString()) ? 1 : 0;
    return written;
}

int copyRowValues(const DataSet &source, int sourceRow, DataSet &target, int targetRow)
{
    int written = 0;
    for (int c = 0; c < source.fieldCount(); ++c)
        written += copyFieldValue(source, sourceRow, source.field(c).name, target, targetRow) ? 1 : 0;
    return written;
}

bool setFieldFromText(DataSet &dataSet, int row, int column, const QString &text, bool zeroWhenInvalid)
{
    // Empty text always makes the cell null.
    if (text.isEmpty()) {
        dataSet.setNull(row, column);
        return true;
    }
    switch (dataSet.kind(column)) {
    case FieldKind::Int32: {
        const auto n = ParseInt64Text(text);
        // Unparseable or out-of-range integers store 0 and still return true. zeroWhenInvalid
        // affects only Currency and Float64.
        const bool fits = n && *n >= std::numeric_limits<std::int32_t>::min() && *n <= std::numeric_limits<std::int32_t>::max();
        dataSet.setInt32(row, column, fits ? std::int32_t(*n) : 0);
        return true;
    }
    case FieldKind::Int64:
        dataSet.setInt64(row, column, ParseInt64Text(text).value_or(0));
        return true;
    case FieldKind::Bool:
        dataSet.setBool(row, column, TextToBool(text));
        return true;
    case FieldKind::DateTime: {
        const auto d = parseDateValue(QVariant(text));
        // A date that cannot be parsed returns false and leaves the cell as it was.
        return d && dataSet.setDateTime(row, column, *d);
    }
    case FieldKind::Currency: {
        const auto c = Currency::parse(text);
        if (!c && !zeroWhenInvalid)
            return false;
        dataSet.setCurrency(row, column, c.value_or(Currency()));
        return true;
    }
    case FieldKind::Float64: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if ((!ok || !std::isfinite(v)) && !zeroWhenInvalid)
            return false;
        dataSet.setFloat64(row, column, ok && std::isfinite(v) ? v : 0.0);
        return true;
    }
    case FieldKind::Text: return dataSet.setText(row, column, text);
    case FieldKind::Blob: return dataSet.setBlob(row, column, text.toUtf8());
    }
    return false;
}

bool addNumberText(DataSet &dataSet, int row, int column, QStringView text)
{
    // A null cell counts as 0. Any failure returns false before the cell is written.
    const bool wasNull = dataSet.isNull(row, column);
    switch (dataSet.kind(column)) {
    case FieldKind::Int32:
    case FieldKind::Int64: {
        const auto n = ParseInt64Text(text);
        if (!n)
            return false;
        const std::int64_t old = wasNull ? 0 : dataSet.integerValue(row, column);
        std::int64_t sum = 0;
        // The sum is checked for 64-bit overflow first; an Int32 column then also needs the sum to
        // fit 32 bits.
        if (__builtin_add_overflow(old, *n, &sum))
            return false;
        if (dataSet.kind(column) == FieldKind::Int32) {
            if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
                return false;
            dataSet.setInt32(row, column, std::int32_t(sum));
        } else {
            dataSet.setInt64(row, column, sum);
        }
        return true;
    }
    case FieldKind::Currency: {
        const auto n = Currency::parse(text);
        if (!n)
            return false;
        const auto sum = (wasNull ? Currency() : dataSet.currencyValue(row, column)).checkedAdd(*n);
        if (!sum)
            return false;
        dataSet.setCurrency(row, column, *sum);
        return true;
    }
    case FieldKind::Float64: {
        const auto n = Currency::parse(text);  // read as an amount of four places
        if (!n)
            return false;
        const double old = wasNull ? 0.0 : dataSet.float64Value(row, column);
        // The sum is rounded to four places. Example: 0.1 plus "0.2" scales to about
        // 3000.0000000004, rounds to 3000 and stores 0.3.
        const double sum = std::nearbyint((old + double(n->raw()) / Currency::Scale) * Currency::Scale) / Currency::Scale;
        dataSet.setFloat64(row, column, sum);
        return true;
    }
    default: return false;
    }
}

void appendFieldText(DataSet &dataSet, int row, int column, QStringView separator, QStringView text)
{
    // A null cell is treated as empty text.
    QString value = dataSet.isNull(row, column) ? QString() : dataSet.text(row, column);
    AppendWithSeparator(value, separator, text);
    dataSet.setText(row, column, value);
}

void setIntegerOrNull(DataSet &dataSet, int row, int column, qint64 value)
{
    // Zero is stored as null. Columns that are not Int64 take the value through setValue.
    if (value == 0) {
        dataSet.setNull(row, column);
        return;
    }
    if (dataSet.kind(column) == FieldKind::Int64)
        dataSet.setInt64(row, column, value);
    else
        dataSet.setValue(row, column, QVariant(value));
}

void setCurrencyOrNull(DataSet &dataSet, int row, int column, Currency value)
{
    // A zero amount is stored as null. Columns that are not Currency take it through setValue.
    if (value.isZero()) {
        dataSet.setNull(row, column);
        return;
    }
    if (dataSet.kind(column) == FieldKind::Currency)
        dataSet.setCurrency(row, column, value);
    else
        dataSet.setValue(row, column, QVariant::fromValue(value));
}

void nullToZero(DataSet &dataSet, int row, int column)
{
    // Only null cells of Bool, Int32, Int64 and Currency columns get a zero; other kinds stay
    // null.
    if (!dataSet.isNull(row, column))
        return;
    switch (dataSet.kind(column)) {
    case FieldKind::Bool: dataSet.setBool(row, column, false); break;
    case FieldKind::Int32: dataSet.setInt32(row, column, 0); break;
    case FieldKind::Int64: dataSet.setInt64(row, column, 0); break;
    case FieldKind::Currency: dataSet.setCurrency(row, column, Currency()); break;
    default: break;
    }
}

}
