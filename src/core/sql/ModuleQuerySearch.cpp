/*
 * Turns search-panel controls, dataset cells and records into condition text.
 * ComposeSearchCondition walks the controls in panel order and looks up each control's field in
 * table 1 of the module. It derives a value by control kind, maps the operator through
 * SearchComparisonOf and writes each term with SearchTerm. Terms are joined with " and " within a
 * control and across controls, and the readable summary is built alongside. FieldValueLiteral
 * renders one cell as a SQL or double-quoted literal, and RecordEqualityCondition uses it to match
 * a record field by field.
 */
#include "core/sql/ModuleQuerySearch.h"

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/Vocabulary.h"
#include "core/sql/ConditionText.h"
#include "core/sql/SqlLiteral.h"

namespace tessaro::sql {

namespace {

QString withoutAlias(const QString &name)
{
    // Only the part after the last dot is kept, so "a.Quantity" gives "Quantity" and a name
    // without a dot is returned unchanged.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// A date or date-time text of a date edit, normalised to "YYYY-MM-DD" or "YYYY-MM-DD HH:NN:SS";
// empty when it is no valid date.
QString dateText(const QString &text)
{
    const QString t = text.trimmed();
    const auto ms = SqlLiteral::parseDateTimeLiteral(t);
    if (!ms)
        return QString();
    const QString full = SqlLiteral::dateTimeText(*ms);
    // A text of at most 10 characters was entered as a date only, so the normalised date-time is
    // cut back to its "YYYY-MM-DD" part; a longer text keeps its time.
    return t.size() <= 10 ? full.left(10) : full;
}

}

bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        // Only ASCII letters, digits and "_" pass. A dot, space, parenthesis or any other
        // character marks an expression or an already qualified name, which ComposeSearchCondition
        // then leaves without a table alias.
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

SearchComparison SearchComparisonOf(const QString &operatorCode)
{
    // Any code other than the three below keeps op equal to the code itself, with an empty prefix
    // and suffix.
    SearchComparison c{operatorCode, QString(), QString()};
    if (operatorCode == OperatorTypeCode::StartsWith) {
        c.op = QStringLiteral("like");
        c.suffix = QStringLiteral("%");
    } else if (operatorCode == OperatorTypeCode::Contains) {
        c.op = QStringLiteral("like");
        c.prefix = c.suffix = QStringLiteral("%");
    } else if (operatorCode == OperatorTypeCode::EndsWith) {
        c.op = QStringLiteral("like");
        c.prefix = QStringLiteral("%");
    }
    return c;
}

QString SearchTerm(const QString &name, const SearchComparison &comparison, const QString &value)
{
    return name + u' ' + comparison.op + u' '
           + SqlLiteral::quotedText(QString(comparison.prefix + value + comparison.suffix));
}

SearchCondition ComposeSearchCondition(const ModuleRegistry &registry, int moduleNo, const QList<SearchControl> &controls,
                                       const DataSet *dataset, const std::function<QString(const QString &)> &translate)
{
    const auto tr = [&](const QString &s) { return translate ? translate(s) : s; };
    const bool forSql = dataset == nullptr;
    SearchCondition out;
    QStringList parts;
    int betweenCount = 0;
    for (const SearchControl &c : controls) {
        if (!c.visible || c.kind == SearchControl::Kind::Label || c.helpKeyword.isEmpty())
            continue;
        const TModuleFieldClass *f = registry.GetModuleField(moduleNo, 1, c.helpKeyword);
        if (!f)
            continue;
        QString op = f->OperatorTypeCode;
        // The counter advances for every visible Between control whose field is found, even one
        // whose value later turns out empty. An empty first bound therefore still makes the next
        // Between control the "<=" one.
        if (op == OperatorTypeCode::Between)
            op = (++betweenCount % 2 == 1) ? QStringLiteral(">=") : QStringLiteral("<=");
        QString fields = f->FieldName;
        QString qualifier = f->KeyFieldNameTableAlias;
        // In SQL form the field's stored expression replaces the display name. A dataset filter
        // keeps FieldName, because the dataset's columns carry that name.
        if (forSql && !f->OriFieldName.isEmpty())
            fields = f->OriFieldName;
        QString value;
        switch (c.kind) {
        case SearchControl::Kind::Edit:
        case SearchControl::Kind::ComboBox:
        case SearchControl::Kind::RadioGroup: value = c.text; break;
        case SearchControl::Kind::ButtonEdit:
            // An equality search on a pop-up edit compares the selected record's key against the
            // key field(s). With the text cleared, the value is empty and the control is skipped,
            // even if a key is still set.
            if (op == OperatorTypeCode::Equal) {
                fields = f->KeyFieldName.isEmpty() ? fields : f->KeyFieldName;
                value = c.text.isEmpty() ? QString() : c.key;
            } else {
                value = c.text;
                // Other operators compare the displayed text, so the table alias qualifier is
                // dropped and the name is used as it stands.
                qualifier.clear();
            }
            break;
        case SearchControl::Kind::DateEdit:
            value = dateText(c.text);
            // The operator tested is the one after the Between mapping, so the second Between date
            // also counts. A 10-character date gets " 23:59:59" appended, a value ending in
            // "00:00:00" has that time replaced by "23:59:59", and any other time is kept.
            if (op == QLatin1String("<=")) {
                if (value.size() == 10)
                    value += QStringLiteral(" 23:59:59");
                else if (value.endsWith(QLatin1String("00:00:00")))
                    value = value.left(value.size() - 8) + QStringLiteral("23:59:59");
            }
            break;
        case SearchControl::Kind::DataComboBox:
            if (!f->KeyFieldName.isEmpty())
                fields = f->KeyFieldName;
            value = c.key.isEmpty() ? c.text : c.key;
            break;
        case SearchControl::Kind::CheckBox: value = c.checked ? QStringLiteral("1") : QString(); break;
        case SearchControl::Kind::Label: break;
        }
        // A field without an operator code, or a control with nothing to search for, adds neither
        // a term nor a summary entry. Nothing to search for means an unchecked box, empty text or
        // an invalid date.
        if (op.isEmpty() || value.isEmpty())
            continue;
        const SearchComparison comparison = SearchComparisonOf(op);
        op = comparison.op;
        const QString &prefix = comparison.prefix;
        const QString &suffix = comparison.suffix;
        // Several key fields take one value each; a single field takes the whole text.
        QStringList names = fields.split(u',', Qt::SkipEmptyParts);
        for (QString &n : names)
            n = n.trimmed();
        QStringList values;
        if (names.size() > 1) {
            // For example, fields "A,B" with operator "=" and value "1,2" give "A = '1' and B =
            // '2'". The value "1,2,3" does not match the key count and gives no condition at all.
            values = value.split(u',');
            if (values.size() != names.size())
                continue;  // a composite key that does not fit the key fields: no condition from it
        } else {
            values = {value};
        }
        QStringList pairs;
        bool drop = false;
        for (int i = 0; i < names.size(); ++i) {
            QString name = names[i];
            if (forSql) {
                if (!qualifier.isEmpty() && IsPlainIdentifier(name))
                    name = qualifier + u'.' + name;
            } else if (dataset->fieldIndex(withoutAlias(name)) < 0) {
                drop = true;
                break;
            }
            pairs << SearchTerm(name, comparison, values[i]);
        }
        if (drop || pairs.isEmpty())
            continue;
        parts << pairs.join(QStringLiteral(" and "));
        // The summary shows the whole unsplit value with its like wildcards. A contains-search for
        // "ab" is shown as "%ab%".
        out.summary += tr(QStringLiteral("并且")) + QStringLiteral("【") + c.caption + u' ' + op + u' ' + prefix + value + suffix
                       + QStringLiteral("】");
    }
    out.condition = parts.join(QStringLiteral(" and "));
    return out;
}

QString FieldValueLiteral(const DataSet &ds, int row, int column, bool sql)
{
    // NULL is tested before the kind, so a NULL cell of any kind yields "null".
    if (ds.isNull(row, column))
        return QStringLiteral("null");
    const FieldDef &f = ds.field(column);
    auto quote = [&](const QString &text) {
        if (sql)
            return SqlLiteral::quotedText(text);
        QString t = text;
        t.replace(u'\\', QStringLiteral("\\\\"));
        t.replace(u'"', QStringLiteral("\\\""));
        return u'"' + t + u'"';
    };
    switch (f.kind) {
    case FieldKind::Int32: return QString::number(ds.int32Value(row, column));
    case FieldKind::Int64: {
        const QString t = QString::number(qlonglong(ds.int64Value(row, column)));
        return sql ? t : u'"' + t + u'"';
    }
    case FieldKind::Float64: return SqlLiteral::doubleText(ds.float64Value(row, column));
    case FieldKind::Currency: return SqlLiteral::currencyText(ds.currencyValue(row, column));
    case FieldKind::Bool: return ds.boolValue(row, column) ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::DateTime: {
        const QString t = SqlLiteral::dateTimeText(ds.dateTimeMs(row, column));
        // Only a column whose SQL type is exactly "date" (trimmed, any case) loses its time part;
        // other date-time columns keep the full text.
        const bool dateOnly = f.sqlType.trimmed().compare(QLatin1String("date"), Qt::CaseInsensitive) == 0;
        return quote(dateOnly ? t.left(10) : t);
    }
    case FieldKind::Blob: return QStringLiteral("null");
    case FieldKind::Text: return quote(ds.text(row, column));
    }
    return QStringLiteral("null");
}

QString RecordEqualityCondition(const DataSet &ds, int row, const QString &fieldList)
{
    QStringList parts;
    // Fields are handled one by one in list order, so a name listed twice yields its term twice.
    for (const QString &n : fieldList.split(u',', Qt::SkipEmptyParts)) {
        const QString name = n.trimmed();
        const int column = ds.fieldIndex(name);
        if (column < 0 || ds.field(column).kind == FieldKind::Blob)
            continue;
        const QString written = name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0
                                    ? QStringLiteral("[Password]")
                                    : name;
        if (ds.isNull(row, column))
            parts << written + QStringLiteral(" is null");
        else
            parts << written + u'=' + FieldValueLiteral(ds, row, column, true);
    }
    return parts.join(QStringLiteral(" and "));
}

QString JoinConditions(QStringView existing, QStringView added)
{
    return ConditionText::join(existing, added);
}

}
