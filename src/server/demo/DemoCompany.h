#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace tessaro::server {

class AccountSetSchema;
class Database;

namespace demo {

inline constexpr int DefaultGoodsCount = 300;
inline constexpr int MaxGoodsCount = 10'000'000;
inline constexpr std::uint64_t DefaultSeed = 20240601;

struct Operation
{
    int no;
    QString code; // "add", "edit", "delete", "audit", "unaudit", "import", "export", "print"
};

struct DemoContent
{
    int goodsCount = DefaultGoodsCount;
    std::uint64_t seed = DefaultSeed;
    // Stored forms of the employees' passwords (argon2id hashes, computed once by the caller);
    // empty means no password.
    QString administratorPasswordHash; // employee 1
    QString employeePasswordHash;      // every other employee
    // The operations of the rights tables (system data).
    QList<Operation> operations;
};

struct DemoSummary
{
    std::int64_t goods = 0;
    std::int64_t skus = 0;
    std::int64_t stockRows = 0;
    std::int64_t customers = 0;
    std::int64_t suppliers = 0;
    std::int64_t employees = 0;
    std::int64_t moduleRights = 0;
    std::int64_t operationRights = 0;
};

// Fills a freshly created account set (its tables and first rows made by the schema) with the
// demo company: company facts, departments, employees with their rights, goods types, colours,
// sizes, size types and groups, goods with their SKUs, suppliers, customers, two warehouses with
// stock, accounts. Deterministic for a seed and a goods count; the first goods are the same
// whatever the count. Runs inside the caller's transaction; throws on a database error.
DemoSummary fillDemoCompany(Database &db, const AccountSetSchema &schema, const DemoContent &content);

}
}
