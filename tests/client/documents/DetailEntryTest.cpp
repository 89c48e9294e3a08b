// Detail rows entered through the document window's input strip, the chooser and the colour-size
// grid, against a real server: SKUs found without regard to case, superposition, the quantity
// box, unique codes, the server's price, taxes, sums and total.
#include "DocumentTestSupport.h"

#include "client/documents/TfrmCalculateQuantityAssistant.h"
#include "client/documents/TfrmInputGoodsColorSizeQuantity.h"
#include "client/documents/TfrmInputProductionDate.h"
#include "client/documents/entry/CodeIndex.h"
#include "client/documents/entry/DetailEntry.h"
#include "client/selection/LibraryLookup.h"
#include "client/windows/controls/TDataSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Runs `action` on the next modal window that shows (dialogs run their own event loop).
void whenModalShows(std::function<void(QWidget *)> action)
{
    // The timer lives on the heap and polls every 10 ms because the dialog's own event loop blocks
    // the caller. It keeps firing until a visible modal exists, then runs the action once.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopping before the action means that a slow action cannot run twice for the same modal;
        // deleteLater frees the timer once control returns to the event loop.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

class DetailEntryTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        // Base setup must run first, since addTradeBasics and addRecord depend on the fixture
        // state it prepares.
        DocumentTest::SetUp();
        addTradeBasics();
        // Message dialogs are answered with OK; the tests read what was shown from shownMessages.
        answerDialogs([](TfrmMessageDialog *dialog) { dialog->okButton()->click(); });
        // The code index is static, so it is cleared so that lookups see only the SKUs added by
        // this setup.
        entry::CodeIndex::clear();
        // G3: red in S, M and L, blue in S; bought at 9.99 with 13 % tax.
        g3 = addRecord("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G3")},
                                    {QStringLiteral("GoodsName"), QStringLiteral("衬衫G3")},
                                    {QStringLiteral("GoodsTypeNo"), basics.goodsType},
                                    {QStringLiteral("SizeTypeNo"), QStringLiteral("1")},
                                    {QStringLiteral("PurchasePrice"), QStringLiteral("9.99")},
                                    {QStringLiteral("TaxRate"), QStringLiteral("13")}});
        // basics.sizes[0..2] pair with S, M and L in order, naming the SKUs G3RS, G3RM and G3RL.
        const QStringList sizeCodes{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L")};
        for (int i = 0; i < 3; ++i)
            addSku(g3, basics.red, basics.sizes[i], QStringLiteral("G3R") + sizeCodes[i]);
        // Blue gets only the first size; the grid test relies on blue M being a missing cell.
        addSku(g3, basics.blue, basics.sizes[0], QStringLiteral("G3BS"));
        // G1 has one SKU only.
        addSku(goods[0], basics.red, basics.sizes[0], QStringLiteral("G1RS"));
        // A single unique code, UC001, tied to G3 red in the first size.
        addRecord("frmGoodsUniqueCode", {{QStringLiteral("UniqueCode"), QStringLiteral("UC001")},
                                         {QStringLiteral("GoodsNo"), g3},
                                         {QStringLiteral("ColorNo"), basics.red},
                                         {QStringLiteral("SizeNo"), basics.sizes[0]}});
    }

    static void addSku(const QString &goodsNo, const QString &color, const QString &size, const QString &sku)
    {
        addRecord("frmGoodsSKU", {{QStringLiteral("GoodsNo"), goodsNo},
                                  {QStringLiteral("ColorNo"), color},
                                  {QStringLiteral("SizeNo"), size},
                                  {QStringLiteral("SKU"), sku}});
    }

    // A new purchase order of the supplier in a window.
    TfrmBaseOrder *newPurchase()
    {
        // Returns null when the window cannot open, so that callers can ASSERT on it.
        TfrmBaseOrder *w = openWindow("frmPurchaseOrder");
        if (!w)
            return nullptr;
        // Add is pressed first so that the window is in New mode before the master values below
        // are written.
        pressButtonKey(w, w->btnAdd);
        EXPECT_EQ(w->mode(), OrderMode::New);
        w->document()->setMasterValue(QStringLiteral("SupplierNo"), supplier.toInt());
        w->document()->setMasterValue(QStringLiteral("WarehouseNo"), 1);
        // Completes the master fields from the library for the chosen supplier and warehouse, then
        // redraws all master controls.
        completeFromLibrary(w->document()->master, w->module()->ModuleNo, 1);
        w->dsMain->displayAll();
        return w;
    }

    // Types into the strip and presses Enter in the code box.
    static void scan(TfrmBaseOrder *w, const QString &code, const QString &quantity = QString())
    {
        entry::DetailEntry *e = w->detailEntry();
        // The quantity box is set before Return is sent, because the Return handling reads it. An
        // empty box enters 1, like entryQuantity.
        e->edtQuantity->setText(quantity);
        // Cleared so that the keystrokes form the whole code.
        e->edtDetailItem->clear();
        QTest::keyClicks(e->edtDetailItem, code);
        QTest::keyClick(e->edtDetailItem, Qt::Key_Return);
        // Lets queued handlers finish before the caller inspects the rows.
        QApplication::processEvents();
    }

    // Renders each detail row as size/quantity/amount with two decimals, for example
    // "<size>/1/9.99", for compact list comparisons.
    static QStringList rows(const OrderDocument &doc)
    {
        QStringList out;
        for (int r = 0; r < doc.detail.rowCount(); ++r)
            out << cell(doc.detail, "SizeNo", r) + u'/' + money(doc.detail, "Quantity", r).toString() + u'/'
                       + money(doc.detail, "Amount", r).toString(2);
        return out;
    }

    // G3's record number as returned by addRecord; G1 is goods[0].
    QString g3;
};

TEST_F(DetailEntryTest, ScannedSkusAddRowsOrSuperposeWithPriceTaxAndSums)
{
    TfrmBaseOrder *w = newPurchase();
    ASSERT_TRUE(w);
    entry::DetailEntry *e = w->detailEntry();
    ASSERT_TRUE(e && e->edtDetailItem && e->edtDetailItem->isVisibleTo(w));
    OrderDocument &doc = *w->document();
    const QString s = basics.sizes[0];

    // Found without regard to case; the price is the server's (the goods' purchase price), the
    // tax is the goods' 13 % included by the account set's default.
    scan(w, QStringLiteral("g3rs"));
    // The lowercase g3rs found the G3RS SKU.
    ASSERT_EQ(doc.detail.rowCount(), 1);
    EXPECT_EQ(money(doc.detail, "Price"), *Currency::parse(u"9.99"));
    EXPECT_EQ(money(doc.detail, "TaxRate"), *Currency::fromUnits(13));
    // With tax included, 9.99 ÷ 1.13 = 8.840… gives a pre-tax amount of 8.84, and the tax is the
    // rest, 1.15.
    EXPECT_EQ(money(doc.detail, "PreTaxAmount").toString(2), QStringLiteral("8.84"));
    EXPECT_EQ(money(doc.detail, "TaxAmount").toString(2), QStringLiteral("1.15"));
    EXPECT_TRUE(e->edtDetailItem->text().isEmpty()) << "the code box is ready for the next scan";

    // Without superposition the same SKU makes a second row.
    scan(w, QStringLiteral("G3RS"));
    // Both rows show the first size, quantity 1 and amount 9.99.
    EXPECT_EQ(rows(doc), (QStringList{s + QStringLiteral("/1/9.99"), s + QStringLiteral("/1/9.99")}));

    // With it, the first row takes the quantity; what is no number, and 0, enter 1.
    e->ckbSuperposeSameSKU->setChecked(true);
    scan(w, QStringLiteral("G3RS"), QStringLiteral("abc"));
    scan(w, QStringLiteral("G3RS"), QStringLiteral("0"));
    scan(w, QStringLiteral("G3RS"), QStringLiteral("2"));
    // The three superposing scans add 1 + 1 + 2 to the first row, so 1 + 4 = 5 and 5 × 9.99 =
    // 49.95. The second row stays at 1.
    EXPECT_EQ(rows(doc), (QStringList{s + QStringLiteral("/5/49.95"), s + QStringLiteral("/1/9.99")}));
    EXPECT_EQ(money(doc.detail, "TaxAmount").toString(2), QStringLiteral("5.75")) << "49.95 − round2(49.95 ÷ 1.13)";

    // Master sums and the total follow every add and every delete.
    EXPECT_EQ(money(doc.master, "SumQuantity"), *Currency::fromUnits(6));
    EXPECT_EQ(money(doc.master, "SumAmount").toString(2), QStringLiteral("59.94"));
    EXPECT_EQ(money(doc.master, "TotalAmount").toString(2), QStringLiteral("59.94"));
    // Selects source row 0, the superposed one, so the delete leaves only the row of quantity 1.
    w->dbgOrderDetail->locateSourceRow(0);
    w->btnDeleteRowClick();
    EXPECT_EQ(money(doc.master, "SumQuantity"), *Currency::fromUnits(1));
    EXPECT_EQ(money(doc.master, "TotalAmount").toString(2), QStringLiteral("9.99"));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();

    // The document saves as entered: the server agrees with the sums and the total.
    pressButtonKey(w, w->btnSave);
    // A successful save returns the window to Browse; on failure the shown messages explain why.
    ASSERT_EQ(w->mode(), OrderMode::Browse) << shownMessages.join(u'\n').toStdString();
    // Reopened in a fresh document from the server, so the check reads the saved rows.
    OrderDocument back(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(back.open(w->document()->orderNo()), QString());
    EXPECT_EQ(rows(back), QStringList{s + QStringLiteral("/1/9.99")});
}

TEST_F(DetailEntryTest, AnUnknownSkuOpensTheGoodsChooserAndEntersNothing)
{
    TfrmBaseOrder *w = newPurchase();
    ASSERT_TRUE(w);
    QString opened;
    // Armed before the scan, because the scan blocks while the chooser is modal; Escape cancels
    // the chooser.
    whenModalShows([&opened](QWidget *modal) {
        opened = modal->objectName();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    scan(w, QStringLiteral("NO-SUCH-SKU"));
    // waitFor polls until the handler has recorded the chooser's name.
    EXPECT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_TRUE(opened.startsWith(QStringLiteral("frmGoods"))) << opened.toStdString();
    // After the chooser is cancelled, no row was entered.
    EXPECT_EQ(w->document()->detail.rowCount(), 0);
}

TEST_F(DetailEntryTest, AUniqueCodeEntersOnceWithQuantityOne)
{
    TfrmBaseOrder *w = newPurchase();
    ASSERT_TRUE(w);
    entry::DetailEntry *e = w->detailEntry();
    // Index 1 switches the code box to unique codes; the typed quantity 5 is not used here.
    e->rdoCodeType->setCurrentIndex(1);
    scan(w, QStringLiteral("uc001"), QStringLiteral("5"));
    OrderDocument &doc = *w->document();
    ASSERT_EQ(doc.detail.rowCount(), 1);
    // The lowercase uc001 is stored as the registered UC001.
    EXPECT_EQ(cell(doc.detail, "UniqueCode"), QStringLiteral("UC001"));
    EXPECT_EQ(money(doc.detail, "Quantity"), *Currency::fromUnits(1));

    // The same code again is refused with the hint, and no chooser opens.
    scan(w, QStringLiteral("UC001"));
    EXPECT_EQ(doc.detail.rowCount(), 1);
    ASSERT_EQ(shownMessages.size(), 1);
    EXPECT_TRUE(shownMessages[0].contains(QStringLiteral("该商品的唯一码已经存在于本单据的明细列表中。")));
    // No modal is left open, so the refusal did not fall back to the chooser.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A unique-code row takes only 0 or 1: 2 goes back to 1 with the message.
    const int q = doc.detailColumn(QStringLiteral("Quantity"));
    // The edit goes through the grid's model, with the document column mapped to the grid column,
    // so the cell handling runs as for a user edit.
    w->dbgOrderDetail->model()->setData(w->dbgOrderDetail->model()->index(0, w->dbgOrderDetail->gridColumn(q)), QStringLiteral("2"));
    // The value 2 is put back to 1, and a second message is recorded.
    EXPECT_EQ(money(doc.detail, "Quantity"), *Currency::fromUnits(1));
    ASSERT_EQ(shownMessages.size(), 2);
    EXPECT_TRUE(shownMessages[1].contains(QStringLiteral("数量必须是 0 或者 1")));
}

TEST_F(DetailEntryTest, TheColourSizeGridEntersSizesWithFooterSumsAndTotal)
{
    TfrmBaseOrder *w = newPurchase();
    ASSERT_TRUE(w);
    OrderDocument &doc = *w->document();
    QString footer, rowTotal, title;
    // Checks that this is the grid of 2 colours and 3 sizes; otherwise it fails and closes the
    // modal so that the test cannot hang.
    whenModalShows([&](QWidget *modal) {
        auto *grid = qobject_cast<TfrmInputGoodsColorSizeQuantity *>(modal);
        if (!grid || grid->colourCount() != 2 || grid->sizeCount() != 3) {
            ADD_FAILURE() << "not the grid of 2 colours and 3 sizes: " << modal->metaObject()->className();
            modal->close();
            return;
        }
        title = grid->windowTitle();
        // Colour 1 is blue and size 1 is M, which has no SKU.
        EXPECT_FALSE(grid->hasCell(1, 1)) << "blue comes in S only";
        // Typed as the user types: red S 2, M 3, L 4.
        QTableWidget *t = grid->dbgGoodsSKU;
        // Table column 0 holds the colour and columns 1 to 3 the sizes. Column 4 is the row total
        // and table row 2 the footer, both expected to be 2 + 3 + 4 = 9.
        t->item(0, 1)->setText(QStringLiteral("2"));
        t->item(0, 2)->setText(QStringLiteral("3"));
        t->item(0, 3)->setText(QStringLiteral("4"));
        rowTotal = t->item(0, 4)->text();
        footer = t->item(2, 4)->text();
        grid->btnOK->click();
    });
    // Blocks until the handler clicks OK, then reports true for the confirmed grid.
    ASSERT_TRUE(w->detailEntry()->editColorSizeGrid(g3));
    EXPECT_EQ(title, QStringLiteral("输入【数量】"));
    EXPECT_EQ(rowTotal, QStringLiteral("9"));
    EXPECT_EQ(footer, QStringLiteral("9"));
    const QStringList sizes = basics.sizes;
    // Each size becomes one row at 9.99: 2 gives 19.98, 3 gives 29.97 and 4 gives 39.96, for 9 ×
    // 9.99 = 89.91 in total.
    EXPECT_EQ(rows(doc), (QStringList{sizes[0] + QStringLiteral("/2/19.98"), sizes[1] + QStringLiteral("/3/29.97"),
                                      sizes[2] + QStringLiteral("/4/39.96")}));
    EXPECT_EQ(money(doc.master, "SumQuantity"), *Currency::fromUnits(9));
    EXPECT_EQ(money(doc.master, "TotalAmount").toString(2), QStringLiteral("89.91"));

    // Opened again it shows the rows; M set to nothing removes its row, the others stay.
    QString prefilled;
    whenModalShows([&](QWidget *modal) {
        auto *grid = qobject_cast<TfrmInputGoodsColorSizeQuantity *>(modal);
        if (!grid) {
            ADD_FAILURE() << modal->metaObject()->className();
            modal->close();
            return;
        }
        // quantity(colour, size) reads the values filled from the existing rows, here red S, M and
        // L.
        prefilled = grid->quantity(0, 0).toString() + u',' + grid->quantity(0, 1).toString() + u',' + grid->quantity(0, 2).toString();
        // Clearing M removes its row, and blue S set to 1 adds a new row.
        grid->dbgGoodsSKU->item(0, 2)->setText(QString());
        grid->dbgGoodsSKU->item(1, 1)->setText(QStringLiteral("1"));
        grid->btnOK->click();
    });
    ASSERT_TRUE(w->detailEntry()->editColorSizeGrid(g3));
    EXPECT_EQ(prefilled, QStringLiteral("2,3,4"));
    // Red S and L keep their places and blue S is appended; 2 + 4 + 1 = 7.
    EXPECT_EQ(rows(doc), (QStringList{sizes[0] + QStringLiteral("/2/19.98"), sizes[2] + QStringLiteral("/4/39.96"),
                                      sizes[0] + QStringLiteral("/1/9.99")}));
    EXPECT_EQ(money(doc.master, "SumQuantity"), *Currency::fromUnits(7));

    // A goods with one SKU confirms itself with 1.
    ASSERT_TRUE(w->detailEntry()->editColorSizeGrid(goods[0]));
    EXPECT_EQ(doc.detail.rowCount(), 4);
    EXPECT_EQ(cell(doc.detail, "GoodsNo", 3), goods[0]);
    EXPECT_EQ(money(doc.detail, "Quantity", 3), *Currency::fromUnits(1));

    pressButtonKey(w, w->btnSave);
    ASSERT_EQ(w->mode(), OrderMode::Browse) << shownMessages.join(u'\n').toStdString();
    OrderDocument back(moduleOf("frmPurchaseOrder"));
    ASSERT_EQ(back.open(w->document()->orderNo()), QString());
    // After saving, the sum is 7 + 1 = 8.
    EXPECT_EQ(money(back.master, "SumQuantity"), *Currency::fromUnits(8));
    // Row 1 is red L at 39.96.
    EXPECT_EQ(money(back.detail, "PreTaxAmount", 1).toString(2), QStringLiteral("35.36")) << "39.96 ÷ 1.13";
}

TEST_F(DetailEntryTest, ARetailSaleTakesTheLargerOfCustomerDiscountAndPromotion)
{
    // The customer carries a 5 % discount rate.
    const QString customer = addRecord("frmCustomer", {{QStringLiteral("CustomerCode"), QStringLiteral("C5")},
                                                       {QStringLiteral("CustomerName"), QStringLiteral("五折扣客户")},
                                                       {QStringLiteral("CustomerDiscountRate"), QStringLiteral("5")}});
    // G4 sells at 15 with an 8 % discount promotion that ends today; G1 has none.
    const QDate today = QDate::currentDate();
    // The promotion began three days ago and ends today, which still counts as valid.
    const QString g4 = addRecord("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G4")},
                           {QStringLiteral("GoodsName"), QStringLiteral("衬衫G4")},
                           {QStringLiteral("GoodsTypeNo"), basics.goodsType},
                           {QStringLiteral("SizeTypeNo"), QStringLiteral("1")},
                           {QStringLiteral("RetailPrice"), QStringLiteral("15")},
                           {QStringLiteral("PromotionFlag"), QStringLiteral("1")},
                           {QStringLiteral("PromotionTypeNo"), QStringLiteral("10")},
                           {QStringLiteral("PromotionDiscountRate"), QStringLiteral("8")},
                           {QStringLiteral("PromotionBeginDate"), today.addDays(-3).toString(Qt::ISODate)},
                           {QStringLiteral("PromotionEndDate"), today.toString(Qt::ISODate)},
                           {QStringLiteral("PromotionStartQuantity"), QStringLiteral("1")}});
    addSku(g4, basics.red, basics.sizes[0], QStringLiteral("G4RS"));

    TfrmBaseOrder *w = openWindow("frmRetailOrder");
    ASSERT_TRUE(w);
    pressButtonKey(w, w->btnAdd);
    ASSERT_EQ(w->mode(), OrderMode::New);
    OrderDocument &doc = *w->document();
    doc.setMasterValue(QStringLiteral("CustomerNo"), customer.toInt());
    doc.setMasterValue(QStringLiteral("WarehouseNo"), 1);
    completeFromLibrary(doc.master, w->module()->ModuleNo, 1);
    // Completing from the library copied the customer's discount rate into the master, where the
    // detail rows pick it up.
    ASSERT_EQ(money(doc.master, "CustomerDiscountRate"), *Currency::fromUnits(5));

    scan(w, QStringLiteral("g4rs"));
    scan(w, QStringLiteral("g1rs"));
    ASSERT_EQ(doc.detail.rowCount(), 2);
    EXPECT_EQ(money(doc.detail, "Price"), *Currency::fromUnits(15)) << "the server's price: the retail price";
    // G4 takes the promotion's 8 over the customer's 5, so 15 × 92 % = 13.80.
    EXPECT_EQ(money(doc.detail, "DiscountRate"), *Currency::fromUnits(8));
    EXPECT_EQ(money(doc.detail, "PricePercentage"), *Currency::fromUnits(92));
    EXPECT_EQ(money(doc.detail, "Amount").toString(2), QStringLiteral("13.80"));
    EXPECT_EQ(money(doc.detail, "DiscountRate", 1), *Currency::fromUnits(5)) << "no promotion: the customer's";
    // The percentage is the complement of that 5.
    EXPECT_EQ(money(doc.detail, "PricePercentage", 1), *Currency::fromUnits(95));

    // A percentage typed in the grid sets the discount as its clamped complement, and the amount.
    const int pct = doc.detailColumn(QStringLiteral("PricePercentage"));
    // A typed −5 clamps to 0, which sets the discount to 100 and the amount to 0.
    w->dbgOrderDetail->model()->setData(w->dbgOrderDetail->model()->index(0, w->dbgOrderDetail->gridColumn(pct)), QStringLiteral("-5"));
    EXPECT_EQ(money(doc.detail, "PricePercentage"), Currency());
    EXPECT_EQ(money(doc.detail, "DiscountRate"), *Currency::fromUnits(100));
    EXPECT_EQ(money(doc.detail, "Amount"), Currency());

    // The whole-document discount recomputes the total and shows its complement.
    w->dbgOrderDetail->model()->setData(w->dbgOrderDetail->model()->index(0, w->dbgOrderDetail->gridColumn(pct)), QStringLiteral("100"));
    // Row 0 is back at full price, and the master sum over the rows reads 15.00.
    EXPECT_EQ(money(doc.master, "SumAmount").toString(2), QStringLiteral("15.00"));
    doc.setMasterValue(QStringLiteral("SumAmountDiscountRate"), QStringLiteral("10"));
    // Reporting the change to the entry triggers the recompute: 15.00 × 90 % = 13.50.
    w->detailEntry()->masterFieldChanged(QStringLiteral("SumAmountDiscountRate"));
    EXPECT_EQ(money(doc.master, "TotalAmount").toString(2), QStringLiteral("13.50"));
    // The complement is checked only where the master has that column.
    if (doc.masterColumn(QStringLiteral("SumAmountPricePercentage")) >= 0)
        EXPECT_EQ(money(doc.master, "SumAmountPricePercentage"), *Currency::fromUnits(90));
    EXPECT_TRUE(shownMessages.isEmpty()) << shownMessages.join(u'\n').toStdString();
}

TEST_F(DetailEntryTest, TheQuantityCalculatorMultipliesTheChosenBoxesAndRemembersTheOption)
{
    TfrmBaseOrder *w = newPurchase();
    ASSERT_TRUE(w);
    // A row must exist, because calculateQuantity works on a row index.
    scan(w, QStringLiteral("G3RS"));
    ASSERT_EQ(w->document()->detail.rowCount(), 1);
    QString result;
    int firstOption = 0;
    whenModalShows([&](QWidget *modal) {
        auto *calc = qobject_cast<TfrmCalculateQuantityAssistant *>(modal);
        if (!calc) {
            ADD_FAILURE() << modal->metaObject()->className();
            modal->close();
            return;
        }
        // OptionIndex counts from 1: the first opening shows 1. Clicking options[2] enables only
        // that option's boxes.
        firstOption = calc->OptionIndex();
        calc->options[2]->click();
        EXPECT_FALSE(calc->boxes[0][0]->isEnabled());
        calc->boxes[2][0]->setText(QStringLiteral("2"));
        calc->boxes[2][1]->setText(QStringLiteral("3"));
        calc->boxes[2][2]->setText(QStringLiteral("1.5"));
        // The label follows the typed boxes: 2 × 3 × 1.5 = 9.
        result = calc->ResultLabel->text();
        calc->btnOK->click();
    });
    ASSERT_TRUE(w->detailEntry()->calculateQuantity(0));
    EXPECT_EQ(firstOption, 1);
    EXPECT_EQ(result, QStringLiteral("结果 =  9 "));
    // Quantity 9 at 9.99 gives an amount of 89.91.
    EXPECT_EQ(money(w->document()->detail, "Quantity"), *Currency::fromUnits(9));
    EXPECT_EQ(money(w->document()->detail, "Amount").toString(2), QStringLiteral("89.91"));

    // The option confirmed last comes back; a box that is no number makes 0; cancel keeps the row.
    int secondOption = 0;
    whenModalShows([&](QWidget *modal) {
        auto *calc = qobject_cast<TfrmCalculateQuantityAssistant *>(modal);
        // Checked for null so that an unexpected dialog is still closed.
        secondOption = calc ? calc->OptionIndex() : 0;
        if (calc) {
            calc->boxes[2][0]->setText(QStringLiteral("x"));
            result = calc->ResultLabel->text();
        }
        // Closing without OK cancels, so calculateQuantity returns false and the quantity stays 9.
        modal->close();
    });
    EXPECT_FALSE(w->detailEntry()->calculateQuantity(0));
    // 3 is the option confirmed last time, options[2].
    EXPECT_EQ(secondOption, 3);
    EXPECT_EQ(result, QStringLiteral("结果 =  0 "));
    EXPECT_EQ(money(w->document()->detail, "Quantity"), *Currency::fromUnits(9));
}

TEST_F(DetailEntryTest, GoodsWithAShelfLifeAskForTheProductionDateFirst)
{
    const QString g5 = addRecord("frmGoods", {{QStringLiteral("GoodsCode"), QStringLiteral("G5")},
                                              {QStringLiteral("GoodsName"), QStringLiteral("牛奶G5")},
                                              {QStringLiteral("GoodsTypeNo"), basics.goodsType},
                                              {QStringLiteral("SizeTypeNo"), QStringLiteral("1")},
                                              {QStringLiteral("ShelfLifeEnabled"), QStringLiteral("1")},
                                              {QStringLiteral("ShelfLifeDays"), QStringLiteral("30")}});
    addSku(g5, basics.red, basics.sizes[0], QStringLiteral("G5RS"));
    TfrmBaseOrder *w = newPurchase();
    ASSERT_TRUE(w);
    OrderDocument &doc = *w->document();
    // Skipped rather than failed when the purchase detail has no ProductionDate column.
    if (doc.detailColumn(QStringLiteral("ProductionDate")) < 0)
        GTEST_SKIP() << "the purchase lines keep no production date";
    const QDate made = QDate::currentDate().addDays(-10);
    // Each call arms a new handler for the next scan. The handler sets the production date, reads
    // the expiry shown and confirms with Return.
    auto answer = [&](QDate *expiresShown) {
        whenModalShows([made, expiresShown](QWidget *modal) {
            auto *dialog = qobject_cast<TfrmInputProductionDate *>(modal);
            if (!dialog) {
                ADD_FAILURE() << modal->metaObject()->className();
                modal->close();
                return;
            }
            dialog->dtpProductionDate->setDate(made);
            *expiresShown = dialog->expirationDate();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
    };
    QDate expires;
    answer(&expires);
    scan(w, QStringLiteral("G5RS"));
    // The shown expiry is the production date plus the 30 shelf-life days.
    EXPECT_EQ(expires, made.addDays(30));
    ASSERT_EQ(doc.detail.rowCount(), 1);
    EXPECT_EQ(doc.detail.dateTimeValue(0, doc.detailColumn(QStringLiteral("ProductionDate"))).date(), made);
    // The expiration date is checked only when the detail has that column.
    if (const int c = doc.detailColumn(QStringLiteral("ExpirationDate")); c >= 0)
        EXPECT_EQ(doc.detail.dateTimeValue(0, c).date(), made.addDays(30));

    // The same SKU of the same date superposes.
    w->detailEntry()->ckbSuperposeSameSKU->setChecked(true);
    answer(&expires);
    // With superposition on and the same production date, the second scan adds to row 0, giving 1
    // + 1 = 2.
    scan(w, QStringLiteral("G5RS"));
    ASSERT_EQ(doc.detail.rowCount(), 1);
    EXPECT_EQ(money(doc.detail, "Quantity"), *Currency::fromUnits(2));
}

}
