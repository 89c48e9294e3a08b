/*
 * Builds and shows a colour-by-size quantity grid for one goods of a list. ShowColorSizeTable
 * checks that the table is offered for the row and picks the quantity field. It gathers the goods'
 * colours from its SKU rows, painted from the colour table, and its sizes from the size-group rows
 * of its size type. buildColorSizeTable then sums the list rows into cells and per-colour totals,
 * and TfrmColorSizeTable shows the result as a modal grid. The helpers read one cell as a quantity
 * and filter library rows by a key.
 */
#include "client/selection/ColorSizeTable.h"

#include "client/selection/SelectionSource.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/app/Modules.h"
#include "core/util/BgrColor.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tessaro {

namespace {

// A null cell counts as zero. Integers and bools become whole units. A float is first formatted
// with four decimals, so 2.5 becomes "2.5000" before parsing. Any other kind is parsed from its
// text. Only a result without a value makes the caller skip the row.
std::optional<Currency> quantityOf(const DataSet &rows, int row, int column)
{
    if (rows.isNull(row, column))
        return Currency();
    switch (rows.kind(column)) {
    case FieldKind::Currency:
        return rows.currencyValue(row, column);
    case FieldKind::Int32:
    case FieldKind::Int64:
    case FieldKind::Bool:
        return Currency::fromUnits(rows.integerValue(row, column));
    case FieldKind::Float64:
        return Currency::parse(QString::number(rows.float64Value(row, column), 'f', 4));
    default:
        return Currency::parse(rows.text(row, column));
    }
}

// The rows of a library table whose field equals a key, in row order.
RowList rowsOf(const DataSet &rows, const QString &field, const QString &key)
{
    const int column = rows.fieldIndex(field);
    // A missing field gives no rows, rather than matching every row.
    if (column < 0)
        return {};
    // Keys are compared as their key text, so the comparison is by text only.
    return rows.filterRows([column, key](const DataSet &d, int r) { return d.keyText(r, column) == key; });
}

}

ColorSizeTable buildColorSizeTable(const DataSet &rows, const QString &goodsKey, const QString &quantityField,
                                   QList<ColorSizeTable::Colour> colours, QList<ColorSizeTable::Size> sizes)
{
    ColorSizeTable t;
    const int goods = rows.fieldIndex(u"GoodsNo");
    const int colour = rows.fieldIndex(u"ColorNo");
    const int size = rows.fieldIndex(u"SizeNo");
    const int colourName = rows.fieldIndex(u"ColorName");
    const int sizeName = rows.fieldIndex(u"SizeName");
    const int quantity = rows.fieldIndex(quantityField);
    t.colours = std::move(colours);
    t.sizes = std::move(sizes);
    // The additions are collected first because the cell matrix can be sized only after every
    // colour and size, including the appended ones, is known.
    QList<std::tuple<int, int, Currency>> adds;
    // If any of these four fields is missing, nothing is summed, and the table holds only the
    // given colours and sizes, all zero.
    if (goods >= 0 && colour >= 0 && size >= 0 && quantity >= 0) {
        for (int r = 0; r < rows.rowCount(); ++r) {
            if (rows.keyText(r, goods) != goodsKey)
                continue;
            const QString c = rows.keyText(r, colour);
            const QString s = rows.keyText(r, size);
            auto ci = std::find_if(t.colours.begin(), t.colours.end(), [&c](const auto &x) { return x.key == c; });
            // An unknown colour is appended without a background, named by ColorName or else by
            // its key. The iterator is re-pointed at the new last element because the append may
            // invalidate it.
            if (ci == t.colours.end()) {
                t.colours.append({c, colourName >= 0 ? rows.text(r, colourName) : c, QColor()});
                ci = t.colours.end() - 1;
            }
            auto si = std::find_if(t.sizes.begin(), t.sizes.end(), [&s](const auto &x) { return x.key == s; });
            if (si == t.sizes.end()) {
                t.sizes.append({s, sizeName >= 0 ? rows.text(r, sizeName) : s});
                si = t.sizes.end() - 1;
            }
            const auto q = quantityOf(rows, r, quantity);
            if (!q)
                continue;
            // Positions are stored instead of iterators, since later appends can invalidate
            // iterators.
            adds.append({int(ci - t.colours.begin()), int(si - t.sizes.begin()), *q});
        }
    }
    // With 2 colours and 3 sizes this gives a 2x3 matrix of zero cells and 2 zero totals.
    t.cells = QVector<QVector<Currency>>(t.colours.size(), QVector<Currency>(t.sizes.size()));
    t.totals = QVector<Currency>(t.colours.size());
    for (const auto &[c, s, q] : adds) {
        // When either sum does not fit, neither the cell nor the total takes this quantity, so the
        // two stay consistent, and the table is marked as overflowed.
        const auto cell = t.cells[c][s].checkedAdd(q);
        const auto total = t.totals[c].checkedAdd(q);
        if (!cell || !total) {
            t.overflow = true;
            continue;
        }
        t.cells[c][s] = *cell;
        t.totals[c] = *total;
    }
    return t;
}

QString colorSizeQuantityField(const TModuleClass &module, const DataSet &rows)
{
    // The registry's summed fields are tried before the fixed fallbacks. Without a registry, the
    // search goes straight to the fallbacks.
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleFieldClass *f : registry->moduleFields(module.ModuleNo, 1)) {
            if (f->SumFlag && rows.fieldIndex(f->FieldName) >= 0)
                return f->FieldName;
        }
    }
    for (const QString &name : {module.QuantityField, module.AmountField, QStringLiteral("Quantity")}) {
        if (!name.isEmpty() && rows.fieldIndex(name) >= 0)
            return name;
    }
    return QString();
}

bool colorSizeTableAvailable(const DataSet &rows, int row, const DataSet *goodsRows)
{
    // All five fields are required here, although the summing itself needs only the first three.
    for (const char *name : {"GoodsNo", "ColorNo", "SizeNo", "ColorName", "SizeName"}) {
        if (rows.fieldIndex(QString::fromLatin1(name)) < 0)
            return false;
    }
    if (row < 0 || row >= rows.rowCount() || !goodsRows)
        return false;
    const RowList goods = rowsOf(*goodsRows, QStringLiteral("GoodsNo"), rows.keyText(row, rows.fieldIndex(u"GoodsNo")));
    if (goods.empty())
        return false;
    const int colours = goodsRows->fieldIndex(u"ColorCount");
    const int sizes = goodsRows->fieldIndex(u"SizeCount");
    if (colours < 0 || sizes < 0)
        return false;
    // Only the first library row of the goods is read. A count of 1x1 gives 1, so the table is not
    // offered, while 2x3 gives 6 and it is offered.
    return goodsRows->integerValue(goods.front(), colours) * goodsRows->integerValue(goods.front(), sizes) > 1;
}

TfrmColorSizeTable::TfrmColorSizeTable(const QString &title, const ColorSizeTable &table, int decimals, QWidget *parent)
    : QDialog(parent)
    , m_grid(new QTableWidget(int(table.colours.size()), int(table.sizes.size()) + 1, this))
{
    setWindowTitle(title);
    m_grid->setObjectName(QStringLiteral("dbgColorSize"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList columns;
    for (const auto &s : table.sizes)
        columns << s.name;
    columns << TranslateText("汇总");
    m_grid->setHorizontalHeaderLabels(columns);
    QStringList rows;
    for (const auto &c : table.colours)
        rows << c.name;
    m_grid->setVerticalHeaderLabels(rows);
    for (int c = 0; c < table.colours.size(); ++c) {
        for (int s = 0; s <= table.sizes.size(); ++s) {
            const Currency value = s < table.sizes.size() ? table.cells[c][s] : table.totals[c];
            // A zero quantity shows as an empty cell.
            auto *item = new QTableWidgetItem(value == Currency() ? QString() : value.toFixed(decimals));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (table.colours[c].background.isValid()) {
                item->setBackground(table.colours[c].background);
                // Text is white on dark backgrounds (lightness below 127) and black otherwise, so
                // it stays readable.
                item->setForeground(table.colours[c].background.lightness() < 127 ? Qt::white : Qt::black);
            }
            if (s == table.sizes.size()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_grid->setItem(c, s, item);
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    // For example, 5 sizes give a width of 120 + 72 * 6 = 552. The width is capped at 1000 and the
    // height at 700.
    resize(std::min(1000, 120 + 72 * (int(table.sizes.size()) + 1)), std::min(700, 120 + 28 * int(table.colours.size())));
    InitDialogForm(this);
}

bool ShowColorSizeTable(const TModuleClass &module, const DataSet &rows, int row)
{
    // Without the goods library, or when the table is not offered, no window opens and the result
    // is false.
    const auto goods = SelectionSourceOf(QStringLiteral("frmGoods"));
    if (!goods || !colorSizeTableAvailable(rows, row, goods->rows))
        return false;
    const QString goodsKey = rows.keyText(row, rows.fieldIndex(u"GoodsNo"));
    const QString quantity = colorSizeQuantityField(module, rows);
    if (quantity.isEmpty())
        return false;

    // The goods' colours: its SKUs, painted from the colour table.
    QList<ColorSizeTable::Colour> colours;
    const auto skus = SelectionSourceOf(QStringLiteral("frmGoodsSKU"));
    const auto colourTable = SelectionSourceOf(QStringLiteral("frmColor"));
    if (skus && skus->rows) {
        const DataSet &d = *skus->rows;
        const int colour = d.fieldIndex(u"ColorNo");
        const int name = d.fieldIndex(u"ColorName");
        // Only this goods' SKU rows are used. Empty or repeated colour keys are skipped, so each
        // colour appears once, in SKU row order.
        for (int r : rowsOf(d, QStringLiteral("GoodsNo"), goodsKey)) {
            const QString key = colour >= 0 ? d.keyText(r, colour) : QString();
            if (key.isEmpty() || std::any_of(colours.begin(), colours.end(), [&key](const auto &c) { return c.key == key; }))
                continue;
            ColorSizeTable::Colour c{key, name >= 0 ? d.text(r, name) : key, QColor()};
            if (colourTable && colourTable->rows) {
                const RowList found = rowsOf(*colourTable->rows, QStringLiteral("ColorNo"), key);
                // When both fields exist, the larger index picks whichever column comes later in
                // the colour table's fields.
                const int value = found.empty() ? -1
                                                : std::max(colourTable->rows->fieldIndex(u"BackgroundColor"),
                                                           colourTable->rows->fieldIndex(u"ColorValue"));
                if (value >= 0 && !colourTable->rows->isNull(found.front(), value)) {
                    // The stored integer is read as a BGR value and converted to RGB. A value that
                    // does not convert leaves the colour without a background.
                    if (const auto bgr = BgrColor::fromValue(colourTable->rows->integerValue(found.front(), value)))
                        c.background = QColor::fromRgb(bgr->toRgb());
                }
            }
            colours.append(c);
        }
    }
    // The sizes of the goods' size type, in their order.
    QList<ColorSizeTable::Size> sizes;
    const auto groups = SelectionSourceOf(QStringLiteral("frmSizeGroup"));
    // The goods' library row supplies its SizeTypeNo. The size-group rows of that type, sorted by
    // SerialNo when the field exists, give the size columns.
    const RowList goodsRow = rowsOf(*goods->rows, QStringLiteral("GoodsNo"), goodsKey);
    const int sizeType = goods->rows->fieldIndex(u"SizeTypeNo");
    if (groups && groups->rows && sizeType >= 0 && !goodsRow.empty()) {
        const DataSet &d = *groups->rows;
        RowList order = rowsOf(d, QStringLiteral("SizeTypeNo"), goods->rows->keyText(goodsRow.front(), sizeType));
        const int serial = d.fieldIndex(u"SerialNo");
        if (serial >= 0)
            d.sortRows(order, {SortKey{serial, false}});
        const int size = d.fieldIndex(u"SizeNo");
        const int name = d.fieldIndex(u"SizeName");
        for (int r : order) {
            if (size >= 0)
                sizes.append({d.keyText(r, size), name >= 0 ? d.text(r, name) : d.keyText(r, size)});
        }
    }
    // Colours or sizes in the list that are absent from the SKU or size-group rows still get
    // columns or rows, because buildColorSizeTable appends them.
    const ColorSizeTable table = buildColorSizeTable(rows, goodsKey, quantity, colours, sizes);
    const int column = rows.fieldIndex(quantity);
    // A currency field shows its scale, capped at 4, so scale 2 prints "12.50". Every other kind
    // shows no decimals.
    const int decimals = rows.kind(column) == FieldKind::Currency ? std::min<int>(rows.field(column).scale, 4) : 0;
    const int goodsName = rows.fieldIndex(u"GoodsName");
    const QString title = TranslateText("颜色尺码") + QStringLiteral("【")
        + (goodsName >= 0 ? rows.text(row, goodsName) : goodsKey) + QStringLiteral("】");
    // The window is modal and lives on the stack. The result is true once it closes, even if every
    // cell is empty.
    TfrmColorSizeTable window(title, table, decimals);
    window.exec();
    return true;
}

}
