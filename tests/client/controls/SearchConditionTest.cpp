// Search panels to conditions: every operator, quotes, percent signs and Chinese in typed values,
// ranges, pop-up keys, lists, the operator menu, local filters over a dataset.
#include "ControlsTestSupport.h"

#include "client/windows/base/ButtonEdit.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/search/OperatorMenu.h"
#include "client/windows/controls/search/TDateSearchControl.h"
#include "client/windows/controls/search/TPopUpSearchControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "client/windows/controls/widgets/TRadioGroup.h"
#include "client/windows/dates/TfrmQuickSelectDate.h"
#include "core/sql/ConditionFilter.h"
#include "core/sql/ConditionParser.h"

#include <QLineEdit>
#include <QMenu>


using namespace tessaro;
using namespace tessaro::test;

namespace {

// Fixture for the search panel tests. Each test gets a new form whose panel holds the search
// controls. It also gets a two-row warehouse table, so the key combo and pop-up inputs have keys
// to pick from.
class SearchCondition : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The warehouse rows are registered under "frmWarehouse" before makeForm and
        // CreateSearchControls run. Key 2, the second row here, is the key the combo test later
        // picks.
        DataSet warehouses({FieldDef::make(QStringLiteral("WarehouseNo"), FieldKind::Int32),
                            FieldDef::make(QStringLiteral("WarehouseName"), FieldKind::Text)});
        for (auto [no, name] : {std::pair{1, u"总仓"}, std::pair{2, u"门店仓"}}) {
            const int r = warehouses.appendRow();
            warehouses.setInt32(r, 0, no);
            warehouses.setText(r, 1, name);
        }
        setReferencedRows("frmWarehouse", warehouses);
        m_form = makeForm("frmControlsFixture");
        // The panel is a Qt child of the form, so m_form's unique_ptr deletes it; m_panel is only
        // a borrowed pointer.
        m_panel = new QWidget(m_form.get());
        m_panel->setGeometry(0, 0, 1100, 400);
        FieldControlsOptions o;
        o.form = m_form.get();
        o.moduleNo = fixture().ModuleNo;
        // The callback counts the searches the panel asks for. Tests compare m_searches to tell
        // whether a change searched again: a pop-up choice does once, and an operator choice with
        // an empty input does not.
        CreateSearchControls(m_panel, o, [this] { ++m_searches; });
    }

    const TModuleClass &fixture() const { return module("frmControlsFixture"); }

    // Finds a panel child by object name. A missing widget is recorded as a non-fatal failure
    // naming the widget, but the null pointer is still returned to the caller.
    template<typename T>
    T *input(const char *name)
    {
        T *w = m_panel->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Maps an input widget to the search control behind it; qobject_cast gives null when that
    // control is not a TSearchFieldControl.
    TSearchFieldControl *control(const char *name)
    {
        return qobject_cast<TSearchFieldControl *>(TFieldControl::of(input<QWidget>(name)));
    }

    // Cases inside a loop call this first, so the text and chosen operator of an earlier case
    // never add to the next condition.
    void clearAll()
    {
        for (TSearchFieldControl *c : TFieldPanel::find(m_panel)->searchControls()) {
            c->clear();
            c->setChosenOperator(QString());
        }
    }

    // Keeps only the condition text of the built search condition; the summary is checked
    // separately where needed.
    QString sqlCondition() { return BuildSearchCondition(fixture(), m_panel).condition; }

    std::unique_ptr<TfrmBase> m_form;
    QWidget *m_panel = nullptr;
    int m_searches = 0;
};

}

TEST_F(SearchCondition, EveryOperatorOfATypedValue)
{
    // For range inputs the upper-end edit is the same object name with "_2" appended; single
    // inputs leave second null.
    struct Case
    {
        const char *input;
        const char16_t *typed;
        const char16_t *second;   // upper end of a range, or nullptr
        const char16_t *condition;
    };
    // Quotes are doubled: "A'01" becomes 'A''01'. Contains wraps the value in %, starts appends %,
    // ends prepends %. A typed % or _ goes into the pattern unchanged, e.g. "50%纯棉" gives
    // '%50%纯棉%'. A range joins >= and <= with "and", and an empty lower end leaves only <=. A date
    // upper end gets 23:59:59. A datetime upper end at 00:00:00 is widened the same way, but
    // 12:00:00 stays as typed. 2024-02-30 is not a date, so it yields no condition.
    const Case cases[] = {
        {"dynamicExactCode", u"A'01", nullptr, u"ExactCode = 'A''01'"},
        {"dynamicNameContains", u"50%纯棉", nullptr, u"a.NameContains like '%50%纯棉%'"},
        {"dynamicNameContains", u"it's", nullptr, u"a.NameContains like '%it''s%'"},
        {"dynamicNameStarts", u"O'Brien", nullptr, u"NameStarts like 'O''Brien%'"},
        {"dynamicNameEnds", u"衬衫", nullptr, u"NameEnds like '%衬衫'"},
        {"dynamicNameEnds", u"_x", nullptr, u"NameEnds like '%_x'"},
        {"dynamicMinQuantity", u"5", nullptr, u"MinQuantity >= '5'"},
        {"dynamicMaxQuantity", u"12", nullptr, u"MaxQuantity <= '12'"},
        {"dynamicQuantity", u"3", u"7", u"Quantity >= '3' and Quantity <= '7'"},
        {"dynamicQuantity", u"", u"7", u"Quantity <= '7'"},
        {"dynamicBusinessDate", u"2024-01-01", u"2024-01-31", u"BusinessDate >= '2024-01-01' and BusinessDate <= '2024-01-31 23:59:59'"},
        {"dynamicBusinessDate", u"2024-02-30", u"", u""},   // no valid date: no condition
        {"dynamicCheckTime", u"2024-02-01 00:00:00", u"2024-02-29 00:00:00",
         u"CheckTime >= '2024-02-01 00:00:00' and CheckTime <= '2024-02-29 23:59:59'"},
        {"dynamicCheckTime", u"", u"2024-02-29 12:00:00", u"CheckTime <= '2024-02-29 12:00:00'"},
    };
    // clearAll keeps each case to the one input it types into.
    for (const Case &c : cases) {
        clearAll();
        const QString name = QString::fromLatin1(c.input);
        auto *first = m_panel->findChild<QLineEdit *>(name);
        ASSERT_TRUE(first) << c.input;
        first->setText(QString::fromUtf16(c.typed));
        if (c.second) {
            auto *second = m_panel->findChild<QLineEdit *>(name + QStringLiteral("_2"));
            ASSERT_TRUE(second) << c.input;
            second->setText(QString::fromUtf16(c.second));
        }
        // Even the empty condition of the invalid date is expected to pass sql::Condition::parse.
        const QString condition = sqlCondition();
        EXPECT_EQ(condition, QString::fromUtf16(c.condition)) << c.input;
        // What the panel sends passes the condition grammar of the server.
        sql::ConditionError error;
        EXPECT_TRUE(sql::Condition::parse(condition, &error)) << condition.toStdString() << " " << error.message().toStdString();
    }
    // Nothing typed: no condition; several inputs: joined with "and" in panel order.
    clearAll();
    // With every input cleared the condition is the empty string, not a dangling "and".
    EXPECT_EQ(sqlCondition(), QString());
    input<QLineEdit>("dynamicExactCode")->setText(QStringLiteral("A-01"));
    input<QLineEdit>("dynamicNameEnds")->setText(QStringLiteral("裤"));
    // The summary uses control captions and unquoted values, and prefixes each part with the
    // Chinese "and" word. It keeps the same panel order as the condition.
    const sql::SearchCondition both = BuildSearchCondition(fixture(), m_panel);
    EXPECT_EQ(both.condition, QStringLiteral("ExactCode = 'A-01' and NameEnds like '%裤'"));
    EXPECT_EQ(both.summary, QStringLiteral("并且【编号 = A-01】并且【结尾 like %裤】"));
}

// The pop-up input searches the key field SupplierNo, not the SupplierName it shows.
TEST_F(SearchCondition, ChoicesSearchByTheirKeys)
{
    // A pop-up choice searches the key field by the chosen key, not by the shown text.
    auto *supplier = qobject_cast<TPopUpSearchControl *>(control("dynamicSupplierName"));
    ASSERT_TRUE(supplier);
    QList<PopUpRequest> requests;
    // The handler answers each request by setting key 12 and a shown name directly, and records
    // the request so the count and action can be checked.
    setPopUpHandler([&](const PopUpRequest &r) {
        requests << r;
        qobject_cast<TPopUpSearchControl *>(r.control)->setSelection(QStringLiteral("12"), QStringLiteral("华南布业"));
        return true;
    });
    // One button click must give exactly one SearchSelect request.
    supplier->buttonEdit()->clickButton();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].action, PopUpAction::SearchSelect);
    EXPECT_EQ(m_searches, 1);   // a choice searches again at once
    // The chosen key is kept in the edit's "Tag" property, and the condition is built from it.
    EXPECT_EQ(supplier->buttonEdit()->property("Tag").toString(), QStringLiteral("12"));
    EXPECT_EQ(sqlCondition(), QStringLiteral("SupplierNo = '12'"));
    // Typing forgets the chosen key: a typed name never searches by a stale key.
    typeText(supplier->buttonEdit(), QStringLiteral("x"));
    EXPECT_TRUE(supplier->tag().isEmpty());
    EXPECT_EQ(sqlCondition(), QString());

    clearAll();
    auto *warehouse = input<TKeyComboBox>("dynamicWarehouseName");
    // setCurrentKey reports whether the key exists among the warehouse rows set up in SetUp.
    ASSERT_TRUE(warehouse->setCurrentKey(QStringLiteral("2")));
    EXPECT_EQ(sqlCondition(), QStringLiteral("WarehouseNo = '2'"));
    warehouse->setCurrentIndex(0);   // the empty entry: no condition
    EXPECT_EQ(sqlCondition(), QString());

    auto *active = input<TKeyComboBox>("dynamicActiveFlag");
    // The flag combo is chosen by its shown text, but the condition carries the key '1'.
    ASSERT_TRUE(active->setCurrentDisplayText(QStringLiteral("是")));
    EXPECT_EQ(sqlCondition(), QStringLiteral("ActiveFlag = '1'"));
    // No clearAll follows, so the flag is reset here; otherwise it would join the radio group's
    // condition below.
    active->setCurrentIndex(-1);

    // A radio group searches the key of the chosen item: "否" of a bit field is 0.
    auto *grade = input<TRadioGroup>("dynamicGrade");
    grade->setCurrentIndex(0);
    EXPECT_EQ(sqlCondition(), QStringLiteral("Grade = '0'"));
}

TEST_F(SearchCondition, OperatorMenuChangesTheOperatorAndSearchesAgain)
{
    TSearchFieldControl *name = control("dynamicNameContains");
    auto *edit = input<QLineEdit>("dynamicNameContains");
    // The operator menu is a QMenu child of the edit, found by the name "OperatorMenu".
    QMenu *menu = edit->findChild<QMenu *>(QStringLiteral("OperatorMenu"));
    ASSERT_TRUE(menu);
    // A trailing * marks the checked action; for this input the default is contains, the third
    // entry.
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("等于"), QStringLiteral("开头是"), QStringLiteral("包含*"),
                                     QStringLiteral("不等于")}));

    // Choosing with an empty input only changes the hint.
    ASSERT_TRUE(ChooseMenuOperator(name, QStringLiteral("ABC****")));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("开头是"));
    EXPECT_EQ(m_searches, 0);
    edit->setText(QStringLiteral("纯棉"));
    // After starts-with is chosen, the value gets only a trailing %.
    EXPECT_EQ(sqlCondition(), QStringLiteral("a.NameContains like '纯棉%'"));
    const struct
    {
        const char *op;
        const char16_t *condition;
    } cases[] = {
        {"=", u"a.NameContains = '纯棉'"},
        {"<>", u"a.NameContains <> '纯棉'"},
        {"**ABC**", u"a.NameContains like '%纯棉%'"},
    };
    // Text is present for all three choices, so each one searches again, giving the count of 3
    // below.
    for (const auto &c : cases) {
        ASSERT_TRUE(ChooseMenuOperator(name, QString::fromLatin1(c.op)));
        EXPECT_EQ(sqlCondition(), QString::fromUtf16(c.condition)) << c.op;
        EXPECT_TRUE(sql::Condition::parse(sqlCondition()));
    }
    EXPECT_EQ(m_searches, 3);   // with text, every choice searches again
    // Only one action may be checked after several choices, so the menu behaves as an exclusive
    // group.
    int checked = 0;
    for (QAction *a : menu->actions())
        checked += a->isChecked();
    EXPECT_EQ(checked, 1);
}

TEST_F(SearchCondition, DateRangeFromTheQuickChooser)
{
    auto *range = qobject_cast<TDateSearchControl *>(control("dynamicBusinessDate"));
    ASSERT_TRUE(range);
    // Opening the chooser shows the shared TfrmQuickSelectDate instance. The same instance is
    // reused for the datetime control below.
    range->openQuickRangeChooser();
    TfrmQuickSelectDate &chooser = TfrmQuickSelectDate::instance();
    ASSERT_TRUE(chooser.isVisible());
    // Applying a named range fills both edits. The date control shows plain dates, and the
    // condition still widens the upper end to 23:59:59.
    chooser.applyPanel(chooser.panelOfRange(QStringLiteral("ThisMonth")));
    EXPECT_EQ(range->dateEdit()->text(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(range->secondDateEdit()->text(), QStringLiteral("2024-05-31"));
    EXPECT_EQ(sqlCondition(), QStringLiteral("BusinessDate >= '2024-05-01' and BusinessDate <= '2024-05-31 23:59:59'"));

    // The datetime range keeps the chooser's times.
    auto *times = qobject_cast<TDateSearchControl *>(control("dynamicCheckTime"));
    times->openQuickRangeChooser();
    chooser.applyPanel(chooser.panelOfRange(QStringLiteral("Yesterday")));
    // The datetime control takes the chooser's times as given: 00:00:00 for the start and 23:59:59
    // for the end.
    EXPECT_EQ(times->dateEdit()->text(), QStringLiteral("2024-05-16 00:00:00"));
    EXPECT_EQ(times->secondDateEdit()->text(), QStringLiteral("2024-05-16 23:59:59"));
}

TEST_F(SearchCondition, LocalFilterOverTheListDataset)
{
    // The list window filters its loaded rows with the panel's condition.
    DataSet rows = dataSetOfModule(fixture().ModuleNo, 1, 0);
    const int code = rows.fieldIndex(u"ExactCode");
    const int name = rows.fieldIndex(u"NameContains");
    const int quantity = rows.fieldIndex(u"Quantity");
    const int date = rows.fieldIndex(u"BusinessDate");
    const int active = rows.fieldIndex(u"ActiveFlag");
    // A-02's name holds a literal % and an apostrophe, to check escaping on the local side.
    // Quantities 5, 9 and 2 and the dates sit on and around the range edges.
    const struct
    {
        const char16_t *code;
        const char16_t *name;
        int quantity;
        const char *date;
        bool active;
    } data[] = {
        {u"A-01", u"纯棉圆领T恤", 5, "2024-01-31", true},
        {u"A-02", u"50%羊毛 it's warm", 9, "2024-02-01", false},
        {u"B-01", u"牛仔长裤", 2, "2024-01-15", true},
    };
    for (const auto &d : data) {
        const int r = rows.appendRow();
        rows.setText(r, code, QString::fromUtf16(d.code));
        rows.setText(r, name, QString::fromUtf16(d.name));
        rows.setInt32(r, quantity, d.quantity);
        rows.setValue(r, date, QString::fromLatin1(d.date));
        rows.setBool(r, active, d.active);
    }
    // Builds the condition against this dataset, compiles it into a filter over the same rows and
    // returns the codes of matching rows in row order. If compiling fails, the failure is recorded
    // and the list comes back empty.
    auto matching = [&]() {
        const sql::SearchCondition c = BuildSearchCondition(fixture(), m_panel, &rows);
        sql::ConditionError error;
        const auto filter = sql::ConditionFilter::compile(c.condition, rows, &error);
        EXPECT_TRUE(filter) << c.condition.toStdString() << " " << error.message().toStdString();
        QStringList out;
        for (int r = 0; filter && r < rows.rowCount(); ++r) {
            if (filter->matches(rows, r))
                out << rows.text(r, code);
        }
        return out;
    };
    // Both range ends are inclusive: 3..9 keeps 5 and 9 but not 2. For 2024-01-15..2024-01-31,
    // A-01 on the 31st is kept because the upper end becomes 23:59:59. "it's" matches after the
    // doubled quote is read back.
    const struct
    {
        const char *input;
        const char16_t *typed;
        const char16_t *second;
        QStringList expected;
    } cases[] = {
        {"dynamicNameContains", u"纯棉", nullptr, {QStringLiteral("A-01")}},
        {"dynamicNameContains", u"it's", nullptr, {QStringLiteral("A-02")}},
        {"dynamicNameContains", u"50%", nullptr, {QStringLiteral("A-02")}},
        {"dynamicExactCode", u"B-01", nullptr, {QStringLiteral("B-01")}},
        {"dynamicQuantity", u"3", u"9", {QStringLiteral("A-01"), QStringLiteral("A-02")}},
        {"dynamicBusinessDate", u"2024-01-15", u"2024-01-31", {QStringLiteral("A-01"), QStringLiteral("B-01")}},
    };
    for (const auto &c : cases) {
        clearAll();
        input<QLineEdit>(c.input)->setText(QString::fromUtf16(c.typed));
        if (c.second)
            m_panel->findChild<QLineEdit *>(QString::fromLatin1(c.input) + QStringLiteral("_2"))->setText(QString::fromUtf16(c.second));
        EXPECT_EQ(matching(), c.expected) << c.input;
    }
    clearAll();
    // The shown text maps to key 1, which keeps the two rows stored with ActiveFlag true.
    input<TKeyComboBox>("dynamicActiveFlag")->setCurrentDisplayText(QStringLiteral("是"));
    EXPECT_EQ(matching(), (QStringList{QStringLiteral("A-01"), QStringLiteral("B-01")}));

    // An input whose column the dataset lacks is left out.
    clearAll();
    // This dataset has only ExactCode, so the NameEnds input is dropped and only the code
    // condition remains.
    DataSet narrow({FieldDef::make(QStringLiteral("ExactCode"), FieldKind::Text)});
    input<QLineEdit>("dynamicNameEnds")->setText(QStringLiteral("裤"));
    input<QLineEdit>("dynamicExactCode")->setText(QStringLiteral("B-01"));
    EXPECT_EQ(BuildSearchCondition(fixture(), m_panel, &narrow).condition, QStringLiteral("ExactCode = 'B-01'"));
}
