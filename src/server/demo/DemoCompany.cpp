/*
 * Fills a newly created account set with the demo company: the company record, departments,
 * employees, goods types, colours, sizes, warehouses, accounts, suppliers, customers, goods and
 * SKUs, stock, employee rights and the default tax rate. A Builder runs the fill steps in a fixed
 * order, because later rows refer to keys written earlier. Row 1 of several tables is updated, not
 * inserted. All other rows are inserted with explicit keys through ModuleTableWriter. Random
 * values come from DemoRandom streams seeded from the content seed plus item numbers, so one seed
 * always gives the same data.
 */
#include "server/demo/DemoCompany.h"

#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/util/BgrColor.h"
#include "server/accounts/AccountSetSchema.h"
#include "server/demo/DemoCatalogue.h"
#include "server/demo/DemoRandom.h"
#include "server/demo/DemoRights.h"
#include "server/demo/HeldTriggers.h"
#include "server/demo/ModuleTableWriter.h"
#include "server/storage/Database.h"
#include "server/storage/Dialect.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace tessaro::server::demo {

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// Dates are stored "YYYY-MM-DD HH:NN:SS"; a date alone at midnight.
QString storedDate(const QString &ymd)
{
    // An empty date stays an empty string; otherwise "YYYY-MM-DD" becomes "YYYY-MM-DD 00:00:00".
    return ymd.isEmpty() ? QString() : ymd + QStringLiteral(" 00:00:00");
}

QString storedDate(const QDate &d)
{
    return storedDate(d.toString(QStringLiteral("yyyy-MM-dd")));
}

QString padded(std::int64_t n, int width)
{
    // Pads with leading zeros to at least `width` digits and never cuts: padded(7, 4) is "0007",
    // and padded(12345, 4) is "12345".
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// An EAN-13 number of a two-digit prefix and a ten-digit serial, with its check digit.
QByteArray ean13(int prefix, std::int64_t serial)
{
    // Digits 0 and 1 are the last two digits of the prefix. Digits 2 to 11 are the low ten digits
    // of the serial, filled from the right; higher serial digits are dropped.
    char digits[14];
    digits[0] = char('0' + prefix / 10 % 10);
    digits[1] = char('0' + prefix % 10);
    for (int i = 11; i >= 2; --i, serial /= 10)
        digits[i] = char('0' + serial % 10);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
    digits[12] = char('0' + (10 - sum % 10) % 10);
    // The terminator makes the buffer a C string, but only the 13 digits are copied into the
    // result.
    digits[13] = 0;
    return QByteArray(digits, 13);
}

QString randomDigits(DemoRandom &r, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + r.below(10));
    return s;
}

QString mobileNumber(DemoRandom &r)
{
    static const char *const prefixes[] = {"139", "138", "136", "135", "158", "159", "186", "188", "137", "177"};
    return QString::fromLatin1(prefixes[r.below(10)]) + randomDigits(r, 8);
}

QString landline(DemoRandom &r, const CityEntry &city)
{
    const QString area = QString::fromLatin1(city.areaCode);
    // The area code, a dash, one digit from between(5, 8), then seven random digits.
    return area + u'-' + QChar(u'0' + r.between(5, 8)) + randomDigits(r, 7);
}

QString address(DemoRandom &r, const CityEntry &city)
{
    // Municipalities have an empty province, so their addresses start with the city name.
    return utf8(city.province) + utf8(city.city) + utf8(city.districts[r.below(3)]) + utf8(city.roads[r.below(3)])
        + QString::number(r.between(1, 399)) + QStringLiteral("号");
}

QString personName(DemoRandom &r)
{
    return utf8(surnames()[r.below(int(surnames().size()))]) + utf8(givenNames()[r.below(int(givenNames().size()))]);
}

// A unified social credit code look-alike: "91", six digits of the place, ten letters and digits.
QString taxpayerId(DemoRandom &r)
{
    static const char alphabet[] = "0123456789ABCDEFGHJKLMNPQRTUWXY";
    // Starts with "91" and a six-digit number from the given range, then adds random characters
    // until the code is 18 long.
    QString s = QStringLiteral("91") + QString::number(r.between(110000, 659000));
    while (s.size() < 18)
        s += QChar::fromLatin1(alphabet[r.below(int(sizeof alphabet) - 1)]);
    return s;
}

QString bankAccount(DemoRandom &r)
{
    return QString::number(r.between(1000, 9999)) + u' ' + randomDigits(r, 4) + u' ' + randomDigits(r, 4) + u' '
        + randomDigits(r, 4) + u' ' + randomDigits(r, 3);
}

// What one goods is made of: a function of the seed and its number alone, so the goods and
// stock passes agree and the first goods are the same for any goods count.
struct GoodsPlan
{
    int style = 0;
    int word = 0;
    QList<int> colors; // ascending colour numbers
    int cost = 0;      // purchase price in yuan
    int supplierNo = 0;
};

GoodsPlan planGoods(std::uint64_t seed, std::int64_t goodsNo)
{
    const auto &all = styles();
    GoodsPlan p;
    // The style cycles with the goods number, and the cut word moves on after each full round of
    // styles. With S styles, goods 1 to S get word 0, and goods S+1 to 2S get word 1, wrapping at
    // the number of words.
    p.style = int((goodsNo - 1) % all.size());
    p.word = int((goodsNo - 1) / all.size() % styleWords().size());
    const StyleEntry &s = all[p.style];
    // The goods has its own stream, so its plan does not depend on how many goods come before it
    // or on other fill steps.
    DemoRandom r = DemoRandom::forItem(seed, std::uint64_t(goodsNo));
    QList<int> palette = paletteColors(s.palette);
    const int roll = r.below(100);
    // A roll below 20 gives one colour, 20 to 59 two, 60 to 89 three, and anything else four,
    // never more than the palette holds.
    const int wanted = std::min<int>(int(palette.size()), roll < 20 ? 1 : roll < 60 ? 2 : roll < 90 ? 3 : 4);
    for (int i = 0; i < wanted; ++i) {
        // A partial shuffle: each step swaps a not-yet-chosen colour into place i, so the chosen
        // colours are distinct.
        std::swap(palette[i], palette[i + r.below(int(palette.size()) - i)]);
        p.colors << palette[i];
    }
    // Sorted so SKUs and stock rows of a goods follow ascending colour numbers.
    std::sort(p.colors.begin(), p.colors.end());
    p.cost = r.between(s.costLow, s.costHigh);
    QList<int> candidates;
    // Supplier numbers are 1-based positions in the catalogue. The style's group must have at
    // least one supplier for the pick below.
    for (int i = 0; i < suppliers().size(); ++i)
        if (suppliers()[i].group == s.supplierGroup)
            candidates << i + 1;
    p.supplierNo = candidates[r.below(int(candidates.size()))];
    return p;
}

class Builder
{
public:
    Builder(Database &db, const AccountSetSchema &schema, const DemoContent &content)
        : m_db(db), m_schema(schema), m_registry(schema.registry()), m_content(content), m_now(storedNow())
    {
    }

    DemoSummary run()
    {
        // The bulk inserts of a large goods table touch many index pages: a larger page cache
        // keeps them in memory for the one transaction.
        if (const QString setting = m_db.dialect().bulkLoadSetting(); !setting.isEmpty())
            m_db.exec(setting);
        fillCompany();
        fillDepartments();
        fillEmployees();
        fillGoodsTypes();
        fillColorsAndSizes();
        fillWarehouses();
        fillAccounts();
        fillSuppliers();
        fillCustomers();
        {
            // Triggers of the goods, SKU, stock and both rights tables are held during their bulk
            // inserts and restored explicitly before the parameters are written.
            HeldTriggers held(m_db, {tableOf("frmGoods"), tableOf("frmGoodsSKU"), tableOf("frmInventory"),
                                     tableOf("frmEmployeeModuleRight"), tableOf("frmEmployeeModuleOperationRight")});
            fillGoods();
            fillStock();
            fillRights();
            held.restore();
        }
        fillParameters();
        return m_summary;
    }

private:
    // The key field of a module: also the name of the columns that refer to it.
    QString keyOf(const char *moduleCode) const
    {
        const TModuleClass *m = m_registry.GetModuleByCode(QString::fromLatin1(moduleCode));
        // A composite key, written with commas, is refused, because callers use the key as the
        // single referring column name.
        if (!m || m->PrimaryKeyField.isEmpty() || m->PrimaryKeyField.contains(u','))
            throw std::runtime_error(std::string("no single key field for module ") + moduleCode);
        return m->PrimaryKeyField;
    }

    QString tableOf(const char *moduleCode) const
    {
        return moduleTable(m_schema, QString::fromLatin1(moduleCode)).name;
    }

    ModuleTableWriter writer(const char *moduleCode, const QStringList &fields)
    {
        // The `set` indexes of the writer refer to positions in `fields`, so each list below fixes
        // the meaning of its numbers.
        return ModuleTableWriter(m_db, m_schema, QString::fromLatin1(moduleCode), fields, m_now);
    }

    void update(const char *moduleCode, int key, const QVariantMap &values)
    {
        // Updates the row whose key field equals `key` with the given values.
        updateModuleRows(m_db, m_schema, QString::fromLatin1(moduleCode), KeyField, key, values, m_now);
    }

    void fillCompany()
    {
        const CompanyFacts &c = company();
        update("frmCompany", 1,
               {{NameField, utf8(c.name)}, {QStringLiteral("TaxpayerID"), utf8(c.taxpayerId)},
                {QStringLiteral("LegalPerson"), utf8(c.legalPerson)}, {QStringLiteral("ContactName"), utf8(c.contact)},
                {QStringLiteral("TelephoneNo"), utf8(c.phone)}, {QStringLiteral("MobilePhoneNo"), utf8(c.mobile)},
                {QStringLiteral("Fax"), utf8(c.fax)}, {QStringLiteral("Email"), utf8(c.email)},
                {QStringLiteral("Address"), utf8(c.address)}, {QStringLiteral("Url"), utf8(c.url)},
                {QStringLiteral("BankName"), utf8(c.bank)}, {QStringLiteral("BankAccount"), utf8(c.bankAccount)}});
    }

    void fillDepartments()
    {
        const auto &list = departments();
        // Department 1 already exists and is only updated. Departments 2 and up are inserted with
        // department 1 as their parent.
        update("frmDepartment", 1, {{CodeField, utf8(list[0].code)}, {NameField, utf8(list[0].name)},
                                    {QStringLiteral("TelephoneNo"), utf8(list[0].phone)}});
        ModuleTableWriter w = writer("frmDepartment", {KeyField, CodeField, NameField, QStringLiteral("ParentNo"),
                                                       QStringLiteral("ManagerName"), QStringLiteral("TelephoneNo")});
        for (int i = 1; i < list.size(); ++i) {
            QString manager;
            // The manager is the first employee, in catalogue order, of that department; the field
            // stays empty when there is none.
            for (const EmployeeEntry &e : employees())
                if (e.departmentNo == i + 1 && manager.isEmpty())
                    manager = utf8(e.name);
            w.set(0, i + 1).set(1, utf8(list[i].code)).set(2, utf8(list[i].name)).set(3, 1).set(4, manager).set(5, utf8(list[i].phone));
            w.insert();
        }
    }

    void fillEmployees()
    {
        const auto &list = employees();
        // Positions matter: 3 is the department, 7 the education, 9 the email, 12 the password, 13
        // the system flag, and 16 to 20 are the money fields set in cents.
        const QStringList fields = {KeyField, CodeField, NameField, keyOf("frmDepartment"),
                                    QStringLiteral("JobPositionName"), QStringLiteral("GenderName"),
                                    QStringLiteral("BirthDate"), keyOf("frmEducationBackground"),
                                    QStringLiteral("MobilePhoneNo"), QStringLiteral("Email"), QStringLiteral("Address"),
                                    QStringLiteral("EntryDate"), QStringLiteral("Password"), QStringLiteral("SystemFlag"),
                                    QStringLiteral("CanLoginSystem"), QStringLiteral("CanViewFinanceField"),
                                    QStringLiteral("BasicSalaryAmount"), QStringLiteral("HourlyWagePrice"),
                                    QStringLiteral("SocialInsuranceAmount"), QStringLiteral("PublicAccumulationFundAmount"),
                                    QStringLiteral("SubsidyAmount")};
        // Employee 1, the administrator, exists already: it gets its password and position.
        const EmployeeEntry &admin = list[0];
        update("frmEmployee", 1,
               {{fields[3], admin.departmentNo}, {fields[4], utf8(admin.position)}, {fields[11], storedDate(utf8(admin.entryDate))},
                {fields[12], m_content.administratorPasswordHash}});
        ModuleTableWriter w = writer("frmEmployee", fields);
        // The third argument gives employees, suppliers and customers separate streams (11, 12,
        // 13), so each list draws its own numbers.
        DemoRandom r = DemoRandom::forItem(m_content.seed, 0, 11);
        // Index 4 of the city list is the company's city, used for every employee address.
        const CityEntry &home = cities()[4]; // the company's city
        for (int i = 1; i < list.size(); ++i) {
            const EmployeeEntry &e = list[i];
            // Employee numbers are catalogue position + 1, and the code is that number padded to
            // four digits: employee 2 gets "0002".
            w.set(0, i + 1).set(1, padded(i + 1, 4)).set(2, utf8(e.name)).set(3, e.departmentNo).set(4, utf8(e.position))
                .set(5, utf8(e.gender)).set(6, storedDate(utf8(e.birthDate)));
            // An education number of 0 leaves the reference unset.
            if (e.educationNo > 0)
                w.set(7, e.educationNo);
            // For a salary of 5000: basic 500000 cents, hourly 500000 / 174 = 2873 cents
            // (truncated), social insurance 525000, public fund 420000, and a fixed subsidy of
            // 30000 cents.
            w.set(8, mobileNumber(r)).set(10, address(r, home)).set(11, storedDate(utf8(e.entryDate)))
                .set(12, m_content.employeePasswordHash).set(13, e.administrator).set(14, e.canLogin)
                .set(15, e.financeFields).setCents(16, std::int64_t(e.salary) * 100)
                .setCents(17, std::int64_t(e.salary) * 100 / 174) // hours in a working month
                .setCents(18, std::int64_t(e.salary) * 105).setCents(19, std::int64_t(e.salary) * 84)
                .setCents(20, 30000);
            // Only employees who may log in get an email address.
            if (e.canLogin)
                w.set(9, QStringLiteral("%1@jinxiu.example.com").arg(padded(i + 1, 4)));
            w.insert();
        }
        m_summary.employees = list.size();
    }

    void fillGoodsTypes()
    {
        ModuleTableWriter w = writer("frmGoodsType", {KeyField, CodeField, NameField, QStringLiteral("ParentNo")});
        int no = 0;
        for (const GoodsTypeEntry &t : goodsTypes()) {
            // Goods types are numbered 1..n in catalogue order, which is also what each entry's
            // `parentNo` refers to.
            w.set(0, ++no).set(1, utf8(t.code)).set(2, utf8(t.name)).set(3, t.parentNo);
            w.insert();
        }
    }

    void fillColorsAndSizes()
    {
        {
            ModuleTableWriter w = writer("frmColor", {KeyField, CodeField, NameField, QStringLiteral("ColorValue")});
            int no = 0;
            for (const ColorEntry &c : colors()) {
                w.set(0, ++no).set(1, utf8(c.code)).set(2, utf8(c.name))
                    .set(3, std::int64_t(BgrColor(c.red, c.green, c.blue).value()));
                w.insert();
            }
        }
        {
            ModuleTableWriter w = writer("frmSize", {KeyField, CodeField, NameField});
            int no = 0;
            for (const SizeEntry &s : sizes()) {
                w.set(0, ++no).set(1, utf8(s.code)).set(2, utf8(s.name));
                w.insert();
            }
        }
        {
            ModuleTableWriter w = writer("frmSizeType", {KeyField, CodeField, NameField});
            int no = 0;
            for (const SizeTypeEntry &t : sizeTypes()) {
                w.set(0, ++no).set(1, utf8(t.code)).set(2, utf8(t.name));
                w.insert();
            }
        }
        // Each size type lists its sizes with a serial number starting at 1 in group order, which
        // keeps the order of each group.
        ModuleTableWriter w = writer("frmSizeGroup", {keyOf("frmSizeType"), QStringLiteral("SerialNo"), keyOf("frmSize")});
        for (int t = 0; t < sizeTypes().size(); ++t) {
            int serial = 0;
            for (int size : sizeTypes()[t].sizes) {
                w.set(0, t + 1).set(1, ++serial).set(2, size);
                w.insert();
            }
        }
    }

    void fillWarehouses()
    {
        {
            ModuleTableWriter w = writer("frmWarehouseType", {KeyField, CodeField, NameField});
            int no = 0;
            for (const char *name : warehouseTypes()) {
                ++no;
                // Warehouse type codes are the number padded to two digits, such as "01".
                w.set(0, no).set(1, padded(no, 2)).set(2, utf8(name));
                w.insert();
            }
        }
        const QString typeKey = keyOf("frmWarehouseType");
        // One value map serves both the update of warehouse 1 and the inserts of the others, so
        // both use the same columns.
        auto values = [&](const WarehouseEntry &e) {
            return QVariantMap{{CodeField, utf8(e.code)}, {NameField, utf8(e.name)}, {typeKey, e.typeNo},
                               {QStringLiteral("IsScrapWarehouse"), false}, {QStringLiteral("ManagerName"), utf8(e.manager)},
                               {QStringLiteral("TelephoneNo"), utf8(e.phone)}, {QStringLiteral("Address"), utf8(e.address)}};
        };
        update("frmWarehouse", 1, values(warehouses()[0]));
        const QStringList fields = {KeyField, CodeField, NameField, typeKey, QStringLiteral("IsScrapWarehouse"),
                                    QStringLiteral("ManagerName"), QStringLiteral("TelephoneNo"), QStringLiteral("Address")};
        ModuleTableWriter w = writer("frmWarehouse", fields);
        for (int i = 1; i < warehouses().size(); ++i) {
            const QVariantMap v = values(warehouses()[i]);
            w.set(0, i + 1);
            for (int f = 1; f < fields.size(); ++f) {
                const QVariant value = v.value(fields[f]);
                // Strings are written as text; everything else, including the `false` scrap flag,
                // is written as a 64-bit integer.
                if (value.typeId() == QMetaType::QString)
                    w.set(f, value.toString());
                else
                    w.set(f, std::int64_t(value.toLongLong()));
            }
            w.insert();
        }
    }

    void fillAccounts()
    {
        const auto &list = accounts();
        update("frmAccount", 1, {{CodeField, utf8(list[0].code)}, {NameField, utf8(list[0].name)},
                                 {QStringLiteral("AccountType"), utf8(list[0].type)}});
        ModuleTableWriter w = writer("frmAccount", {KeyField, CodeField, NameField, QStringLiteral("AccountType"),
                                                    QStringLiteral("BankName"), QStringLiteral("BankAccount"),
                                                    QStringLiteral("BalanceAmount")});
        for (int i = 1; i < list.size(); ++i) {
            const AccountEntry &a = list[i];
            // Balances start at 0, and bank name and account are written only when the catalogue
            // entry is not empty.
            w.set(0, i + 1).set(1, utf8(a.code)).set(2, utf8(a.name)).set(3, utf8(a.type)).set(6, 0.0);
            if (*a.bank)
                w.set(4, utf8(a.bank));
            if (*a.bankAccount)
                w.set(5, utf8(a.bankAccount));
            w.insert();
        }
    }

    int employeeOfRole(EmployeeEntry::Role role, int nth) const
    {
        QList<int> found;
        for (int i = 0; i < employees().size(); ++i)
            if (employees()[i].role == role)
                found << i + 1;
        // Returns the employee number of the nth employee with the role, wrapping around. With
        // sales staff 3 and 5, nth 4 gives 3. Returns 0 when no employee has the role.
        return found.isEmpty() ? 0 : found[nth % found.size()];
    }

    void fillSuppliers()
    {
        ModuleTableWriter w = writer(
            "frmSupplier",
            {KeyField, CodeField, NameField, QStringLiteral("SupplierLevel"), QStringLiteral("Region"),
             QStringLiteral("ContactName"), QStringLiteral("TelephoneNo"), QStringLiteral("MobilePhoneNo"),
             QStringLiteral("Fax"), QStringLiteral("Email"), QStringLiteral("Address"), keyOf("frmEmployee"),
             QStringLiteral("PaymentDays"), QStringLiteral("UnFinishAmount"), QStringLiteral("TaxpayerID"),
             QStringLiteral("BankName"), QStringLiteral("BankAccount"), QStringLiteral("SendOrderInfoAfterAudited")});
        DemoRandom r = DemoRandom::forItem(m_content.seed, 0, 12);
        // Every supplier gets the first purchasing employee as its buyer, or 0 when there is none.
        const int buyer = employeeOfRole(EmployeeEntry::Purchase, 0);
        int no = 0;
        for (const SupplierEntry &s : suppliers()) {
            const CityEntry &city = cities()[s.city];
            const QString phone = landline(r, city);
            ++no;
            // Codes are "S" plus three digits, the fax is the phone number with its last digit
            // replaced by 9, and payment terms are 60 days for the shoe group and 30 for the
            // others.
            w.set(0, no).set(1, QStringLiteral("S%1").arg(padded(no, 3))).set(2, utf8(s.name)).set(3, utf8(s.level))
                .set(4, utf8(city.region)).set(5, personName(r)).set(6, phone).set(7, mobileNumber(r))
                .set(8, phone.left(phone.size() - 1) + u'9').set(9, QStringLiteral("sales%1@supplier.example.com").arg(no))
                .set(10, address(r, city)).set(11, buyer).set(12, s.group == 2 ? 60 : 30).set(13, 0.0)
                .set(14, taxpayerId(r)).set(15, utf8(banks()[r.below(int(banks().size()))]) + utf8(city.city).chopped(1) + QStringLiteral("分行"))
                .set(16, bankAccount(r)).set(17, false);
            w.insert();
        }
        m_summary.suppliers = no;
    }

    void fillCustomers()
    {
        ModuleTableWriter w = writer(
            "frmCustomer",
            {KeyField, CodeField, NameField, QStringLiteral("CustomerLevel"), QStringLiteral("Region"),
             QStringLiteral("ContactName"), QStringLiteral("TelephoneNo"), QStringLiteral("MobilePhoneNo"),
             QStringLiteral("Email"), QStringLiteral("Address"), QStringLiteral("SalesPersonNo"),
             QStringLiteral("CustomerDiscountRate"), QStringLiteral("CreditAmount"), QStringLiteral("CreditDays"),
             QStringLiteral("UnFinishAmount"), QStringLiteral("ConsumptionQuantity"), QStringLiteral("ConsumptionAmount"),
             QStringLiteral("ConsumptionPoints"), QStringLiteral("DepositAmount"), QStringLiteral("TaxpayerID"),
             QStringLiteral("BankName"), QStringLiteral("BankAccount"), QStringLiteral("SendOrderInfoAfterAudited"),
             QStringLiteral("Remark")});
        // Open amounts, consumption, points and deposit start at 0 and order notices are off; this
        // runs for every customer row.
        auto zeroes = [&] {
            for (int f = 14; f <= 18; ++f)
                w.set(f, 0.0);
            w.set(22, false);
        };
        // Walk-in buyers of the shop.
        w.set(0, 1).set(1, QStringLiteral("C000")).set(2, QStringLiteral("零售散客")).set(3, QStringLiteral("零售"))
            .set(4, utf8(cities()[4].region)).set(11, 0.0).set(12, 0).set(13, 0)
            .set(23, QStringLiteral("门店零售使用"));
        zeroes();
        w.insert();
        DemoRandom r = DemoRandom::forItem(m_content.seed, 0, 13);
        QSet<QString> names;
        int no = 1;
        // Customers are drawn only from the first 16 cities.
        const int shopCities = 16; // the cities before the suppliers' own
        // `no` counts the walk-in buyer too, so the loop ends at CustomerCount rows.
        while (no < CustomerCount) {
            const CityEntry &city = cities()[r.below(shopCities)];
            const QString name = utf8(city.city).chopped(1) + utf8(tradeWords()[r.below(int(tradeWords().size()))])
                + utf8(customerSuffixes()[r.below(int(customerSuffixes().size()))]);
            // A repeated name is dropped and a new one is drawn; the customer number does not
            // advance.
            if (names.contains(name))
                continue;
            names.insert(name);
            ++no;
            // Levels: a draw below 2 gives A, below 7 gives B, otherwise C. A gets 10 % discount,
            // 200000 credit and 60 days; B gets 5 %, 80000 and 30 days; C gets none, 30000 and 30
            // days.
            const int level = r.below(10); // A 20 %, B 50 %, C 30 %
            // Only names ending in the company suffix get a taxpayer number and bank data.
            const bool company = name.endsWith(QStringLiteral("公司"));
            // Codes count from the first drawn customer: customer number 2 gets "C001".
            w.set(0, no).set(1, QStringLiteral("C%1").arg(padded(no - 1, 3))).set(2, name)
                .set(3, level < 2 ? QStringLiteral("A") : level < 7 ? QStringLiteral("B") : QStringLiteral("C"))
                .set(4, utf8(city.region)).set(5, personName(r)).set(6, landline(r, city)).set(7, mobileNumber(r))
                .set(8, QStringLiteral("c%1@customer.example.com").arg(padded(no - 1, 3))).set(9, address(r, city))
                .set(10, employeeOfRole(EmployeeEntry::Sales, no))
                .set(11, double(level < 2 ? 10 : level < 7 ? 5 : 0))
                .set(12, level < 2 ? 200000 : level < 7 ? 80000 : 30000).set(13, level < 2 ? 60 : 30);
            zeroes();
            if (company) {
                w.set(19, taxpayerId(r))
                    .set(20, utf8(banks()[r.below(int(banks().size()))]) + utf8(city.city).chopped(1) + QStringLiteral("分行"))
                    .set(21, bankAccount(r));
            }
            w.insert();
        }
        m_summary.customers = no;
    }

    void fillGoods()
    {
        const QStringList goodsFields = {
            KeyField, CodeField, NameField, keyOf("frmGoodsType"), QStringLiteral("Unit"),
            QStringLiteral("Specification"), QStringLiteral("BrandName"), QStringLiteral("Season"),
            QStringLiteral("Barcode"), keyOf("frmSizeType"), QStringLiteral("SizeCount"), QStringLiteral("ColorCount"),
            keyOf("frmSupplier"), QStringLiteral("PurchasePrice"), QStringLiteral("WholesalePrice"),
            QStringLiteral("RetailPrice"), QStringLiteral("LowestPrice"), QStringLiteral("TaxRate"),
            QStringLiteral("QuantityInBox"), QStringLiteral("UniqueCodeEnabled"), QStringLiteral("ShelfLifeEnabled"),
            QStringLiteral("MinQuantityLimit"), QStringLiteral("MaxQuantityLimit"), QStringLiteral("PointsRate"),
            QStringLiteral("PromotionFlag"), QStringLiteral("PromotionTypeNo"), QStringLiteral("PromotionDiscountRate"),
            QStringLiteral("PromotionBeginDate"), QStringLiteral("PromotionEndDate"), QStringLiteral("PromotionStartQuantity")};
        ModuleTableWriter goods = writer("frmGoods", goodsFields);
        ModuleTableWriter sku = writer("frmGoodsSKU", {keyOf("frmGoods"), keyOf("frmColor"), keyOf("frmSize"),
                                                       QStringLiteral("SKU"), QStringLiteral("Barcode"),
                                                       QStringLiteral("RetailPrice"), QStringLiteral("PrintingCount")});
        const CompanyFacts &facts = company();
        // Goods codes use at least six digits and grow with large counts: a count of 1000000 gives
        // seven.
        const int codeWidth = std::max(6, int(QString::number(m_content.goodsCount).size()));
        const QDate month(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        const QString promotionBegin = storedDate(month);
        // A promotion runs from the first day of this month to the last day of next month.
        const QString promotionEnd = storedDate(month.addMonths(2).addDays(-1));
        std::int64_t skuSerial = 0;
        for (std::int64_t no = 1; no <= m_content.goodsCount; ++no) {
            const GoodsPlan p = planGoods(m_content.seed, no);
            const StyleEntry &s = styles()[p.style];
            const SizeTypeEntry &sizeType = sizeTypes()[s.sizeTypeNo - 1];
            const bool shoes = s.supplierGroup == 2;
            // The goods code is "JX" plus the zero-padded number, so goods 1 becomes "JX000001" at
            // width 6.
            const QByteArray code = "JX" + QByteArray::number(no).rightJustified(codeWidth, '0');
            // Wholesale is cost × 1.6, rounded, and retail is cost × 2.8 rounded down to tens,
            // plus 9. For a cost of 37 this gives wholesale 59 and retail 109.
            const std::int64_t wholesale = (std::int64_t(p.cost) * 160 + 50) / 100;
            const std::int64_t retail = std::int64_t(p.cost) * 28 / 100 * 10 + 9;
            goods.set(0, no).set(1, code).set(2, utf8(styleWords()[p.word]) + utf8(s.name)).set(3, s.goodsTypeNo)
                .set(4, utf8(s.unit)).set(5, utf8(s.material)).set(6, utf8(shoes ? facts.shoeBrand : facts.brand))
                .set(7, utf8(s.season)).set(8, ean13(21, no)).set(9, s.sizeTypeNo)
                .set(10, int(sizeType.sizes.size())).set(11, int(p.colors.size())).set(12, p.supplierNo)
                .setCents(13, p.cost * 100).setCents(14, wholesale * 100).setCents(15, retail * 100)
                .setCents(16, wholesale * 100).set(17, 13.0)
                .set(18, s.sizeTypeNo == 5 ? 50 : shoes ? 10 : 20).set(19, false).set(20, false)
                .set(21, 20).set(22, 300).set(23, 1.0);
            // Goods 7, 27, 47 and so on are on promotion. The others get only the flag off and
            // type 0.
            if (no % 20 == 7) {
                goods.set(24, true).set(25, 10).set(26, 20.0).set(27, promotionBegin).set(28, promotionEnd).set(29, 1);
            } else {
                goods.set(24, false).set(25, 0);
            }
            goods.insert();
            for (int color : p.colors) {
                // Colour and size numbers are 1-based, hence the -1. The SKU code is goods code +
                // colour code + size code.
                const QByteArray colorCode = code + colors()[color - 1].code;
                for (int size : sizeType.sizes) {
                    // The SKU serial runs over all goods. SKU barcodes use prefix 20 and goods
                    // barcodes prefix 21, so the two never collide.
                    ++skuSerial;
                    sku.set(0, no).set(1, color).set(2, size).set(3, colorCode + sizes()[size - 1].code)
                        .set(4, ean13(20, skuSerial)).setCents(5, retail * 100).set(6, 0);
                    sku.insert();
                }
            }
        }
        m_summary.goods = goods.rowCount();
        m_summary.skus = sku.rowCount();
    }

    // Every SKU may have stock in the main warehouse (most do) and in the shop's (fewer, and
    // less of it); quantities are whole pieces, valued at the purchase price.
    void fillStock()
    {
        ModuleTableWriter w = writer("frmInventory", {keyOf("frmWarehouse"), keyOf("frmGoods"), keyOf("frmColor"),
                                                      keyOf("frmSize"), QStringLiteral("Quantity"),
                                                      QStringLiteral("Amount"), QStringLiteral("WillOffQuantity"),
                                                      QStringLiteral("WillToQuantity")});
        for (int warehouse = 1; warehouse <= 2; ++warehouse) {
            for (std::int64_t no = 1; no <= m_content.goodsCount; ++no) {
                // The plan is recomputed from the seed, so the stock uses exactly the colours and
                // size group that the SKUs were written with.
                const GoodsPlan p = planGoods(m_content.seed, no);
                const QList<int> &group = sizeTypes()[styles()[p.style].sizeTypeNo - 1].sizes;
                // The stream depends on goods and warehouse, so the stock of one warehouse does
                // not change the draws of the other.
                DemoRandom r = DemoRandom::forItem(m_content.seed, std::uint64_t(no), std::uint64_t(warehouse));
                for (int color : p.colors) {
                    for (int i = 0; i < group.size(); ++i) {
                        // Sizes other than the first and last of the group get up to 40 extra
                        // pieces in the main warehouse.
                        const bool middle = i > 0 && i + 1 < group.size();
                        int quantity = 0;
                        // Warehouse 1 stocks an SKU on a 75 % draw, with 5 to 80 pieces; warehouse
                        // 2 on a 40 % draw, with 1 to 15 pieces. SKUs with no stock get no row.
                        if (warehouse == 1 && r.percent(75))
                            quantity = r.between(5, 80) + (middle ? r.between(0, 40) : 0);
                        else if (warehouse == 2 && r.percent(40))
                            quantity = r.between(1, 15);
                        if (quantity == 0)
                            continue;
                        w.set(0, warehouse).set(1, no).set(2, color).set(3, group[i]).set(4, quantity)
                            .setCents(5, std::int64_t(quantity) * p.cost * 100).set(6, 0).set(7, 0);
                        w.insert();
                    }
                }
            }
        }
        m_summary.stockRows = w.rowCount();
    }

    void fillRights()
    {
        const QString employeeKey = keyOf("frmEmployee");
        const QString moduleKey = keyOf("frmModule");
        ModuleTableWriter modules = writer("frmEmployeeModuleRight", {employeeKey, moduleKey, QStringLiteral("EnabledFlag")});
        ModuleTableWriter operations = writer("frmEmployeeModuleOperationRight",
                                              {employeeKey, moduleKey, keyOf("frmOperation"), QStringLiteral("EnabledFlag")});
        for (int i = 0; i < employees().size(); ++i) {
            const EmployeeEntry &e = employees()[i];
            // Administrators, employees who cannot log in and employees without a role get no
            // rights rows.
            if (e.administrator || !e.canLogin || e.role == EmployeeEntry::None)
                continue;
            for (const TModuleClass *m : m_registry.modules()) {
                if (isSystemModule(*m))
                    continue;
                // Every non-system module gets one row, with the module opened or closed by the
                // role.
                modules.set(0, i + 1).set(1, m->ModuleNo).set(2, roleOpens(e.role, *m));
                modules.insert();
                // Map modules get no operation rows. Every other module gets one row per loaded
                // operation, allowed or not by the role.
                if (isMapModule(*m))
                    continue;
                for (const Operation &op : m_content.operations) {
                    operations.set(0, i + 1).set(1, m->ModuleNo).set(2, op.no).set(3, roleMay(e.role, *m, op.code));
                    operations.insert();
                }
            }
        }
        m_summary.moduleRights = modules.rowCount();
        m_summary.operationRights = operations.rowCount();
    }

    // The goods carry their tax rate in percent; the default rate is given the same way.
    void fillParameters()
    {
        // The parameter row is found by its code, not by key; the value 13 matches the tax rate
        // given to every goods.
        updateModuleRows(m_db, m_schema, QStringLiteral("frmSystemParameter"), CodeField, QStringLiteral("DefaultTaxRate"),
                         {{QStringLiteral("SystemParameterValue"), QStringLiteral("13")}}, m_now);
    }

    // Includes the walk-in buyer.
    static constexpr int CustomerCount = 50;

    Database &m_db;
    const AccountSetSchema &m_schema;
    const ModuleRegistry &m_registry;
    const DemoContent &m_content;
    const QString m_now;
    DemoSummary m_summary;
};

}

DemoSummary fillDemoCompany(Database &db, const AccountSetSchema &schema, const DemoContent &content)
{
    // The goods count is checked before any write, so a bad count leaves the database untouched.
    if (content.goodsCount < 1 || content.goodsCount > MaxGoodsCount)
        throw std::invalid_argument("goods count out of range");
    return Builder(db, schema, content).run();
}

}
