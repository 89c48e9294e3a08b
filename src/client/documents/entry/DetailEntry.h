#pragma once

#include "core/data/Currency.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tessaro {
class OrderDocument;
class TfrmBaseOrder;
class TModuleClass;
}

namespace tessaro::entry {

// Entering detail rows in a document window: the input strip above the detail grid (code type,
// quantity box, code box, "叠加相同的SKU", OK), the choosers when nothing known was typed, the
// colour-size grid, and the rules that follow a changed field of a row. Every new row goes
// through the window's one entry for rows (TfrmBaseOrder::AddDetailRow) with its values complete:
// keys, quantity, the server's price, discount, tax and amounts.
class DetailEntry : public QObject
{
    Q_OBJECT
public:
    enum class CodeType { SKU = 0, UniqueCode = 1 };

    explicit DetailEntry(TfrmBaseOrder &form);
    ~DetailEntry() override;

    // Builds the strip into the detail bar of the window (hidden for details that take no codes).
    void buildStrip(QWidget *parent, QHBoxLayout *bar);

    // The strip's OK (also Enter in the quantity or code box): enters what was typed; nothing
    // known opens the chooser. The code box is cleared and focused afterwards.
    void btnInputDetailItemClick();
    // Opens the chooser of the detail's items; the chosen ones are entered.
    void btnSelectDetailItemClick();

    // A goods SKU typed or scanned (found without regard to case). Returns the quantity entered,
    // 0 when the SKU is unknown or the entry was refused. `source`: the quantity a source row
    // brings (imports), which wins when not zero.
    Currency enterSku(const QString &sku, const QString &quantityText, bool superpose,
                      std::optional<Currency> source = std::nullopt);
    // One SKU by its keys with a quantity already decided.
    // `productionDate`: of goods with a shelf life (a row of another date is another row).
    Currency enterSkuKeys(const QVariant &goodsNo, const QVariant &colorNo, const QVariant &sizeNo, Currency quantity,
                          bool superpose, const QString &uniqueCode = QString(), const QDate &productionDate = QDate());
    // A unique code: refused when the detail holds it already; put into a row of its goods that has
    // none (after the user agrees) or into a new row of quantity 1.
    Currency enterUniqueCode(const QString &code);
    // A code of the detail's base module (materials, processes, accounts ...).
    Currency enterItemCode(const QString &code, const QString &quantityText, bool superpose);

    // The colour-size grid of a goods: pre-filled from its rows; on OK the rows of the goods take
    // the grid's quantities (new SKUs appended, rows left at 0 removed). False when cancelled.
    bool editColorSizeGrid(const QVariant &goodsNo);
    // The quantity calculator for a row (details without a colour-size grid): its result becomes
    // the row's quantity. False when cancelled.
    bool calculateQuantity(int row);

    // A detail cell changed by the grid: the rules of the row follow (amount, complements, boxes,
    // unique-code quantity); a message is shown when the rule has one.
    void detailFieldChanged(int row, int column);
    // A master field changed: the customer re-applies the discounts of every row; the whole-
    // document discount and its percentage are complements.
    void masterFieldChanged(const QString &field);

    // ---- strip widgets (null when the strip is hidden)
    QComboBox *rdoCodeType = nullptr;
    QLineEdit *edtQuantity = nullptr;
    QLineEdit *edtDetailItem = nullptr;
    QPushButton *btnInputDetailItem = nullptr;
    QPushButton *btnSelectDetailItem = nullptr;
    QCheckBox *ckbSuperposeSameSKU = nullptr;
    QLabel *lblQuantity = nullptr;
    QLabel *lblCode = nullptr;

    // "YYYYMMDD" of the server's date (promotions).
    static QString today();

private:
    OrderDocument &doc() const;
    const TModuleClass &module() const;
    bool isEditing() const;
    CodeType codeType() const;
    // Values of a new row: keys given, price, discount, tax flag and rate, amounts.
    void completeNewRow(QHash<QString, QVariant> &values, const QVariant &goodsNo);
    Currency priceOf(const QString &keyText);
    QString systemParameter(const QString &code);
    // The one-detail rule: false (and the hint) when the key differs from the rows'.
    bool oneDetailAllows(const QVariant &key);
    // Adds to the quantity of a row and lets the rules follow.
    void addToRow(int row, const QString &field, Currency quantity);
    int findRow(const QHash<QString, QVariant> &keys) const;
    void refresh();
    void chooseGoods();
    void chooseUniqueCodes();
    void chooseItems();

    TfrmBaseOrder &m_form;
    QHash<QString, QString> m_parameters;
    // The refusal the last entry showed (empty when none): a refused entry opens no chooser.
    QString m_lastRefusal;
    bool m_applying = false;
};

}
