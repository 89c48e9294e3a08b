#pragma once

// The report composer's internals, shared by its source files (not for other code).

#include "core/metadata/ModuleRegistry.h"
#include "core/sql/ModuleQuery.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessaro::sql::report {

// What a report column stands for while a report is composed.
struct ReportColumn
{
    enum class Kind { Copy, Check, ModuleName, Period, Statistic, GoodsType };
    Kind kind = Kind::Copy;
    QString name;                               // the report field's name
    const TModuleFieldClass *source = nullptr;  // the copied field (or the template)
    QString alias;                              // the source table's alias ("a", "b")
    QString key;                                // the union key of a copied column
    QString expression;                         // grammar text of a period or statistic column
    enum class Statistic { None, Quantity, Amount, Payment, Invoice };
    Statistic statistic = Statistic::None;
    const TModuleFieldClass *statisticOf = nullptr;  // the field a statistic sums
};

struct DocumentReportOptions
{
    bool check = false;
    bool moduleName = false;
    bool statistics = false;
    bool detail = true;
    bool period = false;
    bool grouping = false;
};

class ReportComposer
{
public:
    ReportComposer(ModuleRegistry &registry, const SqlDialect &dialect, const ModuleQueryOptions &options);
    void run();

    // ---- shared helpers
    ModuleRegistry &r;
    const SqlDialect &d;
    ModuleQueryComposer q;
    const QString lb;

    TModuleClass *module(const char *code) const;
    bool hasSql(const TModuleClass &report) const;
    TModuleSQLClass *newSql(TModuleClass &report, const QString &tableName);
    QString table(const TModuleClass &m, int tableNo) const;   // dialect table reference
    QString col(const QString &alias, const QString &name) const { return d.columnReference(alias, name); }
    QString id(const QString &name) const { return d.quoteIdentifier(name); }
    QString typedNull(const QString &type) const;
    QString castTo(const QString &expr, const QString &type) const;
    // The grammar text `text` in the dialect (literals written in); typed NULL on a refusal.
    QString expr(const QString &text, const QString &fallbackType = QString()) const;
    // A stored column of a module table: a field that is a table column, or a key of a reference.
    bool hasColumn(const TModuleClass &m, int tableNo, const QString &name) const;
    const TModuleFieldClass *field(const TModuleClass &m, int tableNo, const QString &name) const;
    // The data type of a stored column ("" when unknown).
    QString columnType(const TModuleClass &m, int tableNo, const QString &name) const;
    // Appends a report field copied from `source` (the data model rules); none when the name is taken.
    TModuleFieldClass *addColumn(TModuleClass &report, const TModuleFieldClass &source, const QString &name,
                                 const QString &alias, bool grouping, int sourceModuleNo);
    // Appends a plain computed column of the report (a column of its FROM clause).
    TModuleFieldClass *addPlainColumn(TModuleClass &report, const QString &name, const QString &caption,
                                      const QString &type, const QString &alias);

    // ---- A: the columns of a report over one document
    QList<ReportColumn> documentColumns(const TModuleClass &report, const TModuleClass &m,
                                        const DocumentReportOptions &o) const;
    bool composeDocumentReport(TModuleClass &report, const TModuleClass &m, const DocumentReportOptions &o);
    void materialize(TModuleClass &report, const TModuleClass &m, const QList<ReportColumn> &columns, bool grouping,
                     bool unionForm);
    // ---- B: union of documents
    bool composeUnionReport(TModuleClass &report, QList<const TModuleClass *> sources);
    // ---- C
    void composeUnfinishedParentReports();
    // ---- D
    void addProgressSubQueries(TModuleClass &report, const TModuleClass &m);
    // ---- E
    void composeQuantityDifferenceReports();
    // ---- F, G, H
    QString movementSelect(const TModuleClass &m, bool auditedOnly, bool warehouseFilter, const QString &extraCondition,
                           const QStringList &partnerKeys) const;
    QString movementUnion(const QString &useType, int direction, const QStringList &partnerKeys) const;
    ColumnAllowList movementColumns(const QString &useType) const;
    void composeHistoricalInventory();
    void composeWarehouseProfit();
    // ---- I
    void composeManufactureDayReport();

    // The statistic expression (dialect) of a document field, or "" when it has none.
    QString statisticExpression(const TModuleClass &m, ReportColumn::Statistic kind, const QString &alias,
                                const TModuleFieldClass &f) const;
    // The partner key expression of a document ("WarehouseNo", "SupplierNo", "CustomerNo").
    QString partnerKey(const TModuleClass &m, const QString &key, const QString &alias) const;
    // Copies the inventory columns (warehouse, goods, colour, size and their names) into a report
    // over the FROM clause's alias "a"; the SKU text is a column of the FROM clause with
    // `skuColumn`, else a display column completed by the client.
    void addInventoryColumns(TModuleClass &report, const QString &useType, bool skuColumn);
};

// Negated expression: "-x" loses its sign, anything else gets "-" in front (never "--").
QString negated(const QString &expression);
QStringList splitList(const QString &list);

}
