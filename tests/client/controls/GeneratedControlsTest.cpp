// Controls generated from the field records of the shipped system data: names, captions, states,
// hot keys, the control of each type, search panels.
#include "ControlsTestSupport.h"

#include "client/windows/base/ButtonEdit.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/HideEmptyInputs.h"
#include "client/windows/base/KeyDispatcher.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/FieldControlStyle.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/edit/TPopUpBoxFieldControl.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "client/windows/controls/widgets/TPictureBox.h"
#include "client/windows/controls/widgets/TRadioGroup.h"

#include <QAction>
#include <QFontMetrics>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Test fixture on top of ControlsTest, with helpers to build a bound edit panel, to look up
// generated children by object name and to read a caption's text colour.
class GeneratedControls : public ControlsTest
{
protected:
    // An edit panel of a module table on a window, bound to a one-row dataset.
    QWidget *editPanel(TfrmBase *form, const char *code, int tableNo, DataSet &rows, TDataSource &source,
                       const QString &prefix = QString())
    {
        // The panel is a child of the form, so it is destroyed with the form. Its 1000 by 600 size
        // sets where column mode starts a new column, and the geometry checks below depend on it.
        auto *panel = new QWidget(form);
        panel->setGeometry(0, 0, 1000, 600);
        // The source is bound to the dataset before CreateFieldControls runs, because the options
        // hand this source to every generated input.
        source.setDataSet(&rows, 0);
        FieldControlsOptions o;
        o.form = form;
        o.moduleNo = module(code).ModuleNo;
        o.tableNo = tableNo;
        o.source = &source;
        // Column mode. As the layout arithmetic shows, the first caption lands at left 8 and top
        // 4, and later fields run down the panel before a new column opens.
        o.flow = false;
        // Empty by default. When it is set, it goes between "dynamic" and the field name in every
        // generated object name, for example "dynamic_OrderList_OrderDate".
        o.prefix = prefix;
        CreateFieldControls(panel, o);
        return panel;
    }

    template<typename T>
    T *child(QWidget *parent, const QString &name)
    {
        // findChild searches recursively and returns null when nothing matches. EXPECT rather than
        // ASSERT lets the test go on, so callers that dereference the result guard it with
        // ASSERT_TRUE first.
        T *w = parent->findChild<T *>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }

    // Captions show their state through the WindowText role: red for required, grey for read-only,
    // and the panel's own colour otherwise.
    static QColor captionColour(QWidget *caption) { return caption->palette().color(QPalette::WindowText); }
};

}

TEST_F(GeneratedControls, GoodsEditPanelNamesCaptionsAndStates)
{
    auto form = makeForm("frmGoods");
    DataSet rows = dataSetOfModule(module("frmGoods").ModuleNo, 1);
    TDataSource source;
    // Table number 1 picks both the dataset columns and the field records, so every generated
    // input finds its column in the bound row.
    QWidget *panel = editPanel(form.get(), "frmGoods", 1, rows, source);

    auto *code = child<QLineEdit>(panel, QStringLiteral("dynamicGoodsCode"));
    auto *codeCaption = child<TClickLabel>(panel, QStringLiteral("Label_dynamicGoodsCode"));
    ASSERT_TRUE(code && codeCaption);
    EXPECT_EQ(codeCaption->text(), QStringLiteral("商品编号"));
    // Red is the required-field colour. Compare the Unit caption below, which keeps the panel's
    // colour.
    EXPECT_EQ(captionColour(codeCaption), QColor(Qt::red));              // required
    // In edit mode the placeholder shows the field's hot key, and the first generated input gets
    // Ctrl+1.
    EXPECT_EQ(code->placeholderText(), QStringLiteral("(Ctrl+1)"));
    EXPECT_EQ(code->toolTip(), QStringLiteral("商品编号"));               // no hint: the caption
    EXPECT_EQ(code->property("HelpKeyword").toString(), QStringLiteral("GoodsCode"));
    EXPECT_FALSE(code->isReadOnly());
    // FindFieldOfControl resolves both the input and its caption to the same field record.
    EXPECT_EQ(FindFieldOfControl(code)->FieldName, QStringLiteral("GoodsCode"));
    EXPECT_EQ(FindFieldOfControl(codeCaption)->FieldName, QStringLiteral("GoodsCode"));
    // Caption 128 wide, the input 4 pixels after it.
    EXPECT_EQ(codeCaption->geometry(), QRect(8, 4, 128, 24));
    // The input starts at 8 + 128 + 4 = 140, which is the caption's left edge plus its width plus
    // the gap.
    EXPECT_EQ(code->geometry(), QRect(140, 4, 128, 24));

    // A reference field: a pop-up whose caption is a link; typing is off but the edit is not
    // read-only (its hot key focuses it and presses the button).
    auto *type = child<TButtonEdit>(panel, QStringLiteral("dynamicGoodsTypeName"));
    // The caption of a reference field is a link and is checked through its underline and the
    // tessaroLinkCaption property.
    auto *typeCaption = child<TClickLabel>(panel, QStringLiteral("Label_dynamicGoodsTypeName"));
    ASSERT_TRUE(type && typeCaption);
    EXPECT_TRUE(typeCaption->font().underline());
    EXPECT_TRUE(typeCaption->property("tessaroLinkCaption").toBool());
    EXPECT_FALSE(type->isReadOnly());
    EXPECT_TRUE(type->buttonAction()->isEnabled());
    QString typed = QStringLiteral("x");
    int pos = 1;
    // The validator rejects the single typed character with the cursor after it (pos 1), so typing
    // is blocked without making the edit read-only.
    EXPECT_EQ(type->validator()->validate(typed, pos), QValidator::Invalid);

    EXPECT_TRUE(child<TClickLabel>(panel, QStringLiteral("Label_dynamicRetailPrice"))->font().bold());
    EXPECT_TRUE(qobject_cast<QCheckBox *>(panel->findChild<QWidget *>(QStringLiteral("dynamicUniqueCodeEnabled"))));
    // A field that is neither required nor read-only keeps the panel's WindowText colour.
    EXPECT_EQ(captionColour(child<QLabel>(panel, QStringLiteral("Label_dynamicUnit"))),
              panel->palette().color(QPalette::WindowText));
    // Fields without EditFlag make nothing.
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("dynamicSizeCount")));
    // Neither SizeCount nor GoodsNo has an EditFlag, so neither produces an input or a caption.
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("dynamicGoodsNo")));
    // Finance fields are there for an employee with the finance right.
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("dynamicPurchasePrice")));

    // The hot-key labels run through the Ctrl series in field order.
    QStringList hints;
    // source.controls() holds the edit controls registered with this data source in field order.
    // Only line-edit inputs carry the hot-key placeholder that is collected here.
    for (TEditFieldControl *c : source.controls()) {
        if (auto *e = qobject_cast<QLineEdit *>(c->input()))
            hints << e->placeholderText();
    }
    EXPECT_EQ(hints.value(1), QStringLiteral("(Ctrl+2)"));
    // After Ctrl+1 to Ctrl+9 comes Ctrl+0, then the F-keys starting at F2. Ctrl+F1 is never handed
    // out.
    EXPECT_TRUE(hints.contains(QStringLiteral("(Ctrl+0)")));
    EXPECT_TRUE(hints.contains(QStringLiteral("(Ctrl+F2)")));
    EXPECT_FALSE(hints.contains(QStringLiteral("(Ctrl+F1)")));

    // The window walks captions and inputs in creation order (the hot keys).
    const QList<QWidget *> components = form->components();
    // The form lists each caption before its input and each field before the next one. The hot-key
    // dispatch relies on this creation order.
    EXPECT_LT(components.indexOf(codeCaption), components.indexOf(code));
    EXPECT_LT(components.indexOf(code), components.indexOf(type));
}

TEST_F(GeneratedControls, ACaptionWithAWordWiderThanItselfShowsWhole)
{
    // As the English caption of a language column reads.
    setTranslateTextHook([](const QString &text) {
        // Only this one caption is replaced; every other text passes through unchanged. The
        // replacement contains a word too long for a 128-pixel caption.
        return text == QStringLiteral("商品编号") ? QStringLiteral("Goods name(TraditionalChinese)") : text;
    });
    auto form = makeForm("frmGoods");
    DataSet rows = dataSetOfModule(module("frmGoods").ModuleNo, 1);
    TDataSource source;
    QWidget *panel = editPanel(form.get(), "frmGoods", 1, rows, source);
    // The hook is cleared right after creation so later translations in the test are not altered.
    // The captions already hold the translated text.
    setTranslateTextHook({});
    auto *caption = child<TClickLabel>(panel, QStringLiteral("Label_dynamicGoodsCode"));
    ASSERT_TRUE(caption);
    // The longest word of the translated caption must fit within the caption's width when measured
    // in the caption's own font.
    EXPECT_LE(QFontMetrics(caption->font()).horizontalAdvance(QStringLiteral("name(TraditionalChinese)")), caption->width());
    // Ordinary captions keep their size.
    auto *name = child<TClickLabel>(panel, QStringLiteral("Label_dynamicGoodsName"));
    ASSERT_TRUE(name);
    // A caption whose text fits keeps the default 8-point font.
    EXPECT_EQ(name->font().pointSize(), 8);
}

TEST_F(GeneratedControls, FinanceFieldsAreLeftOutForEmployeesWithoutTheRight)
{
    // The finance right is read when the controls are created, so it must be set before building
    // the panel.
    loginState().EmployeeCanViewFinance = false;
    auto form = makeForm("frmGoods");
    DataSet rows = dataSetOfModule(module("frmGoods").ModuleNo, 1);
    TDataSource source;
    QWidget *panel = editPanel(form.get(), "frmGoods", 1, rows, source);
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("dynamicPurchasePrice")));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("Label_dynamicPurchasePrice")));
    // Retail price has no finance restriction and is still generated.
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("dynamicRetailPrice")));

    auto *search = new QWidget(form.get());
    search->setGeometry(0, 0, 1000, 200);
    FieldControlsOptions o;
    o.form = form.get();
    o.moduleNo = module("frmControlsFixture").ModuleNo;
    // Search panel of the fixture module with default options. The returned search button is not
    // used here.
    CreateSearchControls(search, o);
    EXPECT_FALSE(search->findChild<QWidget *>(QStringLiteral("dynamicCostPrice")));
    EXPECT_TRUE(search->findChild<QWidget *>(QStringLiteral("dynamicExactCode")));
    // Administrators see them.
    loginState().EmployeeSystemFlag = true;
    auto *again = new QWidget(form.get());
    again->setGeometry(0, 0, 1000, 200);
    CreateSearchControls(again, o);
    EXPECT_TRUE(again->findChild<QWidget *>(QStringLiteral("dynamicCostPrice")));
}

TEST_F(GeneratedControls, PurchaseOrderMasterAndDetail)
{
    auto form = makeForm("frmPurchaseOrder");
    const int moduleNo = module("frmPurchaseOrder").ModuleNo;
    DataSet master = dataSetOfModule(moduleNo, 1);
    DataSet detail = dataSetOfModule(moduleNo, 2);
    TDataSource masterSource, detailSource;
    QWidget *top = editPanel(form.get(), "frmPurchaseOrder", 1, master, masterSource);
    // Each table gets its own source. The detail panel's names carry "_Detail_", so the master and
    // detail panels on the same form do not clash.
    QWidget *bottom = editPanel(form.get(), "frmPurchaseOrder", 2, detail, detailSource);

    // Master: required, read-only and date inputs.
    auto *date = child<TDateEditBox>(top, QStringLiteral("dynamicOrderDate"));
    ASSERT_TRUE(date);
    // The date input takes its display format from the field record.
    EXPECT_EQ(date->property("DateFormat").toString(), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(captionColour(child<QLabel>(top, QStringLiteral("Label_dynamicOrderDate"))), QColor(Qt::red));
    EXPECT_EQ(captionColour(child<QLabel>(top, QStringLiteral("Label_dynamicSupplierName"))), QColor(Qt::red));
    EXPECT_EQ(captionColour(child<QLabel>(top, QStringLiteral("Label_dynamicWarehouseName"))), QColor(Qt::red));
    auto *total = child<QLineEdit>(top, QStringLiteral("dynamicTotalAmount"));
    EXPECT_EQ(captionColour(child<QLabel>(top, QStringLiteral("Label_dynamicTotalAmount"))), QColor(Qt::gray));
    EXPECT_TRUE(total->isReadOnly());
    // A read-only input is checked both for its read-only state and for the read-only look.
    EXPECT_TRUE(HasReadOnlyLook(total));
    auto *scanner = child<TButtonEdit>(top, QStringLiteral("dynamicScannerName"));
    EXPECT_FALSE(scanner->buttonAction()->isEnabled());
    // The scanner pop-up stays usable as an edit but its button is disabled, so nothing can be
    // chosen.
    EXPECT_TRUE(HasReadOnlyLook(scanner));
    EXPECT_FALSE(top->findChild<QWidget *>(QStringLiteral("dynamicOrderNo")));   // not an edit field

    // Pop-up actions in a document window: the parent document, a referenced record.
    auto *parent = qobject_cast<TPopUpBoxFieldControl *>(TFieldControl::of(top->findChild<QWidget *>(QStringLiteral("dynamicParentOrderNo"))));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->action(), PopUpAction::SelectParentOrder);
    EXPECT_TRUE(child<QLabel>(top, QStringLiteral("Label_dynamicParentOrderNo"))->property("tessaroLinkCaption").toBool());
    auto *supplier = qobject_cast<TPopUpBoxFieldControl *>(TFieldControl::of(top->findChild<QWidget *>(QStringLiteral("dynamicSupplierName"))));
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->action(), PopUpAction::SelectData);
    QList<PopUpRequest> requests;
    // The handler stands in for the chooser. It records the request, writes a supplier key and
    // name into the source's current row, and returns true to report that a choice was made.
    setPopUpHandler([&](const PopUpRequest &r) {
        requests << r;
        const int key = r.source->column(QStringLiteral("SupplierNo"));
        r.source->dataSet()->setInt32(r.source->row(), key, 12);
        r.source->dataSet()->setText(r.source->row(), r.source->column(QStringLiteral("SupplierName")), u"华南布业");
        return true;
    });
    // Pressing the pop-up button must produce exactly one request, which carries the field record
    // and the owning form.
    supplier->buttonEdit()->clickButton();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].field->FieldName, QStringLiteral("SupplierName"));
    EXPECT_EQ(requests[0].form, form.get());
    // After the handler writes to the dataset, the edit shows the newly written name.
    EXPECT_EQ(supplier->buttonEdit()->text(), QStringLiteral("华南布业"));   // shown after the choice

    // Detail: "_Detail_" names and the Alt series.
    auto *quantity = child<QLineEdit>(bottom, QStringLiteral("dynamic_Detail_Quantity"));
    ASSERT_TRUE(quantity);
    EXPECT_TRUE(bottom->findChild<QLabel *>(QStringLiteral("Label_dynamic_Detail_Quantity")));
    auto *sku = child<TButtonEdit>(bottom, QStringLiteral("dynamic_Detail_SKU"));
    // Detail inputs use the Alt series, starting again at 1 independently of the master panel's
    // Ctrl keys.
    EXPECT_EQ(sku->placeholderText(), QStringLiteral("(Alt+1)"));
    EXPECT_TRUE(quantity->placeholderText().startsWith(QStringLiteral("(Alt+")));
    EXPECT_TRUE(child<QLineEdit>(bottom, QStringLiteral("dynamic_Detail_PurchasePlanQuantity"))->isReadOnly());
    // 19 detail inputs: Alt+1 ... Alt+9, Alt+0, then Alt+F2 ... Alt+F10 (Alt+F1 is never handed out).
    ASSERT_EQ(detailSource.controls().size(), 19);
    EXPECT_EQ(child<QLineEdit>(bottom, QStringLiteral("dynamic_Detail_DetailRemark"))->placeholderText(),
              QStringLiteral("(Alt+F10)"));

    // With a prefix (the document's list page) the names carry it.
    DataSet listRows = dataSetOfModule(moduleNo, 1);
    TDataSource listSource;
    QWidget *list = editPanel(form.get(), "frmPurchaseOrder", 1, listRows, listSource, QStringLiteral("_OrderList_"));
    EXPECT_TRUE(list->findChild<QWidget *>(QStringLiteral("dynamic_OrderList_OrderDate")));
    // Captions carry the prefix too: "Label_" followed by the prefixed input name.
    EXPECT_TRUE(list->findChild<QWidget *>(QStringLiteral("Label_dynamic_OrderList_OrderDate")));

    // The window's key handler focuses the input of a hot key.
    form->show();
    form->activateWindow();
    // The window has to be shown and active, or hasFocus() below stays false.
    QApplication::setActiveWindow(form.get());
    const QString hint = date->placeholderText();
    ASSERT_TRUE(hint.startsWith(QStringLiteral("(Ctrl+")));
    // Index 6 is the first character after "(Ctrl+". For "(Ctrl+3)" that is '3', and Qt::Key_0 + 3
    // gives Qt::Key_3 because Qt's digit keys are contiguous.
    const QChar digit = hint.at(6);
    // DispatchHotKey returns true when it handled the key; here that means focusing the date
    // input.
    EXPECT_TRUE(DispatchHotKey(form.get(), Qt::Key_0 + digit.digitValue(), Qt::ControlModifier));
    EXPECT_TRUE(date->hasFocus());
}

TEST_F(GeneratedControls, SearchPanelOfADocument)
{
    struct Window : TfrmBase
    {
        // The override routes the form's rearrange hook to the library function, so hiding empty
        // inputs below actually re-packs the panel.
        void RearrangeSearchPanel(QWidget *panel) override { tessaro::RearrangeSearchPanel(panel); }
    };
    Window form;
    form.setObjectName(QStringLiteral("frmPurchaseOrder"));
    form.MP = moduleInfoOf(module("frmPurchaseOrder"));
    form.resize(1100, 400);
    auto *panel = new QWidget(&form);
    panel->setGeometry(0, 0, 1100, 300);
    FieldControlsOptions o;
    o.form = &form;
    o.moduleNo = module("frmPurchaseOrder").ModuleNo;
    int searches = 0;
    // The callback counts searches. A non-null return means a search button was created.
    QPushButton *button = CreateSearchControls(panel, o, [&searches] { ++searches; });
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("搜索 (Ctrl+F)"));
    EXPECT_EQ(button->size(), QSize(112, 40));
    // QRect::bottom() is top + height - 1. For a button at y 61 that is 40 high, bottom is 100 and
    // the panel height becomes 102, leaving one empty pixel row below the button.
    EXPECT_EQ(panel->height(), button->geometry().bottom() + 2);   // ends 1 pixel below the button

    // Inputs are marked for the hide-empty-inputs option; captions keep the window colour.
    auto *userNo = child<QLineEdit>(panel, QStringLiteral("dynamicUserOrderNo"));
    // BoundFieldProperty marks an input as taking part in the hide-empty-inputs option.
    EXPECT_TRUE(userNo->property(BoundFieldProperty).toBool());
    // In search mode this input's placeholder is "**ABC**" and not a hot-key hint.
    EXPECT_EQ(userNo->placeholderText(), QStringLiteral("**ABC**"));
    EXPECT_EQ(captionColour(child<QLabel>(panel, QStringLiteral("Label_dynamicOrderDate"))),
              panel->palette().color(QPalette::WindowText));

    // A date range: the first input, the "~" label, the second input with the quick chooser.
    auto *from = child<TDateEditBox>(panel, QStringLiteral("dynamicOrderDate"));
    auto *to = child<TDateEditBox>(panel, QStringLiteral("dynamicOrderDate_2"));
    auto *tilde = child<QLabel>(panel, QStringLiteral("Label_dynamicOrderDate_2"));
    ASSERT_TRUE(from && to && tilde);
    EXPECT_EQ(tilde->text(), QStringLiteral("~"));
    EXPECT_EQ(from->placeholderText(), QStringLiteral(">="));
    EXPECT_EQ(to->placeholderText(), QStringLiteral("<="));
    EXPECT_EQ(tilde->geometry().left(), from->geometry().left() + 136);
    // right() is left + width - 1, so right() + 5 leaves a 4-pixel gap between the "~" and the
    // second input.
    EXPECT_EQ(to->geometry().left(), tilde->geometry().right() + 5);
    EXPECT_EQ(to->width(), from->width() + 8);
    // The upper date input carries two actions, the calendar and the quick range chooser.
    EXPECT_EQ(to->actions().size(), 2);   // calendar and quick range
    EXPECT_EQ(child<TDateEditBox>(panel, QStringLiteral("dynamicCreateDate"))->property("DateFormat").toString(),
              QStringLiteral("YYYY-MM-DD HH:NN:SS"));

    // Check-box fields search through a list; the audit flag has the keys 0 and 1.
    auto *scan = child<TKeyComboBox>(panel, QStringLiteral("dynamicNeedScanFlag"));
    // The list starts with an empty item, then the keys 0 and 1 with their texts.
    EXPECT_EQ(scan->items(), (QList<ComboItem>{{}, {QStringLiteral("0"), QStringLiteral("否")}, {QStringLiteral("1"), QStringLiteral("是")}}));
    auto *audit = child<TKeyComboBox>(panel, QStringLiteral("dynamicAuditFlag"));
    EXPECT_EQ(audit->items().value(2), (ComboItem{QStringLiteral("1"), QStringLiteral("已审核")}));
    // Index -1 means no item is selected when the panel is built.
    EXPECT_EQ(scan->currentIndex(), -1);

    // The contains-search of a text field has the operator menu.
    EXPECT_TRUE(child<QLineEdit>(panel, QStringLiteral("dynamicRemark"))->findChild<QMenu *>(QStringLiteral("OperatorMenu")));

    // Hide empty inputs: leaving the panel hides the empty ones with their captions and "~"
    // labels; the filled one moves to the first place.
    userNo->setText(QStringLiteral("A-01"));
    // The option widget is created for the form and panel and switched on. Only then does leaving
    // the panel hide empty inputs.
    CreateHideEmptyInputControl(&form, panel, 0, 0, 0, 0)->setChecked(true);
    // The point lies far outside the panel. The call returns true when it acted.
    ASSERT_TRUE(SearchPanelOnMouseLeave(&form, panel, QPoint(-1000, -1000)));
    EXPECT_TRUE(from->isHidden());
    EXPECT_TRUE(to->isHidden());
    EXPECT_TRUE(tilde->isHidden());
    EXPECT_FALSE(userNo->isHidden());
    // The only filled field moves to the first cell: its caption at (8, 0) and its input at 8 +
    // 132 = 140.
    EXPECT_EQ(child<QLabel>(panel, QStringLiteral("Label_dynamicUserOrderNo"))->geometry().topLeft(), QPoint(8, 0));
    EXPECT_EQ(userNo->geometry().topLeft(), QPoint(140, 0));
    // Entering the panel shows the hidden inputs again, including the "~" label.
    ASSERT_TRUE(SearchPanelOnMouseEnter(&form, panel));
    EXPECT_FALSE(tilde->isHidden());

    // A choice in a pop-up search input searches again.
    EXPECT_EQ(searches, 0);
    // Clicking the search button runs the callback exactly once.
    button->click();
    EXPECT_EQ(searches, 1);
}

TEST_F(GeneratedControls, EveryControlTypeInBothModes)
{
    DataSet warehouses({FieldDef::make(QStringLiteral("WarehouseNo"), FieldKind::Int32),
                        FieldDef::make(QStringLiteral("WarehouseName"), FieldKind::Text)});
    // Two warehouse rows are registered as the referenced data of frmWarehouse. The WarehouseName
    // combo box builds its items from them.
    for (auto [no, name] : {std::pair{1, u"总仓"}, std::pair{2, u"门店仓"}}) {
        const int r = warehouses.appendRow();
        warehouses.setInt32(r, 0, no);
        warehouses.setText(r, 1, name);
    }
    setReferencedRows("frmWarehouse", warehouses);
    auto form = makeForm("frmControlsFixture");
    DataSet rows = dataSetOfModule(module("frmControlsFixture").ModuleNo, 1);
    TDataSource source;
    QWidget *edit = editPanel(form.get(), "frmControlsFixture", 1, rows, source);

    struct Case
    {
        const char *field;
        const char *editClass;     // class of the edit-mode input
        const char *searchClass;   // class of the search-mode input ("" none)
    };
    // One row per control kind. An empty searchClass means the search-mode class is not checked.
    const Case cases[] = {
        {"ExactCode", "QLineEdit", "QLineEdit"},
        {"Secret", "QLineEdit", ""},
        {"Quantity", "QLineEdit", "QLineEdit"},
        {"BusinessDate", "tessaro::TDateEditBox", "tessaro::TDateEditBox"},
        {"WarehouseName", "tessaro::TKeyComboBox", "tessaro::TKeyComboBox"},
        {"SupplierName", "tessaro::TButtonEdit", "tessaro::TButtonEdit"},
        {"ColorValue", "tessaro::TButtonEdit", ""},
        {"ActiveFlag", "QCheckBox", "tessaro::TKeyComboBox"},
        {"Grade", "tessaro::TRadioGroup", "tessaro::TRadioGroup"},
        {"Photo", "tessaro::TPictureBox", ""},
    };
    // Names are unique within a window: the search panel is another window's.
    auto listForm = makeForm("frmControlsFixture");
    // The search panel lives on a second form, so its names do not collide with the edit panel's
    // identical names.
    auto *search = new QWidget(listForm.get());
    search->setGeometry(0, 0, 1100, 300);
    FieldControlsOptions o;
    o.form = listForm.get();
    o.moduleNo = module("frmControlsFixture").ModuleNo;
    CreateSearchControls(search, o);
    for (const Case &c : cases) {
        const QString name = QStringLiteral("dynamic") + QString::fromLatin1(c.field);
        QWidget *e = edit->findChild<QWidget *>(name);
        ASSERT_TRUE(e) << c.field;
        EXPECT_STREQ(e->metaObject()->className(), c.editClass) << c.field;
        QWidget *s = search->findChild<QWidget *>(name);
        // *c.searchClass is false for an empty string, so fields with no search class are skipped.
        if (*c.searchClass) {
            ASSERT_TRUE(s) << c.field;
            EXPECT_STREQ(s->metaObject()->className(), c.searchClass) << c.field;
        }
    }
    EXPECT_EQ(child<QLineEdit>(edit, QStringLiteral("dynamicSecret"))->echoMode(), QLineEdit::Password);
    // The check box sits 4 pixels below its caption's top.
    EXPECT_EQ(edit->findChild<QCheckBox *>(QStringLiteral("dynamicActiveFlag"))->y(),
              edit->findChild<QLabel *>(QStringLiteral("Label_dynamicActiveFlag"))->y() + 4);
    // A picture field is a 32 by 32 box.
    EXPECT_EQ(edit->findChild<TPictureBox *>(QStringLiteral("dynamicPhoto"))->size(), QSize(32, 32));
    EXPECT_EQ(edit->findChild<TKeyComboBox *>(QStringLiteral("dynamicWarehouseName"))->items(),
              (QList<ComboItem>{{QStringLiteral("1"), QStringLiteral("总仓")}, {QStringLiteral("2"), QStringLiteral("门店仓")}}));
    EXPECT_EQ(edit->findChild<TRadioGroup *>(QStringLiteral("dynamicGrade"))->items().size(), 2);
    // The read-only field shows its default on a new record only when editable: not here.
    EXPECT_TRUE(child<QLineEdit>(edit, QStringLiteral("dynamicCheckedBy"))->text().isEmpty());
    // Digits only in an IntText search input.
    auto *quantity = child<QLineEdit>(search, QStringLiteral("dynamicQuantity"));
    QString minus = QStringLiteral("-3");
    int pos = 2;
    // The minus sign is rejected (cursor at 2, after "-3"), so an IntText search input takes
    // digits only.
    EXPECT_EQ(quantity->validator()->validate(minus, pos), QValidator::Invalid);
    // A range of text inputs: two half-width edits around a 24-pixel "~".
    auto *upper = child<QLineEdit>(search, QStringLiteral("dynamicQuantity_2"));
    // Two 52-pixel edits and the 24-pixel "~" make 52 + 24 + 52 = 128, the width of one ordinary
    // input.
    EXPECT_EQ(quantity->width(), 52);
    // 76 = 52 + 24: the upper edit starts right after the "~" label.
    EXPECT_EQ(upper->x(), quantity->x() + 76);
    EXPECT_EQ(child<QLabel>(search, QStringLiteral("Label_dynamicQuantity_2"))->width(), 24);
}

TEST_F(GeneratedControls, ADuplicateNameIsReportedAndGenerationGoesOn)
{
    auto form = makeForm("frmControlsFixture");
    auto *panel = new QWidget(form.get());
    panel->setGeometry(0, 0, 1100, 300);
    FieldControlsOptions o;
    o.form = form.get();
    o.moduleNo = module("frmControlsFixture").ModuleNo;
    o.fieldFilter = QStringLiteral("ExactCode");
    // The first call creates dynamicExactCode on the form.
    CreateFieldControls(panel, o);
    o.fieldFilter = QStringLiteral("ExactCode,NameContains");
    // The second call meets ExactCode again, reports it and still creates NameContains. The return
    // value is the last control created.
    QWidget *last = CreateFieldControls(panel, o);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->objectName(), QStringLiteral("dynamicNameContains"));
    ASSERT_EQ(m_messages.size(), 1);
    // The single message starts with the duplicate name, a space and a line break.
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("dynamicExactCode \n"))) << m_messages[0].toStdString();
    // After both calls the panel still has exactly one line edit with that name.
    EXPECT_EQ(panel->findChildren<QLineEdit *>(QStringLiteral("dynamicExactCode")).size(), 1);
}
