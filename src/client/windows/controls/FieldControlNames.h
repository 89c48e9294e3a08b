#pragma once

#include <QString>
#include <QStringView>

namespace tessaro {

class TModuleFieldClass;

// Names of the controls generated from field records. P is the name prefix a window chooses
// (e.g. "_OrderList_" for a document window's list page), D is "_Detail_" for fields of table 2
// and empty for table 1:
//   input control           "dynamic" + P + D + FieldName
//   second input of a range input name + "_2"
//   caption label           "Label_" + "dynamic" + P + D + FieldName
//   "~" label of a range    "Label_" + "dynamic" + D + FieldName + "_2" (no prefix)
QString FieldInputName(const TModuleFieldClass &field, const QString &prefix = QString());
QString FieldCaptionName(const TModuleFieldClass &field, const QString &prefix = QString());
QString FieldSecondInputName(const TModuleFieldClass &field, const QString &prefix = QString());
QString FieldRangeLabelName(const TModuleFieldClass &field);

// The dataset field an input stands for (its help keyword): the field name with any alias
// prefix cut (the text up to and including the first ".").
QString DatasetFieldName(QStringView fieldName);

// Finance fields are shown only to employees who may see them (administrators and employees
// with the finance-field right, LoginState::EmployeeCanViewFinance).
bool MaySeeField(const TModuleFieldClass &field);
bool MaySeeField(const TModuleFieldClass &field, bool canViewFinance);
// A field takes part in an edit panel when EditFlag is set, in a search panel when SearchFlag
// is set; both only when the employee may see it.
bool TakesPartInEditPanel(const TModuleFieldClass &field);
bool TakesPartInSearchPanel(const TModuleFieldClass &field);

}
