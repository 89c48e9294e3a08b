#pragma once

#include "core/sql/ColumnAllowList.h"

// The columns of a document statement as the server would hand them over: master "a", detail
// "b" and one reference join "r1".
inline tessaro::sql::ColumnAllowList documentColumns()
{
    tessaro::sql::ColumnAllowList c;
    c.add(u"a"_qs, u"OrderNo"_qs, u"bigint"_qs);
    c.add(u"a"_qs, u"OrderDate"_qs, u"datetime"_qs);
    c.add(u"a"_qs, u"EmployeeNo"_qs, u"int"_qs);
    c.add(u"a"_qs, u"ModuleNo"_qs, u"int"_qs);
    c.add(u"a"_qs, u"WarehouseNo"_qs, u"int"_qs);
    c.add(u"a"_qs, u"GoodsCode"_qs, u"varchar(255)"_qs);
    c.add(u"a"_qs, u"Name"_qs, u"nvarchar(3072)"_qs);
    c.add(u"a"_qs, u"Password"_qs, u"varchar(255)"_qs);
    c.add(u"a"_qs, u"SystemFlag"_qs, u"bit"_qs);
    c.add(u"a"_qs, u"CanLoginSystem"_qs, u"bit"_qs);
    c.add(u"a"_qs, u"MaterialSourceTypeNo"_qs, u"int"_qs);
    c.add(u"a"_qs, u"Amount"_qs, u"numeric(18,2)"_qs);
    c.add(u"a"_qs, u"Photo"_qs, u"image"_qs);
    c.add(u"b"_qs, u"OrderNo"_qs, u"bigint"_qs);
    c.add(u"b"_qs, u"GoodsNo"_qs, u"int"_qs);
    c.add(u"b"_qs, u"DetailQuantityFinishFlag"_qs, u"bit"_qs);
    c.add(u"b"_qs, u"ProductionDate"_qs, u"date"_qs);
    c.add(u"r1"_qs, u"SupplierName"_qs, u"nvarchar(3072)"_qs);
    // A computed report column: the name stands for a trusted expression.
    c.add(QString(), u"OrderYear"_qs, u"int"_qs, u"cast(strftime('%Y', \"a\".\"OrderDate\") as integer)"_qs);
    return c;
}
