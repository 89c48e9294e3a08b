/*
 * Builds an in-memory module registry for the composition tests. addModule registers a module and
 * creates SQL records for table 1 and, when a detail table is named, table 2. addField appends a
 * field to one module table, taking its ordinal from the number of fields already there.
 * queryRegistry assembles the fixed set of four modules that the tests extend. Because ordinals
 * follow call order, the order of addField calls decides the order of columns in composed select
 * lists.
 */
#pragma once

// A small module metadata for the query composition tests: a system supplier list (40), goods
// types (10001), goods (10002) with display and temporary fields, and a purchase document (10010)
// whose detail reaches the goods type through the goods (a chain of two references).

#include "core/metadata/ModuleRegistry.h"

#include <QString>

#include <memory>

namespace tessaro::test {

// Brace lists fill the members in this order, so {"Id", "int"} sets only the name and type. Any
// case that sets a later member such as the control must spell out every earlier one.
struct FieldSpec
{
    const char *name;
    const char *type = "";
    int refModuleNo = 0;
    const char *keyField = "";
    const char *oriField = "";
    const char *keyAlias = "";
    bool temp = false;
    const char *defaultValue = "";
    const char *control = "";
    const char *op = "";
};

inline TModuleClass &addModule(ModuleRegistry &r, int no, const char *code, const char *type, const char *table,
                               const char *key, const char *detail = "")
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = no;
    m->ModuleCode = QString::fromLatin1(code);
    // The name is the code without its first three characters, so "frmGoods" gives "Goods".
    m->ModuleName = QString::fromLatin1(code).mid(3);
    m->ModuleTypeCode = QString::fromLatin1(type);
    m->TableName = QString::fromLatin1(table);
    m->DetailTableName = QString::fromLatin1(detail);
    m->PrimaryKeyField = QString::fromLatin1(key);
    TModuleClass *added = r.AddModule(std::move(m));
    // An empty table creates no record for table 1; the report test passes "" and adds its own
    // record with a full from clause.
    if (*table) {
        r.AddModuleSQL(no, 1)->TableName = QString::fromLatin1(table);
    }
    if (*detail)
        r.AddModuleSQL(no, 2)->TableName = QString::fromLatin1(detail);
    return *added;
}

inline TModuleFieldClass *addField(ModuleRegistry &r, int moduleNo, int tableNo, const FieldSpec &s)
{
    // The ordinal is the count before insertion, so the first field of a table gets 0.
    int counter = r.moduleFieldCount(moduleNo, tableNo);
    TModuleFieldClass *f = r.AddModuleField(moduleNo, tableNo, QString::fromLatin1(s.name), counter);
    f->FieldDataTypeCode = QString::fromLatin1(s.type);
    f->RefModuleNo = s.refModuleNo;
    f->KeyFieldName = QString::fromLatin1(s.keyField);
    // These members are read as UTF-8 while the others are Latin-1, so non-ASCII defaults such as
    // the one in the placeholder test survive.
    f->OriFieldName = QString::fromUtf8(s.oriField);
    f->KeyFieldNameTableAlias = QString::fromLatin1(s.keyAlias);
    f->IsTempField = s.temp;
    f->DefaultValue = QString::fromUtf8(s.defaultValue);
    f->ControlTypeCode = QString::fromLatin1(s.control);
    f->OperatorTypeCode = QString::fromUtf8(s.op);
    f->FieldCaption = f->FieldName;
    return f;
}

// The modules above; `goodsFields` adds the goods fields beyond key, code, name and type.
inline std::unique_ptr<ModuleRegistry> queryRegistry()
{
    auto r = std::make_unique<ModuleRegistry>();
    addModule(*r, 40, "frmSupplier", "BaseData", "Supplier", "SupplierNo");
    addField(*r, 40, 1, {"SupplierNo", "int"});
    addField(*r, 40, 1, {"SupplierName", "nvarchar(3072)"});
    r->GetModuleByNo(40)->PrimaryNameField = QStringLiteral("SupplierName");

    addModule(*r, 10001, "frmGoodsType", "BaseData", "GoodsType", "GoodsTypeNo");
    addField(*r, 10001, 1, {"GoodsTypeNo", "int"});
    addField(*r, 10001, 1, {"GoodsTypeName", "nvarchar(3072)"});
    r->GetModuleByNo(10001)->PrimaryNameField = QStringLiteral("GoodsTypeName");

    addModule(*r, 10002, "frmGoods", "BaseData", "Goods", "GoodsNo");
    addField(*r, 10002, 1, {"GoodsNo", "int"});
    addField(*r, 10002, 1, {"GoodsCode", "varchar(255)", 0, "", "", "", false, "", "Text", "ABC****"});
    addField(*r, 10002, 1, {"GoodsName", "nvarchar(3072)", 0, "", "", "", false, "", "Text", "**ABC**"});
    addField(*r, 10002, 1, {"GoodsTypeNo", "int"});
    // This reference through GoodsTypeNo makes the detail's GoodsTypeName a chain of two joins.
    addField(*r, 10002, 1, {"GoodsTypeName", "", 10001, "GoodsTypeNo", "GoodsTypeName", "", false, "", "PopUpBox", "="});
    r->GetModuleByNo(10002)->PrimaryNameField = QStringLiteral("GoodsName");

    addModule(*r, 10010, "frmPurchaseOrder", "Order", "PurchaseOrder", "OrderNo", "PurchaseOrderDetail");
    addField(*r, 10010, 1, {"OrderNo", "bigint"});
    addField(*r, 10010, 1, {"OrderDate", "date", 0, "", "", "", false, "", "DateBox", "Between"});
    addField(*r, 10010, 1, {"Remark", "nvarchar(3072)", 0, "", "", "", false, "", "Text", "**ABC**"});
    addField(*r, 10010, 2, {"OrderNo", "bigint"});
    addField(*r, 10010, 2, {"GoodsNo", "int"});
    // Reference fields with an empty type get their type from the referenced field; GoodsCode
    // later reports varchar(255).
    addField(*r, 10010, 2, {"GoodsCode", "", 10002, "GoodsNo", "GoodsCode"});
    addField(*r, 10010, 2, {"GoodsName", "", 10002, "GoodsNo", "GoodsName"});
    addField(*r, 10010, 2, {"GoodsTypeName", "", 10002, "GoodsNo", "GoodsTypeName"});
    addField(*r, 10010, 2, {"SupplierNo", "int"});
    // The supplier display needs SupplierNo in the rows, which the client-column tests rely on
    // leaving out.
    addField(*r, 10010, 2, {"SupplierName", "", 40, "SupplierNo", "SupplierName"});
    addField(*r, 10010, 2, {"Quantity", "numeric(18,3)"});
    return r;
}

}
