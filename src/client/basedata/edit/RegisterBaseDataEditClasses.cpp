/*
 * Registers the three edit window classes with the form registry under their class names, each
 * with a factory that returns a new window.
 */
#include "client/basedata/edit/TfrmBaseDataEdit.h"
#include "client/basedata/edit/TfrmGoodsEdit.h"
#include "client/basedata/edit/TfrmGoodsPromotionSettingEdit.h"
#include "client/windows/base/FormRegistry.h"

namespace tessaro {

void RegisterBaseDataEditClasses()
{
    RegisterFormClass(QStringLiteral("TfrmBaseDataEdit"), [] { return new TfrmBaseDataEdit; });
    RegisterFormClass(QStringLiteral("TfrmGoodsEdit"), [] { return new TfrmGoodsEdit; });
    RegisterFormClass(QStringLiteral("TfrmGoodsPromotionSettingEdit"), [] { return new TfrmGoodsPromotionSettingEdit; });
}

}
