/*
 * Builds one prepared INSERT for a module's master table from a list of field names and
 * placeholders. It keeps, for each field, the column it resolved to and its bind position, which
 * is 0 when the field was dropped. set() binds by the caller's field index, and insert() runs the
 * statement and resets it. Create and edit date columns and StopFlag that the list does not name
 * are appended as constants and bound again after every reset. The file also finds a module's
 * stored table and updates its rows matched on one column.
 */
#include "server/demo/ModuleTableWriter.h"

#include "core/metadata/ModuleRegistry.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/storage/SqlIdentifier.h"
#include "server/storage/TableSchema.h"

#include <stdexcept>

namespace tessaro::server {

namespace {

const QString StopFlagField = QStringLiteral("StopFlag");

// The field name a placeholder stands for in `m`; other names as they are.
QString resolveField(const TModuleClass &m, const QString &field)
{
    // Only names beginning with '@' are placeholders. Any other name passes through unchanged and
    // is dropped later if the table lacks that column.
    if (!field.startsWith(u'@'))
        return field;
    if (field == KeyField) {
        // A key of several fields is written as a comma-separated list, and that cannot map to one
        // column.
        if (m.PrimaryKeyField.contains(u','))
            throw std::invalid_argument("module " + m.ModuleCode.toStdString() + " has a key of several fields");
        return m.PrimaryKeyField;
    }
    if (field == CodeField)
        return m.PrimaryCodeField;
    if (field == NameField)
        return m.PrimaryNameField;
    throw std::invalid_argument("unknown field placeholder " + field.toStdString());
}

}

const TableSpec &moduleTable(const AccountSetSchema &schema, const QString &moduleCode, const TModuleClass **module)
{
    const TModuleClass *m = schema.registry().GetModuleByCode(moduleCode);
    if (!m)
        throw std::runtime_error("no module " + moduleCode.toStdString());
    // The module's first table (index 1) is matched case-insensitively against the schema's table
    // specs.
    const QString name = schema.registry().TableNameOf(m->ModuleNo, 1);
    for (const TableSpec &t : schema.tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (module)
                *module = m;
            return t;
        }
    throw std::runtime_error("module " + moduleCode.toStdString() + " has no stored table");
}

ModuleTableWriter::ModuleTableWriter(Database &db, const AccountSetSchema &schema, const QString &moduleCode,
                                     const QStringList &fields, const QString &now)
{
    const TableSpec &table = moduleTable(schema, moduleCode, &m_module);
    m_table = table.name;
    QStringList used; // lower-cased columns already in the statement
    QStringList cols;
    for (const QString &f : fields) {
        const QString name = resolveField(*m_module, f);
        const ColumnSpec *c = name.isEmpty() ? nullptr : table.column(name);
        // A field that is empty, missing from the table, or a repeat of a column already taken
        // keeps its slot with an empty column and position 0. This keeps field indexes aligned
        // with the caller's list, and set() on such a field does nothing. Example: for fields
        // {"@code", "Code"}, where @code resolves to Code, the second field gets position 0.
        if (!c || used.contains(c->name.toLower())) {
            m_columns << QString();
            m_position << 0;
            continue;
        }
        used << c->name.toLower();
        cols << quotedIdentifier(c->name);
        m_columns << c->name;
        // Bind positions are 1-based, so the count after appending is this column's position.
        m_position << int(cols.size());
    }
    // A date column the caller already named is left to the caller. Otherwise it is added with
    // `now` as a constant.
    for (const QString &dateField : {m_module->CreateDateField, m_module->EditDateField}) {
        const ColumnSpec *c = dateField.isEmpty() ? nullptr : table.column(dateField);
        if (c && !used.contains(c->name.toLower())) {
            used << c->name.toLower();
            cols << quotedIdentifier(c->name);
            m_constants.append({int(cols.size()), now.toUtf8()});
        }
    }
    // StopFlag is found by its fixed name, not through the metadata. It is bound to 0 unless the
    // field list already names it.
    if (const ColumnSpec *c = table.column(StopFlagField); c && !used.contains(c->name.toLower())) {
        cols << quotedIdentifier(c->name);
        m_zeroes << int(cols.size());
    }
    if (cols.isEmpty())
        throw std::runtime_error("nothing to write into " + m_table.toStdString());
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    m_stmt.emplace(db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quotedIdentifier(m_table), cols.join(u','), marks.join(u','))));
    // Bound here so that the first row gets the constants as well.
    bindConstants();
}

QString ModuleTableWriter::columnOf(int field) const
{
    return m_columns.value(field);
}

void ModuleTableWriter::bindConstants()
{
    // The texts live as long as the writer: bound without a copy.
    for (const auto &[pos, text] : m_constants)
        m_stmt->bindUtf8Unowned(pos, text);
    for (int pos : m_zeroes)
        m_stmt->bind(pos, std::int64_t(0));
}

ModuleTableWriter &ModuleTableWriter::set(int field, std::int64_t value)
{
    // Position 0 marks a dropped field, and QList::value also gives 0 for an index out of range,
    // so in both cases the call does nothing.
    if (const int pos = m_position.value(field, 0))
        m_stmt->bind(pos, value);
    return *this;
}

ModuleTableWriter &ModuleTableWriter::set(int field, double value)
{
    if (const int pos = m_position.value(field, 0))
        m_stmt->bind(pos, value);
    return *this;
}

ModuleTableWriter &ModuleTableWriter::set(int field, Currency value)
{
    if (const int pos = m_position.value(field, 0))
        m_stmt->bind(pos, value);
    return *this;
}

ModuleTableWriter &ModuleTableWriter::set(int field, const QString &value)
{
    if (const int pos = m_position.value(field, 0))
        m_stmt->bind(pos, value);
    return *this;
}

ModuleTableWriter &ModuleTableWriter::set(int field, const QByteArray &utf8)
{
    if (const int pos = m_position.value(field, 0))
        m_stmt->bindUtf8(pos, utf8);
    return *this;
}

void ModuleTableWriter::insert()
{
    try {
        m_stmt->run();
    } catch (const StorageError &e) {
        // The statement is reset and the constants bound again even after a failure, so the writer
        // can take the next row. The error is thrown again with the table name added.
        m_stmt->reset();
        bindConstants();
        throw StorageError("insert into " + m_table.toStdString() + ": " + e.what());
    }
    m_stmt->reset();
    bindConstants();
    // Counts only the rows that were written.
    ++m_rows;
}

int updateModuleRows(Database &db, const AccountSetSchema &schema, const QString &moduleCode, const QString &whereField,
                     const QVariant &whereValue, const QVariantMap &values, const QString &now)
{
    const TModuleClass *m = nullptr;
    const TableSpec &table = moduleTable(schema, moduleCode, &m);
    const ColumnSpec *where = table.column(resolveField(*m, whereField));
    if (!where)
        throw std::runtime_error("table " + table.name.toStdString() + " has no column for " + whereField.toStdString());
    QStringList sets;
    QList<QVariant> args;
    QVariantMap all = values;
    // The edit date goes in under its metadata field name. If `values` already holds that key,
    // insert replaces the caller's value with `now`.
    if (!m->EditDateField.isEmpty())
        all.insert(m->EditDateField, now);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        // Keys may be placeholders. Real names the table lacks are skipped, but an unknown
        // placeholder throws.
        const ColumnSpec *c = table.column(resolveField(*m, it.key()));
        if (!c)
            continue;
        // QVariantMap iterates in key order, so `sets` and `args` stay in the same order.
        sets << quotedIdentifier(c->name) + QStringLiteral(" = ?");
        args << it.value();
    }
    // When nothing remains to set (no known columns and no edit date column), no statement runs
    // and 0 is returned.
    if (sets.isEmpty())
        return 0;
    auto st = db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(quotedIdentifier(table.name), sets.join(u','), quotedIdentifier(where->name)));
    // The WHERE value takes the last position, after all the SET values.
    args << whereValue;
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args[i];
        // Bool binds through the bool overload, Int and LongLong as 64-bit integers, and Double as
        // a float. Any other type is bound as NULL when null, otherwise as its string form.
        switch (v.typeId()) {
        case QMetaType::Bool: st.bind(i + 1, v.toBool()); break;
        case QMetaType::Int:
        case QMetaType::LongLong: st.bind(i + 1, std::int64_t(v.toLongLong())); break;
        case QMetaType::Double: st.bind(i + 1, v.toDouble()); break;
        default:
            if (v.isNull())
                st.bindNull(i + 1);
            else
                st.bind(i + 1, v.toString());
        }
    }
    st.run();
    // The number of rows the UPDATE touched, as the database reports it.
    return db.changes();
}

}
