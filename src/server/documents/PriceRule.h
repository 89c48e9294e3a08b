#pragma once

#include "core/data/Currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaro::server {

class Database;
class ServerContext;
struct DocumentTarget;

// The price a new detail line of a document starts with (InterfaceOrderDetailSetPrice). The line
// is named by its key text: the values of the module's DetailUseKeyField joined with ","
// ("GoodsNo,ColorNo,SizeNo" of goods lines: "12,3,4"). The first rule that finds a price wins:
//
//  1. Parent price: with a number > 0, the price of the first line with the same key in that
//     document of the parent module (a module without a parent names its own document).
//  2. Last price: with a partner > 0, the price of the newest audited document of this module
//     for this partner (supplier or customer, by the module's partner field) with that key.
//  3. Base price of the item for the direction: goods in documents with a supplier the purchase
//     price, in retail documents the SKU's retail price (else the goods'), in other documents
//     with a customer the wholesale price, in goods documents without a partner the purchase
//     price; materials "Price"; processes "ProcessPrice".
//  4. 0.
//
// A price in a column the employee may not see (finance fields without the finance right) is
// passed over, as if it were not there.
class PriceRule
{
public:
    enum class Source { Parent, LastPrice, BasePrice, None };
    struct Result
    {
        Currency price;
        Source source = Source::None;
    };
    // Whether the employee may see a stored column of a table.
    using Visible = std::function<bool(const QString &table, const QString &column)>;

    PriceRule(ServerContext &server, Database &db, const DocumentTarget &target, Visible visible);

    // Refuses (400) a key text whose number of values differs from the module's key fields.
    Result price(qint64 parentOrderNo, int partnerNo, const QString &keyText) const;

private:
    std::optional<Currency> parentPrice(qint64 orderNo, const QStringList &keys) const;
    std::optional<Currency> lastPrice(int partnerNo, const QStringList &keys) const;
    std::optional<Currency> basePrice(const QStringList &keys) const;
    std::optional<Currency> recordPrice(int moduleNo, const QStringList &keyValues, const QString &priceField) const;

    ServerContext &m_server;
    Database &m_db;
    const DocumentTarget &m_target;
    Visible m_visible;
    QStringList m_keyFields;
};

}
