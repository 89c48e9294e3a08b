/*
 * Builds the object names by which generated controls are found again, and decides which fields a
 * panel shows. Names are plain string concatenation, so any code that looks a control up must pass
 * the same prefix that was used to create it.
 */
#include "client/windows/controls/FieldControlNames.h"

#include "core/metadata/ModuleFieldClass.h"
#include "client/app/LoginState.h"

namespace tessaro {

namespace {

QString detailPart(const TModuleFieldClass &field)
{
    // Only TableNo 2 adds the detail part; every other table number adds nothing, not only table
    // 1.
    return field.TableNo == 2 ? QStringLiteral("_Detail_") : QString();
}

}

QString FieldInputName(const TModuleFieldClass &field, const QString &prefix)
{
    return QStringLiteral("dynamic") + prefix + detailPart(field) + field.FieldName;
}

QString FieldCaptionName(const TModuleFieldClass &field, const QString &prefix)
{
    return QStringLiteral("Label_") + FieldInputName(field, prefix);
}

QString FieldSecondInputName(const TModuleFieldClass &field, const QString &prefix)
{
    return FieldInputName(field, prefix) + QStringLiteral("_2");
}

QString FieldRangeLabelName(const TModuleFieldClass &field)
{
    // No prefix is used, so for field Qty of table 2 the name is "Label_dynamic_Detail_Qty_2"
    // whatever prefix the window chose.
    return QStringLiteral("Label_dynamic") + detailPart(field) + field.FieldName + QStringLiteral("_2");
}

QString DatasetFieldName(QStringView fieldName)
{
    // "a.OrderDate" becomes "OrderDate" and a name without a dot stays as it is. Only the first
    // dot counts, so "a.b.c" becomes "b.c".
    const qsizetype dot = fieldName.indexOf(u'.');
    return (dot < 0 ? fieldName : fieldName.mid(dot + 1)).toString();
}

bool MaySeeField(const TModuleFieldClass &field, bool canViewFinance)
{
    return !field.FinanceFieldFlag || canViewFinance;
}

bool MaySeeField(const TModuleFieldClass &field)
{
    const LoginState &login = loginState();
    // System employees see finance fields even without the finance right.
    return MaySeeField(field, login.EmployeeCanViewFinance || login.EmployeeSystemFlag);
}

bool TakesPartInEditPanel(const TModuleFieldClass &field)
{
    return field.EditFlag && MaySeeField(field);
}

bool TakesPartInSearchPanel(const TModuleFieldClass &field)
{
    return field.SearchFlag && MaySeeField(field);
}

}
