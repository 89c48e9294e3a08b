#pragma once

#include <QLatin1String>

namespace tessaro {

// Codes of the vocabularies that the program compares with. The numbers of the codes come from
// the system tables (see CodeList); the codes themselves are fixed.

namespace ModuleTypeCode {
inline constexpr QLatin1String BaseData("BaseData");
inline constexpr QLatin1String Order("Order");
inline constexpr QLatin1String Report("Report");
inline constexpr QLatin1String Map("Map");
inline constexpr QLatin1String Other("Other");
}

namespace ControlTypeCode {
inline constexpr QLatin1String Text("Text");
inline constexpr QLatin1String PasswordText("PasswordText");
inline constexpr QLatin1String IntText("IntText");
inline constexpr QLatin1String DateBox("DateBox");
inline constexpr QLatin1String ComboBox("ComboBox");
inline constexpr QLatin1String PopUpBox("PopUpBox");
inline constexpr QLatin1String ColorBox("ColorBox");
inline constexpr QLatin1String CheckBox("CheckBox");
inline constexpr QLatin1String RadioButton("RadioButton");
inline constexpr QLatin1String Image("Image");
}

namespace OperatorTypeCode {
inline constexpr QLatin1String Equal("=");
inline constexpr QLatin1String GreaterOrEqual(">=");
inline constexpr QLatin1String LessOrEqual("<=");
inline constexpr QLatin1String Between("Between");
inline constexpr QLatin1String StartsWith("ABC****");
inline constexpr QLatin1String EndsWith("****ABC");
inline constexpr QLatin1String Contains("**ABC**");
}

// Field use types named by the program. Besides these, every property name of TModuleClass that
// ends in "Field", with that ending removed, is a use type (see UseTypeRule.h).
namespace FieldUseTypeCode {
inline constexpr QLatin1String PrimaryKey("PrimaryKey");
inline constexpr QLatin1String PrimaryCode("PrimaryCode");
inline constexpr QLatin1String PrimaryName("PrimaryName");
}

// Module use types named by the program.
namespace ModuleUseTypeCode {
inline constexpr QLatin1String Goods("Goods");
inline constexpr QLatin1String Material("Material");
inline constexpr QLatin1String PurchasedMaterial("PurchasedMaterial");
inline constexpr QLatin1String SelfMadeMaterial("SelfMadeMaterial");
inline constexpr QLatin1String OutsourcingMaterial("OutsourcingMaterial");
inline constexpr QLatin1String SemiMadeMaterial("SemiMadeMaterial");
inline constexpr QLatin1String Account("Account");
inline constexpr QLatin1String Invoice("Invoice");
inline constexpr QLatin1String ManufactureProcess("ManufactureProcess");
inline constexpr QLatin1String EmployeeManufactureProcess("EmployeeManufactureProcess");
inline constexpr QLatin1String EmployeeManufactureDuration("EmployeeManufactureDuration");
}

// Names of the system tables the metadata is built from.
namespace SystemTableName {
inline constexpr QLatin1String Module("frmModule");
inline constexpr QLatin1String ModuleSQL("frmModuleSQL");
inline constexpr QLatin1String ModuleField("frmModuleField");
inline constexpr QLatin1String OrderModuleFieldTemplate("frmOrderModuleFieldTemplate");
inline constexpr QLatin1String ReportModuleFieldTemplate("frmReportModuleFieldTemplate");
inline constexpr QLatin1String FieldDataType("frmFieldDataType");
inline constexpr QLatin1String FieldUseType("frmFieldUseType");
inline constexpr QLatin1String ControlType("frmControlType");
inline constexpr QLatin1String OperatorType("frmOperatorType");
inline constexpr QLatin1String ProductType("frmProductType");
inline constexpr QLatin1String MaterialSourceType("frmMaterialSourceType");
inline constexpr QLatin1String TimeUnit("frmTimeUnit");
inline constexpr QLatin1String SystemLanguage("frmSystemLanguage");
inline constexpr QLatin1String ModuleMapDetail("frmModuleMapDetail");
}

}
