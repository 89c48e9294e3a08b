#pragma once

#include "core/data/Currency.h"
#include "core/data/DataSet.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVector>

class QTableWidget;

namespace tessaro {

class TModuleClass;

// The colour-size table of one goods: quantities of a list summed per colour (rows) and size
// (columns), with a total per colour ("汇总").
struct ColorSizeTable
{
    struct Colour
    {
        QString key;
        QString name;
        QColor background;  // invalid: none
    };
    struct Size
    {
        QString key;
        QString name;
    };
    QList<Colour> colours;
    QList<Size> sizes;
    QVector<QVector<Currency>> cells;  // [colour][size]
    QVector<Currency> totals;          // per colour
    bool overflow = false;             // a sum did not fit
};

// Sums the quantity field of the rows of one goods ("GoodsNo" = goodsKey) into the cells of the
// given colours and sizes (in that order). Colours and sizes of the rows that are not among them
// are added at the end with the rows' "ColorName" and "SizeName", so no quantity is left out.
ColorSizeTable buildColorSizeTable(const DataSet &rows, const QString &goodsKey, const QString &quantityField,
                                   QList<ColorSizeTable::Colour> colours, QList<ColorSizeTable::Size> sizes);

// The field a list's quantities come from: the module's first field with SumFlag, else its
// QuantityField, AmountField, else "Quantity"; empty when the rows have none of them.
QString colorSizeQuantityField(const TModuleClass &module, const DataSet &rows);

// Whether the table is offered for a row: the rows have "GoodsNo", "ColorNo" and "SizeNo" (and
// "ColorName", "SizeName"), and the goods has more than one colour-size combination
// ("ColorCount" x "SizeCount" above 1 in its library row).
bool colorSizeTableAvailable(const DataSet &rows, int row, const DataSet *goodsRows);

// The window showing a table: one row per colour painted with its background colour, one column
// per size and "汇总".
class TfrmColorSizeTable : public QDialog
{
    Q_OBJECT
public:
    TfrmColorSizeTable(const QString &title, const ColorSizeTable &table, int decimals, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }

private:
    QTableWidget *m_grid;
};

// The colour-size button of a list window: the table of the current row's goods from the list's
// rows, with the goods' colours (its SKUs, "frmGoodsSKU") and the sizes of its size type
// ("frmSizeGroup" in "SerialNo" order), colours painted from "frmColor". False when it is not
// available for the row.
bool ShowColorSizeTable(const TModuleClass &module, const DataSet &rows, int row);

}
