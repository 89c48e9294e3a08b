/*
 * Loads the system tables the client needs at start-up, from the server or a local cache folder,
 * and builds the module metadata from them. LoadSystemData fetches the five fixed entries, then
 * one entry per low-numbered base-data module in frmModule, each through fetchEntry, which
 * compares the locally stored edit count with the server's. When every entry arrived under one
 * count, server packets go to the cache files and the count to the ini file last. The tables then
 * build the phrase dictionary, the module registry, number-code lists and the hint table. m_index
 * maps names to m_entries positions.
 */
#include "client/cache/SystemDataCache.h"

#include "client/cache/LanguageDictionary.h"
#include "client/cache/LoadProgress.h"
#include "client/remote/HintTable.h"
#include "client/remote/RemoteMessages.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/TranslateText.h"
#include "core/data/DataSetFile.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleRegistryBuild.h"
#include "client/app/Modules.h"
#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"
#include "client/app/LoginState.h"
#include "core/util/TextConversions.h"

#include <QDir>
#include <QFile>

namespace tessaro::cache {

namespace {

// The ini file in the cache folder that records which edit count the cache files belong to.
const char *const ConfigIniName = "SystemDataConfig.ini";
const char *const ConfigSection = "SystemData";
const char *const EditCountKey = "EditCount";
const char *const FileSuffix = ".dataset";

struct FixedEntry
{
    const char *name;
    const char *statement;
};

// The first five entries of the list, in this order; the server numbers its system data the same.
const FixedEntry FixedEntries[] = {
    {"frmModule",
     "select a.*, t.ModuleTypeCode, e.CanAdd,e.CanEdit,e.CanDelete,e.CanImport,e.ParentModuleNo,e.IsPrimarySubModule, "
     "e.ReportModuleNo,e.ImageTableName,f.FieldDataTypeCode as ModuleRecordNoDataTypeCode, e.ModuleUseTypeNo,"
     "u.ModuleUseTypeCode, u.RefModuleNo as DetailUseModuleNo, u.RefModuleNo as DetailUseKeyModuleNo, "
     "o.PrefFieldName, o.CanAddDetail,o.CanEditDetail,o.CanDeleteDetail,o.CanAudit,o.RequireAudit, "
     "o.ModuleAmountEnabled, o.UpdateInventoryFlag,o.UpdateAccountFlag, "
     "o.UpdateCustomerConsumptionQuantityFlag,o.UpdateCustomerConsumptionAmountFlag, "
     "o.UpdateCustomerConsumptionPointsFlag,o.UpdateCustomerDepositAmountFlag, "
     "o.FilterZeroQuantity,o.AllowQuantityMoreThanParentQuantity, "
     "o.WarnGoodsShelfLifeExpirationBeforeAudit,o.FilterZeroQuantityAfterAudit, "
     "o.DetailSourceModuleNo,o.OnlyOneRecordInDetail, o.UnfinishedParentReportModuleNo,"
     "o.MustSelectFromUnfinishedParent, o.UseParentQuantityField,o.IsForeign,o.StorageLocationTableName,"
     "o.DetailBoxEnabled, o.ScanDetailEnabled,o.UpdateSupplierUnFinishAmountFlag,"
     "o.UpdateCustomerUnFinishAmountFlag, o.UpdateCustomerUnPaidOrderDateFlag,o.AuditProcedureTable,"
     "o.AuditProcedureRecordTable, o.IsManufactureOrder,o.IsManufactureProcessOrder from Module a "
     "left join EditableModule e on a.ModuleNo=e.ModuleNo left join FieldDataType f on "
     "e.ModuleRecordNoDataTypeNo=f.FieldDataTypeNo left join OrderModule o on a.ModuleNo=o.ModuleNo "
     "left join ModuleUseType u on e.ModuleUseTypeNo=u.ModuleUseTypeNo left join ModuleType t on "
     "a.ModuleTypeNo=t.ModuleTypeNo order by a.ModuleNo ASC"},
    {"frmModuleSQL",
     "select a.ModuleNo,a.ModuleCode,b.TableNo,b.SQLStatement,b.TableName,b.Hint, b.SQLCondition from Module a "
     "inner join ModuleSQL b on a.ModuleNo=b.ModuleNo order by a.ModuleNo ASC, b.TableNo ASC"},
    {"frmModuleField",
     "select a.*, u.FieldUseTypeCode from ModuleField a  left join FieldUseType u on "
     "a.FieldUseTypeNo=u.FieldUseTypeNo order by a.ModuleNo ASC,a.TableNo ASC,a.SerialNo ASC"},
    {"frmOrderModuleFieldTemplate", "select * from OrderModuleFieldTemplate order by FieldName ASC"},
    {"frmReportModuleFieldTemplate", "select * from ReportModuleFieldTemplate order by FieldName ASC"},
};

using remote::CallStatus;

// Status of the most recent call on the client data connection; it is read right after each server
// call.
CallStatus lastStatus()
{
    return remote::clientDataConnection().lastStatus();
}

}

SystemDataCache::SystemDataCache(const QString &folder)
    : m_folder(folder.isEmpty() ? LocalFolders::instance().systemDataFolder() : folder)
{
    // The folder always ends with "/" so entry file names can be appended directly; an empty
    // argument takes the local system-data folder.
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    // By default the load errors of GetSystemData are shown through the connection's message
    // display.
    m_errorSink = [](const QString &text) { remote::clientDataConnection().messages().showError(text); };
}

void SystemDataCache::setFolder(const QString &folder)
{
    // Changing the folder drops the loaded entries and their index.
    clear();
    m_folder = folder;
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
}

QString SystemDataCache::configIniFile() const
{
    return m_folder + QLatin1String(ConfigIniName);
}

bool SystemDataCache::isSafeEntryName(QStringView name)
{
    // Only 1 to 128 ASCII letters, digits and underscores are accepted, so a name cannot add a
    // directory part or another extension to the file path.
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QString SystemDataCache::cacheFilePath(QStringView name) const
{
    // An unacceptable name gives an empty path, which the readers and writers turn into an error
    // message.
    if (!isSafeEntryName(name))
        return QString();
    return m_folder + name.toString() + QLatin1String(FileSuffix);
}

int SystemDataCache::readLocalEditCount() const
{
    const auto n = ParseInt64Text(ReadIniText(configIniFile(), QLatin1String(ConfigSection), QLatin1String(EditCountKey)));
    // A missing, non-numeric, negative or over-large count reads as 0.
    return n && *n >= 0 && *n <= std::numeric_limits<int>::max() ? int(*n) : 0;
}

QString SystemDataCache::readCacheFile(QStringView name, QByteArray &packet, DataSet &dataSet) const
{
    packet.clear();
    // The outputs are cleared first, so a failure never leaves a packet or rows from an earlier
    // call.
    dataSet = DataSet();
    const QString path = cacheFilePath(name);
    if (path.isEmpty())
        return QStringLiteral("系统数据名称不能用作文件名：") + name.left(64).toString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return path + QStringLiteral(": ") + file.errorString();
    QByteArray bytes = file.readAll();
    // A read error after a successful open is reported too, so a short buffer is never decoded.
    if (file.error() != QFileDevice::NoError)
        return path + QStringLiteral(": ") + file.errorString();
    const QString error = decodePacket(bytes, dataSet);
    if (!error.isEmpty())
        return path + QStringLiteral(": ") + error;
    // The packet is handed over only after it decoded, so on success the packet and the rows
    // always match.
    packet = std::move(bytes);
    return QString();
}

QString SystemDataCache::writeCacheFile(QStringView name, const QByteArray &packet) const
{
    const QString path = cacheFilePath(name);
    if (path.isEmpty())
        return QStringLiteral("系统数据名称不能用作文件名：") + name.left(64).toString();
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder))
        return m_folder + QStringLiteral(": 无法创建文件夹");
    return writeFileAtomically(path, packet);
}

void SystemDataCache::clear()
{
    m_entries.clear();
    m_index.clear();
}

int SystemDataCache::indexOf(QStringView name) const
{
    return m_index.value(name.toString(), -1);
}

const DataSet *SystemDataCache::systemDataSet(QStringView name) const
{
    const int i = indexOf(name);
    // An entry whose fetch failed keeps a null packet and counts as absent, so callers get nullptr
    // rather than an empty dataset.
    if (i < 0 || m_entries[i].packet.isNull())
        return nullptr;
    return &m_entries[i].dataSet;
}

QString SystemDataCache::codeOf(QStringView name, int number) const
{
    const int i = indexOf(name);
    // An unknown name gives an empty code here and number 0 in numberOf.
    return i < 0 ? QString() : m_entries[i].codes.code(number);
}

int SystemDataCache::numberOf(QStringView name, QStringView code) const
{
    const int i = indexOf(name);
    return i < 0 ? 0 : m_entries[i].codes.number(code);
}

QByteArray SystemDataCache::GetSystemData(const QString &name)
{
    // A listed entry is answered from memory, even with a null packet after a failed fetch; an
    // unlisted name is read straight from its cache file without being added to the entries.
    const int i = indexOf(name);
    if (i >= 0)
        return m_entries[i].packet;
    QByteArray packet;
    DataSet rows;
    const QString error = readCacheFile(name, packet, rows);
    if (!error.isEmpty()) {
        if (m_errorSink)
            m_errorSink(TranslateText("安装包不正确。") + loginState().LineBreak + error);
        return QByteArray();
    }
    return packet;
}

// A. One entry: asked with the local count; an unchanged count reads the cache file (a missing
// or damaged file is fetched again by asking with count 0); after a failed call the server is
// not asked again during this load.
SystemDataCache::Fetch SystemDataCache::fetchEntry(int index, int localCount, bool &online,
                                                   SystemDataLoadReport &report)
{
    SystemDataEntry &e = m_entries[index];
    e.packet = QByteArray();
    e.dataSet = DataSet();
    e.fromServer = false;
    // The entry is reset first, so a failed fetch leaves it with no packet, not from the server
    // and carrying the local count.
    e.editCount = localCount;
    if (!isSafeEntryName(e.name)) {
        report.problems << QStringLiteral("%1: 系统数据名称不能用作文件名，已跳过").arg(e.name.left(64));
        return Fetch::Missing;
    }

    // Takes a server packet only when it decodes; the entry then holds the server's count and is
    // marked for writing to the cache.
    auto fromServer = [&](const QByteArray &packet, int count) {
        DataSet rows;
        const QString error = decodePacket(packet, rows);
        if (!error.isEmpty()) {
            report.problems << e.name + QStringLiteral(": ") + error;
            return false;
        }
        e.packet = packet;
        e.dataSet = std::move(rows);
        e.editCount = count;
        e.fromServer = true;
        return true;
    };

    // online is shared by reference across the whole load, so after the first connection failure
    // later entries skip the server.
    if (online) {
        int count = localCount;
        // count goes in as the local edit count and is compared with its value after the call; a
        // changed count means the server sent its current packet.
        const QByteArray packet = remote::InterfaceGetSystemDataByIndex(index, count);
        const CallStatus status = lastStatus();
        // A version mismatch aborts the whole load; LoadSystemData then clears the entries and
        // reports the error.
        if (status == CallStatus::VersionMismatch)
            return Fetch::Abort;
        if (status == CallStatus::ConnectionFailed) {
            online = false;
        } else if (status == CallStatus::Ok) {
            report.serverReached = true;
            if (count != localCount) {
                if (packet.isNull()) {
                    report.problems << e.name + QStringLiteral(": 服务器没有这项系统数据");
                    // The server's count is recorded even though the entry stays missing.
                    e.editCount = count;
                    return Fetch::Missing;
                }
                return fromServer(packet, count) ? Fetch::FromServer : Fetch::Missing;
            }
            // The counts agree, so the local file is expected to match and is read instead of
            // transferring the packet.
            QString error = readCacheFile(e.name, e.packet, e.dataSet);
            if (error.isEmpty())
                return Fetch::FromCache;
            // The count agrees but the file is gone or damaged: ask for the packet itself.
            int anyCount = 0;
            // Asking with count 0 makes the counts differ; anyCount then holds the server's count,
            // which becomes the entry's count if the packet decodes.
            const QByteArray again = remote::InterfaceGetSystemDataByIndex(index, anyCount);
            if (lastStatus() == CallStatus::VersionMismatch)
                return Fetch::Abort;
            if (lastStatus() == CallStatus::Ok && !again.isNull() && fromServer(again, anyCount)) {
                ++report.repaired;
                return Fetch::FromServer;
            }
            // Whatever made the retry fail, the original file error is what gets reported.
            if (lastStatus() == CallStatus::ConnectionFailed)
                online = false;
            report.problems << error;
            return Fetch::Missing;
        }
        // Refused: the cache file as when the server is away.
    }
    // Reached offline and after a connection failure as well; the entry keeps the local count.
    const QString error = readCacheFile(e.name, e.packet, e.dataSet);
    if (!error.isEmpty()) {
        report.problems << error;
        return Fetch::Missing;
    }
    return Fetch::FromCache;
}

// The base-data modules numbered 9999 or below, in module order, not yet listed; the walk ends
// at the first base-data module above 9999.
void SystemDataCache::appendBaseDataEntries()
{
    const int moduleIndex = indexOf(u"frmModule");
    // Base-data entries come from the module table, so nothing is added when frmModule was not
    // loaded.
    if (moduleIndex < 0 || m_entries[moduleIndex].packet.isNull())
        return;
    const DataSet &modules = m_entries[moduleIndex].dataSet;
    const int noColumn = modules.fieldIndex(u"ModuleNo");
    const int codeColumn = modules.fieldIndex(u"ModuleCode");
    const int typeColumn = modules.fieldIndex(u"ModuleTypeCode");
    // A missing column or one of an unexpected kind adds no entries rather than reading wrong
    // values.
    if (noColumn < 0 || codeColumn < 0 || typeColumn < 0 || modules.kind(codeColumn) != FieldKind::Text
        || modules.kind(typeColumn) != FieldKind::Text)
        return;
    const bool integerNo = modules.kind(noColumn) == FieldKind::Int32 || modules.kind(noColumn) == FieldKind::Int64;
    if (!integerNo)
        return;
    QStringList codes;  // collected first: appending entries moves the module rows
    for (int r = 0; r < modules.rowCount(); ++r) {
        if (modules.text(r, typeColumn) != QLatin1String("BaseData"))
            continue;
        // The frmModule statement sorts by ModuleNo, so the first base-data module above
        // MaxSystemModuleNo ends the walk.
        if (modules.integerValue(r, noColumn) > MaxSystemModuleNo)
            break;
        const QString code = modules.text(r, codeColumn);
        // Codes of three characters or fewer are skipped, and names already listed or collected
        // are taken once. Example: code "frmUnit" gives entry "frmUnit" with statement "select *
        // from Unit".
        if (code.size() > 3 && !m_index.contains(code) && !codes.contains(code))
            codes.append(code);
    }
    for (const QString &code : codes) {
        // The index gets the position the entry is about to take, keeping m_index and m_entries in
        // step.
        m_index.insert(code, int(m_entries.size()));
        SystemDataEntry e;
        e.name = code;
        e.statement = QStringLiteral("select * from ") + code.mid(3);
        m_entries.append(std::move(e));
    }
}

SystemDataLoadReport SystemDataCache::LoadSystemData(LoadProgress *progress, MetadataBuildHooks *hooks)
{
    SystemDataLoadReport report;
    // The fixed entries take positions 0 to FixedEntryCount-1, and fetchEntry passes the position
    // as the server's entry number.
    clear();
    report.localEditCount = readLocalEditCount();
    for (const FixedEntry &f : FixedEntries) {
        m_index.insert(QString::fromLatin1(f.name), int(m_entries.size()));
        SystemDataEntry e;
        e.name = QString::fromLatin1(f.name);
        e.statement = QString::fromLatin1(f.statement);
        m_entries.append(std::move(e));
    }

    const QString title = loadSystemDataTitle();
    if (progress)
        progress->begin(title, FixedEntryCount);
    bool online = true;
    QList<Fetch> outcomes;
    // fetchRange runs up to the list size at the time it is called and appends one outcome per
    // entry, so outcomes[i] matches m_entries[i]; it stops at an abort.
    auto fetchRange = [&](int from) {
        for (int i = from; i < m_entries.size(); ++i) {
            if (progress)
                progress->step(m_entries[i].name);
            const Fetch f = fetchEntry(i, report.localEditCount, online, report);
            if (f == Fetch::Abort)
                return false;
            outcomes.append(f);
        }
        return true;
    };
    bool go = fetchRange(0);
    if (go) {
        // The base-data list needs frmModule, so it is fetched in a second pass; the progress
        // restarts with the full count, positioned after the fixed entries.
        appendBaseDataEntries();
        if (progress)
            progress->begin(title, int(m_entries.size()), FixedEntryCount);
        go = fetchRange(FixedEntryCount);
    }
    if (progress)
        progress->end();
    if (!go) {
        report.versionMismatch = true;
        report.error = QStringLiteral("服务器已经升级。");
        // On an abort no cache file or count is written, the entries are dropped and no metadata
        // is built.
        clear();
        return report;
    }

    // Consistent when every entry has a packet and all belong to one edit count.
    report.entries = int(m_entries.size());
    report.complete = true;
    int count = -1;
    // Example: local count 11, server count 12. Every entry the server sends carries 12; if one
    // falls back to its cache file it carries 11, so the load is incomplete and nothing is
    // written.
    for (int i = 0; i < m_entries.size(); ++i) {
        const SystemDataEntry &e = m_entries[i];
        switch (outcomes[i]) {
        case Fetch::FromServer: ++report.fetched; break;
        case Fetch::FromCache: ++report.fromCache; break;
        default: ++report.missing; report.complete = false; break;
        }
        if (count < 0)
            count = e.editCount;
        else if (count != e.editCount)
            report.complete = false;
    }
    report.editCount = count < 0 ? report.localEditCount : count;
    // Only a complete load that brought something new rewrites the cache; a failed file write
    // stops further writes and keeps the old count.
    if (report.complete && report.fetched > 0) {
        bool written = true;
        for (const SystemDataEntry &e : m_entries) {
            if (!e.fromServer)
                continue;
            const QString error = writeCacheFile(e.name, e.packet);
            if (!error.isEmpty()) {
                report.problems << error;
                written = false;
                break;
            }
        }
        // The count last: it is what later starts trust.
        if (written && report.editCount != report.localEditCount)
            written = WriteIniText(configIniFile(), QLatin1String(ConfigSection), QLatin1String(EditCountKey),
                                   QString::number(report.editCount));
        // cacheWritten stays false when the load was incomplete or nothing came from the server.
        report.cacheWritten = written;
    }

    // The metadata, from whatever the load gave.
    if (!systemDataSet(u"frmModule")) {
        // Without the module table no metadata is built; the entries already loaded stay
        // available.
        report.error = QStringLiteral("没有模块数据（frmModule）");
        return report;
    }
    SystemTables tables;
    for (const SystemDataEntry &e : m_entries)
        if (!e.packet.isNull())
            tables.insert(e.name, e.dataSet);
    const DataSet *phrases = systemDataSet(u"frmSystemLanguage");
    // The phrase table is built before the registry so the registry receives its language column
    // names.
    if (phrases)
        languageDictionary().build(*phrases);
    MetadataBuildOptions options;
    options.languageColumns = languageDictionary().languageColumns();
    auto registry = BuildModuleRegistry(tables, hooks, options);
    for (const QString &p : registry->problems())
        report.problems << p;
    // Runs while the registry is still held here, before it is moved into the installation.
    finishEntries(*registry);
    InstallModuleRegistry(std::move(registry));
    return report;
}

// The steps after the metadata: list statements, number=code lists, hint table.
void SystemDataCache::finishEntries(const ModuleRegistry &registry)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        SystemDataEntry &e = m_entries[i];
        // Only base-data entries take the module's list statement; the fixed entries keep their
        // own statements.
        if (i >= FixedEntryCount) {
            if (const TModuleClass *m = registry.GetModuleByCode(e.name))
                if (const TModuleSQLClass *sql = registry.GetModuleSQL(m->ModuleNo, 1))
                    if (!sql->NullRefFieldSQLStatement.isEmpty())
                        e.statement = sql->NullRefFieldSQLStatement;
        }
        // Each entry's number-code list is rebuilt from its rows; failed entries get an empty
        // list.
        e.codes = e.packet.isNull() ? CodeList() : CodeList::fromDataSet(e.dataSet, e.name);
    }

    if (const DataSet *hints = systemDataSet(u"frmInterfaceHint")) {
        QString keyField = QLatin1String(remote::HintTable::DefaultKeyField);
        QString codeField = QLatin1String(remote::HintTable::DefaultCodeField);
        QString nameField = QLatin1String(remote::HintTable::DefaultNameField);
        QString moduleName;
        if (const TModuleClass *m = registry.GetModuleByCode(u"frmInterfaceHint")) {
            moduleName = m->ModuleName;
            // A composite key (names joined with ",") is not taken; the default key field stays.
            if (!m->PrimaryKeyField.isEmpty() && !m->PrimaryKeyField.contains(u','))
                keyField = m->PrimaryKeyField;
            if (!m->PrimaryCodeField.isEmpty())
                codeField = m->PrimaryCodeField;
            if (!m->PrimaryNameField.isEmpty())
                nameField = m->PrimaryNameField;
        }
        // The hint table is filled from the loaded hint rows with the module's name and key, code
        // and name fields, or the defaults.
        remote::hintTable().fill(*hints, moduleName, nullptr, keyField, codeField, nameField);
    }
}

SystemDataCache &systemDataCache()
{
    // Process-wide instance, created on first use with the default folder.
    static SystemDataCache cache;
    return cache;
}

QByteArray GetSystemData(const QString &name)
{
    // Goes through the process-wide cache, so errors reach its error sink.
    return systemDataCache().GetSystemData(name);
}

}
