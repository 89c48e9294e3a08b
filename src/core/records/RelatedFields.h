#pragma once

#include <QList>
#include <QString>

namespace tessaro {

class ModuleRegistry;
class TModuleClass;

// A check-box field of an edit window and the fields that depend on it: ticking the box enables
// the dependent inputs, and a dependent field marked required must then be filled.
struct RelatedDependent
{
    QString fieldName;
    bool required = false;
};

struct RelatedField
{
    QString checkFieldName;
    QList<RelatedDependent> dependents;
};

// The related fields of a module:
//  - a module with a field "SendOrderInfoAfterAudited": its partner-address fields (the module's
//    UserIp, UserPortNo, UserDatabaseName and MyCodeInForeignSystem fields), each required;
//  - "frmGoods": "ShelfLifeEnabled" -> "ShelfLifeDays" (required);
//  - "frmGoodsPromotionSetting": "PromotionFlag" -> "PromotionTypeName", "PromotionBeginDate",
//    "PromotionEndDate" (required), "PromotionStartQuantity";
//  - "frmEmployee": "CanLoginSystem" -> "Password" (required).
QList<RelatedField> BuildRelatedFieldList(const ModuleRegistry &registry, const TModuleClass &module);

}
