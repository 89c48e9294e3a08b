/*
 * Keeps system.db in step with the authored system-data folder and serves its tables to clients as
 * packed packets. load hashes the folder and compares the digest with the one stored in
 * system_data_info. Only when they differ, or the edit count is zero, does it parse the folder,
 * rewrite every table through writeTables and raise the edit count, all inside one transaction.
 * After each load it rebuilds the entry list and empties the packet cache under m_mutex.
 * packedEntry runs an entry's statement on the calling thread's connection and caches the packed
 * result by index until the next load.
 */
#include "server/systemdata/SystemDataStore.h"

#include "core/data/PackData.h"
#include "core/systemdata/SystemDataFiles.h"
#include "server/accounts/DataFolder.h"
#include "server/app/Log.h"
#include "server/storage/QueryPacket.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"
#include "server/storage/ThreadConnections.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

namespace tessaro::server {

namespace {

// The fixed entries of the system-data list and their statements. The column names they yield
// are what the clients read.
const char *const ModuleStatement =
    "select a.*, t.ModuleTypeCode, e.CanAdd,e.CanEdit,e.CanDelete,e.CanImport,e.ParentModuleNo,e.IsPrimarySubModule, "
    "e.ReportModuleNo,e.ImageTableName,f.FieldDataTypeCode as ModuleRecordNoDataTypeCode, e.ModuleUseTypeNo,"
    "u.ModuleUseTypeCode, u.RefModuleNo as DetailUseModuleNo, u.RefModuleNo as DetailUseKeyModuleNo, o.PrefFieldName, "
    "o.CanAddDetail,o.CanEditDetail,o.CanDeleteDetail,o.CanAudit,o.RequireAudit, o.ModuleAmountEnabled, "
    "o.UpdateInventoryFlag,o.UpdateAccountFlag, o.UpdateCustomerConsumptionQuantityFlag,"
    "o.UpdateCustomerConsumptionAmountFlag, o.UpdateCustomerConsumptionPointsFlag,o.UpdateCustomerDepositAmountFlag, "
    "o.FilterZeroQuantity,o.AllowQuantityMoreThanParentQuantity, o.WarnGoodsShelfLifeExpirationBeforeAudit,"
    "o.FilterZeroQuantityAfterAudit, o.DetailSourceModuleNo,o.OnlyOneRecordInDetail, o.UnfinishedParentReportModuleNo,"
    "o.MustSelectFromUnfinishedParent, o.UseParentQuantityField,o.IsForeign,o.StorageLocationTableName,"
    "o.DetailBoxEnabled, o.ScanDetailEnabled,o.UpdateSupplierUnFinishAmountFlag,o.UpdateCustomerUnFinishAmountFlag, "
    "o.UpdateCustomerUnPaidOrderDateFlag,o.AuditProcedureTable,o.AuditProcedureRecordTable, o.IsManufactureOrder,"
    "o.IsManufactureProcessOrder from Module a left join EditableModule e on a.ModuleNo=e.ModuleNo left join "
    "FieldDataType f on e.ModuleRecordNoDataTypeNo=f.FieldDataTypeNo left join OrderModule o on "
    "a.ModuleNo=o.ModuleNo left join ModuleUseType u on e.ModuleUseTypeNo=u.ModuleUseTypeNo left join ModuleType t "
    "on a.ModuleTypeNo=t.ModuleTypeNo order by a.ModuleNo ASC";
const char *const ModuleSqlStatement =
    "select a.ModuleNo,a.ModuleCode,b.TableNo,b.SQLStatement,b.TableName,b.Hint, b.SQLCondition from Module a "
    "inner join ModuleSQL b on a.ModuleNo=b.ModuleNo order by a.ModuleNo ASC, b.TableNo ASC";
const char *const ModuleFieldStatement =
    "select a.*, u.FieldUseTypeCode from ModuleField a left join FieldUseType u on a.FieldUseTypeNo=u.FieldUseTypeNo "
    "order by a.ModuleNo ASC,a.TableNo ASC,a.SerialNo ASC";

// Wraps a name in double quotes and doubles any quote inside, so names taken from the folder
// cannot break the statement: a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Values of these declared types are bound as 64-bit integers rather than as the stored value, so
// SQLite keeps them as integers.
bool isIntegerType(const QString &t)
{
    return t == QLatin1String("tinyint") || t == QLatin1String("smallint") || t == QLatin1String("int")
        || t == QLatin1String("bigint") || t == QLatin1String("bit");
}

// A digest of every file of the folder, so that any edit raises the edit count.
QByteArray folderDigest(const QString &folder)
{
    // Files are gathered recursively and sorted, so the digest does not depend on the order in
    // which the directory is iterated.
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.sd")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir root(folder);
    for (const QString &f : files) {
        QFile file(f);
        // A file that cannot be opened is left out of the digest rather than failing the load.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Each file adds its path relative to the folder, a NUL separator, its byte length and
        // then its bytes. The length keeps file boundaries unambiguous, so moving bytes between
        // files or renaming a file changes the digest.
        hash.addData(root.relativeFilePath(f).toUtf8());
        hash.addData(QByteArray(1, '\0'));
        const QByteArray content = file.readAll();
        hash.addData(QByteArray::number(content.size()));
        hash.addData(content);
    }
    return hash.result().toHex();
}

void writeTables(Database &db, const systemdata::SystemDataSet &data)
{
    // Each table is dropped and recreated from its declared columns, so a column removed from the
    // folder also disappears from system.db.
    for (const systemdata::SystemDataTable &t : data.tables) {
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(t.name)).toUtf8().constData());
        QStringList cols;
        for (const auto &c : t.columns)
            cols << quoteIdentifier(c.name) + u' ' + db.dialect().columnType(c.sqlType);
        QStringList keys;
        for (const QString &k : t.keyColumns)
            keys << quoteIdentifier(k);
        // All key columns go into one PRIMARY KEY clause in declared order; a table with no key
        // columns gets no key.
        if (!keys.isEmpty())
            cols << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(u','));
        db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(t.name), cols.join(QStringLiteral(", "))).toUtf8().constData());
        QStringList marks;
        // One ? per column: rows are inserted by position, so each row must hold its values in
        // column order.
        for (int i = 0; i < t.columns.size(); ++i)
            marks << QStringLiteral("?");
        auto ins = db.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteIdentifier(t.name), marks.join(u',')));
        for (const auto &row : t.rows) {
            // reset lets one prepared insert be reused for every row of the table.
            ins.reset();
            // Bind positions are 1-based, hence c + 1.
            for (int c = 0; c < t.columns.size(); ++c) {
                const auto &v = row.at(c);
                // An empty value becomes SQL NULL.
                if (!v)
                    ins.bindNull(c + 1);
                else if (isIntegerType(t.columns.at(c).sqlType))
                    ins.bind(c + 1, std::int64_t(v->toLongLong()));
                else
                    ins.bind(c + 1, *v);
            }
            ins.run();
        }
    }
}

}

QString defaultSystemDataFolder()
{
    // Takes the installed layout relative to the executable only when schema.sd is present there;
    // otherwise it falls back to the folder fixed when the program was built.
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tessaro/systemdata");
    if (QFile::exists(installed + QStringLiteral("/schema.sd")))
        return QDir(installed).absolutePath();
    return QStringLiteral(TESSARO_SYSTEMDATA_DIR);
}

SystemDataStore::SystemDataStore(const DataFolder &folder) : m_dbPath(folder.systemDbPath()) {}

QString SystemDataStore::load(const QString &sourceFolder)
{
    // Uses the connection that belongs to the calling thread.
    Database &db = threadConnection(m_dbPath);
    // One transaction from the check to the write: servers starting together on one database
    // load the system data one after the other, and the second finds it loaded.
    Transaction tx(db);
    // The bookkeeping table holds at most one row: the digest of the last loaded folder and the
    // edit count.
    db.exec("CREATE TABLE IF NOT EXISTS system_data_info (digest TEXT NOT NULL, edit_count INTEGER NOT NULL)");
    QString storedDigest;
    int count = 0;
    {
        auto q = db.prepare("SELECT digest, edit_count FROM system_data_info");
        // With no row yet, storedDigest stays empty and count stays 0, which forces the first
        // load.
        if (q.step()) {
            storedDigest = q.text(0);
            count = int(q.int64(1));
        }
    }
    const QString digest = QString::fromLatin1(folderDigest(sourceFolder));
    // Example: if the stored digest matches and count is 3, nothing is written and the count stays
    // 3. If a file was edited, the digest differs, the tables are rewritten and the count becomes
    // 4.
    if (digest != storedDigest || count == 0) {
        systemdata::SystemDataSet data;
        systemdata::SystemDataError error;
        // On an invalid folder the function returns before anything is written and without
        // committing tx.
        if (!systemdata::SystemDataFiles::load(sourceFolder, &data, &error))
            return QStringLiteral("system data in %1: %2").arg(sourceFolder, error.toString());
        writeTables(db, data);
        ++count;
        // The row is deleted and inserted again, so the table keeps a single row.
        db.exec("DELETE FROM system_data_info");
        db.prepare("INSERT INTO system_data_info(digest, edit_count) VALUES (?, ?)").bind(1, digest).bind(2, count).run();
        tx.commit();
        logEvent(LogLevel::Info, "system_data.loaded", {{"folder", sourceFolder}, {"edit_count", QString::number(count)}});
    } else {
        // Ends the transaction even though it only read.
        tx.commit();
    }
    // The lock is taken only after the commit. The cached packets are dropped because they may
    // describe tables that were just rewritten, and the entry list is rebuilt from the loaded
    // Module table.
    std::lock_guard lock(m_mutex);
    m_editCount = count;
    m_packed.clear();
    buildEntryList();
    return {};
}

void SystemDataStore::buildEntryList()
{
    // The five fixed entries come first, so their indexes stay 0 to 4 whatever the Module table
    // holds.
    m_entries = {{QStringLiteral("frmModule"), QString::fromLatin1(ModuleStatement)},
                 {QStringLiteral("frmModuleSQL"), QString::fromLatin1(ModuleSqlStatement)},
                 {QStringLiteral("frmModuleField"), QString::fromLatin1(ModuleFieldStatement)},
                 {QStringLiteral("frmOrderModuleFieldTemplate"),
                  QStringLiteral("select * from OrderModuleFieldTemplate order by FieldName ASC")},
                 {QStringLiteral("frmReportModuleFieldTemplate"),
                  QStringLiteral("select * from ReportModuleFieldTemplate order by FieldName ASC")}};
    Database &db = threadConnection(m_dbPath);
    auto q = db.prepare("select a.ModuleNo, a.ModuleCode from Module a inner join ModuleType t on "
                        "a.ModuleTypeNo=t.ModuleTypeNo where t.ModuleTypeCode='BaseData' order by a.ModuleNo ASC");
    while (q.step()) {
        // Rows arrive in ModuleNo order, so the first number above 9999 ends the list and no later
        // module is reached.
        if (q.int64(0) > 9999)
            break;
        const QString code = q.text(1);
        const bool listed = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.name == code; });
        // A code already in the list is skipped, which also keeps the fixed entries from
        // repeating. Codes of three characters or fewer are skipped because the table name is
        // whatever follows the first three characters.
        if (listed || code.size() <= 3)
            continue;
        // Example: the module code frmCustomer yields the statement select * from "Customer".
        m_entries.append({code, QStringLiteral("select * from ") + quoteIdentifier(code.mid(3))});
    }
}

int SystemDataStore::editCount() const
{
    std::lock_guard lock(m_mutex);
    return m_editCount;
}

int SystemDataStore::entryCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

QString SystemDataStore::entryName(int index) const
{
    std::lock_guard lock(m_mutex);
    // An index outside the list gives an empty string rather than failing.
    return index >= 0 && index < m_entries.size() ? m_entries[index].name : QString();
}

QByteArray SystemDataStore::packedEntry(int index)
{
    QString statement;
    {
        std::lock_guard lock(m_mutex);
        // An out-of-range index returns a null array before any query runs.
        if (index < 0 || index >= m_entries.size())
            return {};
        auto it = m_packed.constFind(index);
        if (it != m_packed.constEnd())
            return it.value();
        // The statement is copied so the query can run without holding m_mutex, which lets other
        // threads read the list in the meantime.
        statement = m_entries[index].statement;
    }
    QByteArray packed;
    try {
        auto st = threadConnection(m_dbPath).prepare(statement);
        // queryToPacket turns the statement's rows into a packet, and PackData packs that packet
        // into bytes.
        packed = PackData(queryToPacket(st).packet);
    } catch (const StorageError &e) {
        // A base-data module whose table is missing gives no packet; the client keeps its cache.
        logEvent(LogLevel::Warning, "system_data.entry_failed",
                 {{"index", QString::number(index)}, {"reason", QString::fromUtf8(e.what())}});
        // A failure is not cached, so the next request for this index runs the statement again.
        return {};
    }
    // If two threads built the same entry at once, the later insert replaces the earlier one.
    std::lock_guard lock(m_mutex);
    m_packed.insert(index, packed);
    return packed;
}

}
