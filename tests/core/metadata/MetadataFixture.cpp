/*
 * Builds in-memory system tables for tests of the metadata build. makeTable turns "Name:type"
 * column specs and text rows into a DataSet. SystemFixture gathers module, SQL, field, template
 * and map rows through chainable calls. Field and template rows pass through fieldRow, which swaps
 * data type, control, operator and use type codes for their 1-based positions in the fixture's
 * vocabulary lists. tables() turns every list into a named DataSet and adds one vocabulary table
 * per list, numbered the same way; build() passes those tables to BuildModuleRegistry.
 */
#include "MetadataFixture.h"

#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"

namespace tessaro::test {

// Columns are created in spec order. Each row fills only the cells whose column it names, matched
// by exact name; row keys with no column are ignored, and columns a row does not name leave the
// cell null.
DataSet makeTable(const QStringList &columns, const QList<Row> &rows)
{
    QList<FieldDef> fields;
    QStringList names;
    for (const QString &c : columns) {
        // "ModuleNo:bigint" yields name "ModuleNo" and type "bigint"; "modulecode" has no colon
        // and gets nvarchar(3072).
        const QString name = c.section(QLatin1Char(':'), 0, 0);
        const QString type = c.contains(QLatin1Char(':')) ? c.section(QLatin1Char(':'), 1) : QStringLiteral("nvarchar(3072)");
        // The type must be one that FieldDef::fromSqlType accepts, since its result is
        // dereferenced directly.
        fields.append(*FieldDef::fromSqlType(name, type));
        names.append(name);
    }
    DataSet ds(fields);
    for (const Row &row : rows) {
        const int r = ds.appendRow();
        for (int c = 0; c < names.size(); ++c) {
            const auto it = row.constFind(names[c]);
            if (it != row.cend())
                ds.setValue(r, c, *it);
        }
    }
    return ds;
}

namespace {
// Derives a record's column specs from its property list, in property order, leaving out the names
// in skip.
template<typename Record>
QStringList columnsOf(const QStringList &skip = {})
{
    QStringList columns;
    for (const auto &p : Record::properties().all()) {
        if (skip.contains(p.name))
            continue;
        // Integer properties become int columns, Boolean ones bit, and Text ones untyped, that is
        // nvarchar(3072).
        switch (p.type) {
        case PropertyType::Integer: columns << p.name + QLatin1String(":int"); break;
        case PropertyType::Boolean: columns << p.name + QLatin1String(":bit"); break;
        case PropertyType::Text: columns << p.name; break;
        // IntegerList properties get no column.
        case PropertyType::IntegerList: break;
        }
    }
    return columns;
}

// The three code columns are replaced by number columns because fieldRow stores numbers under
// those names. FieldUseTypeCode is kept, since fieldRow writes both its code and its number.
QStringList fieldColumns()
{
    QStringList columns = columnsOf<TModuleFieldClass>({"FieldDataTypeCode", "ControlTypeCode", "OperatorTypeCode"});
    columns << QStringLiteral("FieldDataTypeNo:int") << QStringLiteral("ControlTypeNo:int") << QStringLiteral("OperatorTypeNo:int");
    return columns;
}

// Numbers codes from 1 in list order, the same numbering fieldRow uses. For stem "ControlType" and
// codes {"Text", "PasswordText"}, the rows are (1, "Text") and (2, "PasswordText") under
// ControlTypeNo:int and ControlTypeCode.
DataSet vocabulary(const QString &stem, const QStringList &codes)
{
    QList<Row> rows;
    for (int i = 0; i < codes.size(); ++i)
        rows.append({{stem + QLatin1String("No"), QString::number(i + 1)}, {stem + QLatin1String("Code"), codes[i]}});
    return makeTable({stem + QLatin1String("No:int"), stem + QLatin1String("Code")}, rows);
}
}

SystemFixture::SystemFixture()
{
    // The order of each vocabulary list fixes the numbers its codes get in both fieldRow and the
    // vocabulary tables, so inserting an entry renumbers every later one.
    m_dataTypes = {"tinyint", "smallint", "int", "bigint", "date", "datetime", "bit", "numeric(18,1)",
                   "numeric(18,2)", "numeric(4,2)", "numeric(18,3)", "numeric(22,16)", "varchar(255)", "char(8)",
                   "nvarchar(3072)", "nchar(8)"};
    m_useTypes = {"PrimaryKey", "PrimaryCode", "PrimaryName", "OtherExpense"};
    // Each Text property of TModuleClass whose name ends in "Field" adds a use type named without
    // that suffix; chopped(5) drops the five letters, so a property "AmountField" would add
    // "Amount".
    for (const auto &p : TModuleClass::properties().all()) {
        if (p.type == PropertyType::Text && p.name.endsWith(QLatin1String("Field")))
            m_useTypes << p.name.chopped(5);
    }
    m_controlTypes = {"Text", "PasswordText", "IntText", "DateBox", "ComboBox", "PopUpBox", "ColorBox", "CheckBox",
                      "RadioButton", "Image"};
    m_operatorTypes = {"=", ">=", "<=", "Between", "ABC****", "****ABC", "**ABC**"};
}

SystemFixture &SystemFixture::module(const Row &row)
{
    // Each missing flag defaults to "1", so it is on unless the row sets it; a given value, even
    // "0", is kept.
    Row r = row;
    if (!r.contains(QStringLiteral("VisibleFlag")))
        r.insert(QStringLiteral("VisibleFlag"), QStringLiteral("1"));
    for (const char *flag : {"CanAdd", "CanEdit", "CanDelete", "CanAddDetail", "CanEditDetail", "CanDeleteDetail",
                             "ModuleAmountEnabled"}) {
        if (!r.contains(QLatin1String(flag)))
            r.insert(QLatin1String(flag), QStringLiteral("1"));
    }
    m_modules.append(r);
    return *this;
}

SystemFixture &SystemFixture::sql(int moduleNo, int tableNo, const QString &tableName, const QString &condition)
{
    m_sql.append({{"ModuleNo", QString::number(moduleNo)}, {"TableNo", QString::number(tableNo)},
                  {"TableName", tableName}, {"SQLCondition", condition}});
    return *this;
}

Row SystemFixture::fieldRow(const Row &row) const
{
    Row r = row;
    // take removes the code and returns an empty string when the column is absent. An empty code
    // gives 0, and so does an unknown one, since indexOf returns -1. For example, "PopUpBox" is at
    // index 5 of the control types, so ControlTypeNo becomes "6".
    auto number = [&](const char *code, const char *no, const QStringList &list) {
        const QString c = r.take(QLatin1String(code));
        r.insert(QLatin1String(no), QString::number(c.isEmpty() ? 0 : list.indexOf(c) + 1));
    };
    number("FieldDataTypeCode", "FieldDataTypeNo", m_dataTypes);
    number("ControlTypeCode", "ControlTypeNo", m_controlTypes);
    number("OperatorTypeCode", "OperatorTypeNo", m_operatorTypes);
    const QString use = r.take(QStringLiteral("FieldUseTypeCode"));
    // useTypeNo numbers the same way, giving 0 for a code not in the use type list.
    r.insert(QStringLiteral("FieldUseTypeNo"), QString::number(use.isEmpty() ? 0 : useTypeNo(use)));
    // The use type code is written back next to its number because FieldUseTypeCode remains a
    // column; an empty code is left out, so that cell stays null.
    if (!use.isEmpty())
        r.insert(QStringLiteral("FieldUseTypeCode"), use);
    return r;
}

SystemFixture &SystemFixture::field(int moduleNo, int tableNo, const Row &row)
{
    Row r = fieldRow(row);
    r.insert(QStringLiteral("ModuleNo"), QString::number(moduleNo));
    r.insert(QStringLiteral("TableNo"), QString::number(tableNo));
    // SerialNo counts per module and table pair. The key for module 11008, table 1 is "11008,1",
    // and the first call for a key gets 1 because operator[] inserts 0 before the increment.
    const QString key = QString::number(moduleNo) + QLatin1Char(',') + QString::number(tableNo);
    r.insert(QStringLiteral("SerialNo"), QString::number(++m_serials[key]));
    m_fields.append(r);
    return *this;
}

// Template rows get the same code conversion but no ModuleNo, TableNo or SerialNo.
SystemFixture &SystemFixture::orderTemplate(const Row &row)
{
    m_orderTemplates.append(fieldRow(row));
    return *this;
}

SystemFixture &SystemFixture::reportTemplate(const Row &row)
{
    m_reportTemplates.append(fieldRow(row));
    return *this;
}

SystemFixture &SystemFixture::mapItem(int mapNo, int serialNo, int subModuleNo)
{
    m_mapItems.append({{"ModuleNo", QString::number(mapNo)}, {"SerialNo", QString::number(serialNo)},
                       {"SubModuleNo", QString::number(subModuleNo)}});
    return *this;
}

Row plainField(const QString &name, const QString &caption, const QString &dataType, const QString &useType)
{
    Row r{{"FieldName", name}, {"FieldCaption", caption}, {"FieldDataTypeCode", dataType}, {"VisibleFlag", "1"},
          {"EditFlag", "1"}, {"ReportVisibleFlag", "1"}, {"ColumnWidth", "80"}, {"ControlTypeCode", "Text"}};
    // Without a use type the row has no FieldUseTypeCode, so fieldRow gives it FieldUseTypeNo 0.
    if (!useType.isEmpty())
        r.insert(QStringLiteral("FieldUseTypeCode"), useType);
    return r;
}

Row refField(const QString &name, const QString &caption, const QString &keyField, int refModuleNo,
             const QString &oriFieldName)
{
    // No data type code is set, so fieldRow gives the field FieldDataTypeNo 0. OriFieldName falls
    // back to the field's own name when none is given.
    return {{"FieldName", name}, {"FieldCaption", caption}, {"KeyFieldName", keyField},
            {"RefModuleNo", QString::number(refModuleNo)}, {"OriFieldName", oriFieldName.isEmpty() ? name : oriFieldName},
            {"VisibleFlag", "1"}, {"EditFlag", "1"}, {"SearchFlag", "1"}, {"ControlTypeCode", "PopUpBox"},
            {"OperatorTypeCode", "="}};
}

SystemFixture &SystemFixture::standard()
{
    // Each base data module gets a BaseData module row, which module() completes with the default
    // flags, and a table 1 SQL row with no condition.
    auto baseData = [&](int no, const char *code, const char *name, const char *table) {
        module({{"ModuleNo", QString::number(no)}, {"ModuleCode", code}, {"ModuleName", QString::fromUtf8(name)},
                {"ModuleTypeCode", "BaseData"}, {"TableName", table}});
        sql(no, 1, QLatin1String(table));
    };
    baseData(10002, "frmDepartment", "部门", "Department");
    baseData(10003, "frmEmployee", "员工", "Employee");
    // The employee table gets serials 1 and 2: the department number, then the department name
    // shown from module 10002 through that number.
    field(10003, 1, plainField("DepartmentNo", QString::fromUtf8("部门序号"), "int"));
    field(10003, 1, refField("DepartmentName", QString::fromUtf8("部门"), "DepartmentNo", 10002));
    baseData(11002, "frmColor", "颜色", "Color");
    baseData(11004, "frmSize", "尺码", "Size");
    baseData(11006, "frmGoods", "商品", "Goods");
    field(11006, 1, plainField("UniqueCodeEnabled", QString::fromUtf8("启用唯一码"), "bit"));
    baseData(11008, "frmGoodsSKU", "商品SKU", "GoodsSKU");
    // The SKU module keys its rows on three PrimaryKey fields.
    field(11008, 1, plainField("GoodsNo", QString::fromUtf8("商品序号"), "int", "PrimaryKey"));
    field(11008, 1, plainField("ColorNo", QString::fromUtf8("颜色序号"), "int", "PrimaryKey"));
    field(11008, 1, plainField("SizeNo", QString::fromUtf8("尺码序号"), "int", "PrimaryKey"));
    field(11008, 1, plainField("SKU", "SKU", "varchar(255)", "PrimaryName"));
    field(11008, 1, refField("GoodsName", QString::fromUtf8("商品名称"), "GoodsNo", 11006));
    field(11008, 1, refField("ColorName", QString::fromUtf8("颜色"), "ColorNo", 11002));
    field(11008, 1, refField("SizeName", QString::fromUtf8("尺码"), "SizeNo", 11004));
    baseData(12011, "frmSupplier", "供应商", "Supplier");
    baseData(16002, "frmWarehouse", "仓库", "Warehouse");
    // Written out in full because, besides the base data columns, it names a use type and points
    // both detail use module numbers at goods, 11006.
    module({{"ModuleNo", "16006"}, {"ModuleCode", "frmInventory"}, {"ModuleName", QString::fromUtf8("库存")},
            {"ModuleTypeCode", "BaseData"}, {"TableName", "Inventory"}, {"ModuleUseTypeCode", "Goods"},
            {"DetailUseModuleNo", "11006"}, {"DetailUseKeyModuleNo", "11006"}});
    sql(16006, 1, QStringLiteral("Inventory"));
    baseData(18001, "frmAccount", "账户", "Account");

    // Extra columns are inserted after plainField's, so a key present in both takes the extra
    // value.
    auto tpl = [&](const char *name, const char *caption, const char *type, const char *use = "", Row extra = {}) {
        Row r = plainField(QLatin1String(name), QString::fromUtf8(caption), QLatin1String(type), QLatin1String(use));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            r.insert(it.key(), it.value());
        orderTemplate(r);
    };
    // The original field name is always passed here, so refField's fallback to the field's own
    // name is not used.
    auto refTpl = [&](const char *name, const char *caption, const char *key, int ref, const char *ori) {
        orderTemplate(refField(QLatin1String(name), QString::fromUtf8(caption), QLatin1String(key), ref, QLatin1String(ori)));
    };
    tpl("OrderNo", "单据编号", "bigint", "PrimaryKey", {{"ReadOnlyFlag", "1"}});
    tpl("OrderDate", "单据日期", "date", "OrderDate", {{"RequiredFlag", "1"}});
    tpl("UserOrderNo", "手工单号", "varchar(255)");
    tpl("CreatorNo", "制单人序号", "int", "CreatorNo");
    refTpl("CreatorName", "制单人", "CreatorNo", 10003, "EmployeeName");
    tpl("CreateDate", "制单时间", "datetime", "CreateDate");
    tpl("EditorNo", "修改人序号", "int", "EditorNo");
    refTpl("EditorName", "修改人", "EditorNo", 10003, "EmployeeName");
    tpl("EditDate", "修改时间", "datetime", "EditDate");
    tpl("AuditFlag", "审核", "bit", "AuditFlag");
    tpl("AuditorNo", "审核人序号", "int", "AuditorNo");
    refTpl("AuditorName", "审核人", "AuditorNo", 10003, "EmployeeName");
    tpl("AuditDate", "审核时间", "datetime", "AuditDate");
    tpl("TagNo", "标签", "int", "TagNo");
    tpl("TagFlag", "标记", "bit", "TagFlag");
    tpl("StateNo", "状态", "int", "StateNo");
    tpl("ParentOrderNo", "上级单据", "bigint", "ParentOrderNo");
    tpl("WarehouseNo", "仓库序号", "int", "WarehouseNo");
    // An empty data type code turns into FieldDataTypeNo 0 in fieldRow.
    tpl("WarehouseName", "仓库", "");
    tpl("AcountingSubjectNo", "会计科目序号", "int");
    refTpl("AcountingSubjectName", "会计科目", "AcountingSubjectNo", 18001, "AccountName");
    tpl("DepartmentNo", "部门序号", "int", "DepartmentNo");
    refTpl("DepartmentName", "部门", "DepartmentNo", 10002, "DepartmentName");
    tpl("EmployeeNo", "经办人序号", "int", "EmployeeNo");
    refTpl("EmployeeName", "经办人", "EmployeeNo", 10003, "EmployeeName");
    tpl("PlanFinishDate", "计划完成日期", "date", "PlanFinishDate");
    tpl("QuantityFinishFlag", "数量已完成", "bit", "QuantityFinishFlag");
    tpl("SumTimelyFinishQuantity", "按时完成数量", "numeric(18,3)", "SumTimelyFinishQuantity");
    tpl("AvgTimelyFinishQuantityRate", "按时完成率", "numeric(18,2)", "AvgTimelyFinishQuantityRate");
    tpl("QuantityAbandonFinishFlag", "放弃完成", "bit", "QuantityAbandonFinishFlag");
    tpl("Remark", "备注", "nvarchar(3072)", "Remark");
    tpl("PrintedCount", "打印次数", "int", "PrintedCount");
    tpl("SerialNo", "序号", "int");
    // One reference keyed by all three SKU key fields at once, joined with commas, pointing at
    // module 11008.
    orderTemplate(refField("SKU", "SKU", "GoodsNo,ColorNo,SizeNo", 11008, "SKU"));
    tpl("UniqueCode", "唯一码", "varchar(255)");
    tpl("Quantity", "数量", "numeric(18,3)", "Quantity", {{"SumFlag", "1"}, {"RequiredFlag", "1"}});
    tpl("CurrentInventoryQuantity", "库存数量", "numeric(18,3)");
    tpl("Price", "单价", "numeric(18,3)", "Price", {{"RequiredFlag", "1"}});
    tpl("DiscountRate", "折扣", "numeric(18,2)", "DiscountRate");
    tpl("PricePercentage", "价格百分比", "numeric(18,2)");
    tpl("PriceIncludeTax", "含税", "bit", "PriceIncludeTax");
    tpl("TaxRate", "税率", "numeric(18,2)", "TaxRate");
    tpl("PreTaxAmount", "税前金额", "numeric(18,2)", "PreTaxAmount", {{"SumFlag", "1"}});
    tpl("TaxAmount", "税额", "numeric(18,2)", "TaxAmount", {{"SumFlag", "1"}});
    tpl("Amount", "金额", "numeric(18,2)", "Amount", {{"SumFlag", "1"}});
    for (const char *name : {"ShelfLifeEnabled", "ExpirationFlag"})
        tpl(name, name, "bit");
    tpl("ShelfLifeDays", "保质期", "int");
    tpl("ProductionDate", "生产日期", "date");
    tpl("ExpirationDate", "到期日期", "date");
    tpl("StorageLocationCodeQuantity", "库位", "nvarchar(3072)", "StorageLocationCodeQuantity");
    tpl("DetailStateNo", "明细状态", "int", "DetailStateNo");
    tpl("DetailRemark", "明细备注", "nvarchar(3072)", "DetailRemark");
    // The use type code differs from the field name; fieldRow numbers it through useTypeNo like
    // any other.
    tpl("PaymentHandlerNo", "经手人序号", "int", "AccountPaymentHandlerNo");
    refTpl("PaymentHandlerName", "经手人", "PaymentHandlerNo", 10003, "EmployeeName");
    tpl("PaymentDate", "支付时间", "datetime", "AccountPaymentDate");
    tpl("FinishQuantity", "完成数量", "numeric(18,3)", "FinishQuantity", {{"SumFlag", "1"}});
    tpl("UnFinishQuantity", "未完成数量", "numeric(18,3)", "UnFinishQuantity");
    tpl("DetailQuantityFinishFlag", "明细完成", "bit", "DetailQuantityFinishFlag");
    tpl("AuditProcedureTypeNo", "审批类型序号", "int");
    refTpl("AuditProcedureTypeName", "审批类型", "AuditProcedureTypeNo", 10002, "DepartmentName");
    reportTemplate(plainField(QStringLiteral("BackgroundColor"), QString::fromUtf8("背景色"), QStringLiteral("int")));
    return *this;
}

SystemTables SystemFixture::tables() const
{
    SystemTables t;
    // Module columns follow TModuleClass's properties, so every property that columnsOf keeps
    // becomes a column even if no module row sets it.
    QStringList moduleColumns = columnsOf<TModuleClass>();
    t.insert(QStringLiteral("frmModule"), makeTable(moduleColumns, m_modules));
    // SQLStatement and Hint are never filled by sql(), so those cells stay null.
    t.insert(QStringLiteral("frmModuleSQL"),
             makeTable({"ModuleNo:int", "TableNo:int", "TableName:varchar(255)", "SQLStatement", "Hint", "SQLCondition"}, m_sql));
    t.insert(QStringLiteral("frmModuleField"), makeTable(fieldColumns(), m_fields));
    t.insert(QStringLiteral("frmOrderModuleFieldTemplate"), makeTable(fieldColumns(), m_orderTemplates));
    t.insert(QStringLiteral("frmReportModuleFieldTemplate"), makeTable(fieldColumns(), m_reportTemplates));
    t.insert(QStringLiteral("frmModuleMapDetail"), makeTable({"ModuleNo:int", "SerialNo:int", "SubModuleNo:int"}, m_mapItems));
    // Each vocabulary table is numbered the way fieldRow numbers codes, so the numbers in field
    // and template rows match these rows.
    t.insert(QStringLiteral("frmFieldDataType"), vocabulary(QStringLiteral("FieldDataType"), m_dataTypes));
    t.insert(QStringLiteral("frmFieldUseType"), vocabulary(QStringLiteral("FieldUseType"), m_useTypes));
    t.insert(QStringLiteral("frmControlType"), vocabulary(QStringLiteral("ControlType"), m_controlTypes));
    t.insert(QStringLiteral("frmOperatorType"), vocabulary(QStringLiteral("OperatorType"), m_operatorTypes));
    t.insert(QStringLiteral("frmMaterialSourceType"),
             vocabulary(QStringLiteral("MaterialSourceType"), {"Purchase", "SelfMade", "Outsourcing"}));
    t.insert(QStringLiteral("frmSystemLanguage"), makeTable({"Chinese", "English", "TraditionalChinese"}, {}));
    return t;
}

std::unique_ptr<ModuleRegistry> SystemFixture::build(MetadataBuildHooks *hooks) const
{
    // The tables are rebuilt on each call, so build can be called again after adding rows; hooks
    // defaults to null.
    return BuildModuleRegistry(tables(), hooks);
}

}
