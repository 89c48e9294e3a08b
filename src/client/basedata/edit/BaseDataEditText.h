#pragma once

// Helpers the source files of the base-data edit window share (TfrmBaseDataEdit.cpp: the window;
// BaseDataEditRecord.cpp: the record session; BaseDataEditSave.cpp: the save chain).

#include "client/app/LoginState.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/sql/SqlLiteral.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaro::baseDataEdit {

inline constexpr int BottomBarHeight = 56;

inline QString br()
{
    const QString &lineBreak = loginState().LineBreak;
    return lineBreak.isEmpty() ? QStringLiteral("\r\n") : lineBreak;
}

inline QString bracket(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

inline QList<int> columnsOf(const DataSet &rows, const QStringList &names)
{
    QList<int> columns;
    for (const QString &name : names) {
        const int c = rows.fieldIndex(name);
        if (c < 0)
            return {};
        columns << c;
    }
    return columns;
}

// The mapping modules, whose existing records are overwritten on request instead of refused.
inline bool isMappingModule(const TModuleClass &m)
{
    return m.ModuleCode == QLatin1String("frmSupplierGoodsMapping") || m.ModuleCode == QLatin1String("frmCustomerGoodsMapping")
           || m.ModuleCode == QLatin1String("frmSupplierMaterialMapping");
}

// A literal of the condition grammar for one key part: integers of integer fields as they are,
// everything else quoted.
inline QString keyLiteral(const TModuleFieldClass *field, const QString &part)
{
    bool ok = false;
    part.toLongLong(&ok);
    if (ok && field && field->FieldDataTypeCode.contains(QLatin1String("int")))
        return part;
    return sql::SqlLiteral::quotedText(part);
}

}
