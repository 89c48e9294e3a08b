/*
 * Keeps one count function per module number in a process-wide table and answers the navigation
 * maps' badge counts from it. RegisterStandardRecordCountGetters empties the table and the set of
 * refused modules, then fills the table: most getters apply a counting rule to a table of the
 * base-data library, and audit-requiring modules ask the server. A server call runs with the
 * connection's messages held back, so a refusal is dropped silently, and the module is then
 * skipped until the next clear. The date, number and flag readers below let each rule treat
 * missing columns and null cells as empty.
 */
#include "client/maps/RecordCountGetters.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/remote/RemoteMessages.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "core/data/DataSet.h"
#include "client/app/Modules.h"
#include "core/util/DateBirthday.h"
#include "client/app/LoginState.h"

#include <QHash>
#include <QSet>

namespace tessaro {

namespace {

QHash<int, RecordCountGetter> &getters()
{
    // Function-local static, built on first use; registration only inserts when the key is absent,
    // so the first getter wins.
    static QHash<int, RecordCountGetter> map;
    return map;
}

// Modules whose unaudited count the server does not serve (it refused the call).
QSet<int> &unservedCounts()
{
    // Filled by unauditedCount when the server refuses; emptied only by ClearRecordCountGetters.
    static QSet<int> set;
    return set;
}

// Gives 0 for a missing column (index below 0) or a null cell, so the rules can treat absent
// limits and quantities as 0.
double numberCell(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return 0;
    switch (rows.kind(column)) {
    case FieldKind::Int32:
    case FieldKind::Int64:
        return double(rows.integerValue(row, column));
    case FieldKind::Float64:
        return rows.float64Value(row, column);
    case FieldKind::Currency:
        // Currency is scaled by 10000: a raw value of 12345 reads as 1.2345.
        return double(rows.currencyValue(row, column).raw()) / 10000.0;
    default:
        // Other kinds go through the display text; text that does not parse as a number gives 0.
        return rows.displayText(row, column).toDouble();
    }
}

// Returns an invalid QDateTime for a missing column, a null cell or text matching neither format,
// and callers skip such rows.
QDateTime dateCell(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return QDateTime();
    if (rows.kind(column) == FieldKind::DateTime)
        return rows.dateTimeValue(row, column);
    const QString text = rows.displayText(row, column).trimmed();
    QDateTime value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Falls back to the first ten characters as a date at midnight, so a text with a different
    // time part still gives its day.
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return value;
}

bool boolCell(const DataSet &rows, int row, int column)
{
    if (column < 0 || rows.isNull(row, column))
        return false;
    if (rows.kind(column) == FieldKind::Bool)
        return rows.boolValue(row, column);
    // Non-boolean columns count as true when their number is non-zero, so 1 and "1" are both true.
    return numberCell(rows, row, column) != 0;
}

// Holds the wrapper's messages of one call: a refusal (a server that does not serve the count)
// is dropped, a connection failure is shown as usual.
class HeldMessages : public remote::RemoteMessages
{
public:
    // Collects everything until release decides whether to pass it on to `target`.
    explicit HeldMessages(remote::RemoteMessages &target)
        : m_target(target)
    {
    }
    void showError(const QString &text) override { m_errors.append(text); }
    void showHint(const QString &text) override { m_hints.append(text); }
    void requestTermination() override { m_terminate = true; }
    // A termination request is passed on even when the texts are dropped.
    void release(bool forward)
    {
        if (forward) {
            for (const QString &e : std::as_const(m_errors))
                m_target.showError(e);
            for (const QString &h : std::as_const(m_hints))
                m_target.showHint(h);
        }
        if (m_terminate)
            m_target.requestTermination();
    }

private:
    remote::RemoteMessages &m_target;
    QStringList m_errors;
    QStringList m_hints;
    bool m_terminate = false;
};

// Returns 0 without a call for a module the server has refused before.
int unauditedCount(int moduleNo)
{
    if (unservedCounts().contains(moduleNo))
        return 0;
    remote::TfrmBaseClientDataConnection &connection = remote::clientDataConnection();
    remote::RemoteMessages &sink = connection.messages();
    HeldMessages held(sink);
    // The wrapper reports through the connection's current messages, so the held sink must be in
    // place during the call and the real one restored right after, before anything else can
    // report.
    connection.setMessages(&held);
    const int count = remote::GetUnAuditOrderCount(moduleNo);
    connection.setMessages(&sink);
    const remote::CallStatus status = connection.lastStatus();
    // Remembered so later badge refreshes do not ask again until the getters are cleared.
    if (status == remote::CallStatus::Refused)
        unservedCounts().insert(moduleNo);
    // A refusal drops its texts; any other failure shows them and still counts as 0.
    held.release(status != remote::CallStatus::Refused);
    return status == remote::CallStatus::Ok ? count : 0;
}

// Null when the code names no module or the library has no table for it, and every getter then
// returns 0.
const DataSet *libraryRows(const char *moduleCode)
{
    const TModuleClass *module = GetModuleByCode(QString::fromLatin1(moduleCode));
    if (!module)
        return nullptr;
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(module->ModuleNo);
    return table ? &table->dataSet() : nullptr;
}

QDateTime serverNow()
{
    const QDateTime now = loginState().ServerDateTime;
    // Falls back to the local clock when the login carries no valid server time.
    return now.isValid() ? now : QDateTime::currentDateTime();
}

}

void RegisterRecordCountGetter(int moduleNo, RecordCountGetter getter)
{
    // Empty getters are ignored and a module already registered keeps its first getter.
    if (getter && !getters().contains(moduleNo))
        getters().insert(moduleNo, std::move(getter));
}

bool HasRecordCountGetter(int moduleNo)
{
    return getters().contains(moduleNo);
}

int GetRecordCount(int moduleNo)
{
    const auto it = getters().constFind(moduleNo);
    // Calls the getter with the module number it was found under.
    return it == getters().constEnd() ? 0 : it.value()(moduleNo);
}

void ClearRecordCountGetters()
{
    getters().clear();
    // Also forgets refused modules, so the server is asked again after re-registration.
    unservedCounts().clear();
}

int CountBirthdays(const DataSet &rows, QDate today)
{
    // Without a "BirthDate" column nothing is counted; rows with an unreadable date pass a null
    // value.
    const int column = rows.fieldIndex(u"BirthDate");
    if (column < 0)
        return 0;
    return markBirthdays(
        rows.rowCount(), [&](int row) -> QVariant {
            const QDateTime value = dateCell(rows, row, column);
            return value.isValid() ? QVariant(value.date()) : QVariant();
        },
        {}, today);
}

int CountOverdueContacts(const DataSet &rows, const QDateTime &now)
{
    const int next = rows.fieldIndex(u"NextContactDatetime");
    const int finished = rows.fieldIndex(u"NextContactFinishFlag");
    int count = 0;
    // The loop runs only when the "NextContactDatetime" column exists; a missing finish column
    // reads as false, so such rows count when overdue.
    for (int row = 0; next >= 0 && row < rows.rowCount(); ++row) {
        const QDateTime when = dateCell(rows, row, next);
        // Strictly before `now`: a contact due exactly now is not overdue.
        if (when.isValid() && when < now && !boolCell(rows, row, finished))
            ++count;
    }
    return count;
}

int CountStockOutOfLimits(const DataSet &rows, const QString &quantityField)
{
    const int quantity = rows.fieldIndex(quantityField);
    const int minimum = rows.fieldIndex(u"MinQuantityLimit");
    const int maximum = rows.fieldIndex(u"MaxQuantityLimit");
    int count = 0;
    for (int row = 0; quantity >= 0 && row < rows.rowCount(); ++row) {
        const double q = numberCell(rows, row, quantity);
        const double low = numberCell(rows, row, minimum);
        const double high = numberCell(rows, row, maximum);
        // A missing limit column reads as 0 and is ignored: quantity 3 with a minimum of 5 counts,
        // and a row with both limits 0 never counts.
        if ((low > 0 && q < low) || (high > 0 && q > high))
            ++count;
    }
    return count;
}

int CountNearExpiry(const DataSet &rows, QDate today, const std::function<int(int row)> &shelfLifeOfRow)
{
    const int produced = rows.fieldIndex(u"ProductionDate");
    const int shelfLifeColumn = rows.fieldIndex(u"ShelfLifeDays");
    int count = 0;
    for (int row = 0; produced >= 0 && row < rows.rowCount(); ++row) {
        const QDateTime production = dateCell(rows, row, produced);
        if (!production.isValid())
            continue;
        int shelfLife = int(numberCell(rows, row, shelfLifeColumn));
        // The row's own shelf life is preferred; the callback is asked only when it is 0 or
        // missing.
        if (shelfLife <= 0 && shelfLifeOfRow)
            shelfLife = shelfLifeOfRow(row);
        if (shelfLife <= 0)
            continue;
        // Negative for goods already expired, which therefore always count.
        const int daysLeft = int(today.daysTo(production.date().addDays(shelfLife)));
        // For a shelf life of 20 days near is 2: produced 19 days ago, the goods expire tomorrow,
        // daysLeft is 1 and the row counts; 10 gives 1, 30 gives 2 and 31 gives 3.
        const int near = shelfLife <= 10 ? 1 : shelfLife > 30 ? 3 : 2;
        if (daysLeft <= near)
            ++count;
    }
    return count;
}

void RegisterStandardRecordCountGetters()
{
    // Clearing first matters because registration keeps the first getter: a second login would
    // otherwise keep the previous login's getters.
    ClearRecordCountGetters();
    // Modules the registry does not know are skipped silently.
    auto registerFor = [](const char *code, RecordCountGetter getter) {
        if (const TModuleClass *module = GetModuleByCode(QString::fromLatin1(code)))
            RegisterRecordCountGetter(module->ModuleNo, std::move(getter));
    };
    for (const char *code : {"frmEmployee", "frmCustomer"}) {
        // `code` points at a string literal, so capturing the pointer by value stays valid for the
        // program's lifetime.
        registerFor(code, [code](int) {
            const DataSet *rows = libraryRows(code);
            return rows ? CountBirthdays(*rows, serverNow().date()) : 0;
        });
    }
    registerFor("frmCustomerContact", [](int) {
        const DataSet *rows = libraryRows("frmCustomerContact");
        return rows ? CountOverdueContacts(*rows, serverNow()) : 0;
    });
    registerFor("frmInventory", [](int moduleNo) {
        const DataSet *rows = libraryRows("frmInventory");
        const TModuleClass *module = GetModuleByNo(moduleNo);
        // The quantity column comes from the inventory module's own setting.
        return rows && module ? CountStockOutOfLimits(*rows, module->InventoryQuantityField) : 0;
    });
    registerFor("frmInventoryProductionDate", [](int) {
        const DataSet *rows = libraryRows("frmInventoryProductionDate");
        if (!rows)
            return 0;
        const DataSet *goods = libraryRows("frmGoods");
        const TModuleClass *goodsModule = GetModuleByCode(u"frmGoods");
        const int goodsKey = rows->fieldIndex(u"GoodsNo");
        // Looks the row's "GoodsNo" up in the goods table of the library and reads its
        // "ShelfLifeDays"; any missing piece gives 0, which leaves the row uncounted.
        auto goodsShelfLife = [&](int row) {
            if (!goods || !goodsModule || goodsKey < 0 || rows->isNull(row, goodsKey))
                return 0;
            const cache::BaseDataTable *table = cache::baseDataLibrary().entryOf(goodsModule->ModuleNo);
            const int goodsRow = table ? table->findRecord(rows->keyText(row, goodsKey)) : -1;
            return goodsRow < 0 ? 0 : int(numberCell(*goods, goodsRow, goods->fieldIndex(u"ShelfLifeDays")));
        };
        return CountNearExpiry(*rows, serverNow().date(), goodsShelfLife);
    });
    // Registered last, so a module that has a rule above keeps that rule even when it requires an
    // audit.
    if (ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleClass *module : registry->modules()) {
            if (module->RequireAudit)
                RegisterRecordCountGetter(module->ModuleNo, unauditedCount);
        }
    }
}

}
