// Values typed into bound inputs reach the dataset exactly, through its typed setters.
#include "ControlsTestSupport.h"

#include "client/windows/base/ButtonEdit.h"
#include "client/windows/controls/FieldControls.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/edit/TImageFieldControl.h"
#include "client/windows/controls/widgets/LongTextEditor.h"
#include "client/windows/controls/widgets/TDateEditBox.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "client/windows/controls/widgets/TPictureBox.h"
#include "client/windows/controls/widgets/TRadioGroup.h"
#include "core/data/DateTimeValue.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>

using namespace tessaro;
using namespace tessaro::test;

namespace {

// Fixture that builds the generated edit controls of table 1 of the fixture module on one panel.
// They are bound through a data source to a two-row dataset, with a warehouse list as the
// referenced rows for drop-down fields.
class BoundControls : public ControlsTest
{
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        DataSet warehouses({FieldDef::make(QStringLiteral("WarehouseNo"), FieldKind::Int32),
                            FieldDef::make(QStringLiteral("WarehouseName"), FieldKind::Text)});
        // Two warehouses, numbered 1 and 2; the list test picks index 1 and expects number 2 with
        // the second name.
        for (auto [no, name] : {std::pair{1, u"总仓"}, std::pair{2, u"门店仓"}}) {
            const int r = warehouses.appendRow();
            warehouses.setInt32(r, 0, no);
            warehouses.setText(r, 1, name);
        }
        setReferencedRows("frmWarehouse", warehouses);
        // Two empty rows, so the row tests can switch between row 0 and row 1.
        m_rows = dataSetOfModule(module("frmControlsFixture").ModuleNo, 1, 2);
        // Logging changes is what lets the currency test expect the row state Modified after its
        // writes.
        m_rows.setLogChanges(true);
        m_form = makeForm("frmControlsFixture");
        m_panel = new QWidget(m_form.get());
        m_panel->setGeometry(0, 0, 1100, 500);
        m_source.setDataSet(&m_rows, 0);
        FieldControlsOptions o;
        o.form = m_form.get();
        o.moduleNo = module("frmControlsFixture").ModuleNo;
        o.source = &m_source;
        o.flow = false;
        CreateFieldControls(m_panel, o);
    }

    void TearDown() override
    {
        // Clears the choosers and the long-text editor that single tests install, before the base
        // class restores its own shared state.
        setColorChooser({});
        setPictureFileChooser({});
        setLongTextEditor({});
        ControlsTest::TearDown();
    }

    template<typename T>
    T *input(const char *field)
    {
        // Generated inputs are named "dynamic" plus the field name; a missing one is reported with
        // the field name, and null is returned.
        T *w = m_panel->findChild<T *>(QStringLiteral("dynamic") + QString::fromLatin1(field));
        EXPECT_TRUE(w) << field;
        return w;
    }
    int column(const char *field) const { return m_rows.fieldIndex(QString::fromLatin1(field)); }

    // Types into an edit as a user does and confirms with Enter.
    void typeAndConfirm(QLineEdit *edit, const QString &text)
    {
        // Selecting all and deleting first makes the typed text replace the old value instead of
        // adding to it.
        edit->selectAll();
        pressKey(edit, Qt::Key_Delete);
        typeText(edit, text);
        pressKey(edit, Qt::Key_Return);
    }

    // This dataset hides the base class's hash of the same name; setReferencedRows and the base's
    // row source keep using that hash.
    DataSet m_rows;
    TDataSource m_source;
    std::unique_ptr<TfrmBase> m_form;
    QWidget *m_panel = nullptr;
};

}

TEST_F(BoundControls, CurrencyIsWrittenExactlyAndRoundedToTheFieldsPlaces)
{
    auto *amount = input<QLineEdit>("Amount");
    const int c = column("Amount");
    ASSERT_EQ(m_rows.field(c).kind, FieldKind::Currency);
    ASSERT_EQ(m_rows.field(c).scale, 2);
    // Each case: the typed text, the raw currency value in ten-thousandths, and the text shown
    // after Enter at the field's two places.
    const struct
    {
        const char *typed;
        qint64 raw;
        const char *shown;
    } cases[] = {
        {"12.345", 123400, "12.34"},   // halves to even
        {"12.355", 123600, "12.36"},
        {"0.1", 1000, "0.10"},
        {"1234567.895", 12345679000, "1234567.90"},
        {"-7.005", -70000, "-7.00"},
        {"92233720368547.75", 922337203685477500, "92233720368547.75"},
    };
    // Cases run in order on the same cell. For example, "12.345" becomes 12.34 (raw 123400)
    // because the dropped half goes to the even digit 4, while "12.355" goes up to 12.36.
    for (const auto &cs : cases) {
        typeAndConfirm(amount, QString::fromLatin1(cs.typed));
        ASSERT_FALSE(m_rows.isNull(0, c)) << cs.typed;
        EXPECT_EQ(m_rows.currencyValue(0, c).raw(), cs.raw) << cs.typed;
        EXPECT_EQ(amount->text(), QString::fromLatin1(cs.shown)) << cs.typed;
    }
    // Letters never get in; an empty input writes NULL.
    typeAndConfirm(amount, QStringLiteral("1a2"));
    // The letter is dropped while typing, so "12" is confirmed: 12.00, raw 120000.
    EXPECT_EQ(m_rows.currencyValue(0, c).raw(), 120000);
    typeAndConfirm(amount, QString());
    EXPECT_TRUE(m_rows.isNull(0, c));
    // The change log holds the change.
    EXPECT_EQ(m_rows.rowState(0), RowState::Modified);
}

TEST_F(BoundControls, QuantitiesKeepTheirThreePlaces)
{
    // A detail quantity of a purchase order: numeric(18,3).
    auto form = makeForm("frmPurchaseOrder");
    // Table 2 of the purchase order is its detail; its inputs are named with a "_Detail_" part, as
    // the look-up below shows.
    DataSet detail = dataSetOfModule(module("frmPurchaseOrder").ModuleNo, 2);
    TDataSource source;
    source.setDataSet(&detail, 0);
    auto *panel = new QWidget(form.get());
    panel->setGeometry(0, 0, 1100, 500);
    FieldControlsOptions o;
    o.form = form.get();
    o.moduleNo = module("frmPurchaseOrder").ModuleNo;
    o.tableNo = 2;
    o.source = &source;
    CreateFieldControls(panel, o);
    auto *quantity = panel->findChild<QLineEdit *>(QStringLiteral("dynamic_Detail_Quantity"));
    ASSERT_TRUE(quantity);
    typeAndConfirm(quantity, QStringLiteral("12.345"));
    // Quantities keep three places, so 12.345 is stored whole as 123450 ten-thousandths.
    EXPECT_EQ(detail.currencyValue(0, detail.fieldIndex(u"Quantity")).raw(), 123450);
    typeAndConfirm(quantity, QStringLiteral("0.0005"));
    EXPECT_EQ(detail.currencyValue(0, detail.fieldIndex(u"Quantity")).raw(), 0);   // 0.000|5 to even
    EXPECT_EQ(quantity->text(), QStringLiteral("0.000"));
}

TEST_F(BoundControls, DatesIntegersTextAndRefusedInput)
{
    auto *date = input<TDateEditBox>("BusinessDate");
    typeAndConfirm(date, QStringLiteral("2024-02-29"));
    EXPECT_EQ(m_rows.dateTimeMs(0, column("BusinessDate")), *DateTimeValue::fromDate(QDate(2024, 2, 29)));
    // Eight digits without separators are read as a date and shown again in the dashed form.
    typeAndConfirm(date, QStringLiteral("20240301"));
    EXPECT_EQ(date->text(), QStringLiteral("2024-03-01"));
    // A date that is no date is refused: the cell keeps its value, the input its text, and the
    // save's commit names the input.
    typeAndConfirm(date, QStringLiteral("2024-02-30"));
    EXPECT_EQ(m_rows.dateTimeMs(0, column("BusinessDate")), *DateTimeValue::fromDate(QDate(2024, 3, 1)));
    EXPECT_EQ(date->text(), QStringLiteral("2024-02-30"));
    QString why;
    // commitAll returns an input that cannot be written and fills in the reason; the refused text
    // was left in the date box.
    TEditFieldControl *refused = m_source.commitAll(&why);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->field().FieldName, QStringLiteral("BusinessDate"));
    EXPECT_FALSE(why.isEmpty());

    // The calendar writes the picked day; a date-time input keeps its time of day.
    setCalendarPicker([](QWidget *, const QPoint &, QDate, std::function<void(QDate)> chosen) { chosen(QDate(2024, 6, 3)); });
    date->clickButton();
    EXPECT_EQ(m_rows.dateTimeMs(0, column("BusinessDate")), *DateTimeValue::fromDate(QDate(2024, 6, 3)));
    auto *time = input<TDateEditBox>("CheckTime");
    typeAndConfirm(time, QStringLiteral("2024-02-29 13:45:10"));
    // The picker is still installed, so the date-time input gets the same day. Only the date part
    // changes, and 13:45:10 stays.
    time->clickButton();
    setCalendarPicker({});
    EXPECT_EQ(m_rows.dateTimeValue(0, column("CheckTime")), QDateTime(QDate(2024, 6, 3), QTime(13, 45, 10), Qt::UTC));
    EXPECT_EQ(time->text(), QStringLiteral("2024-06-03 13:45:10"));

    auto *quantity = input<QLineEdit>("Quantity");
    typeAndConfirm(quantity, QStringLiteral("4.2"));   // "." is refused while typing
    // Keys 4, "." and 2 reach the integer input, which keeps only "42".
    EXPECT_EQ(m_rows.int32Value(0, column("Quantity")), 42);

    auto *code = input<QLineEdit>("ExactCode");
    typeAndConfirm(code, QStringLiteral("纯棉-01 'x'"));
    EXPECT_EQ(m_rows.text(0, column("ExactCode")), QStringLiteral("纯棉-01 'x'"));
}

TEST_F(BoundControls, ChecksListsRadiosColoursAndPictures)
{
    auto *active = input<QCheckBox>("ActiveFlag");
    active->click();
    EXPECT_TRUE(m_rows.boolValue(0, column("ActiveFlag")));
    active->click();
    EXPECT_FALSE(m_rows.boolValue(0, column("ActiveFlag")));

    // A list of a referenced module writes the key and the name.
    auto *warehouse = input<TKeyComboBox>("WarehouseName");
    warehouse->setCurrentIndex(1);
    // Changing the index in code is not a user choice, so the test emits activated itself to
    // trigger the write of key and name.
    emit warehouse->activated(1);
    EXPECT_EQ(m_rows.int32Value(0, column("WarehouseNo")), 2);
    EXPECT_EQ(m_rows.text(0, column("WarehouseName")), QStringLiteral("门店仓"));

    auto *grade = input<TRadioGroup>("Grade");
    grade->setCurrentIndex(1);
    emit grade->activated(1);
    EXPECT_TRUE(m_rows.boolValue(0, column("Grade")));

    // The colour is stored as 0x00BBGGRR and paints the input.
    setColorChooser([](QWidget *, const QColor &) -> std::optional<QColor> { return QColor(255, 0, 0); });
    auto *colour = input<TButtonEdit>("ColorValue");
    colour->clickButton();
    // Red 255,0,0 in 0x00BBGGRR is 0x000000FF, that is 255; the same number becomes the input's
    // text.
    EXPECT_EQ(m_rows.int32Value(0, column("ColorValue")), 255);
    EXPECT_EQ(colour->text(), QStringLiteral("255"));
    EXPECT_EQ(colour->palette().color(QPalette::Base), QColor(255, 0, 0));

    // Pictures of the allowed types go into the field (a text field holds base64).
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = m_temp.file(QStringLiteral("logo.png"));
    const QString gif = m_temp.file(QStringLiteral("logo.gif"));
    ASSERT_TRUE(image.save(png));
    // The gif is a copy of the png bytes, so only its extension differs.
    QFile::copy(png, gif);
    QString offered = gif;
    QStringList extensions;
    // The stub records the extensions the picture box offers and returns whatever file name
    // offered holds at that moment.
    setPictureFileChooser([&](QWidget *, const QStringList &allowed) {
        extensions = allowed;
        return offered;
    });
    auto *photo = input<TPictureBox>("Photo");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(photo, &press);
    EXPECT_EQ(extensions, (QStringList{QStringLiteral("png"), QStringLiteral("jpg")}));
    EXPECT_TRUE(m_rows.isNull(0, column("Photo")));   // a gif is not allowed
    offered = png;
    QApplication::sendEvent(photo, &press);
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // PictureBytes reads the stored picture back as bytes, which must equal the png file.
    EXPECT_EQ(PictureBytes(m_rows, 0, column("Photo")), file.readAll());
    EXPECT_TRUE(photo->hasPicture());
}

TEST_F(BoundControls, RowsReadOnlyDefaultsAndLongTexts)
{
    // Each row shows its own values; writes go to the current row.
    m_rows.setText(1, column("ExactCode"), u"B-02");
    m_rows.setBool(1, column("ActiveFlag"), true);
    auto *code = input<QLineEdit>("ExactCode");
    // Moving to row 1 refreshes the inputs from that row.
    m_source.setRow(1);
    EXPECT_EQ(code->text(), QStringLiteral("B-02"));
    EXPECT_TRUE(input<QCheckBox>("ActiveFlag")->isChecked());
    typeAndConfirm(code, QStringLiteral("B-03"));
    EXPECT_EQ(m_rows.text(1, column("ExactCode")), QStringLiteral("B-03"));
    // Row 0 stays NULL, so the write went only to the current row.
    EXPECT_TRUE(m_rows.isNull(0, column("ExactCode")));

    // Read-only (view mode): nothing is written.
    m_source.setReadOnly(true);
    EXPECT_TRUE(code->isReadOnly());
    EXPECT_FALSE(input<QCheckBox>("ActiveFlag")->isEnabled());
    // The click reaches a disabled check box, and row 1 keeps its true value.
    input<QCheckBox>("ActiveFlag")->click();
    EXPECT_TRUE(m_rows.boolValue(1, column("ActiveFlag")));
    m_source.setReadOnly(false);
    EXPECT_FALSE(code->isReadOnly());

    // A new record shows the field's default and writes it with the record.
    const int added = m_rows.appendRow();
    // A row appended after loading is treated as new, so the input shows the field default rather
    // than the NULL cell.
    m_source.setRow(added);
    auto *memo = input<QLineEdit>("Memo");
    EXPECT_EQ(memo->text(), QStringLiteral("无"));
    // Called without a reason pointer, commitAll returns null when no input is refused, and it
    // writes the default into the new row.
    EXPECT_EQ(m_source.commitAll(), nullptr);
    EXPECT_EQ(m_rows.text(added, column("Memo")), QStringLiteral("无"));
    // A record that was loaded shows its own (empty) value.
    m_source.setRow(0);
    EXPECT_TRUE(memo->text().isEmpty());

    // Double-click on a long text opens the editor; its text is written.
    setLongTextEditor([](QWidget *, QString &text, bool readOnly) {
        EXPECT_FALSE(readOnly);
        text += QStringLiteral("\n第二行");
        return true;
    });
    // The text is set without confirming; the editor starts from that text, appends a second line
    // and returns true to accept it.
    memo->setText(QStringLiteral("第一行"));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo, &twice);
    // The accepted text lands in row 0, the current row, though it was never confirmed with Enter.
    EXPECT_EQ(m_rows.text(0, column("Memo")), QStringLiteral("第一行\n第二行"));
}
