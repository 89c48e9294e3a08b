// Reference inputs and grid columns filled from the selection lists, the quick list, and the
// pieces of the two-key list editor.
#include "SelectionTestSupport.h"

#include "client/remote/HintTable.h"
#include "client/selection/TBaseDataWithTwoKeyFieldClass.h"
#include "client/selection/TBaseSelectClass.h"
#include "client/selection/TfrmSelectBaseData.h"

#include <QLineEdit>
#include "client/windows/base/ClickLabel.h"
#include "client/windows/messages/TfrmFloatMessage.h"
#include "client/windows/messages/TfrmPopupButtonList.h"
#include "core/metadata/ModuleRegistry.h"
#include "client/app/Modules.h"

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Drives the reference-selection handlers end to end against an in-memory module registry. The
// fixture registers supplier, material, purchase-line and two-key component modules with their
// fields, plus a selection source over three supplier rows. Each handler opens its selection list
// as a modal window and returns only once that window is closed. So each test first queues a
// keystroke script with chooseRow, chooseText or cancel, then calls the handler. Results are read
// back from small data sets whose untouched columns start null, so each assertion shows exactly
// which columns a choice wrote.
constexpr int SupplierNo = 52011;
constexpr int PurchaseNo = 53002;
constexpr int MaterialNo = 51020;
constexpr int SelfMadeNo = 51022;
constexpr int ComponentNo = 51024;

// Adds a visible field at the next free position (the module's current field count), so fields
// keep the order they are added in. A non-zero ref together with a key field makes it a reference
// field, while ref 0 leaves it a plain column.
TModuleFieldClass *addField(ModuleRegistry &r, int module, const char *name, int ref = 0, const char *key = "",
                            const char *ori = "", bool edit = false)
{
    int counter = r.moduleFieldCount(module, 1);
    TModuleFieldClass *f = r.AddModuleField(module, 1, QString::fromLatin1(name), counter);
    f->RefModuleNo = ref;
    f->KeyFieldName = QString::fromLatin1(key);
    f->OriFieldName = QString::fromLatin1(ori);
    f->EditFlag = edit;
    f->VisibleFlag = true;
    f->ColumnWidth = 80;
    f->FieldCaption = QString::fromLatin1(name);
    return f;
}

void addModule(ModuleRegistry &r, int no, const char *code, const char *key, const char *codeField, const char *nameField,
               const char *table, const char *price = "")
{
    auto m = std::make_unique<TModuleClass>();
    m->ModuleNo = no;
    m->ModuleCode = QString::fromLatin1(code);
    // The name is the code without its first three characters, so frmSupplier gives Supplier.
    m->ModuleName = QString::fromLatin1(code).mid(3);
    m->ModuleTypeCode = QStringLiteral("BaseData");
    m->PrimaryKeyField = QString::fromLatin1(key);
    m->PrimaryCodeField = QString::fromLatin1(codeField);
    m->PrimaryNameField = QString::fromLatin1(nameField);
    m->TableName = QString::fromLatin1(table);
    m->PriceField = QString::fromLatin1(price);
    m->EditDateField = QStringLiteral("EditDate");
    r.AddModule(std::move(m));
}

// Three suppliers keyed 10, 11 and 12, coded S01 to S03, with raw prices 125000, 250000 and
// 375000. The tests pick them by position in this order.
DataSet suppliers()
{
    DataSet d({FieldDef::make(QStringLiteral("SupplierNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("SupplierCode"), FieldKind::Text),
               FieldDef::make(QStringLiteral("SupplierName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("Price"), FieldKind::Currency)});
    const char *names[] = {"华丰纺织", "利民辅料", "东方布业"};
    for (int i = 0; i < 3; ++i) {
        const int r = d.appendRow();
        d.setInt32(r, 0, 10 + i);
        d.setText(r, 1, QStringLiteral("S0%1").arg(i + 1));
        d.setText(r, 2, QString::fromUtf8(names[i]));
        d.setCurrency(r, 3, Currency::fromRaw((i + 1) * 125000));
    }
    d.setKeyColumns({0});
    return d;
}

DataSet purchaseLine()
{
    DataSet d({FieldDef::make(QStringLiteral("SupplierNo"), FieldKind::Int32),
               FieldDef::make(QStringLiteral("SupplierCode"), FieldKind::Text),
               FieldDef::make(QStringLiteral("SupplierName"), FieldKind::Text),
               FieldDef::make(QStringLiteral("Price"), FieldKind::Currency),
               FieldDef::make(QStringLiteral("Remark"), FieldKind::Text)});
    // One row whose only value is the remark. Every other column starts null and shows whether a
    // handler wrote it, while the remark shows that unrelated columns survive.
    d.appendRow();
    d.setText(0, 4, QStringLiteral("保留"));
    return d;
}

class HandlersTest : public SelectionFixture
{
protected:
    void SetUp() override
    {
        SelectionFixture::SetUp();
        auto r = std::make_unique<ModuleRegistry>();
        addModule(*r, MaterialNo, "frmMaterial", "MaterialNo", "MaterialCode", "MaterialName", "Material");
        addModule(*r, SelfMadeNo, "frmSelfMadeMaterial", "MaterialNo", "MaterialCode", "MaterialName", "Material");
        addModule(*r, SupplierNo, "frmSupplier", "SupplierNo", "SupplierCode", "SupplierName", "Supplier", "Price");
        addModule(*r, PurchaseNo, "frmPurchaseLine", "LineNo", "", "", "PurchaseLine", "Price");
        // A two-part key, with the fields below tying SelfMadeMaterialNo to the self-made module
        // and the material fields to the material module. TwoKeyListPieces expects modulesOf to
        // find these two in that order.
        addModule(*r, ComponentNo, "frmSelfMadeMaterialComponent", "SelfMadeMaterialNo,MaterialNo", "", "", "Component");
        addField(*r, PurchaseNo, "SupplierNo");
        // Both display fields are tied to the supplier through the SupplierNo key field, which is
        // why writing or clearing one reference also fills or empties the other and the key
        // column.
        supplierName = addField(*r, PurchaseNo, "SupplierName", SupplierNo, "SupplierNo", "r1.SupplierName");
        supplierCode = addField(*r, PurchaseNo, "SupplierCode", SupplierNo, "SupplierNo", "r1.SupplierCode");
        addField(*r, PurchaseNo, "Price");
        addField(*r, PurchaseNo, "Remark");
        addField(*r, ComponentNo, "SelfMadeMaterialNo", SelfMadeNo, "SelfMadeMaterialNo", "MaterialNo");
        addField(*r, ComponentNo, "SelfMadeMaterialName", SelfMadeNo, "SelfMadeMaterialNo", "MaterialName");
        addField(*r, ComponentNo, "MaterialNo", MaterialNo, "MaterialNo");
        addField(*r, ComponentNo, "MaterialCode", MaterialNo, "MaterialNo", "r2.MaterialCode");
        addField(*r, ComponentNo, "MaterialName", MaterialNo, "MaterialNo");
        addField(*r, ComponentNo, "Specification", MaterialNo, "MaterialNo");
        // Quantity is the only field flagged editable, and it is the only column listColumns keeps
        // besides the material's code and name.
        addField(*r, ComponentNo, "Quantity", 0, "", "", true);
        addField(*r, ComponentNo, "SerialNo");
        addField(*r, ComponentNo, "EditDate");
        InstallModuleRegistry(std::move(r));
        supplierRows = suppliers();
        SelectionSource s;
        s.moduleNo = SupplierNo;
        s.moduleCode = QStringLiteral("frmSupplier");
        s.moduleName = QStringLiteral("供应商");
        s.keyFields = QStringLiteral("SupplierNo");
        s.codeField = QStringLiteral("SupplierCode");
        s.nameField = QStringLiteral("SupplierName");
        // The source points at the fixture's own rows, so supplierRows must be filled first and
        // outlive any use of this source in sources.
        s.rows = &supplierRows;
        setDefaultSelectionColumns(s);
        sources[s.moduleCode] = s;
    }

    void TearDown() override
    {
        // Installing an empty registry keeps these modules out of later tests that look modules up
        // globally.
        InstallModuleRegistry(std::make_unique<ModuleRegistry>());
        SelectionFixture::TearDown();
    }

    DataSet supplierRows;
    TModuleFieldClass *supplierName = nullptr;
    TModuleFieldClass *supplierCode = nullptr;
};

// Queues a script for the next modal selection window: it types the text into the search box and
// presses Return to take the match. It must be queued before the handler call, because that call
// blocks until the window closes.
void chooseText(const QString &text)
{
    whenModalShows([text](QWidget *w) {
        auto *form = qobject_cast<TfrmSelectBaseData *>(w);
        form->searchEdit()->setText(text);
        pressKey(form->searchEdit(), Qt::Key_Return);
    });
}

// Moves the highlight down from the first row `down` times and accepts. chooseRow(1) takes the
// supplier keyed 11, and chooseRow(2) takes the one keyed 12.
void chooseRow(int down)
{
    whenModalShows([down](QWidget *w) {
        auto *form = qobject_cast<TfrmSelectBaseData *>(w);
        for (int i = 0; i < down; ++i)
            pressKey(form->searchEdit(), Qt::Key_Down);
        pressKey(form->searchEdit(), Qt::Key_Return);
    });
}

// Escape closes the next modal selection window without a choice.
void cancel()
{
    whenModalShows([](QWidget *w) { pressKey(w, Qt::Key_Escape); });
}

}

TEST_F(HandlersTest, EditInputsWriteTheReferenceAndItsDisplayFields)
{
    DataSet line = purchaseLine();
    chooseRow(1);
    // Given the field, the data set and row 0, the handler writes the chosen key into SupplierNo
    // and copies the tied code and name from the source row.
    const ReferenceChoice choice = TBaseSelectClass::DBButtonEditSelectData(*supplierName, line, 0);
    ASSERT_TRUE(choice.chosen);
    EXPECT_EQ(choice.tag, 11);
    EXPECT_EQ(choice.displayText, QStringLiteral("利民辅料"));
    EXPECT_EQ(line.keyText(0, 0), QStringLiteral("11"));
    EXPECT_EQ(line.text(0, 1), QStringLiteral("S02"));
    EXPECT_EQ(line.text(0, 2), QStringLiteral("利民辅料"));
    EXPECT_TRUE(line.isNull(0, 3));  // the price is not tied to the reference
    EXPECT_EQ(line.text(0, 4), QStringLiteral("保留"));

    // Esc changes nothing in a data-bound input.
    cancel();
    EXPECT_FALSE(TBaseSelectClass::DBButtonEditSelectData(*supplierName, line, 0).chosen);
    EXPECT_EQ(line.text(0, 2), QStringLiteral("利民辅料"));

    // A read-only field offers no list.
    supplierName->ReadOnlyFlag = true;
    EXPECT_FALSE(TBaseSelectClass::DBButtonEditSelectData(*supplierName, line, 0).chosen);
    // The flag is restored because the same fixture field is used by the calls below.
    supplierName->ReadOnlyFlag = false;

    // Writing back "nothing" empties the key and every tied field; a key found in the library.
    EXPECT_EQ(TBaseSelectClass::WriteReference(*supplierCode, nullptr, -1, line, 0), 0);
    EXPECT_TRUE(line.isNull(0, 0));
    EXPECT_TRUE(line.isNull(0, 1));
    EXPECT_TRUE(line.isNull(0, 2));
    // The key text is looked up in the supplier rows. 12 is found and returns 12 with its name; 99
    // is not found, so the call returns 0 and empties the tied fields again.
    EXPECT_EQ(TBaseSelectClass::WriteReferenceKey(*supplierCode, QStringLiteral("12"), line, 0), 12);
    EXPECT_EQ(line.text(0, 2), QStringLiteral("东方布业"));
    EXPECT_EQ(TBaseSelectClass::WriteReferenceKey(*supplierCode, QStringLiteral("99"), line, 0), 0);
    EXPECT_TRUE(line.isNull(0, 2));
}

TEST_F(HandlersTest, SearchInputsAndGridColumns)
{
    chooseRow(2);
    // Without a data set, this variant only reports the choice: the key text, the integer tag and
    // the display name of the third supplier.
    ReferenceChoice choice = TBaseSelectClass::ButtonEditSelectData(*supplierName);
    EXPECT_TRUE(choice.chosen);
    EXPECT_EQ(choice.keyText, QStringLiteral("12"));
    EXPECT_EQ(choice.tag, 12);
    EXPECT_EQ(choice.displayText, QStringLiteral("东方布业"));
    // Esc clears a search input: no tag, no text.
    cancel();
    choice = TBaseSelectClass::ButtonEditSelectData(*supplierName);
    EXPECT_FALSE(choice.chosen);
    EXPECT_EQ(choice.tag, 0);
    EXPECT_EQ(choice.displayText, QString());

    // The grid column also takes the price, since both modules have one.
    DataSet lines = purchaseLine();
    // A second, empty row receives the choice, while row 0 must stay untouched.
    lines.appendRow();
    chooseText(QStringLiteral("华丰"));
    // The search text matches the first supplier, whose raw price 125000 is copied into the Price
    // column.
    EXPECT_TRUE(TBaseSelectClass::DBGridEhColumn_OnEditButtonClick(*supplierName, lines, 1));
    EXPECT_EQ(lines.text(1, 2), QStringLiteral("华丰纺织"));
    EXPECT_EQ(lines.currencyValue(1, 3), Currency::fromRaw(125000));
    EXPECT_TRUE(lines.isNull(0, 2));
}

TEST_F(HandlersTest, QuickListAndSumFields)
{
    // Thirty generated goods rows. lines(n) builds a quick list over the first n of them.
    DataSet many = generatedGoods(30);
    const SelectionSource s = goodsSource(many);
    const auto lines = [&s](int count) {
        RowList rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(i);
        return TBaseSelectClass::QuickListLines(s, rows);
    };
    const QStringList thirty = lines(30);
    ASSERT_EQ(thirty.size(), 25);
    EXPECT_EQ(thirty.first(), QStringLiteral("1=") + many.text(0, 2));
    EXPECT_EQ(thirty[23], QStringLiteral("24=") + many.text(23, 2));
    EXPECT_EQ(thirty.last(), QStringLiteral("0=更多(6)"));
    EXPECT_EQ(lines(25).size(), 25);  // all 25 reachable
    EXPECT_EQ(lines(25).last(), QStringLiteral("25=") + many.text(24, 2));
    // With 26 rows the 25th row no longer fits beside the 0 entry, so that entry counts 26 - 24 =
    // 2.
    EXPECT_EQ(lines(26).last(), QStringLiteral("0=更多(2)"));
    EXPECT_EQ(lines(3).size(), 3);

    // The quick list next to an input: a click hands over the record's key and name.
    QLineEdit input;
    input.show();
    QString pickedKey;
    QString pickedName;
    // The quick list for the supplier field shows the three suppliers. The callback receives the
    // clicked record's key and name.
    TBaseSelectClass::PopupBaseDataToSelect(&input, *supplierName, [&](const QString &key, const QString &name) {
        pickedKey = key;
        pickedName = name;
    });
    TfrmPopupButtonList &popup = TfrmPopupButtonList::instance();
    ASSERT_TRUE(popup.isVisible());
    ASSERT_EQ(popup.visibleControls().size(), 3);
    // Clicking the second label picks the supplier keyed 11 and also hides the popup.
    popup.labelControls()[1]->click();
    EXPECT_EQ(pickedKey, QStringLiteral("11"));
    EXPECT_EQ(pickedName, QStringLiteral("利民辅料"));
    EXPECT_FALSE(popup.isVisible());
    // The list watches the pointer while it shows (it hides 10 ms after a leave), then lets go.
    TBaseSelectClass::PopupBaseDataToSelect(&input, *supplierName, {});
    ASSERT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.findChild<QObject *>(QStringLiteral("tessaroQuickListLeaveWatcher")));
    EXPECT_EQ(popup.visibleControls().size(), 3);
    popup.hide();
    // Pending events are processed first, so the watcher's removal after the hide has taken effect
    // before the check.
    QApplication::processEvents();
    EXPECT_FALSE(popup.findChild<QObject *>(QStringLiteral("tessaroQuickListLeaveWatcher")));

    // A sum field of an unsaved record asks for the save first.
    TModuleFieldClass sum;
    sum.FieldName = QStringLiteral("Components");
    sum.KeyFieldName = QStringLiteral("SupplierNo");
    sum.SumFromModuleNo = ComponentNo;
    DataSet record = purchaseLine();
    EXPECT_FALSE(TBaseSelectClass::DBButtonEdit_Edit_SumFromModule(sum, record, 0));
    bool shown = false;
    // The pool may hold several floating messages; any visible one carrying the save-first text
    // counts.
    for (TfrmFloatMessage *m : floatMessagePool())
        shown = shown || (m->isVisible() && m->text() == QStringLiteral("请保存后重试。"));
    EXPECT_TRUE(shown);
}

TEST_F(HandlersTest, TwoKeyListPieces)
{
    const auto m = TBaseDataWithTwoKeyFieldClass::modulesOf(*GetModuleByNo(ComponentNo));
    // An empty result would mean the component module is not recognised as a two-key module, so
    // the test stops here.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->first->ModuleNo, SelfMadeNo);
    EXPECT_EQ(m->second->ModuleNo, MaterialNo);
    EXPECT_EQ(m->firstKeyField, QStringLiteral("SelfMadeMaterialNo"));

    // Columns: edited fields, and of the second module only its code and name.
    QStringList shown;
    for (const TModuleFieldClass *f : TBaseDataWithTwoKeyFieldClass::listColumns(*m))
        shown << f->FieldName;
    // Of the component fields only Quantity is editable, and of the material fields only code and
    // name are kept. MaterialNo, Specification, SerialNo, EditDate and the self-made fields
    // therefore drop out.
    EXPECT_EQ(shown, (QStringList{"MaterialCode", "MaterialName", "Quantity"}));

    DataSet listed({FieldDef::make(QStringLiteral("SelfMadeMaterialNo"), FieldKind::Int32),
                    FieldDef::make(QStringLiteral("SelfMadeMaterialName"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("MaterialNo"), FieldKind::Int32),
                    FieldDef::make(QStringLiteral("MaterialCode"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("MaterialName"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("Quantity"), FieldKind::Currency),
                    FieldDef::make(QStringLiteral("SerialNo"), FieldKind::Int32),
                    FieldDef::make(QStringLiteral("EditDate"), FieldKind::DateTime)});
    const int row = listed.appendRow();
    // Material 2 is already listed, so it must not be offered again.
    listed.setInt32(row, 2, 2);
    DataSet materials({FieldDef::make(QStringLiteral("MaterialNo"), FieldKind::Int32),
                       FieldDef::make(QStringLiteral("MaterialCode"), FieldKind::Text),
                       FieldDef::make(QStringLiteral("MaterialName"), FieldKind::Text),
                       FieldDef::make(QStringLiteral("StopFlag"), FieldKind::Bool)});
    const char *names[] = {"成衣", "面料", "纽扣", "旧拉链", "缝线"};
    for (int i = 0; i < 5; ++i) {
        const int r = materials.appendRow();
        materials.setInt32(r, 0, i + 1);
        materials.setText(r, 1, QStringLiteral("M0%1").arg(i + 1));
        materials.setText(r, 2, QString::fromUtf8(names[i]));
        // Only material 4 (row 3) is stopped.
        materials.setBool(r, 3, i == 3);
    }
    // Offered: not the item itself (1), not listed (2), not stopped (4).
    const DataSet offered = TBaseDataWithTwoKeyFieldClass::sourceRows(*m, listed, materials, &materials, QStringLiteral("1"));
    // Materials 3 and 5 remain, in that order. Offered rows use the listed columns, so column 3
    // holds the code and column 4 the name.
    ASSERT_EQ(offered.rowCount(), 2);
    EXPECT_EQ(offered.text(0, 3), QStringLiteral("M03"));
    EXPECT_EQ(offered.text(1, 4), QStringLiteral("缝线"));
    EXPECT_EQ(offered.text(0, 1), QStringLiteral("成衣"));  // the first key's name in every row
    EXPECT_EQ(offered.keyText(1, 2), QStringLiteral("5"));

    // The save numbers the rows in order and refuses the item as its own component.
    DataSet chosen = offered;
    const QDateTime now(QDate(2024, 7, 1), QTime(10, 0), Qt::UTC);
    // An empty string means the save may go on. The call fills the first key column with 1,
    // numbers SerialNo 1 and 2 in row order, and stamps EditDate with the given time.
    EXPECT_EQ(TBaseDataWithTwoKeyFieldClass::prepareForSave(*m, chosen, QStringLiteral("1"), now), QString());
    EXPECT_EQ(chosen.keyText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(chosen.keyText(0, 6), QStringLiteral("1"));
    EXPECT_EQ(chosen.keyText(1, 6), QStringLiteral("2"));
    EXPECT_EQ(chosen.keyText(1, 7), QStringLiteral("2024-07-01 10:00:00"));
    const int own = chosen.appendRow();
    // This row names material 1, the item itself. Row 0's serial number is cleared beforehand so
    // any write to it would show.
    chosen.setInt32(own, 2, 1);
    chosen.setNull(0, 6);
    // The refusal text comes from the hint table. It is filled for this call and cleared
    // afterwards, so other tests see an empty table.
    remote::hintTable().fill({{103, QStringLiteral("SaveHint_InOwnComponent"), QStringLiteral("不能包含自身。")}});
    EXPECT_EQ(TBaseDataWithTwoKeyFieldClass::prepareForSave(*m, chosen, QStringLiteral("1"), now),
              QStringLiteral("不能包含自身。"));
    remote::hintTable().clear();
    EXPECT_TRUE(chosen.isNull(0, 6));  // nothing changed

    // The first-key list of a two-key list window.
    QStringList keys;
    DataSet all = chosen;
    // The extra row gets a different first key, 7, so the list shows two groups.
    all.setInt32(own, 0, 7);
    all.setText(own, 1, QStringLiteral("外套"));
    // The items are an all-entry followed by each first-key name with its row count: two rows for
    // key 1, one for key 7. The keys list holds the matching key text, empty for the all-entry.
    EXPECT_EQ(TBaseDataWithTwoKeyFieldClass::FirstKeyListItems(all, QStringLiteral("SelfMadeMaterialNo"),
                                                               QStringLiteral("SelfMadeMaterialName"), &keys),
              (QStringList{"全部", "成衣 (2)", "外套 (1)"}));
    EXPECT_EQ(keys, (QStringList{"", "1", "7"}));
}
