/*
 * Hides metadata fields that belong to colour, size or shelf-life features the edition lacks. It
 * walks the fields of tables 1 and 2 of every module in the registry and clears their display,
 * search and print flags in place. A field is chosen either by the module it refers to or by its
 * own name. Fields referring to the SKU module keep their required and edit flags.
 */
#include "client/cache/EditionFields.h"

#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"

namespace tessaro::cache {

namespace {

// Exact, case-sensitive comparison against each listed name; an empty list gives false.
bool oneOf(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

}

int SwitchOffEditionFields(ModuleRegistry &registry, const EditionFeatures &features)
{
    // With every feature on nothing can be hidden, so the walk is skipped and 0 is returned.
    if (features.colors && features.sizes && features.shelfLife)
        return 0;
    int switched = 0;
    for (const TModuleClass *m : registry.modules()) {
        for (int tableNo = 1; tableNo <= 2; ++tableNo) {
            for (TModuleFieldClass *f : registry.moduleFields(m->ModuleNo, tableNo)) {
                // A field without a positive reference number has no referred module, so the
                // colour and size tests then go by its name alone and the SKU test fails.
                const TModuleClass *ref = f->RefModuleNo > 0 ? registry.GetModuleByNo(f->RefModuleNo) : nullptr;
                // An SKU still identifies the goods of a line (it equals the goods code then): it
                // is only hidden, and the rules that fill and check it stay.
                const bool sku = !features.colors && !features.sizes && ref && ref->ModuleCode == QLatin1String("frmGoodsSKU");
                // Example: with colours on and sizes off, a field named "SizeCount" or referring
                // to a size module is switched off, while "ColorNo" is kept.
                const bool off = sku
                    || (!features.colors && ((ref && isColorModule(*ref)) || oneOf(f->FieldName, {"ColorNo", "ColorCount"})))
                    || (!features.sizes
                        && ((ref && isSizeModule(*ref)) || oneOf(f->FieldName, {"SizeNo", "SizeTypeNo", "SizeCount"})))
                    || (!features.shelfLife
                        && oneOf(f->FieldName,
                                 {"ShelfLifeEnabled", "ShelfLifeDays", "ProductionDate", "ExpirationDate", "ExpirationFlag"}));
                if (!off)
                    continue;
                f->VisibleFlag = false;
                f->ReportVisibleFlag = false;
                f->SearchFlag = false;
                f->PrintFlag = false;
                if (!sku) {
                    f->RequiredFlag = false;
                    f->EditFlag = false;
                }
                // Each switched-off field is counted once, even when several conditions match it.
                ++switched;
            }
        }
    }
    return switched;
}

}
