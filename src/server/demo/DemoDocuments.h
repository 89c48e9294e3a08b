#pragma once

#include <QDate>

#include <cstdint>

namespace tessaro::server {

class ServerContext;

namespace demo {

struct DocumentSummary
{
    int saved = 0;
    int audited = 0;
};

// A few months of the demo company's business up to `today`, written and audited through the
// same document writer and audit engine as the clients' calls: opening cash, weekly purchases
// and sales, retail in the shop, allocations between the warehouses, stock counts, customers'
// and suppliers' payments. Deterministic for a seed. A document the engine refuses (a sale
// with too little stock left) stays saved and unaudited, as a clerk would leave it.
DocumentSummary addDemoDocuments(ServerContext &context, const QString &accountSet, int months, std::uint64_t seed,
                                 const QDate &today);

}
}
