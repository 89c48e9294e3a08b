#pragma once

#include <QList>
#include <QString>

namespace tessaro::server::demo {

// The fixed content of the demo company, a clothing and shoe maker and wholesaler: its lists
// (goods types, colours, sizes, size types, departments, employees, suppliers, warehouses,
// accounts), the goods styles the goods are made from, and the words, places and people that
// customer names, addresses and contacts are composed of. Numbers in these lists are the keys
// the rows get (1..n per table).

struct GoodsTypeEntry
{
    int parentNo; // 0 for a top type
    const char *code;
    const char *name;
};

struct ColorEntry
{
    const char *code;
    const char *name;
    int red, green, blue;
};

struct SizeEntry
{
    const char *code;
    const char *name;
};

struct SizeTypeEntry
{
    const char *code;
    const char *name;
    QList<int> sizes; // size numbers in their group order
};

// Palettes a style may be made in (colour numbers).
enum class Palette { All, Suits, Kids, Shoes, Basics };
QList<int> paletteColors(Palette p);

// A goods style: every goods is one style in one cut ("修身", "宽松" ...).
struct StyleEntry
{
    int goodsTypeNo;
    const char *name;
    const char *unit;
    const char *season;
    int sizeTypeNo;
    int costLow, costHigh; // purchase price range in yuan
    const char *material;
    Palette palette;
    int supplierGroup;     // see SupplierEntry::group
};

struct SupplierEntry
{
    int group; // 1 garments, 2 shoes, 3 accessories, 4 fabrics and trims
    const char *name;
    int city;  // index into cities()
    const char *level;
};

struct CityEntry
{
    const char *province; // empty for the municipalities
    const char *city;
    const char *areaCode;
    const char *region;
    const char *districts[3];
    const char *roads[3];
};

struct DepartmentEntry
{
    const char *code;
    const char *name;
    const char *phone;
};

struct EmployeeEntry
{
    const char *name;
    int departmentNo;
    const char *position;
    const char *gender;
    const char *birthDate;
    const char *entryDate;
    int educationNo;
    bool administrator;
    bool canLogin;
    bool financeFields;
    int salary; // basic monthly salary in yuan
    // The rights of an employee who is no administrator (see DemoRights).
    enum Role { None, Sales, Warehouse, Purchase } role;
};

struct WarehouseEntry
{
    const char *code;
    const char *name;
    int typeNo;
    const char *manager;
    const char *phone;
    const char *address;
};

struct AccountEntry
{
    const char *code;
    const char *name;
    const char *type;
    const char *bank;
    const char *bankAccount;
};

const QList<GoodsTypeEntry> &goodsTypes();
const QList<ColorEntry> &colors();
const QList<SizeEntry> &sizes();
const QList<SizeTypeEntry> &sizeTypes();
const QList<StyleEntry> &styles();
// Cuts and finishes put in front of a style name.
const QList<const char *> &styleWords();
const QList<SupplierEntry> &suppliers();
const QList<CityEntry> &cities();
const QList<DepartmentEntry> &departments();   // department 1 first
const QList<EmployeeEntry> &employees();       // employee 1 (the administrator) first
const QList<const char *> &warehouseTypes();
const QList<WarehouseEntry> &warehouses();     // warehouse 1 first
const QList<AccountEntry> &accounts();         // account 1 (cash) first

// Pieces of customer names and of contact names.
const QList<const char *> &tradeWords();
const QList<const char *> &customerSuffixes();
const QList<const char *> &surnames();
const QList<const char *> &givenNames();
const QList<const char *> &banks();

// The company itself.
struct CompanyFacts
{
    const char *name;
    const char *legalPerson;
    const char *contact;
    const char *phone;
    const char *mobile;
    const char *fax;
    const char *email;
    const char *address;
    const char *url;
    const char *taxpayerId;
    const char *bank;
    const char *bankAccount;
    const char *brand;      // own brand of the clothes and accessories
    const char *shoeBrand;  // brand of the shoes bought in
};
const CompanyFacts &company();

}
