/*
 * Checks that SystemDataFiles::load reads the system data folder in the source tree, and small
 * generated fixture folders, into a SystemDataSet. The shipped-folder tests look values up through
 * cell. They confirm the required module and hint codes, the order of the language columns, the
 * numbering of map modules and that reference fields name columns the query can select. The
 * fixture tests write goodFixture into a TempDir with writeFolder, sometimes with one file
 * replaced or added per BadCase. They then load the folder and compare the resolved values, or the
 * file, line and message of the reported error. A failed load is expected to leave the caller's
 * set as it was.
 */
#include "core/systemdata/SystemDataFiles.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "support/RequiredModuleCodes.h"

#include <gtest/gtest.h>

using namespace tessaro::systemdata;

namespace {

// Hint codes the server and the client look up by name.
const char *const kRequiredHintCodes[] = {
    "NetworkConnectionError", "SaveHint_EditByOthers", "SaveHint_UseByAnotherRecord",
    "SaveHint_ParentTypeCanNotBeSubTypeOfItself", "SaveHint_InOwnComponent", "OrderHint_UsedByAnotherOrder",
    "FieldIsNotEnough",
};

// TESSARO_SOURCE_DIR is joined to the subfolder by adjacent string literal concatenation, so it
// must expand to a string literal.
QString shippedFolder()
{
    return QStringLiteral(TESSARO_SOURCE_DIR "/systemdata");
}

// Returns the text of column in the first row of table whose keyColumn equals key, scanning rows
// in order. It returns a marker string instead of failing for a missing table, no matching row or
// a NULL cell. A wrong lookup then shows up as a mismatched value in the EXPECT that uses it, and
// lookups can be chained.
QString cell(const SystemDataSet &set, const QString &table, const QString &keyColumn, const QString &key,
             const QString &column)
{
    const SystemDataTable *t = set.table(table);
    if (!t)
        return QStringLiteral("<no table>");
    for (int r = 0; r < t->rows.size(); ++r) {
        // value returns an optional, so a row whose key cell is NULL never equals key.
        if (t->value(r, keyColumn) == key)
            return t->value(r, column).value_or(QStringLiteral("<null>"));
    }
    return QStringLiteral("<no row>");
}

TEST(SystemDataFilesTest, ShippedFolderLoadsWithEveryModule)
{
    SystemDataSet set;
    SystemDataError error;
    ASSERT_TRUE(SystemDataFiles::load(shippedFolder(), &set, &error)) << error.toString().toStdString();

    const SystemDataTable *modules = set.table(QStringLiteral("Module"));
    ASSERT_NE(modules, nullptr);
    QSet<QString> codes;
    for (int r = 0; r < modules->rows.size(); ++r)
        codes.insert(*modules->value(r, QStringLiteral("ModuleCode")));
    for (const char *code : tessaro::test::RequiredModuleCodes)
        EXPECT_TRUE(codes.contains(QLatin1String(code))) << code;

    QSet<QString> hints;
    const SystemDataTable *hintTable = set.table(QStringLiteral("InterfaceHint"));
    ASSERT_NE(hintTable, nullptr);
    for (int r = 0; r < hintTable->rows.size(); ++r)
        hints.insert(*hintTable->value(r, QStringLiteral("InterfaceHintCode")));
    for (const char *code : kRequiredHintCodes)
        EXPECT_TRUE(hints.contains(QLatin1String(code))) << code;

    // The phrase table has exactly the eight language columns.
    const SystemDataTable *languages = set.table(QStringLiteral("SystemLanguage"));
    ASSERT_NE(languages, nullptr);
    QStringList columns;
    for (const SystemDataColumn &c : languages->columns)
        columns << c.name;
    // Joining the names makes the check exact and order-sensitive: an extra, missing or reordered
    // language column changes the string.
    EXPECT_EQ(columns.join(QLatin1Char(',')).toStdString(),
              "Chinese,English,French,Spanish,Russian,Arabic,Portuguese,TraditionalChinese");

    // System lists are numbered below every business module; maps of the blocks sit on multiples of 1000.
    for (int r = 0; r < modules->rows.size(); ++r) {
        const int no = modules->value(r, QStringLiteral("ModuleNo"))->toInt();
        const QString code = *modules->value(r, QStringLiteral("ModuleCode"));
        // frmMapSystemNavigation is exempt; any other map module numbered, for example, 11000
        // passes and 11500 fails.
        if (code.startsWith(QLatin1String("frmMap")) && code != QLatin1String("frmMapSystemNavigation")) {
            EXPECT_EQ(no % 1000, 0) << code.toStdString();
        }
    }

    // References written as codes arrive as numbers.
    const QString purchase = cell(set, QStringLiteral("Module"), QStringLiteral("ModuleCode"),
                                  QStringLiteral("frmPurchaseOrder"), QStringLiteral("ModuleNo"));
    // Each lookup feeds its text into the next: purchase order code to its ModuleNo, to
    // EditableModule.ReportModuleNo, to that module's code. The final code matches only if
    // ReportModuleNo holds the number of frmReportPurchaseOrder.
    const QString report = cell(set, QStringLiteral("EditableModule"), QStringLiteral("ModuleNo"), purchase,
                                QStringLiteral("ReportModuleNo"));
    EXPECT_EQ(cell(set, QStringLiteral("Module"), QStringLiteral("ModuleNo"), report, QStringLiteral("ModuleCode")),
              QStringLiteral("frmReportPurchaseOrder"));
    // The purchase order's ModuleTypeNo must equal the number of the type coded Order, showing
    // that the code written in the file was replaced by that number.
    EXPECT_EQ(cell(set, QStringLiteral("Module"), QStringLiteral("ModuleCode"), QStringLiteral("frmPurchaseOrder"),
                   QStringLiteral("ModuleTypeNo")),
              cell(set, QStringLiteral("ModuleType"), QStringLiteral("ModuleTypeCode"), QStringLiteral("Order"),
                   QStringLiteral("ModuleTypeNo")));
}

// A reference field shows a field of the referenced module that the query can select: a column, a
// reference (the join goes on), or the number, code and name the client synthesises for a list without
// a key; never a placeholder or a computed column.
TEST(SystemDataFilesTest, ShippedReferencesNameColumnsOfTheirModules)
{
    SystemDataSet set;
    SystemDataError error;
    ASSERT_TRUE(SystemDataFiles::load(shippedFolder(), &set, &error)) << error.toString().toStdString();
    const SystemDataTable *modules = set.table(QStringLiteral("Module"));
    const SystemDataTable *fields = set.table(QStringLiteral("ModuleField"));
    ASSERT_TRUE(modules && fields);

    QHash<QString, QSet<QString>> columns;   // module number -> column names
    // Modules with at least one field whose FieldUseTypeNo is the PrimaryKey use type; these get
    // no synthesised No, Code and Name names.
    QSet<QString> withKey;
    for (int r = 0; r < fields->rows.size(); ++r) {
        const QString module = *fields->value(r, QStringLiteral("ModuleNo"));
        // The PrimaryKey use-type number is looked up through cell for each row; the comparison is
        // against an optional, so a NULL FieldUseTypeNo counts as no key.
        if (fields->value(r, QStringLiteral("FieldUseTypeNo")) == cell(set, QStringLiteral("FieldUseType"),
                QStringLiteral("FieldUseTypeCode"), QStringLiteral("PrimaryKey"), QStringLiteral("FieldUseTypeNo")))
            withKey.insert(module);
        // A field with RefModuleNo 0 but a non-empty OriFieldName counts as computed and is left
        // out. IsTempField must equal exactly 0 for the name to be added, so a NULL also excludes
        // it.
        const bool computed = fields->value(r, QStringLiteral("RefModuleNo")) == QStringLiteral("0")
            && !fields->value(r, QStringLiteral("OriFieldName")).value_or(QString()).isEmpty();
        if (!computed && fields->value(r, QStringLiteral("IsTempField")) == QStringLiteral("0"))
            columns[module].insert(*fields->value(r, QStringLiteral("FieldName")));
    }
    for (int r = 0; r < modules->rows.size(); ++r) {
        const QString module = *modules->value(r, QStringLiteral("ModuleNo"));
        const QString table = modules->value(r, QStringLiteral("TableName")).value_or(QString());
        // A module with a table but no key field gets names built from its table name: a TableName
        // of Goods adds GoodsNo, GoodsCode and GoodsName.
        if (!table.isEmpty() && !withKey.contains(module))
            columns[module] << table + QLatin1String("No") << table + QLatin1String("Code") << table + QLatin1String("Name");
    }
    int checked = 0;
    for (int r = 0; r < fields->rows.size(); ++r) {
        const QString ref = *fields->value(r, QStringLiteral("RefModuleNo"));
        const QString ori = fields->value(r, QStringLiteral("OriFieldName")).value_or(QString());
        // RefModuleNo 0 or an empty OriFieldName means the field shows nothing of another module,
        // so there is nothing to check.
        if (ref == QLatin1String("0") || ori.isEmpty())
            continue;
        ++checked;
        // columns.value gives an empty set for a module with no entry, so a reference into such a
        // module fails here.
        EXPECT_TRUE(columns.value(ref).contains(ori))
            << "module " << fields->value(r, QStringLiteral("ModuleNo"))->toStdString() << " field "
            << fields->value(r, QStringLiteral("FieldName"))->toStdString() << " shows " << ori.toStdString()
            << " of module " << ref.toStdString();
    }
    // Keeps the test from passing with nothing checked, for instance if no field row met the
    // reference condition.
    EXPECT_GT(checked, 100);
}

// ---------------------------------------------------------------- small fixture folders

const char *const kFixtureSchema = R"(# fixture schema
table ModuleType key ModuleTypeNo code ModuleTypeCode
  ModuleTypeNo    int            required
  ModuleTypeCode  varchar(255)   required
table Module key ModuleNo code ModuleCode
  ModuleNo        int            required
  ModuleCode      varchar(255)   required
  ModuleName      nvarchar(3072) required translated
  ModuleTypeNo    int            required ref ModuleType
  VisibleFlag     bit            default 1
  ShortCode       varchar(4)     unique
table ModuleField key ModuleNo,TableNo,FieldName owner ModuleNo serial SerialNo per ModuleNo,TableNo
  ModuleNo        int            required ref Module
  TableNo         int            required default 1
  SerialNo        int            required
  FieldName       varchar(255)   required
  Width           numeric(18,2)
  Hint            nvarchar(3072)
  RefModuleNo     int            default 0 ref Module
table FieldTemplate key FieldName like ModuleField drop ModuleNo,TableNo,SerialNo
table MapDetail key ModuleNo,SerialNo owner ModuleNo
  ModuleNo        int            required ref Module
  SerialNo        int            required
  SubModuleNo     int            default 0 ref? Module
)";

// A table block: the header names the table and the order of its columns, then each line is one
// pipe-separated row. The third row shows that a comment line inside the block is skipped and that
// an escaped leading # is kept as text, giving the code #Other.
const char *const kTypes = "[ModuleType | ModuleTypeNo | ModuleTypeCode]\n"
                           "1 | BaseData\n"
                           "2 | Order\n"
                           "# a comment line inside a table block\n"
                           "3 | \\#Other\n";

// Record blocks take one Column: value per line, and a table block fills several ModuleField rows.
// The ModuleField rows take ModuleNo from the file's module and SerialNo counted per
// ModuleNo,TableNo. The file exercises code references resolved to numbers and escapes in Hint. It
// also shows that an empty numeric cell and ~ both mean NULL, and that the ref? column SubModuleNo
// accepts 77 with no matching module.
const char *const kGoods = "# goods\n"
                           "[Module]\n"
                           "ModuleNo: 10001\n"
                           "ModuleCode: frmGoods\n"
                           "ModuleName: 商品\n"
                           "ModuleTypeNo: BaseData\n"
                           "ShortCode: AB\n"
                           "\n"
                           "[ModuleField]\n"
                           "FieldName: GoodsTypeNo\n"
                           "RefModuleNo: frmGoodsType\n"
                           "Hint: a \\| b\\sc\\n\n"
                           "\n"
                           "[ModuleField | TableNo | FieldName | Width]\n"
                           "1 | Price | 12.5\n"
                           "2 | Remark | \n"
                           "1 | Cost | ~\n"
                           "\n"
                           "[MapDetail | SerialNo | SubModuleNo]\n"
                           "1 | 77\n"
                           "2 | frmGoodsType\n";

// Gives its type by number rather than code; its ModuleCode is the one kGoods refers to from the
// other file.
const char *const kGoodsType = "[Module]\n"
                               "ModuleNo: 10002\n"
                               "ModuleCode: frmGoodsType\n"
                               "ModuleName: 商品类别\n"
                               "ModuleTypeNo: 1\n";

using Files = std::map<QString, QString>;

// Keyed by path relative to the folder root, so a BadCase can replace one file or add a new one by
// assigning to its path.
Files goodFixture()
{
    return {{QStringLiteral("schema.sd"), QString::fromUtf8(kFixtureSchema)},
            {QStringLiteral("tables/ModuleType.sd"), QString::fromUtf8(kTypes)},
            {QStringLiteral("modules/11000-goods/frmGoods.sd"), QString::fromUtf8(kGoods)},
            {QStringLiteral("modules/11000-goods/frmGoodsType.sd"), QString::fromUtf8(kGoodsType)}};
}

// Creates each parent folder before writing and writes UTF-8 so the Chinese module names keep
// their text. ASSERT_TRUE in a void helper returns only from this helper, so the calling test
// carries on after a failed open.
void writeFolder(const QString &root, const Files &files)
{
    for (const auto &[name, text] : files) {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
}

TEST(SystemDataFilesTest, FixtureValuesAreResolvedDefaultedAndNumbered)
{
    tessaro::test::TempDir dir;
    writeFolder(dir.path(), goodFixture());
    SystemDataSet set;
    SystemDataError error;
    ASSERT_TRUE(SystemDataFiles::load(dir.path(), &set, &error)) << error.toString().toStdString();

    const SystemDataTable *module = set.table(QStringLiteral("Module"));
    ASSERT_NE(module, nullptr);
    // Rows in path order; the type code became its number; defaults filled; translated copies added.
    EXPECT_EQ(module->value(0, QStringLiteral("ModuleCode")), QStringLiteral("frmGoods"));
    EXPECT_EQ(module->value(0, QStringLiteral("ModuleTypeNo")), QStringLiteral("1"));
    EXPECT_EQ(module->value(0, QStringLiteral("VisibleFlag")), QStringLiteral("1"));
    EXPECT_GE(module->columnIndex(QStringLiteral("ModuleName_TraditionalChinese")), 0);
    // The translated copies exist as columns but hold no value.
    EXPECT_FALSE(module->value(0, QStringLiteral("ModuleName_English")).has_value());

    const SystemDataTable *fields = set.table(QStringLiteral("ModuleField"));
    ASSERT_NE(fields, nullptr);
    // GoodsTypeNo comes from the record block; Price, Remark and Cost come from the table block,
    // in file order.
    ASSERT_EQ(fields->rows.size(), 4);
    // Owner and serial numbers per module table, references and escapes.
    EXPECT_EQ(fields->value(0, QStringLiteral("ModuleNo")), QStringLiteral("10001"));
    // Serial numbers count per ModuleNo,TableNo: in table 1, GoodsTypeNo gets 1, Price 2 and Cost
    // 3, while Remark, alone in table 2, gets 1.
    EXPECT_EQ(fields->value(0, QStringLiteral("SerialNo")), QStringLiteral("1"));
    EXPECT_EQ(fields->value(0, QStringLiteral("RefModuleNo")), QStringLiteral("10002"));
    // The file text a \| b\sc\n reads back with \| as a literal pipe, \s as a space and \n as a
    // newline.
    EXPECT_EQ(fields->value(0, QStringLiteral("Hint")), QStringLiteral("a | b c\n"));
    EXPECT_EQ(fields->value(1, QStringLiteral("SerialNo")), QStringLiteral("2"));
    EXPECT_EQ(fields->value(1, QStringLiteral("Width")), QStringLiteral("12.5"));
    EXPECT_EQ(fields->value(2, QStringLiteral("TableNo")), QStringLiteral("2"));
    EXPECT_EQ(fields->value(2, QStringLiteral("SerialNo")), QStringLiteral("1"));
    EXPECT_FALSE(fields->value(2, QStringLiteral("Width")).has_value());   // empty number = NULL
    EXPECT_EQ(fields->value(3, QStringLiteral("SerialNo")), QStringLiteral("3"));
    EXPECT_FALSE(fields->value(3, QStringLiteral("Width")).has_value());   // ~ = NULL

    const SystemDataTable *types = set.table(QStringLiteral("ModuleType"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->rows.size(), 3);
    // The \# escape stops the leading # from starting a comment.
    EXPECT_EQ(types->value(2, QStringLiteral("ModuleTypeCode")), QStringLiteral("#Other"));

    const SystemDataTable *templ = set.table(QStringLiteral("FieldTemplate"));
    ASSERT_NE(templ, nullptr);
    // FieldTemplate takes ModuleField's columns through like, minus the dropped ones.
    EXPECT_EQ(templ->columnIndex(QStringLiteral("ModuleNo")), -1);
    EXPECT_GE(templ->columnIndex(QStringLiteral("RefModuleNo")), 0);

    const SystemDataTable *map = set.table(QStringLiteral("MapDetail"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->value(0, QStringLiteral("SubModuleNo")), QStringLiteral("77"));   // a decoration
    // A code in a ref? column is still resolved to the module number.
    EXPECT_EQ(map->value(1, QStringLiteral("SubModuleNo")), QStringLiteral("10002"));
}

struct BadCase
{
    const char *name;
    const char *file;       // the file replaced or added
    const char *content;
    const char *errorFile;  // expected file of the error
    int errorLine;
    const char *errorText;  // expected part of the message
};

// Several cases collide with the rest of goodFixture: number 10001, code frmGoods and ShortCode AB
// already belong to frmGoods.sd. The frmGoods2.sd, 12000-other and Extra.sd paths are added files,
// not replacements.
const BadCase kBadCases[] = {
    {"row with too few cells", "tables/ModuleType.sd",
     "[ModuleType | ModuleTypeNo | ModuleTypeCode]\n1 | BaseData\n2\n", "tables/ModuleType.sd", 3, "cells"},
    {"record line without colon", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode frmGoodsType\n", "modules/11000-goods/frmGoodsType.sd", 3,
     "Column: value"},
    {"unknown table", "tables/Extra.sd", "# x\n\n[NoSuchTable]\nA: 1\n", "tables/Extra.sd", 3, "unknown table"},
    {"unknown column", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\nColour: red\n",
     "modules/11000-goods/frmGoodsType.sd", 6, "no column 'Colour'"},
    {"column written twice", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleName: y\nModuleTypeNo: 1\n",
     "modules/11000-goods/frmGoodsType.sd", 5, "twice"},
    {"duplicate module number", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10001\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n",
     "modules/11000-goods/frmGoodsType.sd", 2, "duplicate key ModuleNo = 10001"},
    {"duplicate module code", "modules/12000-other/frmGoods.sd",
     "[Module]\nModuleNo: 10003\nModuleCode: frmGoods\nModuleName: x\nModuleTypeNo: 1\n",
     "modules/12000-other/frmGoods.sd", 3, "duplicate ModuleCode 'frmGoods'"},
    {"file not named after its module", "modules/11000-goods/frmGoods2.sd",
     "[Module]\nModuleNo: 10003\nModuleCode: frmGoodsX\nModuleName: x\nModuleTypeNo: 1\n",
     "modules/11000-goods/frmGoods2.sd", 3, "named frmGoodsX.sd"},
    {"duplicate code in a table file", "tables/ModuleType.sd",
     "[ModuleType | ModuleTypeNo | ModuleTypeCode]\n1 | BaseData\n2 | Order\n3 | Order\n", "tables/ModuleType.sd",
     4, "duplicate ModuleTypeCode 'Order'"},
    {"duplicate field of a module table", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n"
     "[ModuleField]\nFieldName: A\n[ModuleField]\nFieldName: A\n",
     "modules/11000-goods/frmGoodsType.sd", 9, "duplicate key ModuleNo,TableNo,FieldName = 10002,1,A"},
    {"reference to a missing module code", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n"
     "[ModuleField]\nFieldName: A\nRefModuleNo: frmNothing\n",
     "modules/11000-goods/frmGoodsType.sd", 8, "RefModuleNo: no Module with code 'frmNothing'"},
    {"reference to a missing module number", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n"
     "[ModuleField | FieldName | RefModuleNo]\nA | 0\nB | 12345\n",
     "modules/11000-goods/frmGoodsType.sd", 8, "RefModuleNo: no Module numbered 12345"},
    {"bit value out of range", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\nVisibleFlag: 2\n",
     "modules/11000-goods/frmGoodsType.sd", 6, "not 0 or 1"},
    {"too many decimal places", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n"
     "[ModuleField | FieldName | Width]\nA | 1.234\n",
     "modules/11000-goods/frmGoodsType.sd", 7, "does not fit numeric(18,2)"},
    {"text too long", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\nShortCode: ABCDE\n",
     "modules/11000-goods/frmGoodsType.sd", 6, "longer than 4"},
    {"repeated unique value", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\nShortCode: AB\n",
     "modules/11000-goods/frmGoodsType.sd", 6, "duplicate ShortCode 'AB'"},
    {"required value missing", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleTypeNo: 1\n",
     "modules/11000-goods/frmGoodsType.sd", 1, "ModuleName of table Module needs a value"},
    {"module file without module", "modules/11000-goods/frmGoodsType.sd",
     "# only fields\n[ModuleField]\nModuleNo: 10001\nFieldName: X\n", "modules/11000-goods/frmGoodsType.sd", 2,
     "must begin with a [Module] block"},
    {"two modules in one file", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n"
     "[Module]\nModuleNo: 10003\nModuleCode: frmOther\nModuleName: y\nModuleTypeNo: 1\n",
     "modules/11000-goods/frmGoodsType.sd", 6, "holds one module"},
    {"owner column naming another module", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n"
     "[ModuleField]\nModuleNo: 10001\nFieldName: X\n",
     "modules/11000-goods/frmGoodsType.sd", 7, "not the module of this file"},
    {"line outside any block", "tables/Extra.sd", "ModuleTypeNo: 3\n", "tables/Extra.sd", 1, "outside any block"},
    {"unknown escape", "tables/ModuleType.sd", "[ModuleType | ModuleTypeNo | ModuleTypeCode]\n1 | Base\\qData\n",
     "tables/ModuleType.sd", 2, "unknown escape"},
    {"unsafe module code", "modules/11000-goods/frmGoodsType.sd",
     "[Module]\nModuleNo: 10002\nModuleCode: ../frmGoodsType\nModuleName: x\nModuleTypeNo: 1\n",
     "modules/11000-goods/frmGoodsType.sd", 3, "only letters, digits"},
    {"unknown type in the schema", "schema.sd", "table T key A\n  A int\n  B money\n", "schema.sd", 3,
     "unknown column type 'money'"},
    {"schema key that is no column", "schema.sd", "table T key A,B\n  A int\n", "schema.sd", 0,
     "key column B is not a column"},
};

TEST(SystemDataFilesTest, BadFoldersAreRefusedWithFileAndLine)
{
    for (const BadCase &c : kBadCases) {
        SCOPED_TRACE(c.name);
        tessaro::test::TempDir dir;
        Files files = goodFixture();
        // Assigning by path replaces an existing fixture file or adds a new one.
        files[QString::fromUtf8(c.file)] = QString::fromUtf8(c.content);
        writeFolder(dir.path(), files);

        SystemDataSet set;
        // A sentinel table lets the test see that a refused load leaves the caller's set as it was
        // instead of partly filled.
        set.tables << SystemDataTable{QStringLiteral("untouched"), {}, {}, {}, {}};
        SystemDataError error;
        ASSERT_FALSE(SystemDataFiles::load(dir.path(), &set, &error));
        EXPECT_EQ(error.file.toStdString(), c.errorFile);
        EXPECT_EQ(error.line, c.errorLine);
        // Only a part of the message is required, so the rest of its wording can change without
        // breaking the case.
        EXPECT_NE(error.message.indexOf(QString::fromUtf8(c.errorText)), -1) << error.toString().toStdString();
        ASSERT_EQ(set.tables.size(), 1);   // nothing half-loaded
        EXPECT_EQ(set.tables.first().name, QStringLiteral("untouched"));
    }
}

TEST(SystemDataFilesTest, RelativeFolderIsRead)
{
    tessaro::test::TempDir dir;
    writeFolder(dir.path(), goodFixture());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    SystemDataSet set;
    SystemDataError error;
    const bool ok = SystemDataFiles::load(QStringLiteral("."), &set, &error);
    // The old working folder is restored before asserting, so a failure does not leave later tests
    // running in the temporary folder.
    QDir::setCurrent(before);
    ASSERT_TRUE(ok) << error.toString().toStdString();
    EXPECT_EQ(set.table(QStringLiteral("Module"))->rows.size(), 2);
}

TEST(SystemDataFilesTest, MissingFolderIsRefused)
{
    tessaro::test::TempDir dir;
    SystemDataError error;
    // Passes a null set and a folder that does not exist; the test expects refusal, with the error
    // charged to schema.sd.
    EXPECT_FALSE(SystemDataFiles::load(dir.file(QStringLiteral("none")), nullptr, &error));
    EXPECT_EQ(error.file, QStringLiteral("schema.sd"));
}

}
