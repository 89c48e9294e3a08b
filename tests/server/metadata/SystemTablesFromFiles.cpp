/*
 * Turns an authored system-data folder into named DataSets keyed "frm" plus the table name, which
 * is the shape the metadata build reads. Most tables are copied column for column in file order,
 * and the two field templates are first sorted by FieldName. Three tables are then rebuilt.
 * frmModule joins each module row with the first matching row of several lookup tables found
 * through rowsByKey. frmModuleSQL pairs each SQL row with its module's code. frmModuleField gains
 * each field's use-type code. Values missing from the files stay unset in the output.
 */
#include "SystemTablesFromFiles.h"

#include <algorithm>

using namespace tessaro::server::systemdata;

namespace tessaro::test {

namespace {

// Uses the field FieldDef derives from the declared SQL type; when it gives none, the column
// becomes a Text field, so every column still gets a field.
FieldDef fieldOf(const QString &name, const QString &sqlType)
{
    if (auto f = FieldDef::fromSqlType(name, sqlType))
        return *f;
    return FieldDef::make(name, FieldKind::Text);
}

// One output column: a column of a source table (or a constant type when the source is none).
struct Column
{
    const SystemDataTable *table;
    QString sourceColumn;
    QString name;
};

// Rows of `table` by their first key column value.
QHash<QString, int> rowsByKey(const SystemDataTable *table, const QString &keyColumn)
{
    QHash<QString, int> result;
    // A missing table gives an empty map, so every lookup falls back to the caller's default of
    // -1.
    if (!table)
        return result;
    for (int row = 0; row < table->rows.size(); ++row) {
        const SystemDataValue v = table->value(row, keyColumn);
        // Rows with a null key are skipped, and a duplicate key never replaces the first row
        // holding it, so joins always pick the earliest matching row.
        if (v && !result.contains(*v))
            result.insert(*v, row);
    }
    return result;
}

// One field per source column in file order, then one output row per entry of rowOrder; rowOrder
// decides both which rows appear and in what order. Null cells stay unset.
DataSet plainDataSet(const SystemDataTable &table, const QList<int> &rowOrder)
{
    QList<FieldDef> fields;
    for (const SystemDataColumn &c : table.columns)
        fields.append(fieldOf(c.name, c.sqlType));
    DataSet ds(fields);
    for (int row : rowOrder) {
        const int out = ds.appendRow();
        for (int c = 0; c < table.columns.size(); ++c) {
            const SystemDataValue &v = table.rows[row][c];
            if (v)
                ds.setValue(out, c, *v);
        }
    }
    return ds;
}

QList<int> allRows(const SystemDataTable &table)
{
    QList<int> rows;
    for (int i = 0; i < table.rows.size(); ++i)
        rows.append(i);
    return rows;
}

int intValue(const SystemDataTable &t, int row, const QString &column)
{
    // A null cell reads as 0.
    const SystemDataValue v = t.value(row, column);
    return v ? v->toInt() : 0;
}

// Needs Module, OrderModule, ModuleType, EditableModule, FieldDataType and ModuleUseType all
// present in files, since their columns are read directly.
DataSet moduleDataSet(const SystemDataSet &files)
{
    const SystemDataTable *module = files.table(QStringLiteral("Module"));
    const SystemDataTable *type = files.table(QStringLiteral("ModuleType"));
    const SystemDataTable *editable = files.table(QStringLiteral("EditableModule"));
    const SystemDataTable *dataType = files.table(QStringLiteral("FieldDataType"));
    const SystemDataTable *order = files.table(QStringLiteral("OrderModule"));
    const SystemDataTable *useType = files.table(QStringLiteral("ModuleUseType"));
    const auto typeRows = rowsByKey(type, QStringLiteral("ModuleTypeNo"));
    const auto editableRows = rowsByKey(editable, QStringLiteral("ModuleNo"));
    const auto dataTypeRows = rowsByKey(dataType, QStringLiteral("FieldDataTypeNo"));
    const auto orderRows = rowsByKey(order, QStringLiteral("ModuleNo"));
    const auto useTypeRows = rowsByKey(useType, QStringLiteral("ModuleUseTypeNo"));

    // Output columns are every Module column, then the lookup columns in the order of the add
    // calls, then the OrderModule columns except ModuleNo. The row loop fills them with set calls
    // in exactly that order, because set only advances a column counter.
    QList<FieldDef> fields;
    for (const SystemDataColumn &c : module->columns)
        fields.append(fieldOf(c.name, c.sqlType));
    // Appends a field for each column of t named `column`, under `as` when given, with that
    // column's SQL type.
    auto add = [&](const SystemDataTable *t, const char *column, const char *as = nullptr) {
        const QString name = QString::fromLatin1(column);
        for (const SystemDataColumn &c : t->columns) {
            if (c.name == name)
                fields.append(fieldOf(as ? QString::fromLatin1(as) : name, c.sqlType));
        }
    };
    add(type, "ModuleTypeCode");
    for (const char *c : {"CanAdd", "CanEdit", "CanDelete", "CanImport", "ParentModuleNo", "IsPrimarySubModule",
                          "ReportModuleNo", "ImageTableName"})
        add(editable, c);
    add(dataType, "FieldDataTypeCode", "ModuleRecordNoDataTypeCode");
    add(editable, "ModuleUseTypeNo");
    add(useType, "ModuleUseTypeCode");
    // RefModuleNo is taken twice under two names, so both output columns carry the same value.
    add(useType, "RefModuleNo", "DetailUseModuleNo");
    add(useType, "RefModuleNo", "DetailUseKeyModuleNo");
    // Kept so the row loop can jump straight to the first order column.
    const int orderStart = int(fields.size());
    for (const SystemDataColumn &c : order->columns) {
        if (c.name != QLatin1String("ModuleNo"))
            fields.append(fieldOf(c.name, c.sqlType));
    }
    DataSet ds(fields);

    QList<int> rows = allRows(*module);
    // Modules come out in numeric ModuleNo order; stable_sort keeps file order among equal
    // numbers.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return intValue(*module, a, QStringLiteral("ModuleNo")) < intValue(*module, b, QStringLiteral("ModuleNo"));
    });
    for (int row : rows) {
        const int out = ds.appendRow();
        int c = 0;
        // The module's own cells fill the leading columns, leaving c at the first lookup column.
        for (const SystemDataValue &v : module->rows[row]) {
            if (v)
                ds.setValue(out, c, *v);
            ++c;
        }
        // Writes column c from row sourceRow of t when that row exists and the cell is non-null,
        // and advances c in every case, so a missing join leaves an empty cell instead of shifting
        // later columns.
        auto set = [&](const SystemDataTable *t, int sourceRow, const char *column) {
            if (sourceRow >= 0) {
                if (const SystemDataValue v = t->value(sourceRow, QString::fromLatin1(column)))
                    ds.setValue(out, c, *v);
            }
            ++c;
        };
        const QString moduleNo = *module->value(row, QStringLiteral("ModuleNo"));
        // The type row is reached through the module's ModuleTypeNo; no match gives -1, which set
        // turns into an empty cell.
        const int typeRow = typeRows.value(module->value(row, QStringLiteral("ModuleTypeNo")).value_or(QString()), -1);
        set(type, typeRow, "ModuleTypeCode");
        const int e = editableRows.value(moduleNo, -1);
        for (const char *col : {"CanAdd", "CanEdit", "CanDelete", "CanImport", "ParentModuleNo", "IsPrimarySubModule",
                                "ReportModuleNo", "ImageTableName"})
            set(editable, e, col);
        // The record-number data type and the use type are reached through the editable-module
        // row, so a module without one gets neither.
        const int dt = e >= 0 ? dataTypeRows.value(editable->value(e, QStringLiteral("ModuleRecordNoDataTypeNo")).value_or(QString()), -1) : -1;
        set(dataType, dt, "FieldDataTypeCode");
        set(editable, e, "ModuleUseTypeNo");
        const int u = e >= 0 ? useTypeRows.value(editable->value(e, QStringLiteral("ModuleUseTypeNo")).value_or(QString()), -1) : -1;
        set(useType, u, "ModuleUseTypeCode");
        set(useType, u, "RefModuleNo");
        set(useType, u, "RefModuleNo");
        const int o = orderRows.value(moduleNo, -1);
        // Realigns with the order fields appended after orderStart.
        c = orderStart;
        for (const SystemDataColumn &col : order->columns) {
            if (col.name == QLatin1String("ModuleNo"))
                continue;
            if (o >= 0) {
                if (const SystemDataValue v = order->value(o, col.name))
                    ds.setValue(out, c, *v);
            }
            ++c;
        }
    }
    return ds;
}

// Seven fixed columns. ModuleCode comes from the module row and every other column from the
// ModuleSQL column of the same name. Rows are ordered by ModuleNo, then TableNo.
DataSet moduleSqlDataSet(const SystemDataSet &files)
{
    const SystemDataTable *module = files.table(QStringLiteral("Module"));
    const SystemDataTable *sql = files.table(QStringLiteral("ModuleSQL"));
    const auto moduleRows = rowsByKey(module, QStringLiteral("ModuleNo"));
    QList<FieldDef> fields{fieldOf(QStringLiteral("ModuleNo"), QStringLiteral("int")),
                           fieldOf(QStringLiteral("ModuleCode"), QStringLiteral("varchar(255)")),
                           fieldOf(QStringLiteral("TableNo"), QStringLiteral("int")),
                           fieldOf(QStringLiteral("SQLStatement"), QStringLiteral("nvarchar(3072)")),
                           fieldOf(QStringLiteral("TableName"), QStringLiteral("varchar(255)")),
                           fieldOf(QStringLiteral("Hint"), QStringLiteral("nvarchar(3072)")),
                           fieldOf(QStringLiteral("SQLCondition"), QStringLiteral("nvarchar(3072)"))};
    DataSet ds(fields);
    QList<int> rows = allRows(*sql);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int ma = intValue(*sql, a, QStringLiteral("ModuleNo")), mb = intValue(*sql, b, QStringLiteral("ModuleNo"));
        if (ma != mb)
            return ma < mb;
        return intValue(*sql, a, QStringLiteral("TableNo")) < intValue(*sql, b, QStringLiteral("TableNo"));
    });
    for (int row : rows) {
        const QString moduleNo = *sql->value(row, QStringLiteral("ModuleNo"));
        const int m = moduleRows.value(moduleNo, -1);
        // A SQL row whose ModuleNo has no Module row is dropped, since there is no code to take.
        if (m < 0)
            continue;
        const int out = ds.appendRow();
        for (int c = 0; c < fields.size(); ++c) {
            const SystemDataValue v = fields[c].name == QLatin1String("ModuleCode")
                                          ? module->value(m, fields[c].name)
                                          : sql->value(row, fields[c].name);
            if (v)
                ds.setValue(out, c, *v);
        }
    }
    return ds;
}

// Copies ModuleField sorted by ModuleNo, TableNo and SerialNo, then appends FieldUseTypeCode,
// looked up through each row's FieldUseTypeNo; rows without a match leave it empty.
DataSet moduleFieldDataSet(const SystemDataSet &files)
{
    const SystemDataTable *field = files.table(QStringLiteral("ModuleField"));
    const SystemDataTable *useType = files.table(QStringLiteral("FieldUseType"));
    const auto useTypeRows = rowsByKey(useType, QStringLiteral("FieldUseTypeNo"));
    QList<int> rows = allRows(*field);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        for (const char *c : {"ModuleNo", "TableNo", "SerialNo"}) {
            const int va = intValue(*field, a, QString::fromLatin1(c)), vb = intValue(*field, b, QString::fromLatin1(c));
            if (va != vb)
                return va < vb;
        }
        // Equal on all three keys: false keeps file order under stable_sort.
        return false;
    });
    DataSet ds = plainDataSet(*field, rows);
    ds.addField(fieldOf(QStringLiteral("FieldUseTypeCode"), QStringLiteral("varchar(255)")));
    // addField appends, so the new field is the last one.
    const int codeColumn = ds.fieldCount() - 1;
    const int noColumn = ds.fieldIndex(u"FieldUseTypeNo");
    for (int row = 0; row < ds.rowCount(); ++row) {
        const int u = useTypeRows.value(ds.keyText(row, noColumn), -1);
        if (u >= 0)
            ds.setValue(row, codeColumn, *useType->value(u, QStringLiteral("FieldUseTypeCode")));
    }
    return ds;
}

DataSet templateDataSet(const SystemDataTable &table)
{
    QList<int> rows = allRows(table);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        // Compared as text, so "10" sorts before "9"; rows without a FieldName sort before named
        // ones.
        return table.value(a, QStringLiteral("FieldName")).value_or(QString())
               < table.value(b, QStringLiteral("FieldName")).value_or(QString());
    });
    return plainDataSet(table, rows);
}

}

// Every file table is first copied under "frm" plus its name. The three joined tables are inserted
// after the loop, under the same keys the loop used for those file tables.
SystemTables SystemTablesFromFiles(const SystemDataSet &files)
{
    SystemTables tables;
    for (const SystemDataTable &t : files.tables) {
        const QString name = QLatin1String("frm") + t.name;
        if (t.name == QLatin1String("OrderModuleFieldTemplate") || t.name == QLatin1String("ReportModuleFieldTemplate"))
            tables.insert(name, templateDataSet(t));
        else
            tables.insert(name, plainDataSet(t, allRows(t)));
    }
    tables.insert(QStringLiteral("frmModule"), moduleDataSet(files));
    tables.insert(QStringLiteral("frmModuleSQL"), moduleSqlDataSet(files));
    tables.insert(QStringLiteral("frmModuleField"), moduleFieldDataSet(files));
    return tables;
}

}
