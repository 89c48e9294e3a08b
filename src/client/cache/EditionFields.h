#pragma once

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::cache {

// What the edition of the account set offers (the login's application-type flags).
struct EditionFeatures
{
    bool colors = true;
    bool sizes = true;
    bool shelfLife = true;
};

// Switches off, in every module of `registry`, the fields of features the edition does not
// offer: without colours the fields referring to a colour module and "ColorNo"/"ColorCount";
// without sizes those referring to a size module and "SizeNo", "SizeTypeNo", "SizeCount";
// without either the fields referring to the goods SKU module ("frmGoodsSKU"); without shelf
// life "ShelfLifeEnabled", "ShelfLifeDays", "ProductionDate", "ExpirationDate" and
// "ExpirationFlag". A field switched off is not visible, not searchable and not printed, and
// (except the SKU, which still identifies a line's goods) neither required nor editable, so no
// window shows or asks for it. Returns how many fields it
// switched off. Runs once at login after the metadata is built.
int SwitchOffEditionFields(ModuleRegistry &registry, const EditionFeatures &features);

}
