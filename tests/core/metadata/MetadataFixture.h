#pragma once

#include "core/metadata/ModuleRegistryBuild.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro::test {

using Row = QHash<QString, QString>;   // column -> text; a missing column is null

// A dataset from typed columns ("Name:int", "Name:bit", "Name" = nvarchar(3072)) and rows.
DataSet makeTable(const QStringList &columns, const QList<Row> &rows);

// A small system, written as the system tables the metadata build reads. Field rows name their
// data type, use type, control and operator by code; the fixture turns codes into the numbers
// of its vocabularies as the system data does.
class SystemFixture
{
public:
    SystemFixture();

    // A module row; properties by name ("ModuleNo", "ModuleCode", "ModuleTypeCode", ...).
    SystemFixture &module(const Row &row);
    SystemFixture &sql(int moduleNo, int tableNo, const QString &tableName, const QString &condition = QString());
    // A field row of (moduleNo, tableNo); SerialNo follows the order of the calls.
    SystemFixture &field(int moduleNo, int tableNo, const Row &row);
    SystemFixture &orderTemplate(const Row &row);
    SystemFixture &reportTemplate(const Row &row);
    SystemFixture &mapItem(int mapNo, int serialNo, int subModuleNo);

    // The typical standard modules: departments, employees, colours, sizes, goods, SKUs,
    // suppliers, warehouses, stock, accounts, and the order field templates the documents use.
    SystemFixture &standard();

    SystemTables tables() const;
    std::unique_ptr<ModuleRegistry> build(MetadataBuildHooks *hooks = nullptr) const;

    int useTypeNo(const QString &code) const { return m_useTypes.indexOf(code) + 1; }

private:
    QList<Row> m_modules;
    QList<Row> m_sql;
    QList<Row> m_fields;
    QList<Row> m_orderTemplates;
    QList<Row> m_reportTemplates;
    QList<Row> m_mapItems;
    QHash<QString, int> m_serials;
    QStringList m_dataTypes;
    QStringList m_useTypes;
    QStringList m_controlTypes;
    QStringList m_operatorTypes;
    Row fieldRow(const Row &row) const;
};

// A field row: name, caption, data type, use type and the usual flags of a visible column.
Row plainField(const QString &name, const QString &caption, const QString &dataType, const QString &useType = QString());
// A display field of a referenced module, keyed by a local field.
Row refField(const QString &name, const QString &caption, const QString &keyField, int refModuleNo,
             const QString &oriFieldName = QString());

}
