/*
 * Builds the SELECT statement of one module table from the registry's field records. Alongside the
 * statement it builds the column allow-list, the result types and the select expression of each
 * field, which conditions and client code use. compose walks the fields once through a
 * Composition. That state memoizes joins by path, collects plain columns, placeholder and
 * reference items, and enters each column in the allow-list at most once. The gathered pieces
 * become a full statement with joins and a plain statement without them. clientColumns lists the
 * reference and temporary fields a dataset still lacks.
 */
#include "core/sql/ModuleQuery.h"

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ReferenceChain.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"
#include "core/sql/ModuleQueryExpression.h"
#include "core/sql/ModuleQueryPlaceholder.h"
#include "core/sql/ReportQuery.h"
#include "core/util/TextConversions.h"

#include <QSet>

namespace tessaro::sql {

namespace {

// Splits a comma list into trimmed names and stops at the first empty one; "a, b" gives ["a","b"],
// and "" gives an empty list.
QStringList splitNames(const QString &list)
{
    QStringList out;
    for (const QString &n : list.split(u',')) {
        const QString t = n.trimmed();
        if (t.isEmpty())
            break;  // "a,,b" reads as "a" (the list walk stops at an empty name)
        out << t;
    }
    return out;
}

// Drops everything up to the first dot, so "r1.Code" gives "Code" and "a.b.c" gives "b.c"; a name
// without a dot comes back unchanged.
QString nameWithoutAlias(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

// Fields shown as password text are secret; compose lists them in secretColumns and does not put
// their own names into the allow-list.
bool isSecret(const TModuleFieldClass &f)
{
    return f.ControlTypeCode == ControlTypeCode::PasswordText;
}

// The state of one composition: the join memo, the items and the columns found on the way.
struct Composition
{
    Composition(const ModuleQueryComposer &composer, const ModuleRegistry &registry, const SqlDialect &dialect,
                ComposedStatement &statement)
        : c(composer), r(registry), d(dialect), out(statement)
    {
    }
    const ModuleQueryComposer &c;
    const ModuleRegistry &r;
    const SqlDialect &d;
    ComposedStatement &out;
    // Number of new reference joins so far; the next candidate alias is "r" followed by refCount +
    // 1.
    int refCount = 0;
    QStringList plain;          // plain column texts in the dialect
    QSet<QString> plainSeen;    // lower-case "alias.name"
    // Placeholder and reference select items; these come before the aliased items in out.items.
    QStringList items;
    // Items of fields read under another name or as an expression; unlike items, these also go
    // into the plain statement.
    QStringList aliased;
    QSet<QString> allowed;      // lower-case "alias.name" already in the allow-list

    // The key is lower-case "alias.name", so the first call for a column fixes its type and
    // expression and later calls are ignored.
    void allow(const QString &alias, const QString &name, const QString &type, const QString &expression = QString())
    {
        const QString key = alias.toLower() + u'.' + name.toLower();
        if (allowed.contains(key))
            return;
        allowed.insert(key);
        out.columns.add(alias, name, type, expression);
    }

    // Keyed by lower-case name, and the first non-empty type wins; an empty type is skipped so a
    // later call can still set it.
    void setResultType(const QString &name, const QString &type)
    {
        if (!type.isEmpty() && !out.resultTypes.contains(name.toLower()))
            out.resultTypes.insert(name.toLower(), type);
    }

    void addPlain(const QString &qualifier, const QString &name, const QString &type)
    {
        QString alias = qualifier;
        QString column = name;
        // A dotted name carries its own alias, which replaces the qualifier: qualifier "a" with
        // name "x.Code" gives alias "x", column "Code".
        if (name.contains(u'.')) {
            alias = name.section(u'.', 0, 0);
            column = name.section(u'.', 1);
        }
        // Names or aliases that are not plain identifiers add nothing at all, neither a column, an
        // allow-list entry nor a type.
        if (!isPlainName(column) || (!alias.isEmpty() && !isPlainName(alias)))
            return;
        // The column text is listed once per alias.name, but allow and setResultType run on every
        // call; an empty alias is entered in the allow-list under the statement alias.
        const QString key = alias.toLower() + u'.' + column.toLower();
        if (!plainSeen.contains(key)) {
            plainSeen.insert(key);
            plain << c.qualified(alias, column);
        }
        allow(alias.isEmpty() ? out.alias : alias, column, type);
        setResultType(column, type);
    }

    // Adds a join to the memo unless its path is known; the alias of the path.
    QString join(const QString &path, const QString &clause, const QString &alias, int moduleNo)
    {
        // Paths compare without case; a known path returns the alias of its first join and drops
        // the new clause, so fields reaching the same table through the same keys share one join.
        for (const StatementJoin &j : out.joins) {
            if (j.path.compare(path, Qt::CaseInsensitive) == 0)
                return j.alias;
        }
        out.joins.append(StatementJoin{clause, path, alias, moduleNo});
        return alias;
    }

    // Type of the keyIndex-th primary key column of the referenced module's table 1; empty when
    // the module, that key position or its field record is unknown.
    QString keyType(const TModuleFieldClass &f, int keyIndex) const
    {
        const TModuleClass *ref = r.GetModuleByNo(f.RefModuleNo);
        if (!ref)
            return QString();
        const QStringList keys = splitNames(ref->PrimaryKeyField);
        if (keyIndex >= keys.size())
            return QString();
        const TModuleFieldClass *k = r.GetModuleField(ref->ModuleNo, 1, keys[keyIndex]);
        return k ? k->FieldDataTypeCode : QString();
    }

    void addPlaceholderItem(const TModuleFieldClass &f, const QString &type, const QString &value)
    {
        const auto p = c.placeholder(type, value);
        // The clause also serves as the memo path, so placeholders of the same kind and value
        // share one join.
        join(p.join, p.join, p.alias, 0);
        FieldSelect &fs = out.fieldSelects[f.FieldName.toLower()];
        fs.expression = p.expression;
        fs.dataType = type;
        fs.placeholder = true;
        const QString item = p.expression + QStringLiteral(" as ") + d.quoteIdentifier(f.FieldName);
        items << item;
        // An empty type is reported as nvarchar(3072), the same fallback clientColumns uses.
        setResultType(f.FieldName, type.isEmpty() ? QStringLiteral("nvarchar(3072)") : type);
    }

    // B.1: the reference joins of a field, starting at alias `start`; the select item.
    void addReference(const TModuleFieldClass &field, const QString &start)
    {
        QString path;
        // p is the alias the current step joins from; after each step it moves to that step's
        // alias, so the second step of a chain joins on columns of r1.
        QString p = start;
        QString alias;
        QString key;
        const TModuleFieldClass *finalField = nullptr;
        const ReferenceChain chain = referenceChainOf(r, field);
        for (const ReferenceStep &step : chain.steps) {
            const TModuleClass *ref = step.module;
            const QStringList local = splitNames(step.via->KeyFieldName);
            const QStringList keys = splitNames(ref->PrimaryKeyField);
            // A step without local keys, primary key or table ends the walk with an empty alias,
            // turning the field into a placeholder; joins of earlier steps stay in the memo.
            if (local.isEmpty() || keys.isEmpty() || r.TableNameOf(ref->ModuleNo, 1).isEmpty()) {
                alias.clear();
                break;
            }
            key = step.keyName;
            QStringList pathParts;
            QStringList conditions;
            // The candidate alias is used only if join finds the path new, so aliases stay
            // consecutive even when paths repeat.
            const QString nextAlias = QStringLiteral("r%1").arg(refCount + 1);
            // Key pairs beyond the shorter list are ignored; local keys "A,B" against primary key
            // "X" join only on A=X.
            for (int i = 0; i < local.size() && i < keys.size(); ++i) {
                // Each path part is a local key qualified by the alias it comes from, unless the
                // key is dotted and keeps its own alias.
                pathParts << (local[i].contains(u'.') ? local[i] : p + u'.' + local[i]);
                conditions << c.qualified(p, local[i]) + u'=' + c.qualified(nextAlias, keys[i]);
            }
            // Steps are separated by "|" and keys within a step by ",", e.g.
            // "a.CustNo|r1.RegionNo" for two steps, so the path of a step includes every step
            // before it.
            path += (path.isEmpty() ? QString() : QStringLiteral("|")) + pathParts.join(u',');
            const QString clause = QStringLiteral("left join ") + c.moduleTable(ref->ModuleNo, 1) + u' '
                                   + d.quoteIdentifier(nextAlias) + QStringLiteral(" on ")
                                   + conditions.join(QStringLiteral(" and "));
            alias = join(path, clause, nextAlias, ref->ModuleNo);
            // Only a new join raises refCount; a reused path returns an older alias.
            if (alias == nextAlias)
                ++refCount;
            finalField = step.target;
            p = alias;
        }
        // A reference to a module that does not exist resolves to no table.
        if (chain.unknownModule)
            alias.clear();
        if (alias.isEmpty()) {
            // The chain does not resolve to a table: the display column stays empty.
            const ReferenceTarget t = c.referenceTarget(field);
            addPlaceholderItem(field, t.dataType.isEmpty() ? field.FieldDataTypeCode : t.dataType, QString());
            return;
        }
        out.referenceAliases.insert(field.FieldName, alias);
        const QString type = finalField ? finalField->FieldDataTypeCode : field.FieldDataTypeCode;
        // The field is read as the last step's key column on the last alias and typed by the
        // chain's target field when there is one.
        FieldSelect &fs = out.fieldSelects[field.FieldName.toLower()];
        fs.expression = c.qualified(alias, key);
        fs.dataType = type;
        QString item = c.qualified(alias, key);
        // The "as" rename is added only when the key name differs from the field name, including
        // differences of case.
        if (key.compare(field.FieldName, Qt::CaseSensitive) != 0)
            item += QStringLiteral(" as ") + d.quoteIdentifier(field.FieldName);
        items << item;
        setResultType(field.FieldName, type);
        // For non-secret fields the key is allowed under its join alias, and the field name and
        // key name are also allowed without alias as expressions over that column, unless
        // plainSeen already holds them under the statement alias.
        if (!isSecret(field)) {
            allow(alias, key, type);
            const QString expr = c.qualified(alias, key);
            if (!plainSeen.contains(out.alias.toLower() + u'.' + field.FieldName.toLower()))
                allow(QString(), field.FieldName, type, expr);
            if (key.compare(field.FieldName, Qt::CaseInsensitive) != 0
                && !plainSeen.contains(out.alias.toLower() + u'.' + key.toLower()))
                allow(QString(), key, type, expr);
        }
    }
};

}

bool isPlainName(QStringView text)
{
    // Accepts 1 to 128 ASCII letters, digits and underscores not starting with a digit: "Cust_No"
    // passes, "2x" and "a-b" fail.
    if (text.isEmpty() || text.size() > 128 || (text.front() >= u'0' && text.front() <= u'9'))
        return false;
    for (QChar ch : text) {
        if (!((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_'))
            return false;
    }
    return true;
}

bool isColumnName(QStringView text)
{
    // Splits at the first dot only, so "a.b.c" fails because "b.c" is not a plain name.
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return isPlainName(text);
    return isPlainName(text.left(dot)) && isPlainName(text.mid(dot + 1));
}

ModuleQueryComposer::ModuleQueryComposer(const ModuleRegistry &registry, const SqlDialect &dialect,
                                         ModuleQueryOptions options)
    : m_registry(registry), m_dialect(dialect), m_options(std::move(options))
{
}

QString ModuleQueryComposer::qualified(const QString &alias, const QString &name) const
{
    // A dotted name overrides the given alias: alias "a" with "r1.Code" refers to r1.Code.
    if (name.contains(u'.'))
        return m_dialect.columnReference(name.section(u'.', 0, 0), name.section(u'.', 1));
    return m_dialect.columnReference(alias, name);
}

std::optional<QString> ModuleQueryComposer::partnerKeyExpression(const TModuleClass &module, QStringView key,
                                                                const QString &alias) const
{
    // Only the three partner keys map to a configured column; any other key gives nullopt, and a
    // module without that column gives a typed null.
    const QString *field = nullptr;
    if (key == u"WarehouseNo")
        field = &module.WarehouseNoField;
    else if (key == u"SupplierNo")
        field = &module.SupplierNoField;
    else if (key == u"CustomerNo")
        field = &module.CustomerNoField;
    else
        return std::nullopt;
    if (field->isEmpty())
        return m_dialect.typedNull(SqlType{});
    return qualified(alias, *field);
}

QString ModuleQueryComposer::moduleTable(const TModuleClass &module, const QString &tableName) const
{
    // System modules use the configured system schema when one is set; all others use the
    // dialect's plain table reference.
    if (isSystemModule(module) && !m_options.systemSchema.isEmpty())
        return m_dialect.tableReference(tableName, m_options.systemSchema);
    return m_dialect.tableReference(tableName);
}

QString ModuleQueryComposer::moduleTable(int moduleNo, int tableNo) const
{
    const TModuleClass *m = m_registry.GetModuleByNo(moduleNo);
    // Empty text when the module is unknown.
    if (!m)
        return QString();
    return moduleTable(*m, m_registry.TableNameOf(moduleNo, tableNo));
}

ModuleQueryComposer::Placeholder ModuleQueryComposer::placeholder(const QString &type, const QString &value) const
{
    // Each placeholder is a left join to a placeholder table whose alias encodes kind and value,
    // so equal placeholders share a join and different values get their own.
    const PlaceholderKind kind = placeholderKindOf(type);
    Placeholder p;
    switch (kind) {
    case PlaceholderKind::CheckBox: {
        // Blank text gives 0, otherwise TextToBool decides; the alias becomes tc0 or tc1.
        const QString v = value.trimmed().isEmpty() ? QStringLiteral("0") : (TextToBool(value) ? QStringLiteral("1") : QStringLiteral("0"));
        p.alias = QStringLiteral("tc") + v;
        const QString col = m_dialect.columnReference(p.alias, PlaceholderTable::CheckBoxColumn);
        p.expression = col;
        p.join = QStringLiteral("left join ") + m_dialect.tableReference(PlaceholderTable::CheckBox) + u' '
                 + m_dialect.quoteIdentifier(p.alias) + QStringLiteral(" on ") + col + u'=' + v;
        return p;
    }
    case PlaceholderKind::Integer: {
        const auto n = ParseInt64Text(value);
        QString suffix = QStringLiteral("null");
        QString literal = QStringLiteral("null");
        if (n && !value.trimmed().isEmpty()) {
            // A negative number gets an "m" instead of the minus to keep the alias an identifier:
            // -5 gives im5, 42 gives i42, and blank or unparsable text gives inull joined on null.
            suffix = *n < 0 ? QStringLiteral("m") + QString::number(-qlonglong(*n)) : QString::number(qlonglong(*n));
            literal = m_dialect.integerLiteral(*n);
        }
        p.alias = QStringLiteral("i") + suffix;
        const QString col = m_dialect.columnReference(p.alias, PlaceholderTable::IntegerColumn);
        p.expression = col;
        p.join = QStringLiteral("left join ") + m_dialect.tableReference(PlaceholderTable::Integer) + u' '
                 + m_dialect.quoteIdentifier(p.alias) + QStringLiteral(" on ") + col + u'=' + literal;
        return p;
    }
    case PlaceholderKind::General: break;
    }
    // All other kinds share alias tt and a join on 0=1 that matches no row, so the column read by
    // type is null in every result row.
    p.alias = QStringLiteral("tt");
    p.expression = m_dialect.columnReference(p.alias, placeholderColumnOf(type));
    p.join = QStringLiteral("left join ") + m_dialect.tableReference(PlaceholderTable::General) + u' '
             + m_dialect.quoteIdentifier(p.alias) + QStringLiteral(" on 0=1");
    return p;
}

ReferenceTarget ModuleQueryComposer::referenceTarget(const TModuleFieldClass &field) const
{
    // All members stay empty when the field has no reference chain.
    ReferenceTarget t;
    const ReferenceChain chain = referenceChainOf(m_registry, field);
    if (chain.steps.isEmpty())
        return t;
    const ReferenceStep &last = chain.steps.last();
    t.keyName = last.keyName;
    t.finalModule = last.module;
    t.finalField = last.target;
    t.dataType = last.target ? last.target->FieldDataTypeCode : QString();
    return t;
}

QString ModuleQueryComposer::expression(const QString &text, const ColumnAllowList *columns, QString *error) const
{
    // Both methods translate through translateTrustedExpression and differ only in the flag, which
    // is true for condition text.
    return translateTrustedExpression(m_dialect, text, columns, false, error);
}

QString ModuleQueryComposer::conditionExpression(const QString &text, const ColumnAllowList *columns,
                                                 QString *error) const
{
    return translateTrustedExpression(m_dialect, text, columns, true, error);
}

ComposedStatement ModuleQueryComposer::compose(int moduleNo, int tableNo, StatementForm form) const
{
    ComposedStatement out;
    out.moduleNo = moduleNo;
    out.tableNo = tableNo;
    out.form = form;
    // Table 2 is read under alias b, every other table under a.
    out.alias = tableNo == 2 ? QStringLiteral("b") : QStringLiteral("a");
    const TModuleClass *module = m_registry.GetModuleByNo(moduleNo);
    const TModuleSQLClass *sqlRecord = m_registry.GetModuleSQL(moduleNo, tableNo);
    // Without a module or a table name the statement returns before valid is set to true.
    if (!module)
        return out;
    out.tableName = sqlRecord ? sqlRecord->TableName : m_registry.TableNameOf(moduleNo, tableNo);
    if (out.tableName.trimmed().isEmpty())
        return out;
    // A table name that is not a plain identifier is used verbatim as the from text, without alias
    // or schema.
    out.subQueryTable = !isPlainName(out.tableName.trimmed());
    // In report modules a reference chain may start at the field's own table alias instead of the
    // statement alias.
    const bool report = isReportModule(*module);

    Composition comp{*this, m_registry, m_dialect, out};
    const QList<TModuleFieldClass *> fields = m_registry.moduleFields(moduleNo, tableNo);
    // Fields with no reference, not temporary, without a source name and without a type add
    // nothing to the statement.
    for (const TModuleFieldClass *f : fields) {
        const QString &qualifier = f->KeyFieldNameTableAlias;
        if (isSecret(*f))
            out.secretColumns << f->FieldName;
        if (f->RefModuleNo > 0) {
            // 1. reference field
            if (form == StatementForm::Reference) {
                const QString start = report && !qualifier.isEmpty() ? qualifier : out.alias;
                comp.addReference(*f, start);
            } else {
                const ReferenceTarget t = referenceTarget(*f);
                // Outside the Reference form no joins are made: the display column becomes a
                // placeholder holding the field's default value, typed by the chain's target.
                comp.addPlaceholderItem(*f, t.dataType.isEmpty() ? f->FieldDataTypeCode : t.dataType, f->DefaultValue);
            }
            const QStringList keys = splitNames(f->KeyFieldName);
            FieldSelect &fs = out.fieldSelects[f->FieldName.toLower()];
            // Every key column is selected plainly and recorded; undotted keys without a qualifier
            // are qualified by the statement alias, except in a subquery table, which has none.
            for (int i = 0; i < keys.size(); ++i) {
                comp.addPlain(qualifier, keys[i], comp.keyType(*f, i));
                fs.keyColumns << qualified(keys[i].contains(u'.') || !qualifier.isEmpty() ? qualifier : (out.subQueryTable ? QString() : out.alias), keys[i]);
                fs.keyNames << nameWithoutAlias(keys[i]);
            }
        } else if (f->IsTempField) {
            // 2. temporary field
            comp.addPlaceholderItem(*f, f->FieldDataTypeCode, f->DefaultValue);
        } else if (!f->OriFieldName.isEmpty()) {
            // 3. a column under another name, or an expression
            QString source = f->OriFieldName.trimmed();
            QString sql;
            // A bare or dotted column is referenced directly and allowed under its own alias;
            // anything else is translated as an expression, falls back to a typed null when the
            // translation is empty, and is wrapped in parentheses.
            if (isColumnName(source)) {
                const QString alias = source.contains(u'.') ? source.section(u'.', 0, 0)
                                                            : (qualifier.isEmpty() ? QString() : qualifier);
                const QString column = nameWithoutAlias(source);
                sql = qualified(alias, column);
                if (!isSecret(*f))
                    comp.allow(alias.isEmpty() ? out.alias : alias, column, f->FieldDataTypeCode);
            } else {
                sql = expression(source, &out.columns);
                if (sql.isEmpty())
                    sql = m_dialect.typedNull(f->FieldDataTypeCode).value_or(QStringLiteral("null"));
                sql = u'(' + sql + u')';
            }
            comp.aliased << sql + QStringLiteral(" as ") + m_dialect.quoteIdentifier(f->FieldName);
            out.fieldSelects[f->FieldName.toLower()] = FieldSelect{sql, f->FieldDataTypeCode, false, {}, {}};
            comp.setResultType(f->FieldName, f->FieldDataTypeCode);
            // The field name itself is allowed as an expression over its source unless plainSeen
            // already holds it under the statement alias.
            if (!isSecret(*f) && !comp.plainSeen.contains(out.alias.toLower() + u'.' + f->FieldName.toLower()))
                comp.allow(QString(), f->FieldName, f->FieldDataTypeCode, sql);
        } else if (!f->FieldDataTypeCode.isEmpty()) {
            // 4. plain column
            out.fieldSelects[f->FieldName.toLower()] = FieldSelect{
                qualified(qualifier.isEmpty() && !out.subQueryTable ? out.alias : qualifier, f->FieldName), f->FieldDataTypeCode,
                false, {}, {}};
            // Secret plain columns are selected, typed and marked in plainSeen, but not put into
            // the allow-list.
            if (isSecret(*f)) {
                comp.plain << qualified(qualifier, f->FieldName);
                comp.plainSeen.insert((qualifier.isEmpty() ? QString() : qualifier.toLower()) + u'.' + f->FieldName.toLower());
                comp.setResultType(f->FieldName, f->FieldDataTypeCode);
            } else {
                comp.addPlain(qualifier, f->FieldName, f->FieldDataTypeCode);
            }
        }
    }

    // Placeholder and reference items come before renamed columns in the select list.
    out.items = comp.items + comp.aliased;
    out.aliasedItems = comp.aliased;
    out.plainList = comp.plain.join(u',');
    QStringList joinClauses;
    for (const StatementJoin &j : out.joins)
        joinClauses << j.clause;
    const QString joins = joinClauses.join(u' ' + QString(StatementLineBreak));
    const QString itemText = out.items.join(u',');

    // A subquery table has no alias for a star select, so its list is the plain columns plus
    // items, or * when both are empty.
    if (out.subQueryTable) {
        QString list = out.plainList;
        if (!itemText.isEmpty())
            list = list.isEmpty() ? itemText : list + u',' + itemText;
        out.selectList = list.isEmpty() ? QStringLiteral("*") : list;
        out.fromClause = out.tableName + (joins.isEmpty() ? QString() : u' ' + joins);
    } else {
        const QString table = moduleTable(*module, out.tableName.trimmed());
        out.selectList = m_dialect.quoteIdentifier(out.alias) + QStringLiteral(".*")
                         + (itemText.isEmpty() ? QString() : u',' + itemText);
        out.fromClause = table + u' ' + m_dialect.quoteIdentifier(out.alias) + (joins.isEmpty() ? QString() : u' ' + joins);
    }
    out.statement = QStringLiteral("select ") + out.selectList + StatementLineBreak + QStringLiteral(" from ") + out.fromClause;

    {
        // The plain statement keeps only plain columns (or alias.* when there are none) and
        // renamed columns, without joins, so it never contains placeholder or reference items.
        QString plainSelect = out.plainList.isEmpty() ? m_dialect.quoteIdentifier(out.alias) + QStringLiteral(".*") : out.plainList;
        if (!comp.aliased.isEmpty())
            plainSelect += u',' + comp.aliased.join(u',');
        QString from = out.subQueryTable ? out.tableName
                                         : moduleTable(*module, out.tableName.trimmed()) + u' ' + m_dialect.quoteIdentifier(out.alias);
        out.plainStatement = QStringLiteral("select ") + plainSelect + StatementLineBreak + QStringLiteral(" from ") + from;
    }

    // A "%s" in the from text marks the condition slot that substituteCondition fills; only then
    // are the slot's columns looked up.
    out.hasConditionSlot = out.fromClause.contains(QLatin1String("%s"));
    if (out.hasConditionSlot)
        out.slotColumns = ConditionSlotColumns(m_registry, m_dialect, moduleNo);
    if (sqlRecord && !sqlRecord->SQLCondition.trimmed().isEmpty())
        out.fixedCondition = conditionExpression(sqlRecord->SQLCondition, &out.columns);
    out.valid = true;
    return out;
}

QList<FieldDef> ModuleQueryComposer::clientColumns(int moduleNo, int tableNo, const DataSet &dataset) const
{
    QList<FieldDef> out;
    // Only reference and temporary fields the dataset lacks are listed, so the client can add them
    // as computed columns.
    for (const TModuleFieldClass *f : m_registry.moduleFields(moduleNo, tableNo)) {
        if (f->RefModuleNo <= 0 && !f->IsTempField)
            continue;
        if (dataset.fieldIndex(f->FieldName) >= 0)
            continue;
        QString type = f->FieldDataTypeCode;
        if (f->RefModuleNo > 0) {
            // A reference field counts only when every key column is present in the dataset,
            // compared by name without alias.
            bool allKeys = true;
            for (const QString &k : splitNames(f->KeyFieldName))
                allKeys = allKeys && dataset.fieldIndex(nameWithoutAlias(k)) >= 0;
            // An empty key list leaves allKeys true in the loop above, so it is rejected here.
            if (!allKeys || f->KeyFieldName.trimmed().isEmpty())
                continue;
            const ReferenceTarget t = referenceTarget(*f);
            if (!t.dataType.isEmpty())
                type = t.dataType;
        }
        if (type.isEmpty())
            type = QStringLiteral("nvarchar(3072)");
        // Types that FieldDef::fromSqlType does not accept are left out.
        if (auto def = FieldDef::fromSqlType(f->FieldName, type))
            out << *def;
    }
    return out;
}

QString QualifiedFieldList(const QString &alias, const QString &fieldList, const QString &asNames)
{
    // Empty entries are skipped in both lists before names and rename targets are paired by
    // position.
    const QStringList names = fieldList.split(u',', Qt::SkipEmptyParts);
    const QStringList others = asNames.split(u',', Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i < names.size(); ++i) {
        const QString n = names[i].trimmed();
        QString item = alias.isEmpty() ? n : alias + u'.' + n;
        // The rename applies only when the target differs from the name: alias "a", fields "x,y",
        // names "x,z" gives "a.x,a.y as z".
        if (i < others.size() && others[i].trimmed() != n)
            item += QStringLiteral(" as ") + others[i].trimmed();
        out << item;
    }
    return out.join(u',');
}

QString JoinCondition(const QString &alias1, const QString &alias2, const QString &fieldList)
{
    QStringList out;
    // Equates each listed column between two aliases: "a", "b", "x,y" gives "a.x=b.x and a.y=b.y";
    // an empty list gives empty text.
    for (const QString &n : fieldList.split(u',', Qt::SkipEmptyParts)) {
        const QString f = n.trimmed();
        out << alias1 + u'.' + f + u'=' + alias2 + u'.' + f;
    }
    return out.join(QStringLiteral(" and "));
}

}
