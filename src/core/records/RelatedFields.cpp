/*
 * Builds a module's check-box and dependent list from its table-1 field records and its module
 * code. The partner-address entry is added whenever SendOrderInfoAfterAudited exists, even with no
 * dependents. The code-specific entries are fixed lists, added whether or not those fields exist.
 */
#include "core/records/RelatedFields.h"

#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleRegistry.h"

namespace tessaro {

QList<RelatedField> BuildRelatedFieldList(const ModuleRegistry &registry, const TModuleClass &module)
{
    QList<RelatedField> list;
    if (registry.GetModuleField(module.ModuleNo, 1, u"SendOrderInfoAfterAudited")) {
        RelatedField entry{QStringLiteral("SendOrderInfoAfterAudited"), {}};
        // An empty module field name, or one without a table-1 field record, is left out.
        for (const QString &name : {module.UserIpField, module.UserPortNoField, module.UserDatabaseNameField,
                                    module.MyCodeInForeignSystemField}) {
            if (!name.isEmpty() && registry.GetModuleField(module.ModuleNo, 1, name))
                entry.dependents.append({name, true});
        }
        list.append(entry);
    }
    const QString &code = module.ModuleCode;
    if (code == QLatin1String("frmGoods")) {
        list.append({QStringLiteral("ShelfLifeEnabled"), {{QStringLiteral("ShelfLifeDays"), true}}});
    } else if (code == QLatin1String("frmGoodsPromotionSetting")) {
        list.append({QStringLiteral("PromotionFlag"),
                     {{QStringLiteral("PromotionTypeName"), true},
                      {QStringLiteral("PromotionBeginDate"), true},
                      {QStringLiteral("PromotionEndDate"), true},
                      {QStringLiteral("PromotionStartQuantity"), false}}});
    } else if (code == QLatin1String("frmEmployee")) {
        list.append({QStringLiteral("CanLoginSystem"), {{QStringLiteral("Password"), true}}});
    }
    return list;
}

}
