/*
 * Writes a deterministic run of demo business documents into one account set, saving each through
 * DocumentWriter and then auditing it with AuditEngine as the administrator. Writer first loads
 * partner numbers and a pool of SKUs from the account set's own tables. run then walks week by
 * week from a Monday to today, drawing partners, SKUs and quantities from a single DemoRandom
 * seeded once. Each document builds its master and detail packets from the target table's real
 * columns, so a column the table lacks is silently skipped. Writer::summary counts the documents
 * that were saved and those that were audited.
 */
#include "server/demo/DemoDocuments.h"

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/data/DateTimeValue.h"
#include "core/metadata/ModuleRegistry.h"
#include "server/app/Log.h"
#include "server/app/ServerContext.h"
#include "server/audit/AuditEngine.h"
#include "server/demo/DemoRandom.h"
#include "server/documents/DocumentTarget.h"
#include "server/documents/DocumentWriter.h"
#include "server/storage/Database.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

namespace tessaro::server::demo {

namespace {

constexpr int Administrator = 1;
constexpr int PurchaseOrder = 13002;
constexpr int PayToSupplierOrder = 13005;
constexpr int SaleOrder = 14002;
constexpr int CustomerPayOrder = 14005;
constexpr int RetailOrder = 15001;
constexpr int CheckInventoryOrder = 16101;
constexpr int AllocateOutOrder = 16106;
constexpr int AllocateInOrder = 16107;
constexpr int InitializeAccountAmountOrder = 18101;

// One sellable variant as the documents need it. cost and price are already rounded to two places
// and repaired in loadSkus, so price is always above a non-zero cost.
struct Sku
{
    qint64 goods;
    int color, size;
    Currency cost;   // purchase price
    Currency price;  // sale price
};

// A document line. sku points into Writer::m_skus, which loadSkus fills once and nothing changes
// afterwards, so the pointer stays valid for the whole run.
struct Line
{
    const Sku *sku = nullptr;
    int quantity = 0;
    Currency price;
};

// Multiplies by 100 before building the raw Currency value. All demo amounts pass through here, so
// their scale is whatever Currency's raw unit makes of that factor.
Currency cents(std::int64_t c)
{
    return Currency::fromRaw(c * 100);
}

class Writer
{
public:
    Writer(ServerContext &context, Database &db, std::uint64_t seed) : m_context(context), m_db(db), m_random(seed) {}

    DocumentSummary summary;

    // The opening account document is dated the day before the first Monday at 08:00, so it comes
    // before every weekly document. If there are no SKUs nothing is written at all, not even the
    // opening amounts.
    void run(const QDate &first, const QDate &today)
    {
        loadSkus();
        if (m_skus.isEmpty())
            return;
        document(InitializeAccountAmountOrder, at(first.addDays(-1), 8), {},
                 [&](DataSet &detail) {
                     accountLine(detail, 1, 1, cents(5'000'000));
                     accountLine(detail, 2, 2, cents(20'000'000));
                 });
        int week = 0;
        for (QDate monday = first; monday <= today; monday = monday.addDays(7), ++week) {
            // Weekdays are clipped to today, so the last partial week never produces a date in the
            // future. For example, if today is a Wednesday, Thursday to Saturday all collapse onto
            // Wednesday.
            const QDate tue = std::min(monday.addDays(1), today), wed = std::min(monday.addDays(2), today),
                        thu = std::min(monday.addDays(3), today), fri = std::min(monday.addDays(4), today),
                        sat = std::min(monday.addDays(5), today);
            trade(PurchaseOrder, QStringLiteral("SupplierNo"), pick(m_suppliers), 1, at(monday, 9), lines(4, 10, 40, true));
            trade(SaleOrder, QStringLiteral("CustomerNo"), pick(m_customers), 1, at(tue, 10), lines(3, 2, 12, false));
            trade(SaleOrder, QStringLiteral("CustomerNo"), pick(m_customers), 1, at(thu, 15), lines(2, 1, 8, false));
            trade(RetailOrder, QStringLiteral("CustomerNo"), m_customers.value(0), 2, at(sat, 11), lines(2, 1, 3, false));
            // Payments come on odd weeks (1, 3, 5 …), allocations on weeks 2, 6, 10 …, and stock
            // counts on weeks 3, 7, 11 ….
            if (week % 2 == 1) {
                payment(CustomerPayOrder, QStringLiteral("CustomerNo"), pick(m_customers), at(wed, 14), cents(150'000 + 10'000 * week));
                payment(PayToSupplierOrder, QStringLiteral("SupplierNo"), pick(m_suppliers), at(fri, 16), cents(300'000 + 20'000 * week));
            }
            if (week % 4 == 2)
                allocation(at(wed, 9), at(thu, 9), lines(2, 1, 4, false));
            if (week % 4 == 3)
                count(at(fri, 18));
        }
    }

private:
    static QDateTime at(const QDate &d, int hour) { return QDateTime(d, QTime(hour, 0)); }

    // Resolves a module code to its first table name through the registry. An unknown code gives
    // an empty name, so the SQL built from it would name an empty table.
    QString tableOf(const char *moduleCode) const
    {
        const ModuleRegistry &r = m_context.registry();
        const TModuleClass *m = r.GetModuleByCode(QString::fromLatin1(moduleCode));
        return m ? r.TableNameOf(m->ModuleNo, 1) : QString();
    }

    // Uniform pick. An empty list gives 0, which trade and payment treat as "no partner" and skip.
    qint64 pick(const QList<qint64> &from)
    {
        return from.isEmpty() ? 0 : from[int(m_random.between(0, int(from.size()) - 1))];
    }

    void loadSkus()
    {
        // Up to 12 lowest numbers of a table's key column, in ascending order.
        auto ids = [&](const char *module, const char *key) {
            QList<qint64> out;
            Statement q = m_db.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT 12")
                                                 .arg(quotedName(QLatin1String(key)), quotedName(tableOf(module))));
            while (q.step())
                out << q.int64(0);
            return out;
        };
        m_customers = ids("frmCustomer", "CustomerNo");
        m_suppliers = ids("frmSupplier", "SupplierNo");
        // The SKUs of the last goods (the first ones stay as the demo made them, without documents).
        Statement q = m_db.prepare(QStringLiteral("SELECT s.GoodsNo, s.ColorNo, s.SizeNo, g.PurchasePrice, g.RetailPrice "
                                                        "FROM %1 s JOIN %2 g ON g.GoodsNo = s.GoodsNo "
                                                        "ORDER BY s.GoodsNo DESC, s.ColorNo DESC, s.SizeNo DESC LIMIT 60")
                                             .arg(quotedName(tableOf("frmGoodsSKU")), quotedName(tableOf("frmGoods"))));
        while (q.step()) {
            Sku s;
            s.goods = q.int64(0);
            s.color = int(q.int64(1));
            s.size = int(q.int64(2));
            // A price that doesn't parse falls back to a fixed default, and a zero cost gets the
            // same fallback as an unparsed one. A sale price not above cost becomes twice the
            // cost: for example, cost 100 with price 80 becomes price 200.
            s.cost = Currency::parse(q.text(3)).value_or(cents(10'000)).rounded(2);
            s.price = Currency::parse(q.text(4)).value_or(cents(16'000)).rounded(2);
            if (s.cost.isZero())
                s.cost = cents(10'000);
            if (s.price <= s.cost)
                s.price = *s.cost.checkedMulInt(2);
            m_skus << s;
        }
    }

    // Picks up to count distinct SKUs and stops early once every SKU is taken. A collision probes
    // forward with wraparound: with 3 SKUs and index 2 taken, the next try is 0. Quantity is
    // uniform in least..most. Purchases use cost and everything else uses the sale price.
    QList<Line> lines(int count, int least, int most, bool buying)
    {
        QList<Line> out;
        QSet<int> used;
        for (int i = 0; i < count && used.size() < m_skus.size(); ++i) {
            int k = int(m_random.between(0, int(m_skus.size()) - 1));
            while (used.contains(k))
                k = (k + 1) % int(m_skus.size());
            used.insert(k);
            Line l;
            l.sku = &m_skus[k];
            l.quantity = int(m_random.between(least, most));
            l.price = buying ? l.sku->cost : l.sku->price;
            out << l;
        }
        return out;
    }

    // An empty packet of a document table with the columns the demo fills.
    static DataSet packet(const WriteTarget &t, const QStringList &columns)
    {
        // Looks up names case-insensitively through lowercased keys and uses the table's stored
        // spelling. A requested column the table doesn't have is dropped, so a later put on it
        // finds no field and does nothing.
        QList<FieldDef> fields;
        for (const QString &c : columns) {
            const QString stored = t.columnNames.value(c.toLower());
            if (stored.isEmpty())
                continue;
            const ColumnType type = t.columnTypes.value(c.toLower());
            FieldKind kind = FieldKind::Text;
            switch (type.cls) {
            case ColumnType::Integer: kind = FieldKind::Int64; break;
            case ColumnType::Decimal: kind = FieldKind::Currency; break;
            case ColumnType::Date:
            case ColumnType::DateTime: kind = FieldKind::DateTime; break;
            case ColumnType::Float: kind = FieldKind::Float64; break;
            default: kind = FieldKind::Text; break;
            }
            fields << FieldDef::make(stored, kind);
        }
        return DataSet(fields);
    }

    // Writes only when the packet has the column, which lets callers fill the same set of names
    // for every document type.
    static void put(DataSet &d, int row, const QString &column, const QVariant &value)
    {
        const int c = d.fieldIndex(column);
        if (c >= 0)
            d.setValue(row, c, value);
    }

    // Currency values go through setCurrency rather than a QVariant. This overload is chosen for
    // quantities, prices and amounts.
    static void put(DataSet &d, int row, const QString &column, Currency value)
    {
        const int c = d.fieldIndex(column);
        if (c >= 0)
            d.setCurrency(row, c, value);
    }

    void accountLine(DataSet &detail, int serial, int account, Currency amount)
    {
        const int row = detail.appendRow();
        put(detail, row, QStringLiteral("SerialNo"), serial);
        put(detail, row, QStringLiteral("AccountNo"), account);
        put(detail, row, QStringLiteral("Amount"), amount);
    }

    // Saves a new document (master values, then the lines the filler adds) and audits it.
    template<typename Fill>
    qint64 document(int moduleNo, const QDateTime &date, const QHash<QString, QVariant> &values, Fill fillLines)
    {
        // Remark is listed both here and possibly in values, hence removeDuplicates. The empty
        // loaded and detailLoaded packets, which have the same fields, present the save as a
        // brand-new document.
        const DocumentTarget target = resolveDocumentTarget(m_context, m_db, moduleNo);
        QStringList columns;
        columns << target.orderNoColumn << target.orderDateColumn << QStringLiteral("Remark");
        for (auto it = values.begin(); it != values.end(); ++it)
            columns << it.key();
        columns.removeDuplicates();
        DataSet master = packet(target.master, columns);
        DataSet loaded(master.fields());
        master.appendRow();
        // The order number is left null. The number used afterwards, for the audit and by callers,
        // is the one save returns.
        master.setNull(0, master.fieldIndex(target.orderNoColumn));
        put(master, 0, target.orderDateColumn, QVariant(date));
        for (auto it = values.begin(); it != values.end(); ++it)
            put(master, 0, it.key(), it.value());
        DataSet detail, detailLoaded;
        if (target.detail) {
            detail = packet(*target.detail,
                            {target.detailRefColumn, QStringLiteral("SerialNo"), QStringLiteral("GoodsNo"), QStringLiteral("ColorNo"),
                             QStringLiteral("SizeNo"), QStringLiteral("Quantity"), QStringLiteral("Price"), QStringLiteral("Amount"),
                             QStringLiteral("AccountNo"), QStringLiteral("FinishQuantity"), QStringLiteral("FinishPrice"),
                             QStringLiteral("FinishAmount"), QStringLiteral("CheckQuantity")});
            detailLoaded = DataSet(detail.fields());
            fillLines(detail);
        }
        DocumentWriter writer(m_context, m_db, target, Administrator);
        const DocumentOutcome saved = writer.save(loaded, master, detailLoaded, detail);
        // A refused save is only logged at debug level and returns 0. allocation relies on that 0
        // to skip the matching incoming document. A document that saves but fails its audit still
        // counts in saved but not in audited.
        if (saved.code != 0) {
            logEvent(LogLevel::Debug, "demo.document_refused",
                     {{"module", QString::number(moduleNo)}, {"hint", QString::number(saved.code)}, {"column", saved.column}});
            return 0;
        }
        ++summary.saved;
        AuditEngine engine(m_context, m_db, target, Administrator);
        if (engine.audit(saved.orderNo).code == 0)
            ++summary.audited;
        return saved.orderNo;
    }

    // Serial numbers start at 1 for each document. The amount is price × quantity: a price of 160
    // with 3 pieces gives 480. finish copies the quantity, price and amount into the Finish
    // columns, and only the incoming allocation does that.
    void goodsLines(DataSet &detail, const QList<Line> &lines, bool finish = false)
    {
        int serial = 0;
        for (const Line &l : lines) {
            const int row = detail.appendRow();
            put(detail, row, QStringLiteral("SerialNo"), ++serial);
            put(detail, row, QStringLiteral("GoodsNo"), l.sku->goods);
            put(detail, row, QStringLiteral("ColorNo"), l.sku->color);
            put(detail, row, QStringLiteral("SizeNo"), l.sku->size);
            const Currency quantity = *Currency::fromUnits(l.quantity);
            const Currency amount = *l.price.checkedMulInt(l.quantity);
            put(detail, row, QStringLiteral("Quantity"), quantity);
            put(detail, row, QStringLiteral("Price"), l.price);
            put(detail, row, QStringLiteral("Amount"), amount);
            if (finish) {
                put(detail, row, QStringLiteral("FinishQuantity"), quantity);
                put(detail, row, QStringLiteral("FinishPrice"), l.price);
                put(detail, row, QStringLiteral("FinishAmount"), amount);
            }
        }
    }

    void trade(int moduleNo, const QString &partnerColumn, qint64 partner, int warehouse, const QDateTime &date,
               const QList<Line> &lines)
    {
        // Skipped when no partner was loaded or lines came back empty.
        if (partner <= 0 || lines.isEmpty())
            return;
        document(moduleNo, date,
                 {{partnerColumn, partner}, {QStringLiteral("WarehouseNo"), warehouse}, {QStringLiteral("Remark"), QStringLiteral("示例")}},
                 [&](DataSet &detail) { goodsLines(detail, lines); });
    }

    void payment(int moduleNo, const QString &partnerColumn, qint64 partner, const QDateTime &date, Currency amount)
    {
        if (partner <= 0)
            return;
        document(moduleNo, date, {{partnerColumn, partner}}, [&](DataSet &detail) { accountLine(detail, 1, 2, amount); });
    }

    void allocation(const QDateTime &sent, const QDateTime &received, const QList<Line> &lines)
    {
        if (lines.isEmpty())
            return;
        // Both halves name warehouse 1 as source and 2 as destination. The incoming half points
        // back to the outgoing one through ParentOrderNo and is written only if the outgoing one
        // was saved.
        const qint64 out = document(AllocateOutOrder, sent, {{QStringLiteral("WarehouseNo"), 1}, {QStringLiteral("FinishWarehouseNo"), 2}},
                                    [&](DataSet &detail) { goodsLines(detail, lines); });
        if (out <= 0)
            return;
        document(AllocateInOrder, received,
                 {{QStringLiteral("ParentOrderNo"), out}, {QStringLiteral("WarehouseNo"), 1}, {QStringLiteral("FinishWarehouseNo"), 2}},
                 [&](DataSet &detail) { goodsLines(detail, lines, true); });
    }

    // A count of a few SKUs of the shop: one piece fewer than the books say (lost or damaged).
    void count(const QDateTime &date)
    {
        QList<Line> counted;
        // Only warehouse 2 rows with at least 2 pieces are read, so each counted quantity stays at
        // 1 or more: a book stock of 5 is counted as 4. Rows whose SKU isn't in m_skus are
        // dropped, and the lines are valued at cost.
        Statement q = m_db.prepare(QStringLiteral("SELECT GoodsNo, ColorNo, SizeNo, Quantity FROM %1 "
                                                        "WHERE WarehouseNo = 2 AND Quantity >= 2 ORDER BY GoodsNo DESC LIMIT 3")
                                             .arg(quotedName(tableOf("frmInventory"))));
        while (q.step()) {
            for (const Sku &s : m_skus)
                if (s.goods == q.int64(0) && s.color == int(q.int64(1)) && s.size == int(q.int64(2))) {
                    counted << Line{&s, int(q.int64(3)) - 1, s.cost};
                    break;
                }
        }
        if (counted.isEmpty())
            return;
        document(CheckInventoryOrder, date, {{QStringLiteral("WarehouseNo"), 2}},
                 [&](DataSet &detail) { goodsLines(detail, counted); });
    }

    ServerContext &m_context;
    Database &m_db;
    DemoRandom m_random;
    QList<Sku> m_skus;
    QList<qint64> m_customers, m_suppliers;
};

}

DocumentSummary addDemoDocuments(ServerContext &context, const QString &accountSet, int months, std::uint64_t seed,
                                 const QDate &today)
{
    // Zero or negative months write nothing and return an all-zero summary.
    if (months <= 0)
        return {};
    Database &db = context.accountSetDb(accountSet);
    // Weeks start on Mondays, `months` before today.
    QDate first = today.addMonths(-months);
    // dayOfWeek is 1 for Monday through 7 for Sunday, so this steps back to that week's Monday. A
    // Thursday (4) moves back 3 days.
    first = first.addDays(1 - first.dayOfWeek());
    Writer w(context, db, seed);
    w.run(first, today);
    return w.summary;
}

}
