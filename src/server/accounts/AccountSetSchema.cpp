/*
 * Creates and upgrades the database of an account set and seeds a new set with its first rows.
 * upgrade runs before anything is written: it creates the UserDatabaseInfo and stored-reply
 * tables, lets syncTables bring the declared tables up to date, and then gives each table with key
 * columns and an EditDate column a tombstone table, indexes and stamping triggers. create calls
 * upgrade, writes the info row and inserts default records through insertModuleRow, which maps a
 * module's fields onto its stored table. pruneTombstones later trims the tombstone tables by age.
 */
#include "server/accounts/AccountSetSchema.h"

#include "core/metadata/ModuleRegistry.h"
#include "server/accounts/AccountSets.h"
#include "server/rpc/StoredReplies.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

#include <QDateTime>

#include <stdexcept>

namespace tessaro::server {

namespace {

// The eight columns, in this order, are the ones that the positional eight-value insert in create
// fills; the dialect translates the text, flag and date types.
QString infoTable(const Dialect &d)
{
    const QString text = d.columnType(QStringLiteral("nvarchar(3072)")), flag = d.columnType(QStringLiteral("bit"));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS UserDatabaseInfo (UserDatabaseName %1, CompanyName %1,"
                          " GoodsColorEnabled %2, GoodsSizeEnabled %2, ShelfLifeEnabled %2, ManufacturingEnabled %2,"
                          " UniqueCodeEnabled %2, CreateDate %3)")
        .arg(text, flag, d.columnType(QStringLiteral("datetime")));
}

// Every integer type is bound as a 64-bit integer, and any other non-null value is bound as text,
// so a date field filled with storedNow goes in as a string.
void bindVariant(Statement &st, int pos, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: st.bind(pos, v.toBool()); break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: st.bind(pos, std::int64_t(v.toLongLong())); break;
    case QMetaType::Double: st.bind(pos, v.toDouble()); break;
    default:
        if (v.isNull())
            st.bindNull(pos);
        else
            st.bind(pos, v.toString());
    }
}

}

// Local time to the second in a fixed-width form, so two such strings compare in the same order as
// the times they hold.
QString storedNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

AccountSetSchema::AccountSetSchema(const ModuleRegistry &registry, QList<TableSpec> tables)
    : m_registry(registry), m_tables(std::move(tables))
{
}

// Matches names without regard to case and returns the first match; the pointer refers into
// m_tables and is valid as long as this schema.
const TableSpec *AccountSetSchema::table(const QString &name) const
{
    for (const TableSpec &t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString AccountSetSchema::tombstoneTable(const QString &table)
{
    // "Goods" gives "Goods__Deleted".
    return table + QStringLiteral("__Deleted");
}

bool AccountSetSchema::isSynchronised(const TableSpec &t) const
{
    // Both are needed: the tombstone table copies the key columns, and the triggers stamp
    // EditDate.
    return !t.keyColumns.isEmpty() && t.column(QStringLiteral("EditDate"));
}

// Every write stamps EditDate with the server's clock, whoever writes; a deletion leaves the
// row's key and the time in the tombstone table; a key written again clears its tombstone.
// Triggers do not fire themselves again (recursive triggers are off), so the stamping update
// does not loop.
void AccountSetSchema::installSyncTriggers(Database &db, const TableSpec &t) const
{
    QStringList keyCols;
    for (const QString &k : t.keyColumns)
        keyCols << u'"' + k + u'"';
    // Each key column must exist in the table spec, because its SQL type is read through
    // t.column(k) to type the tombstone's copy of the key.
    const QString tomb = tombstoneTable(t.name);
    QStringList tombCols;
    for (const QString &k : t.keyColumns)
        tombCols << QStringLiteral("\"%1\" %2").arg(k, db.dialect().columnType(t.column(k)->sqlType));
    // The tombstone table is keyed on the same columns, so a key deleted twice keeps one row; both
    // tables get an EditDate index for reading changes and for pruning.
    const QString sql = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"%1\" (%2, \"EditDate\" %5, PRIMARY KEY (%3));"
        "CREATE INDEX IF NOT EXISTS \"%1_EditDate\" ON \"%1\"(\"EditDate\");"
        "CREATE INDEX IF NOT EXISTS \"%4_EditDate\" ON \"%4\"(\"EditDate\");")
        .arg(tomb, tombCols.join(u','), keyCols.join(u','), t.name, db.dialect().columnType(QStringLiteral("datetime")))
        + db.dialect().stampTriggers(t.name, tomb, t.keyColumns);
    db.exec(sql.toUtf8().constData());
}

int AccountSetSchema::pruneTombstones(Database &db, int retentionDays) const
{
    // With retentionDays 30 the horizon is 30 days before now, written in the same form as
    // storedNow, so the text comparison in the DELETE follows time order.
    const QString horizon = QDateTime::currentDateTime().addDays(-retentionDays).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    int removed = 0;
    for (const TableSpec &t : m_tables) {
        if (!isSynchronised(t))
            continue;
        auto st = db.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE \"EditDate\" < ?").arg(tombstoneTable(t.name)));
        st.bind(1, horizon).run();
        // changes() is read right after each delete, so the result is the sum of rows removed from
        // every tombstone table.
        removed += db.changes();
    }
    return removed;
}

QStringList AccountSetSchema::upgrade(Database &db) const
{
    db.exec(infoTable(db.dialect()));
    StoredReplies::createTable(db);
    // Tables are brought up to date before the triggers are installed, so the key and EditDate
    // columns that the triggers use already exist.
    QStringList changes = syncTables(db, m_tables);
    for (const TableSpec &t : m_tables)
        if (isSynchronised(t))
            installSyncTriggers(db, t);
    return changes;
}

QStringList AccountSetSchema::insertModuleRow(Database &db, const QString &moduleCode, QVariantMap values,
                                             const QString &now) const
{
    const TModuleClass *m = m_registry.GetModuleByCode(moduleCode);
    if (!m)
        throw std::runtime_error("no module " + moduleCode.toStdString());
    const TableSpec *t = table(m_registry.TableNameOf(m->ModuleNo, 1));
    if (!t)
        throw std::runtime_error("module " + moduleCode.toStdString() + " has no stored table");
    // Date fields the caller already set are kept; otherwise both the create and the edit field
    // receive the same now.
    for (const QString &dateField : {m->CreateDateField, m->EditDateField})
        if (!dateField.isEmpty() && !values.contains(dateField))
            values.insert(dateField, now);
    QStringList cols, marks;
    QList<QVariant> vals;
    // Values whose key is not a column of the table are dropped, and column names come from the
    // spec, so their case follows the table; QVariantMap iterates by key, which keeps cols and
    // vals in the same order.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const ColumnSpec *c = t->column(it.key());
        if (!c)
            continue;
        cols << u'"' + c->name + u'"';
        marks << QStringLiteral("?");
        vals << it.value();
    }
    auto st = db.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(t->name, cols.join(u','), marks.join(u',')));
    for (int i = 0; i < vals.size(); ++i)
        bindVariant(st, i + 1, vals[i]);
    st.run();
    // The list holds the quoted names of the columns actually written.
    return cols;
}

void AccountSetSchema::create(Database &db, const NewAccountSet &set) const
{
    upgrade(db);
    const QString now = storedNow();
    {
        // The values go in by position, so infoTable's column order decides their meaning:
        // CompanyName receives the user name, and the manufacturing and unique-code flags are
        // always set.
        auto st = db.prepare("INSERT INTO UserDatabaseInfo VALUES (?,?,?,?,?,?,?,?)");
        st.bind(1, set.name).bind(2, set.userName).bind(3, set.options.goodsColorEnabled)
            .bind(4, set.options.goodsSizeEnabled).bind(5, set.options.shelfLifeEnabled)
            .bind(6, true).bind(7, true).bind(8, now).run();
    }
    // Throws on an unknown code, which stops the seeding at that row.
    auto trio = [this](const char *code) {
        const TModuleClass *m = m_registry.GetModuleByCode(QString::fromLatin1(code));
        if (!m)
            throw std::runtime_error(std::string("no module ") + code);
        return m;
    };
    // The primary key, code, name and StopFlag set here override the same keys in extra; code and
    // name are skipped for modules that lack those fields.
    auto row = [&](const char *code, int key, const QString &itemCode, const QString &name, QVariantMap extra = {}) {
        const TModuleClass *m = trio(code);
        extra.insert(m->PrimaryKeyField, key);
        if (!m->PrimaryCodeField.isEmpty())
            extra.insert(m->PrimaryCodeField, itemCode);
        if (!m->PrimaryNameField.isEmpty())
            extra.insert(m->PrimaryNameField, name);
        if (m_registry.GetModuleField(m->ModuleNo, 1, u"StopFlag"))
            extra.insert(QStringLiteral("StopFlag"), false);
        insertModuleRow(db, QString::fromLatin1(code), extra, now);
    };
    // An empty user name falls back to the set's name for the company record.
    const QString company = set.userName.isEmpty() ? set.name : set.userName;
    row("frmCompany", 1, QStringLiteral("0001"), company);
    row("frmDepartment", 1, QStringLiteral("01"), QStringLiteral("总部"));
    // DepartmentNo 1 refers to the department inserted just before.
    row("frmEmployee", 1, QStringLiteral("0001"), QStringLiteral("系统管理员"),
        {{QStringLiteral("SystemFlag"), true}, {QStringLiteral("CanLoginSystem"), true},
         {QStringLiteral("CanViewFinanceField"), true}, {QStringLiteral("Password"), set.administratorPassword},
         {QStringLiteral("DepartmentNo"), 1}});
    row("frmWarehouse", 1, QStringLiteral("01"), QStringLiteral("默认仓库"));
    row("frmAccount", 1, QStringLiteral("01"), QStringLiteral("现金"));
    const struct
    {
        const char *code;
        const char *name;
        const char *value;
    } parameters[] = {
        {"PriceIncludeTaxByDefault", "单价默认含税", "1"},
        {"DefaultTaxRate", "默认税率", "13"},
        {"CustomerPointsExchangeDepositOrderRate", "积分兑换储值比例", "100"},
    };
    // The parameters receive keys 1, 2 and 3 in the listed order, with the parameter code as the
    // item code and its value in SystemParameterValue.
    int key = 0;
    for (const auto &p : parameters)
        row("frmSystemParameter", ++key, QString::fromLatin1(p.code), QString::fromUtf8(p.name),
            {{QStringLiteral("SystemParameterValue"), QString::fromLatin1(p.value)}});
}

}
