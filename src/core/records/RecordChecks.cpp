/*
 * Runs the save checks as functions over one row of a dataset, each returning the first failure it
 * finds or nothing. The registry supplies the module's field records, and cells are found by field
 * name in `rows`, so a field without a column is passed over. `all` chains the checks and stops at
 * the first failure, so a record with an empty required field and a broken range reports only the
 * empty field.
 */
#include "core/records/RecordChecks.h"

#include "core/data/CellRules.h"
#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/records/ParentCycle.h"
#include "core/util/TextConversions.h"

namespace tessaro::RecordChecks {

namespace {

using Rule = RecordCheckFailure::Rule;

// Sets only rule, field and hint; callers add value, bound or checkBox as the rule needs.
RecordCheckFailure failure(Rule rule, const QString &field, const char *hint)
{
    RecordCheckFailure f;
    f.rule = rule;
    f.field = field;
    f.hint = QString::fromLatin1(hint);
    return f;
}

// An empty name yields -1 without asking the dataset, the same answer as a missing column.
int columnOf(const RecordCheckInput &in, const QString &name)
{
    return name.isEmpty() ? -1 : in.rows.fieldIndex(name);
}

// Empty when the column is missing, the row is past the end or the cell is null, so callers treat
// all three as no value.
QString keyText(const RecordCheckInput &in, const QString &name)
{
    const int c = columnOf(in, name);
    if (c < 0 || in.row >= in.rows.rowCount() || in.rows.isNull(in.row, c))
        return QString();
    return in.rows.keyText(in.row, c);
}

// A reference is empty when one of its key fields is (0 counting as empty); any other field
// when it is null or blank.
bool fieldIsEmpty(const RecordCheckInput &in, const TModuleFieldClass *field, const QString &name)
{
    // A reference is judged by its key columns rather than by `name`; a key column missing from
    // the rows is passed over, so only a present empty key fails.
    if (field && field->RefModuleNo > 0 && !field->KeyFieldName.isEmpty()) {
        for (const QString &k : field->keyFieldNames()) {
            const int c = columnOf(in, k);
            if (c >= 0 && isEmptyCell(in.rows, in.row, c, true))
                return true;
        }
        return false;
    }
    const int c = columnOf(in, name);
    return c >= 0 && isEmptyCell(in.rows, in.row, c, false);
}

} // namespace

std::optional<RecordCheckFailure> requiredFields(const RecordCheckInput &in)
{
    const TModuleFieldClass *code =
        in.registry.GetModuleField(in.module.ModuleNo, in.tableNo, in.module.PrimaryCodeField);
    for (const TModuleFieldClass *f : in.registry.moduleFields(in.module.ModuleNo, in.tableNo)) {
        if (!f->RequiredFlag)
            continue;
        // An empty editable code is filled with the automatic code later in the chain.
        if (f == code && !f->ReadOnlyFlag)
            continue;
        if (fieldIsEmpty(in, f, f->FieldName))
            return failure(Rule::Required, f->FieldName, "SaveHint_RequiredFieldEmpty");
    }
    return std::nullopt;
}

std::optional<RecordCheckFailure> relatedFields(const RecordCheckInput &in, const QList<RelatedField> &related)
{
    for (const RelatedField &entry : related) {
        // Only a box whose key text reads as true brings in its dependents.
        if (!TextToBool(keyText(in, entry.checkFieldName)))
            continue;
        for (const RelatedDependent &dependent : entry.dependents) {
            if (!dependent.required)
                continue;
            // The field record may be absent, and fieldIsEmpty then judges the dependent by its
            // column alone.
            const TModuleFieldClass *f =
                in.registry.GetModuleField(in.module.ModuleNo, in.tableNo, dependent.fieldName);
            if (fieldIsEmpty(in, f, dependent.fieldName)) {
                RecordCheckFailure out =
                    failure(Rule::RelatedRequired, dependent.fieldName, "SaveHint_RequiredFieldEmpty");
                out.checkBox = entry.checkFieldName;
                return out;
            }
        }
    }
    return std::nullopt;
}

std::optional<RecordCheckFailure> ranges(const RecordCheckInput &in)
{
    for (const TModuleFieldClass *f : in.registry.moduleFields(in.module.ModuleNo, in.tableNo)) {
        const int c = columnOf(in, f->FieldName);
        if (c < 0 || in.rows.isNull(in.row, c))
            continue;
        bool minOk = false;
        bool maxOk = false;
        // Bounds are integers only: a blank or decimal MinValue or MaxValue leaves that side
        // unchecked, and a field with neither is skipped.
        const qint64 minimum = f->MinValue.trimmed().toLongLong(&minOk);
        const qint64 maximum = f->MaxValue.trimmed().toLongLong(&maxOk);
        if (!minOk && !maxOk)
            continue;
        const QString text = in.rows.keyText(in.row, c);
        // A cell whose text is not an amount (a text or date field) is passed over rather than
        // refused.
        const std::optional<Currency> value = Currency::parse(text);
        if (!value)
            continue;
        // A bound an amount cannot hold is never broken by one.
        const std::optional<Currency> lo = minOk ? Currency::fromUnits(minimum) : std::nullopt;
        const std::optional<Currency> hi = maxOk ? Currency::fromUnits(maximum) : std::nullopt;
        RecordCheckFailure out;
        // The minimum is tested first, so a value that breaks both, which is possible only when
        // MinValue exceeds MaxValue, reports BelowMinimum; `bound` keeps the raw integer from the
        // metadata.
        if (lo && *value < *lo) {
            out = failure(Rule::BelowMinimum, f->FieldName, "SaveHint_InvalidValue");
            out.bound = minimum;
        } else if (hi && *value > *hi) {
            out = failure(Rule::AboveMaximum, f->FieldName, "SaveHint_InvalidValue");
            out.bound = maximum;
        } else {
            continue;
        }
        out.value = text;
        return out;
    }
    return std::nullopt;
}

std::optional<RecordCheckFailure> parentNo(const RecordCheckInput &in)
{
    // A missing column, a null cell or 0 means there is no parent to check.
    const int c = columnOf(in, QStringLiteral("ParentNo"));
    if (c < 0 || in.rows.isNull(in.row, c))
        return std::nullopt;
    const qint64 parent = in.rows.integerValue(in.row, c);
    if (parent == 0)
        return std::nullopt;
    // A new record has an empty ownKey, which becomes 0, so the self test can match only a parent
    // of 0 (already returned) and own <= 0 skips the walk.
    const qint64 own = in.ownKey.toLongLong();
    const char *hint = "SaveHint_ParentTypeCanNotBeSubTypeOfItself";
    if (parent == own) {
        RecordCheckFailure out = failure(Rule::ParentIsItself, QStringLiteral("ParentName"), hint);
        out.value = QString::number(parent);
        return out;
    }
    if (!in.existing || own <= 0)
        return std::nullopt;
    // The first primary key field is the tree key; FindParentCycle returns false when it or
    // ParentNo has no column in `existing`.
    const QString key = in.module.primaryKeyFields().value(0);
    if (FindParentCycle(*in.existing, in.existing->fieldIndex(key), in.existing->fieldIndex(QStringLiteral("ParentNo")),
                        own, parent)) {
        RecordCheckFailure out = failure(Rule::ParentCycle, QStringLiteral("ParentName"), hint);
        out.value = QString::number(parent);
        return out;
    }
    return std::nullopt;
}

std::optional<RecordCheckFailure> uniqueName(const RecordCheckInput &in)
{
    const TModuleFieldClass *f =
        in.registry.GetModuleField(in.module.ModuleNo, in.tableNo, in.module.PrimaryNameField);
    if (!f || !f->IsUnique || !in.existing)
        return std::nullopt;
    const QString name = keyText(in, in.module.PrimaryNameField);
    if (name.isEmpty())
        return std::nullopt;
    const DataSet &rows = *in.existing;
    const int nameColumn = rows.fieldIndex(in.module.PrimaryNameField);
    QList<int> keyColumns;
    // Each primary key field must be a column of `existing`, else the check is skipped; their
    // joint key text tells the record itself from another.
    for (const QString &k : in.module.primaryKeyFields()) {
        const int c = rows.fieldIndex(k);
        if (c < 0)
            return std::nullopt;
        keyColumns << c;
    }
    if (nameColumn < 0 || keyColumns.isEmpty())
        return std::nullopt;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Names are compared exactly, case included. With a new record's empty ownKey, any stored
        // row with the same name and a non-empty key text is a clash.
        if (rows.text(r, nameColumn) == name && rows.keyText(r, keyColumns) != in.ownKey) {
            RecordCheckFailure out = failure(Rule::NameInUse, f->FieldName, "SaveHint_UseByAnotherRecord");
            out.value = name;
            return out;
        }
    }
    return std::nullopt;
}

std::optional<RecordCheckFailure> all(const RecordCheckInput &input, const QList<RelatedField> &related)
{
    // The first failure found is returned and the later checks are not run.
    if (auto f = requiredFields(input))
        return f;
    if (auto f = relatedFields(input, related))
        return f;
    if (auto f = ranges(input))
        return f;
    if (auto f = uniqueName(input))
        return f;
    return parentNo(input);
}

}
