#pragma once

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::cache {

class BaseDataLibrary;

// The names the users gave: every row of "frmUserModuleField" ("ModuleNo", "TableNo",
// "FieldName", "UserFieldCaption") replaces the FieldCaption of that field, and every row of
// "frmUserModule" ("ModuleNo", "UserModuleName") the ModuleName of that module, in the records
// of `registry`. Blank names and rows naming no known field or module are skipped. Runs once
// after the employee has logged in (the tables are read through the library); a name saved
// later takes effect at the next login. Returns how many records were renamed.
int ApplyUserCaptions(ModuleRegistry &registry, BaseDataLibrary &library);

// The name fields of the other languages (the PrimaryName field + "_" + a language column of
// the registry, "GoodsName_English"): only the one of `languageFlag` (the index of the login's
// language among the registry's language columns; 0 = Chinese, which has no such field) is
// visible, every other one hidden. Returns how many fields are visible.
int ShowCurrentLanguageNameFields(ModuleRegistry &registry, int languageFlag);

}
