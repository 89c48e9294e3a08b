/*
 * Attaches to an order form to add a quick-entry strip of widgets, to turn scanned or typed codes
 * into detail rows and to react when master or detail fields are edited. Entry runs from
 * btnInputDetailItemClick or the choosers to enterSku, enterUniqueCode or enterItemCode, which
 * either add to an existing row through addToRow or build a new row through enterSkuKeys and
 * completeNewRow before handing it to the form's AddDetailRow. The row rules (fieldChanged,
 * syncRow, applyDiscount, recomputeAmount) run while m_applying is set, which makes
 * detailFieldChanged and masterFieldChanged ignore the class's own writes. m_lastRefusal tells
 * btnInputDetailItemClick whether a zero result was refused with a message, and m_parameters keeps
 * each system parameter after its first fetch.
 */
#include "client/documents/entry/DetailEntry.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/documents/OrderDocument.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/documents/TfrmCalculateQuantityAssistant.h"
#include "client/documents/TfrmInputGoodsColorSizeQuantity.h"
#include "client/documents/TfrmInputProductionDate.h"
#include "client/documents/entry/CodeIndex.h"
#include "client/documents/entry/DetailRowRules.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/SelectBaseData.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/grid/TDBGrid.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/metadata/Vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro::entry {

namespace {

// One in raw fixed-point units; a row carrying a unique code always holds this quantity.
const Currency OneUnit = Currency::fromRaw(Currency::Scale);

QString plain(const QString &field)
{
    // Strips a table prefix: "d.Quantity" becomes "Quantity"; a name without a dot is returned
    // unchanged.
    const int dot = field.lastIndexOf(u'.');
    return dot < 0 ? field : field.mid(dot + 1);
}

bool textTrue(const QString &text)
{
    // False for blank text, "0", "false" in any case or the one other literal listed; every other
    // text, such as "1", is true.
    const QString t = text.trimmed();
    return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
             || t == QStringLiteral("否"));
}

// A cell of a library record; invalid when there is none.
QVariant libraryCell(int moduleNo, const QString &key, const QString &field)
{
    // The record is found by its key first; a missing record, table, column or a null cell all
    // give an invalid QVariant, which callers read as 0 or empty text.
    cache::BaseDataLibrary &library = cache::baseDataLibrary();
    const int row = library.findRecord(moduleNo, key);
    const cache::BaseDataTable *t = row < 0 ? nullptr : library.entryOf(moduleNo);
    if (!t)
        return {};
    const int c = t->dataSet().fieldIndex(field);
    return c < 0 || t->dataSet().isNull(row, c) ? QVariant() : t->dataSet().value(row, c);
}

bool isMaterialOrProcess(const QString &use)
{
    return isMaterialUseType(use) || use == ModuleUseTypeCode::ManufactureProcess
           || use == ModuleUseTypeCode::EmployeeManufactureProcess || use == ModuleUseTypeCode::EmployeeManufactureDuration;
}

}

// The form is the QObject parent, so this object is deleted with the form.
DetailEntry::DetailEntry(TfrmBaseOrder &form)
    : QObject(&form), m_form(form)
{
}

DetailEntry::~DetailEntry() = default;

OrderDocument &DetailEntry::doc() const
{
    return *m_form.document();
}

const TModuleClass &DetailEntry::module() const
{
    return *m_form.module();
}

bool DetailEntry::isEditing() const
{
    // A form without a document is never editing, which guards every later doc() call.
    return m_form.document() && m_form.OrderIsInEditing();
}

DetailEntry::CodeType DetailEntry::codeType() const
{
    // Unique-code entry needs the combo visible and its second item chosen; anything else,
    // including a missing combo, is SKU entry.
    return rdoCodeType && rdoCodeType->isVisible() && rdoCodeType->currentIndex() == 1 ? CodeType::UniqueCode : CodeType::SKU;
}

QString DetailEntry::today()
{
    // Server time is preferred so promotion and shelf-life dates follow the server; the yyyyMMdd
    // text compares with promotion dates as plain strings.
    const QDateTime now = loginState().ServerDateTime.isValid() ? loginState().ServerDateTime : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("yyyyMMdd"));
}

// ---------------------------------------------------------------- the strip

void DetailEntry::buildStrip(QWidget *parent, QHBoxLayout *bar)
{
    // Only goods, material and process kinds get a strip; for other kinds no widget is made and
    // the widget pointers keep whatever the header gives them.
    const TModuleClass &m = module();
    const QString use = m.ModuleUseTypeCode;
    const bool goods = use == ModuleUseTypeCode::Goods;
    if (!goods && !isMaterialOrProcess(use))
        return;
    const TModuleFieldClass *quantity = doc().detailField(plain(m.QuantityField));
    // The caption of the kind's quantity field, or a fixed caption when the detail lacks that
    // field.
    lblQuantity = new QLabel(TranslateText(quantity ? quantity->FieldCaption : QStringLiteral("数量")), parent);
    edtQuantity = new QLineEdit(parent);
    edtQuantity->setObjectName(QStringLiteral("edtQuantity"));
    edtQuantity->setFixedWidth(64);
    rdoCodeType = new QComboBox(parent);
    rdoCodeType->setObjectName(QStringLiteral("rdoCodeType"));
    rdoCodeType->addItems({QStringLiteral("SKU"), TranslateText("唯一码")});
    lblCode = new QLabel(parent);
    // Non-goods kinds name their base module in the label; goods kinds use the code-type combo
    // instead.
    if (!goods) {
        const TModuleClass *base = GetModuleByNo(m.DetailUseModuleNo);
        lblCode->setText(base ? TranslateText(base->ModuleName) : QString());
    }
    edtDetailItem = new QLineEdit(parent);
    edtDetailItem->setObjectName(QStringLiteral("edtDetailItem"));
    edtDetailItem->setPlaceholderText(QStringLiteral("(Ctrl+Shift)"));
    edtDetailItem->setMinimumWidth(180);
    btnSelectDetailItem = new QPushButton(QStringLiteral("…"), parent);
    btnSelectDetailItem->setObjectName(QStringLiteral("btnSelectDetailItem"));
    btnSelectDetailItem->setFixedWidth(28);
    btnInputDetailItem = new QPushButton(parent);
    btnInputDetailItem->setObjectName(QStringLiteral("btnInputDetailItem"));
    ckbSuperposeSameSKU = new QCheckBox(TranslateText("叠加相同的SKU"), parent);
    ckbSuperposeSameSKU->setObjectName(QStringLiteral("ckbSuperposeSameSKU"));
    // The confirm button's caption follows the code type for goods and the label for other kinds,
    // and is redone whenever the combo changes.
    auto recaption = [this, goods] {
        const QString type = goods ? rdoCodeType->currentText() : lblCode->text();
        btnInputDetailItem->setText(type + u' ' + TranslateText("确定") + QStringLiteral(" (Ctrl+O)"));
    };
    recaption();
    for (QWidget *w : std::initializer_list<QWidget *>{lblQuantity, edtQuantity, rdoCodeType, lblCode, edtDetailItem,
                                                       btnSelectDetailItem, btnInputDetailItem, ckbSuperposeSameSKU}) {
        // Before the bar's closing stretch.
        bar->insertWidget(bar->count() - 1, w);
        m_form.addComponent(w);
    }
    rdoCodeType->setVisible(goods);
    lblCode->setVisible(!goods);
    ckbSuperposeSameSKU->setVisible(goods || isMaterialOrProcess(use));
    // The confirm button stays hidden until the code edit holds non-blank text.
    btnInputDetailItem->setVisible(false);
    connect(rdoCodeType, &QComboBox::currentIndexChanged, this, recaption);
    connect(edtDetailItem, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnInputDetailItem->setVisible(!text.trimmed().isEmpty()); });
    // Enter in either edit and the button all run the same entry.
    connect(edtDetailItem, &QLineEdit::returnPressed, this, [this] { btnInputDetailItemClick(); });
    connect(edtQuantity, &QLineEdit::returnPressed, this, [this] { btnInputDetailItemClick(); });
    connect(btnInputDetailItem, &QPushButton::clicked, this, [this] { btnInputDetailItemClick(); });
    connect(btnSelectDetailItem, &QPushButton::clicked, this, [this] { btnSelectDetailItemClick(); });

    // A double-click on the quantity column opens the colour-size grid of the row's goods, or the
    // quantity calculator for other rows.
    connect(m_form.dbgOrderDetail, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // Acts only while editing and only on the quantity column, mapped through fieldColumn.
        if (!isEditing() || m_form.dbgOrderDetail->fieldColumn(index.column()) != doc().detailColumn(module().QuantityField))
            return;
        // View row mapped to the detail row; a negative row ends the handler.
        const int row = m_form.dbgOrderDetail->sourceRow(index.row());
        const int goods = doc().detailColumn(QStringLiteral("GoodsNo"));
        if (row < 0)
            return;
        // A goods row with a goods number opens the colour-size grid of that goods; every other
        // row opens the calculator.
        if (module().ModuleUseTypeCode == ModuleUseTypeCode::Goods && goods >= 0 && !doc().detail.isNull(row, goods))
            editColorSizeGrid(doc().detail.value(row, goods));
        else
            calculateQuantity(row);
    });
}

void DetailEntry::btnInputDetailItemClick()
{
    // The code edit exists only when the strip was built.
    if (!isEditing() || !edtDetailItem)
        return;
    const QString code = edtDetailItem->text().trimmed();
    if (code.isEmpty())
        return;
    // Superposing needs the check box to exist and be checked.
    const bool superpose = ckbSuperposeSameSKU && ckbSuperposeSameSKU->isChecked();
    Currency entered;
    if (module().ModuleUseTypeCode == ModuleUseTypeCode::Goods)
        entered = codeType() == CodeType::UniqueCode ? enterUniqueCode(code) : enterSku(code, edtQuantity->text(), superpose);
    else
        entered = enterItemCode(code, edtQuantity->text(), superpose);
    // Nothing entered (unknown code, refused): the chooser lets the user pick.
    if (entered.isZero() && m_lastRefusal.isEmpty())
        btnSelectDetailItemClick();
    // The edit is cleared and refocused after every attempt, so the next scan starts empty.
    edtDetailItem->clear();
    edtDetailItem->setFocus();
}

void DetailEntry::btnSelectDetailItemClick()
{
    // The chooser follows the same split as typed entry: goods by code type, other kinds by their
    // base module.
    if (!isEditing())
        return;
    if (module().ModuleUseTypeCode == ModuleUseTypeCode::Goods) {
        if (codeType() == CodeType::UniqueCode)
            chooseUniqueCodes();
        else
            chooseGoods();
    } else {
        chooseItems();
    }
}

// ---------------------------------------------------------------- entering

int DetailEntry::findRow(const QHash<QString, QVariant> &keys) const
{
    // Columns and wanted texts are filled in the same pass over the hash, so their positions match
    // whatever order the hash gives. An unknown key column returns -1 at once.
    const DataSet &d = doc().detail;
    QList<int> columns;
    QStringList wanted;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const int c = doc().detailColumn(it.key());
        if (c < 0)
            return -1;
        columns << c;
        wanted << it.value().toString();
    }
    // The first row whose key cells all equal the wanted texts wins; a null cell compares as empty
    // text.
    for (int r = 0; r < d.rowCount(); ++r) {
        bool match = true;
        for (int i = 0; match && i < columns.size(); ++i)
            match = (d.isNull(r, columns[i]) ? QString() : d.keyText(r, columns[i])) == wanted[i];
        if (match)
            return r;
    }
    return -1;
}

void DetailEntry::addToRow(int row, const QString &field, Currency quantity)
{
    // A null quantity counts as 0; if the sum does not fit, the old value is written back.
    const Currency before = rowNumber(doc(), row, field).value_or(Currency());
    setRowNumber(doc(), row, field, before.checkedAdd(quantity).value_or(before));
    // Set while the row rules write the row, so detailFieldChanged returns at once for those
    // writes.
    m_applying = true;
    const QString message = fieldChanged(doc(), row, field, today());
    syncRow(doc(), row);
    m_applying = false;
    // The form is refreshed before the hint so the message appears over updated values.
    refresh();
    if (!message.isEmpty())
        ShowHintMessage(message);
}

bool DetailEntry::oneDetailAllows(const QVariant &key)
{
    const TModuleClass &m = module();
    // Without the one-record rule every key is allowed.
    if (!m.OnlyOneRecordInDetail)
        return true;
    // Only the first key field counts; every existing row must carry the same key, so an empty
    // detail or a repeat of the same item passes and a different item is refused.
    const int c = doc().detailColumn(splitFieldNames(m.DetailUseKeyField).value(0));
    for (int r = 0; c >= 0 && r < doc().detail.rowCount(); ++r)
        if (doc().detail.keyText(r, c) != key.toString()) {
            // The refusal is kept so the caller does not open the chooser after this zero result.
            m_lastRefusal = TranslateText("本单据只允许有一个明细。");
            ShowHintMessage(m_lastRefusal);
            return false;
        }
    return true;
}

QString DetailEntry::systemParameter(const QString &code)
{
    // Each code is fetched from the server once per entry object; the reply, even an empty one, is
    // kept and reused.
    auto it = m_parameters.find(code);
    if (it == m_parameters.end())
        it = m_parameters.insert(code, remote::InterfaceGetSystemParameter(code));
    return *it;
}

Currency DetailEntry::priceOf(const QString &keyText)
{
    const TModuleClass &m = module();
    // A kind without a price column gets zero and no server call.
    if (doc().detailColumn(m.PriceField) < 0)
        return Currency();
    // The parent's number when the kind has a parent, else the document's own.
    qint64 parent = 0;
    // The parent number is parsed from the text of the parent-order field.
    if (m.ParentModuleNo > 0)
        parent = OrderDocument::orderNoOfText(doc().masterValue(m.ParentOrderNoField).toString());
    else
        parent = doc().orderNo();
    // The supplier field is preferred; with neither field the partner is 0.
    const QString partnerField = !m.SupplierNoField.isEmpty() ? m.SupplierNoField : m.CustomerNoField;
    const int partner = partnerField.isEmpty() ? 0 : doc().masterValue(partnerField).toInt();
    return remote::InterfaceOrderDetailSetPrice(m.ModuleNo, parent, partner, keyText);
}

// Fills the dependent fields of a new row in order: price, discount, special price, tax inclusion,
// tax rate, boxes and finally amounts. The special price comes after the server price so it
// replaces it, and completeAmounts runs last because it reads all of them.
void DetailEntry::completeNewRow(QHash<QString, QVariant> &values, const QVariant &goodsNo)
{
    const TModuleClass &m = module();
    QStringList key;
    // The key text joins the values of the key fields with commas, e.g. "5,2,7" for goods, colour
    // and size numbers.
    for (const QString &f : splitFieldNames(m.DetailUseKeyField))
        key << values.value(f).toString();
    values.insert(plain(m.PriceField), priceOf(key.join(u',')).toString());
    // An unparsable quantity counts as 0 for the promotion start quantity and the box count below.
    const Currency quantity = Currency::parse(values.value(plain(m.QuantityField)).toString()).value_or(Currency());
    // Discount: the customer's, or a valid discount promotion's when larger.
    if (doc().detailColumn(m.DiscountRateField) >= 0 && doc().masterColumn(m.CustomerNoField) >= 0) {
        // The customer's rate is read from master row 0; a missing or null value counts as 0.
        const Currency customer = OrderDocument::number(doc().master, 0, doc().masterColumn(QStringLiteral("CustomerDiscountRate")))
                                      .value_or(Currency());
        // A customer rate of 5 and a valid promotion of 12 give a rate of 12 and a percentage of
        // 88.
        const DiscountPair p = fromDiscountRate(rowDiscount(customer, promotionOfGoods(goodsNo), today(), quantity));
        values.insert(plain(m.DiscountRateField), p.discountRate.toString());
        if (doc().detailColumn(QStringLiteral("PricePercentage")) >= 0)
            values.insert(QStringLiteral("PricePercentage"), p.pricePercentage.toString());
    }
    // Special prices apply only to the retail-order kind and only to rows with a goods number.
    if (m.ModuleCode == QLatin1String("frmRetailOrder") && goodsNo.isValid())
        if (const auto special = promotionPrice(promotionOfGoods(goodsNo), today(), quantity))
            values.insert(plain(m.PriceField), special->toString());
    if (doc().detailColumn(m.PriceIncludeTaxField) >= 0)
        values.insert(plain(m.PriceIncludeTaxField), textTrue(systemParameter(QStringLiteral("PriceIncludeTaxByDefault"))));
    if (doc().detailColumn(m.TaxRateField) >= 0) {
        const TModuleClass *goods = goodsNo.isValid() ? GetModuleByCode(u"frmGoods") : nullptr;
        // The goods' own tax rate wins when non-blank; otherwise the default tax rate parameter is
        // used only when it parses above 0; otherwise no rate is set.
        const QVariant rate = goods ? libraryCell(goods->ModuleNo, goodsNo.toString(), QStringLiteral("TaxRate")) : QVariant();
        if (rate.isValid() && !rate.toString().trimmed().isEmpty())
            values.insert(plain(m.TaxRateField), rate);
        else if (const auto d = Currency::parse(systemParameter(QStringLiteral("DefaultTaxRate")).trimmed()); d && *d > Currency())
            values.insert(plain(m.TaxRateField), d->toString());
    }
    if (doc().detailColumn(m.BoxQuantityField) >= 0 && doc().detailColumn(m.QuantityInBoxField) >= 0) {
        // The per-box quantity comes from the values already gathered; when absent it is 0 and the
        // row gets 0 boxes.
        const Currency perBox = Currency::parse(values.value(plain(m.QuantityInBoxField)).toString()).value_or(Currency());
        values.insert(plain(m.BoxQuantityField), boxesOf(quantity, perBox).toString());
    }
    completeAmounts(doc(), values);
}

Currency DetailEntry::enterSku(const QString &sku, const QString &quantityText, bool superpose, std::optional<Currency> source)
{
    // Cleared first so a refusal from an earlier call cannot keep the chooser from opening.
    m_lastRefusal.clear();
    const TModuleClass &m = module();
    // The kind's own key module is used when set, else the SKU module found by code.
    const TModuleClass *skuModule = m.DetailUseKeyModuleNo > 0 ? GetModuleByNo(m.DetailUseKeyModuleNo) : GetModuleByCode(u"frmGoodsSKU");
    if (!skuModule)
        return Currency();
    int row = CodeIndex::find(skuModule->ModuleNo, QStringLiteral("SKU"), sku);
    // An SKU made since the library last looked: its table catches up once before giving up.
    if (row < 0 && cache::baseDataLibrary().syncTable(skuModule->ModuleNo))
        row = CodeIndex::find(skuModule->ModuleNo, QStringLiteral("SKU"), sku);
    // The table is fetched from the library because the index returns only a row number.
    const cache::BaseDataTable *t = row < 0 ? nullptr : cache::baseDataLibrary().entryOf(skuModule->ModuleNo);
    if (!t)
        return Currency();
    const DataSet &d = t->dataSet();
    // Missing columns and null cells both give an invalid QVariant.
    auto value = [&](const char *name) {
        const int c = d.fieldIndex(QString::fromLatin1(name));
        return c < 0 || d.isNull(row, c) ? QVariant() : d.value(row, c);
    };
    const QVariant goodsNo = value("GoodsNo");
    // Goods with a shelf life ask for the production date first; cancelling enters nothing.
    QDate production;
    // The date is asked only when the detail has a production-date column and the goods has a
    // positive shelf life with shelf life enabled.
    if (doc().detailColumn(QStringLiteral("ProductionDate")) >= 0)
        if (const TModuleClass *goods = GetModuleByCode(u"frmGoods")) {
            const QString key = goodsNo.toString();
            const int days = libraryCell(goods->ModuleNo, key, QStringLiteral("ShelfLifeDays")).toInt();
            if (days > 0 && textTrue(libraryCell(goods->ModuleNo, key, QStringLiteral("ShelfLifeEnabled")).toString())) {
                // The dialog opens with today's date.
                TfrmInputProductionDate dialog(days, QDate::fromString(today(), QStringLiteral("yyyyMMdd")), &m_form);
                if (dialog.exec() != QDialog::Accepted || !dialog.IsOK)
                    return Currency();
                production = dialog.productionDate();
            }
        }
    // A non-zero source quantity takes precedence over the typed text.
    return enterSkuKeys(goodsNo, value("ColorNo"), value("SizeNo"), entryQuantity(quantityText, source), superpose, QString(),
                        production);
}

Currency DetailEntry::enterSkuKeys(const QVariant &goodsNo, const QVariant &colorNo, const QVariant &sizeNo, Currency quantity,
                                   bool superpose, const QString &uniqueCode, const QDate &productionDate)
{
    const TModuleClass &m = module();
    // Nothing is entered without a current record and a detail set.
    if (!doc().hasRecord() || !doc().hasDetail())
        return Currency();
    const QHash<QString, QVariant> keys{{QStringLiteral("GoodsNo"), goodsNo},
                                        {QStringLiteral("ColorNo"), colorNo},
                                        {QStringLiteral("SizeNo"), sizeNo}};
    const int dateColumn = doc().detailColumn(QStringLiteral("ProductionDate"));
    // Superposing is only for SKU entries; a unique code always gets its own row.
    if (uniqueCode.isEmpty() && superpose) {
        // The same SKU (and, with a shelf life, the same production date).
        for (int row = findRow(keys); row >= 0 && row < doc().detail.rowCount(); ++row) {
            // Scanning goes on from the first match, so a later row of the same SKU with the
            // wanted production date can still be found when the first has another date.
            bool same = true;
            for (auto it = keys.cbegin(); same && it != keys.cend(); ++it)
                same = doc().detail.keyText(row, doc().detailColumn(it.key())) == it.value().toString();
            if (same && productionDate.isValid())
                same = !doc().detail.isNull(row, dateColumn) && doc().detail.dateTimeValue(row, dateColumn).date() == productionDate;
            if (same) {
                // Added to the existing row; the entered quantity is what the caller sees.
                addToRow(row, m.QuantityField, quantity);
                return quantity;
            }
        }
    }
    // The one-detail rule and the add permission are checked only when a new row would be made.
    if (!oneDetailAllows(goodsNo))
        return Currency();
    if (!m.CanAddDetail) {
        m_lastRefusal = TranslateText("本单据不允许新增明细。");
        ShowHintMessage(m_lastRefusal);
        return Currency();
    }
    QHash<QString, QVariant> values = keys;
    // A unique code always enters quantity 1, whatever was typed.
    const Currency q = uniqueCode.isEmpty() ? quantity : OneUnit;
    values.insert(plain(m.QuantityField), q.toString());
    if (!uniqueCode.isEmpty())
        values.insert(QStringLiteral("UniqueCode"), uniqueCode);
    // The per-box quantity of the goods (the partner's mapping is not consulted yet).
    if (m.DetailBoxEnabled && doc().detailColumn(m.QuantityInBoxField) >= 0)
        if (const TModuleClass *goods = GetModuleByCode(u"frmGoods"))
            if (const QVariant perBox = libraryCell(goods->ModuleNo, goodsNo.toString(), QStringLiteral("QuantityInBox")); perBox.isValid())
                values.insert(plain(m.QuantityInBoxField), perBox);
    if (productionDate.isValid() && dateColumn >= 0) {
        // The production date is stored at midnight; the expiration date is that date plus the
        // shelf-life days, e.g. production plus 180 days.
        values.insert(QStringLiteral("ProductionDate"), QDateTime(productionDate, QTime(0, 0)));
        if (const TModuleClass *goods = GetModuleByCode(u"frmGoods"); goods && doc().detailColumn(QStringLiteral("ExpirationDate")) >= 0) {
            const int days = libraryCell(goods->ModuleNo, goodsNo.toString(), QStringLiteral("ShelfLifeDays")).toInt();
            values.insert(QStringLiteral("ExpirationDate"), QDateTime(productionDate.addDays(days), QTime(0, 0)));
        }
    }
    // Price, discount, tax and amounts are filled before the form adds the row.
    completeNewRow(values, goodsNo);
    m_applying = true;
    // Set while the form adds the row, so detailFieldChanged returns at once if the add reaches
    // it.
    m_form.AddDetailRow(values);
    m_applying = false;
    return q;
}

Currency DetailEntry::enterUniqueCode(const QString &code)
{
    m_lastRefusal.clear();
    // A kind whose detail has no unique-code column enters nothing.
    const int unique = doc().detailColumn(QStringLiteral("UniqueCode"));
    if (unique < 0)
        return Currency();
    const QString folded = code.trimmed().toCaseFolded();
    // Codes already in the detail are compared trimmed and case-folded and refused with a hint.
    for (int r = 0; r < doc().detail.rowCount(); ++r)
        if (doc().detail.keyText(r, unique).trimmed().toCaseFolded() == folded) {
            m_lastRefusal = TranslateText("该商品的唯一码已经存在于本单据的明细列表中。");
            ShowHintMessage(m_lastRefusal);
            return Currency();
        }
    const TModuleClass *codes = GetModuleByCode(u"frmGoodsUniqueCode");
    // Unlike SKU entry, an unknown unique code does not make the library catch up.
    const int row = codes ? CodeIndex::find(codes->ModuleNo, QStringLiteral("UniqueCode"), code) : -1;
    const cache::BaseDataTable *t = row < 0 ? nullptr : cache::baseDataLibrary().entryOf(codes->ModuleNo);
    if (!t)
        return Currency();
    const DataSet &d = t->dataSet();
    auto value = [&](const char *name) {
        const int c = d.fieldIndex(QString::fromLatin1(name));
        return c < 0 || d.isNull(row, c) ? QVariant() : d.value(row, c);
    };
    // The library's spelling of the code is stored, not the typed one.
    const QString stored = value("UniqueCode").toString();
    const QVariant goodsNo = value("GoodsNo"), colorNo = value("ColorNo"), sizeNo = value("SizeNo");
    // A row of the same SKU without a code takes it when the user agrees.
    const int g = doc().detailColumn(QStringLiteral("GoodsNo")), c = doc().detailColumn(QStringLiteral("ColorNo")),
              s = doc().detailColumn(QStringLiteral("SizeNo"));
    // A row with the same goods, colour and size and no code yet is offered the code; declining
    // leaves the loop and a new row is added below.
    for (int r = 0; g >= 0 && c >= 0 && s >= 0 && r < doc().detail.rowCount(); ++r) {
        if (!doc().detail.keyText(r, unique).trimmed().isEmpty() || doc().detail.keyText(r, g) != goodsNo.toString()
            || doc().detail.keyText(r, c) != colorNo.toString() || doc().detail.keyText(r, s) != sizeNo.toString())
            continue;
        const int codeColumn = doc().detailColumn(QStringLiteral("GoodsCode"));
        if (!AskQuestion(QStringLiteral("【") + (codeColumn < 0 ? QString() : doc().detail.keyText(r, codeColumn)) + QStringLiteral("】")
                             + TranslateText("已存在") + QStringLiteral("\r\n\r\n") + TranslateText("是否要将唯一码填入该商品？"),
                         TranslateText("填入")))
            break;
        doc().detail.setValue(r, unique, stored);
        // A row carrying a code stands for one unit, so its quantity becomes 1.
        setRowNumber(doc(), r, module().QuantityField, OneUnit);
        m_applying = true;
        fieldChanged(doc(), r, module().QuantityField, today());
        syncRow(doc(), r);
        m_applying = false;
        refresh();
        return OneUnit;
    }
    // A new row, never superposed.
    return enterSkuKeys(goodsNo, colorNo, sizeNo, OneUnit, false, stored);
}

Currency DetailEntry::enterItemCode(const QString &code, const QString &quantityText, bool superpose)
{
    m_lastRefusal.clear();
    const TModuleClass &m = module();
    const TModuleClass *base = GetModuleByNo(m.DetailUseModuleNo);
    const QString keyField = splitFieldNames(m.DetailUseKeyField).value(0);
    // Account kinds add to the payment amount field instead of the quantity.
    const QString target = m.ModuleUseTypeCode == ModuleUseTypeCode::Account ? m.AccountPaymentAmountField : m.QuantityField;
    if (!base || keyField.isEmpty() || doc().detailColumn(target) < 0 || !doc().hasRecord())
        return Currency();
    // The code is looked up in the base module's primary code column.
    const int row = CodeIndex::find(base->ModuleNo, base->PrimaryCodeField, code);
    const cache::BaseDataTable *t = row < 0 ? nullptr : cache::baseDataLibrary().entryOf(base->ModuleNo);
    if (!t)
        return Currency();
    const QVariant key = t->keyTextOf(row);
    const Currency quantity = entryQuantity(quantityText);
    // With superposing, the first row holding the same key gets the quantity added.
    if (superpose)
        if (const int existing = findRow({{keyField, key}}); existing >= 0) {
            addToRow(existing, target, quantity);
            return quantity;
        }
    if (!oneDetailAllows(key))
        return Currency();
    // This refusal sets no message, so btnInputDetailItemClick then opens the chooser.
    if (!m.CanAddDetail)
        return Currency();
    QHash<QString, QVariant> values{{keyField, key}, {plain(target), quantity.toString()}};
    completeNewRow(values, QVariant());
    m_applying = true;
    m_form.AddDetailRow(values);
    m_applying = false;
    return quantity;
}

// ---------------------------------------------------------------- choosers

void DetailEntry::chooseGoods()
{
    const TModuleClass *goods = GetModuleByCode(u"frmGoods");
    if (!goods)
        return;
    DataSet chosen;
    // Gift kinds offer only goods marked as gifts.
    const QString condition = module().ModuleDetailUseGift ? QStringLiteral("IsGift=1") : QString();
    if (!SelectBaseDataRowsMulti(goods->ModuleNo, chosen, condition))
        return;
    const int c = chosen.fieldIndex(goods->PrimaryKeyField);
    // Each chosen goods opens its own colour-size grid in turn.
    for (int r = 0; c >= 0 && r < chosen.rowCount(); ++r)
        editColorSizeGrid(chosen.value(r, c));
}

void DetailEntry::chooseUniqueCodes()
{
    const TModuleClass *codes = GetModuleByCode(u"frmGoodsUniqueCode");
    if (!codes)
        return;
    DataSet chosen;
    if (!SelectBaseDataRowsMulti(codes->ModuleNo, chosen))
        return;
    const int c = chosen.fieldIndex(u"UniqueCode");
    for (int r = 0; c >= 0 && r < chosen.rowCount(); ++r)
        enterUniqueCode(chosen.keyText(r, c));
}

void DetailEntry::chooseItems()
{
    const TModuleClass &m = module();
    const TModuleClass *base = GetModuleByNo(m.DetailUseModuleNo);
    if (!base)
        return;
    DataSet chosen;
    if (!SelectBaseDataRowsMulti(base->ModuleNo, chosen))
        return;
    const int c = chosen.fieldIndex(base->PrimaryCodeField);
    // The typed quantity and the superpose choice apply to every chosen item.
    const bool superpose = ckbSuperposeSameSKU && ckbSuperposeSameSKU->isChecked();
    for (int r = 0; c >= 0 && r < chosen.rowCount(); ++r)
        enterItemCode(chosen.keyText(r, c), edtQuantity ? edtQuantity->text() : QString(), superpose);
}

// ---------------------------------------------------------------- colour-size grid

bool DetailEntry::editColorSizeGrid(const QVariant &goodsNo)
{
    const TModuleClass &m = module();
    const int g = doc().detailColumn(QStringLiteral("GoodsNo")), c = doc().detailColumn(QStringLiteral("ColorNo")),
              s = doc().detailColumn(QStringLiteral("SizeNo")), q = doc().detailColumn(m.QuantityField);
    if (g < 0 || c < 0 || s < 0 || q < 0)
        return false;
    // Each existing row of the goods prefills the grid as "colour,size=quantity", e.g. "3,7=2".
    QStringList prefill;
    for (int r = 0; r < doc().detail.rowCount(); ++r)
        if (doc().detail.keyText(r, g) == goodsNo.toString())
            prefill << doc().detail.keyText(r, c) + u',' + doc().detail.keyText(r, s) + u'='
                           + rowNumber(doc(), r, m.QuantityField).value_or(Currency()).toString();
    // Goods with shelf life or unique codes are entered row by row, not through the grid.
    const TModuleClass *goods = GetModuleByCode(u"frmGoods");
    const QString key = goodsNo.toString();
    // Goods with unique codes or shelf life open the grid read-only.
    const bool special = goods && (textTrue(libraryCell(goods->ModuleNo, key, QStringLiteral("UniqueCodeEnabled")).toString())
                                   || textTrue(libraryCell(goods->ModuleNo, key, QStringLiteral("ShelfLifeEnabled")).toString()));
    const bool canEdit = isEditing() && !special;
    const TModuleFieldClass *quantity = doc().detailField(plain(m.QuantityField));
    TfrmInputGoodsColorSizeQuantity grid(&m_form);
    grid.setGoods(goodsNo, prefill, canEdit, quantity ? TranslateText(quantity->FieldCaption) : TranslateText("数量"));
    // Cancelling or a read-only grid changes nothing and returns false.
    if (!grid.execute() || !canEdit)
        return false;

    // Every row of the goods goes to 0, the grid's SKUs are added on, rows left at 0 go.
    m_applying = true;
    // Every row of the goods is set to 0 first so the grid quantities replace rather than add: a
    // row of 4 set to 6 in the grid is zeroed, then superposed to 6.
    for (int r = 0; r < doc().detail.rowCount(); ++r)
        if (doc().detail.keyText(r, g) == key) {
            setRowNumber(doc(), r, m.QuantityField, Currency());
            fieldChanged(doc(), r, m.QuantityField, today());
            syncRow(doc(), r);
        }
    m_applying = false;
    for (const TfrmInputGoodsColorSizeQuantity::Entry &e : grid.result())
        enterSkuKeys(goodsNo, e.colorNo, e.sizeNo, e.quantity, true);
    // Rows still at 0 go only when the kind allows deleting details; walking backwards keeps the
    // remaining indexes valid.
    if (m.CanDeleteDetail)
        for (int r = doc().detail.rowCount() - 1; r >= 0; --r)
            if (doc().detail.keyText(r, g) == key && rowNumber(doc(), r, m.QuantityField).value_or(Currency()).isZero())
                doc().removeDetailRow(r);
    refresh();
    return true;
}

bool DetailEntry::calculateQuantity(int row)
{
    const TModuleClass &m = module();
    // The row must exist and the detail must have the quantity column.
    if (!isEditing() || row < 0 || row >= doc().detail.rowCount() || doc().detailColumn(m.QuantityField) < 0)
        return false;
    TfrmCalculateQuantityAssistant calculator(m.ModuleCode, &m_form);
    if (calculator.exec() != QDialog::Accepted || !calculator.IsOK)
        return false;
    // The calculator's result is written before the row rules run so they see it.
    setRowNumber(doc(), row, m.QuantityField, calculator.ResultQuantity());
    m_applying = true;
    const QString message = fieldChanged(doc(), row, m.QuantityField, today());
    syncRow(doc(), row);
    m_applying = false;
    refresh();
    if (!message.isEmpty())
        ShowHintMessage(message);
    return true;
}

// ---------------------------------------------------------------- change handlers

void DetailEntry::detailFieldChanged(int row, int column)
{
    // Ignores the class's own writes and columns outside the detail's fields.
    if (m_applying || !m_form.document() || row < 0 || column < 0 || column >= doc().detail.fieldCount())
        return;
    m_applying = true;
    const QString message = fieldChanged(doc(), row, doc().detail.field(column).name, today());
    syncRow(doc(), row);
    m_applying = false;
    if (!message.isEmpty())
        ShowHintMessage(message);
}

void DetailEntry::masterFieldChanged(const QString &field)
{
    if (m_applying || !m_form.document() || !doc().hasRecord())
        return;
    const TModuleClass &m = module();
    m_applying = true;
    const TModuleFieldClass *f = doc().masterField(field);
    // A customer change is either the customer field itself or a master field whose key field is
    // the customer field.
    const bool customer = !m.CustomerNoField.isEmpty()
                          && (field == plain(m.CustomerNoField) || (f && f->KeyFieldName == plain(m.CustomerNoField)));
    if (customer || field == QLatin1String("CustomerDiscountRate")) {
        // Every row is re-discounted with the new customer rate and its amount recomputed.
        for (int r = 0; r < doc().detail.rowCount(); ++r) {
            applyDiscount(doc(), r, today());
            recomputeAmount(doc(), r);
            syncRow(doc(), r);
        }
    } else if (field == plain(m.SumAmountDiscountRateField) || field == plain(m.SumAmountPricePercentageField)) {
        // Whichever of the pair was edited, its clamped complement goes to the other: a discount
        // of 15 writes a percentage of 85; then the totals are recomputed.
        const bool rate = field == plain(m.SumAmountDiscountRateField);
        const auto value = OrderDocument::number(doc().master, 0, doc().masterColumn(field)).value_or(Currency());
        const DiscountPair p = rate ? fromDiscountRate(value) : fromPricePercentage(value);
        if (const int c = doc().masterColumn(m.SumAmountDiscountRateField); c >= 0)
            doc().setMasterValue(m.SumAmountDiscountRateField, p.discountRate.toString());
        if (const int c = doc().masterColumn(m.SumAmountPricePercentageField); c >= 0)
            doc().setMasterValue(m.SumAmountPricePercentageField, p.pricePercentage.toString());
        doc().recomputeTotals();
    }
    // The flag is cleared before refreshing so later user edits are handled again.
    m_applying = false;
    refresh();
}

void DetailEntry::refresh()
{
    // Refreshing is left entirely to the form.
    m_form.DetailValuesChanged();
}

}
