/*
 * Turns the tables read from the system-data folder into named DataSets, each named "frm" plus its
 * table name. Most tables are copied column for column in reading order, and the two
 * field-template tables are sorted by FieldName. Module, ModuleSQL and ModuleField are then
 * rebuilt: module rows gain columns looked up by key in related tables, SQL rows gain their
 * module's code, and field rows gain their use-type code. Lookups go through maps from a key
 * column's text to a row index, and every sort reorders a list of row indexes instead of the rows
 * themselves.
 */
#include "core/systemdata/SystemTablesFromFiles.h"

#include "core/systemdata/SystemDataFiles.h"

#include <algorithm>
#include <numeric>

namespace tessaro::systemdata {

namespace {

// When fromSqlType yields no field for the type, the column still appears, as plain text.
FieldDef fieldOf(const QString &name, const QString &sqlType)
{
    if (auto f = FieldDef::fromSqlType(name, sqlType))
        return *f;
    return FieldDef::make(name, FieldKind::Text);
}

// Maps each key text to the first row holding it, so later duplicates and NULL keys are skipped. A
// null table gives an empty map, which makes every lookup fall back to its -1 default.
QHash<QString, int> rowsByKey(const SystemDataTable *table, const QString &keyColumn)
{
    QHash<QString, int> result;
    if (!table)
        return result;
    for (int row = 0; row < table->rows.size(); ++row) {
        const SystemDataValue v = table->value(row, keyColumn);
        if (v && !result.contains(*v))
            result.insert(*v, row);
    }
    return result;
}

// Row indexes in reading order, e.g. a table of 3 rows gives [0, 1, 2].
QList<int> allRows(const SystemDataTable &table)
{
    QList<int> rows(table.rows.size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// A NULL cell reads as 0, and so does text that toInt cannot parse.
int intValue(const SystemDataTable &t, int row, const char *column)
{
    const SystemDataValue v = t.value(row, QString::fromLatin1(column));
    return v ? v->toInt() : 0;
}

// Compares the columns as integers, the first column first and each later one only to break ties;
// the stable sort keeps reading order among rows equal on all of them. Example: ModuleNo 2, 1, 2
// with TableNo 5, 9, 3 gives the order 1, 2, 0.
void sortRowsBy(const SystemDataTable &t, QList<int> &rows, std::initializer_list<const char *> columns)
{
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const char *c : columns) {
            const int va = intValue(t, a, c), vb = intValue(t, b, c);
            if (va != vb)
                return va < vb;
        }
        return false;
    });
}

// Output column c is source column c, and NULL cells are left unset.
DataSet plainDataSet(const SystemDataTable &table, const QList<int> &rowOrder)
{
    QList<FieldDef> fields;
    for (const SystemDataColumn &c : table.columns)
        fields.append(fieldOf(c.name, c.sqlType));
    DataSet ds(fields);
    for (int row : rowOrder) {
        const int out = ds.appendRow();
        for (int c = 0; c < table.columns.size(); ++c) {
            if (const SystemDataValue &v = table.rows[row][c])
                ds.setValue(out, c, *v);
        }
    }
    return ds;
}

// One output column of the module list: a column of a joined table, under its own name or another.
struct Joined
{
    // May be null when the set has no such table; the entry then yields no output column.
    const SystemDataTable *table;
    QString column;
    // Empty means the output column keeps the source column's name.
    QString as;
};

// Output columns are Module's own columns followed by one per joined entry whose table has that
// column; rows come in ModuleNo order, and related values that cannot be found leave cells unset.
DataSet moduleDataSet(const SystemDataSet &files)
{
    const SystemDataTable *module = files.table(QStringLiteral("Module"));
    const SystemDataTable *type = files.table(QStringLiteral("ModuleType"));
    const SystemDataTable *editable = files.table(QStringLiteral("EditableModule"));
    const SystemDataTable *dataType = files.table(QStringLiteral("FieldDataType"));
    const SystemDataTable *order = files.table(QStringLiteral("OrderModule"));
    const SystemDataTable *useType = files.table(QStringLiteral("ModuleUseType"));
    if (!module)
        return DataSet();
    const auto typeRows = rowsByKey(type, QStringLiteral("ModuleTypeNo"));
    const auto editableRows = rowsByKey(editable, QStringLiteral("ModuleNo"));
    const auto dataTypeRows = rowsByKey(dataType, QStringLiteral("FieldDataTypeNo"));
    const auto orderRows = rowsByKey(order, QStringLiteral("ModuleNo"));
    const auto useTypeRows = rowsByKey(useType, QStringLiteral("ModuleUseTypeNo"));

    // The order of this list is the order of the joined columns in the output.
    QList<Joined> joined{{type, QStringLiteral("ModuleTypeCode"), {}}};
    for (const char *c : {"CanAdd", "CanEdit", "CanDelete", "CanImport", "ParentModuleNo", "IsPrimarySubModule",
                          "ReportModuleNo", "ImageTableName"})
        joined.append({editable, QString::fromLatin1(c), {}});
    joined.append({dataType, QStringLiteral("FieldDataTypeCode"), QStringLiteral("ModuleRecordNoDataTypeCode")});
    joined.append({editable, QStringLiteral("ModuleUseTypeNo"), {}});
    joined.append({useType, QStringLiteral("ModuleUseTypeCode"), {}});
    // Both entries read the same use-type column, so the two output columns always hold the same
    // value.
    joined.append({useType, QStringLiteral("RefModuleNo"), QStringLiteral("DetailUseModuleNo")});
    joined.append({useType, QStringLiteral("RefModuleNo"), QStringLiteral("DetailUseKeyModuleNo")});
    // Every OrderModule column except its key, in the table's own order.
    if (order) {
        for (const SystemDataColumn &c : order->columns) {
            if (c.name != QLatin1String("ModuleNo"))
                joined.append({order, c.name, {}});
        }
    }

    QList<FieldDef> fields;
    for (const SystemDataColumn &c : module->columns)
        fields.append(fieldOf(c.name, c.sqlType));
    QList<int> joinedColumns;  // output column of each joined entry, -1 when its table lacks it
    for (const Joined &j : joined) {
        // Appending -1 for a skipped entry keeps joinedColumns aligned with joined by index.
        const int source = j.table ? j.table->columnIndex(j.column) : -1;
        if (source < 0) {
            joinedColumns.append(-1);
            continue;
        }
        joinedColumns.append(int(fields.size()));
        fields.append(fieldOf(j.as.isEmpty() ? j.column : j.as, j.table->columns[source].sqlType));
    }
    DataSet ds(fields);

    QList<int> rows = allRows(*module);
    sortRowsBy(*module, rows, {"ModuleNo"});
    for (int row : rows) {
        const int out = ds.appendRow();
        for (int c = 0; c < module->columns.size(); ++c) {
            if (const SystemDataValue &v = module->rows[row][c])
                ds.setValue(out, c, *v);
        }
        // A NULL ModuleNo looks up as empty text.
        const QString moduleNo = module->value(row, QStringLiteral("ModuleNo")).value_or(QString());
        const int e = editableRows.value(moduleNo, -1);
        // Without an EditableModule row this gives empty text, so the data-type and use-type
        // lookups below only hit a row whose key is empty.
        const auto editableValue = [&](const char *column) {
            return e >= 0 ? editable->value(e, QString::fromLatin1(column)).value_or(QString()) : QString();
        };
        const int typeRow = typeRows.value(module->value(row, QStringLiteral("ModuleTypeNo")).value_or(QString()), -1);
        const int dataTypeRow = dataTypeRows.value(editableValue("ModuleRecordNoDataTypeNo"), -1);
        const int useTypeRow = useTypeRows.value(editableValue("ModuleUseTypeNo"), -1);
        const int orderRow = orderRows.value(moduleNo, -1);
        for (int i = 0; i < joined.size(); ++i) {
            if (joinedColumns[i] < 0)
                continue;
            const Joined &j = joined[i];
            // The source row is chosen by comparing table pointers with the ones fetched above.
            int sourceRow = -1;
            if (j.table == type)
                sourceRow = typeRow;
            else if (j.table == editable)
                sourceRow = e;
            else if (j.table == dataType)
                sourceRow = dataTypeRow;
            else if (j.table == useType)
                sourceRow = useTypeRow;
            else if (j.table == order)
                sourceRow = orderRow;
            // No matching row in the related table leaves this output cell unset.
            if (sourceRow < 0)
                continue;
            if (const SystemDataValue v = j.table->value(sourceRow, j.column))
                ds.setValue(out, joinedColumns[i], *v);
        }
    }
    return ds;
}

// Always has these seven fields, even when Module or ModuleSQL is absent, in which case it has no
// rows.
DataSet moduleSqlDataSet(const SystemDataSet &files)
{
    const SystemDataTable *module = files.table(QStringLiteral("Module"));
    const SystemDataTable *sql = files.table(QStringLiteral("ModuleSQL"));
    const QList<FieldDef> fields{fieldOf(QStringLiteral("ModuleNo"), QStringLiteral("int")),
                                 fieldOf(QStringLiteral("ModuleCode"), QStringLiteral("varchar(255)")),
                                 fieldOf(QStringLiteral("TableNo"), QStringLiteral("int")),
                                 fieldOf(QStringLiteral("SQLStatement"), QStringLiteral("nvarchar(3072)")),
                                 fieldOf(QStringLiteral("TableName"), QStringLiteral("varchar(255)")),
                                 fieldOf(QStringLiteral("Hint"), QStringLiteral("nvarchar(3072)")),
                                 fieldOf(QStringLiteral("SQLCondition"), QStringLiteral("nvarchar(3072)"))};
    DataSet ds(fields);
    if (!module || !sql)
        return ds;
    const auto moduleRows = rowsByKey(module, QStringLiteral("ModuleNo"));
    QList<int> rows = allRows(*sql);
    // Sorted by ModuleNo, then TableNo within a module.
    sortRowsBy(*sql, rows, {"ModuleNo", "TableNo"});
    for (int row : rows) {
        const int m = moduleRows.value(sql->value(row, QStringLiteral("ModuleNo")).value_or(QString()), -1);
        // SQL rows whose ModuleNo matches no module row are dropped.
        if (m < 0)
            continue;
        const int out = ds.appendRow();
        for (int c = 0; c < fields.size(); ++c) {
            // ModuleCode comes from the matching Module row and every other field from the SQL
            // row, by field name.
            const SystemDataValue v = fields[c].name == QLatin1String("ModuleCode") ? module->value(m, fields[c].name)
                                                                                      : sql->value(row, fields[c].name);
            if (v)
                ds.setValue(out, c, *v);
        }
    }
    return ds;
}

// Copies ModuleField sorted by ModuleNo, TableNo and SerialNo, then adds FieldUseTypeCode looked
// up through FieldUseType.
DataSet moduleFieldDataSet(const SystemDataSet &files)
{
    const SystemDataTable *field = files.table(QStringLiteral("ModuleField"));
    if (!field)
        return DataSet();
    const SystemDataTable *useType = files.table(QStringLiteral("FieldUseType"));
    const auto useTypeRows = rowsByKey(useType, QStringLiteral("FieldUseTypeNo"));
    QList<int> rows = allRows(*field);
    sortRowsBy(*field, rows, {"ModuleNo", "TableNo", "SerialNo"});
    DataSet ds = plainDataSet(*field, rows);
    ds.addField(fieldOf(QStringLiteral("FieldUseTypeCode"), QStringLiteral("varchar(255)")));
    // addField appended the code column, so it is the last one.
    const int codeColumn = ds.fieldCount() - 1;
    const int noColumn = ds.fieldIndex(u"FieldUseTypeNo");
    // Without a FieldUseTypeNo column the loop never runs and every code stays unset.
    for (int row = 0; row < ds.rowCount() && noColumn >= 0; ++row) {
        const int u = useTypeRows.value(ds.keyText(row, noColumn), -1);
        // A use-type number with no FieldUseType row leaves the code unset.
        if (u >= 0)
            ds.setValue(row, codeColumn, useType->value(u, QStringLiteral("FieldUseTypeCode")).value_or(QString()));
    }
    return ds;
}

DataSet templateDataSet(const SystemDataTable &table)
{
    QList<int> rows = allRows(table);
    // Orders by FieldName as text; a NULL name compares as empty text, so it sorts first, and ties
    // keep reading order.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return table.value(a, QStringLiteral("FieldName")).value_or(QString())
               < table.value(b, QStringLiteral("FieldName")).value_or(QString());
    });
    return plainDataSet(table, rows);
}

}

SystemTables SystemTablesFromFiles(const SystemDataSet &files)
{
    SystemTables tables;
    for (const SystemDataTable &t : files.tables) {
        const QString name = QLatin1String("frm") + t.name;
        // Only these two tables are sorted by FieldName; every other table keeps reading order.
        if (t.name == QLatin1String("OrderModuleFieldTemplate") || t.name == QLatin1String("ReportModuleFieldTemplate"))
            tables.insert(name, templateDataSet(t));
        else
            tables.insert(name, plainDataSet(t, allRows(t)));
    }
    // These three are built from the whole set, after the loop, because they combine values from
    // several tables.
    tables.insert(QStringLiteral("frmModule"), moduleDataSet(files));
    tables.insert(QStringLiteral("frmModuleSQL"), moduleSqlDataSet(files));
    tables.insert(QStringLiteral("frmModuleField"), moduleFieldDataSet(files));
    return tables;
}

}
