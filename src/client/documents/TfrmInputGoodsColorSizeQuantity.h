#pragma once

#include "core/data/Currency.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tessaro {

// The colour-size grid of one goods: its colours as rows, its sizes as columns ("SizeNo<n>"), a
// row total ("SumAmount") and a footer of column totals. Cells of colour and size pairs that are
// no SKU of the goods cannot be typed into; quantities that have no cell are listed in the note
// "其它【颜色 - 尺码】". Cells with a quantity are shaded by their share of the largest one.
class TfrmInputGoodsColorSizeQuantity : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputGoodsColorSizeQuantity(QWidget *parent = nullptr);

    struct Entry
    {
        QVariant colorNo, sizeNo;
        Currency quantity;
    };

    // Fills the grid from the library's SKUs of the goods. `quantityList` pre-fills cells with
    // lines "<ColorNo>,<SizeNo>=<quantity>" (quantities of one pair are added). Editable only when
    // `canEdit`; the title names the quantity field.
    void setGoods(const QVariant &goodsNo, const QStringList &quantityList, bool canEdit, const QString &quantityCaption);
    // Shows the grid modally; true on OK. Without a pre-fill a goods with exactly one colour and
    // one size takes 1 and confirms at once, without showing.
    bool execute();
    // The SKUs with a quantity above 0, colour by colour, sizes in column order.
    QList<Entry> result() const;

    // Totals as the footer shows them.
    Currency SumQuantity() const;
    Currency MaxQuantity() const;
    int colourCount() const { return m_colours.size(); }
    int sizeCount() const { return m_sizes.size(); }
    // The cell of a colour row and size column.
    void setQuantity(int colourRow, int sizeColumn, Currency quantity);
    Currency quantity(int colourRow, int sizeColumn) const;
    bool hasCell(int colourRow, int sizeColumn) const;

    QTableWidget *dbgGoodsSKU = nullptr;
    QLabel *memoOther = nullptr;
    QLineEdit *edtGoodsCode = nullptr;
    QLineEdit *edtGoodsName = nullptr;
    QPushButton *btnOK = nullptr;
    bool CanEdit = false;
    bool IsOK = false;

private:
    void recomputeTotals();
    int FirstSizeColumnIndex() const { return 1; }
    int LastSizeColumnIndex() const { return int(m_sizes.size()); }

    QList<QVariant> m_colours;
    QList<QVariant> m_sizes;
    QList<QList<bool>> m_exists;   // colour × size: the pair is an SKU of the goods
    bool m_prefilled = false;
    bool m_updating = false;
};

}
