/*
 * Sorts field data types among the placeholder tables and works out what those tables must hold.
 * placeholderKindOf chooses the check-box, integer or general table for a type.
 * placeholderColumnOf names the general table's column for it. placeholderSeed gathers the
 * distinct general columns from a fixed nvarchar(3072) type, the data-type vocabulary and every
 * field. It also gathers the sorted integer values.
 */
#include "core/sql/ModuleQueryPlaceholder.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/sql/SqlType.h"
#include "core/util/TextConversions.h"

#include <QSet>

#include <algorithm>

namespace tessaro::sql {

PlaceholderKind placeholderKindOf(const QString &dataType)
{
    const QString t = dataType.trimmed().toLower();
    if (t == QLatin1String("bit"))
        return PlaceholderKind::CheckBox;
    if (t == QLatin1String("int") || t == QLatin1String("bigint") || t == QLatin1String("smallint")
        || t == QLatin1String("tinyint"))
        return PlaceholderKind::Integer;
    return PlaceholderKind::General;
}

QString placeholderColumnOf(const QString &dataType)
{
    const QString t = dataType.trimmed().toLower();
    if (t == QLatin1String("datetime"))
        return QStringLiteral("DatetimeField");
    if (t == QLatin1String("date"))
        return QStringLiteral("DateField");
    // An empty or unknown code falls back to the column of nvarchar(3072).
    if (t.isEmpty() || !SqlType::fromCode(t))
        return QStringLiteral("nvarchar3072");
    // Only ASCII letters and digits are kept and commas become "_". So "numeric(18, 2)" gives
    // "numeric18_2", with the parentheses and blank dropped.
    QString out;
    for (QChar c : t) {
        if (c == u',')
            out += u'_';
        else if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c;
    }
    return out;
}

PlaceholderSeed placeholderSeed(const ModuleRegistry &registry)
{
    PlaceholderSeed seed;
    QSet<QString> columns;
    auto addType = [&](const QString &type) {
        // Only general types get a column here, because check-box and integer types have their own
        // tables. Empty codes, unknown codes and blob types are skipped.
        if (type.trimmed().isEmpty() || placeholderKindOf(type) != PlaceholderKind::General || !SqlType::fromCode(type))
            return;
        const auto st = SqlType::fromCode(type);
        if (st->base == SqlType::Base::Blob)
            return;
        const QString name = placeholderColumnOf(type);
        // Names are compared in lower case. A type spelled in other letter case adds nothing, and
        // the first spelling's name and type are kept.
        if (columns.contains(name.toLower()))
            return;
        columns.insert(name.toLower());
        seed.generalColumns.append({name, type.trimmed()});
    };
    // This is added before the vocabulary and the fields, so a later spelling of the same type
    // cannot replace it.
    addType(QStringLiteral("nvarchar(3072)"));
    for (const auto &line : const_cast<ModuleRegistry &>(registry).fieldDataTypes().lines())
        addType(line.code);
    // 0 and 1 are in the set even when no field has a default.
    QSet<std::int64_t> integers{0, 1};
    int cursor = 0;
    while (const TModuleFieldClass *f = registry.NextModuleField(0, 0, cursor)) {
        addType(f->FieldDataTypeCode);
        // Only reference or temporary fields whose default reads as a 64-bit integer add a value.
        // A default such as "abc" is ignored, and duplicates collapse in the set.
        if ((f->RefModuleNo > 0 || f->IsTempField) && !f->DefaultValue.trimmed().isEmpty()) {
            if (const auto n = ParseInt64Text(f->DefaultValue))
                integers.insert(*n);
        }
    }
    // The set has no order, so the list is sorted. Defaults 5 and 1 give 0, 1, 5.
    seed.integers = QList<std::int64_t>(integers.begin(), integers.end());
    std::sort(seed.integers.begin(), seed.integers.end());
    return seed;
}

}
