/*
 * Shows one goods as a grid with its colours as rows and its sizes as columns, filled from the
 * base-data library's SKU rows, plus a row-total column and a footer row of column totals.
 * setGoods must run first: it rebuilds m_colours, m_sizes and the m_exists matrix that every other
 * method indexes, then pre-fills quantities. Cell edits pass through the itemChanged handler,
 * which normalises the text and calls recomputeTotals to refresh totals and shading. m_updating is
 * shared by all of these so that programmatic setText calls do not re-enter the handler, and each
 * method saves and restores it rather than simply clearing it.
 */
#include "client/documents/TfrmInputGoodsColorSizeQuantity.h"

#include "client/app/Modules.h"
#include "client/cache/BaseDataLibrary.h"
#include "client/windows/base/TranslateText.h"
#include "core/metadata/ModuleClass.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Returns the cached table of the module with this code, or null when the module is unknown or the
// library has no table for it; the module is also written out through `module` when asked for.
const DataSet *libraryRows(const char *moduleCode, const TModuleClass **module = nullptr)
{
    const TModuleClass *m = GetModuleByCode(QString::fromLatin1(moduleCode));
    if (module)
        *module = m;
    const cache::BaseDataTable *t = m ? cache::baseDataLibrary().GetModuleTable(m->ModuleNo) : nullptr;
    return t ? &t->dataSet() : nullptr;
}

// The name of a colour or size from the library; the key when it has none.
QString nameOf(const char *moduleCode, const QVariant &key)
{
    const TModuleClass *m = nullptr;
    const DataSet *rows = libraryRows(moduleCode, &m);
    // Falls back to the key itself when the library table, the record or the name field is
    // missing.
    if (!rows)
        return key.toString();
    const int row = cache::baseDataLibrary().findRecord(m->ModuleNo, key.toString());
    const int c = rows->fieldIndex(m->PrimaryNameField);
    return row < 0 || c < 0 ? key.toString() : rows->keyText(row, c);
}

// Zero shows as an empty cell, so the grid and its totals stay blank rather than showing 0.
QString cellText(Currency q)
{
    return q.isZero() ? QString() : q.toString();
}

}

TfrmInputGoodsColorSizeQuantity::TfrmInputGoodsColorSizeQuantity(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputGoodsColorSizeQuantity"));
    setModal(true);
    resize(720, 420);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QHBoxLayout;
    edtGoodsCode = new QLineEdit(this);
    edtGoodsName = new QLineEdit(this);
    for (QLineEdit *e : {edtGoodsCode, edtGoodsName})
        e->setReadOnly(true);
    title->addWidget(new QLabel(TranslateText("商品编号"), this));
    title->addWidget(edtGoodsCode);
    title->addWidget(new QLabel(TranslateText("商品名称"), this));
    title->addWidget(edtGoodsName, 1);
    layout->addLayout(title);
    dbgGoodsSKU = new QTableWidget(this);
    dbgGoodsSKU->setObjectName(QStringLiteral("dbgGoodsSKU"));
    QFont f = dbgGoodsSKU->font();
    f.setPointSize(10);
    dbgGoodsSKU->setFont(f);
    dbgGoodsSKU->verticalHeader()->setDefaultSectionSize(24);
    layout->addWidget(dbgGoodsSKU, 1);
    memoOther = new QLabel(this);
    memoOther->setObjectName(QStringLiteral("memoOther"));
    memoOther->setWordWrap(true);
    memoOther->hide();
    layout->addWidget(memoOther);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(TranslateText("确定") + QStringLiteral(" (F5)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setShortcut(QKeySequence(Qt::Key_F5));
    auto *cancel = new QPushButton(TranslateText("取消") + QStringLiteral(" (Esc)"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        IsOK = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(dbgGoodsSKU, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Setting the cleaned text below emits itemChanged again; the guard turns that second call
        // into a no-op.
        if (m_updating)
            return;
        // Typed text is read as a quantity; what is no number counts as empty.
        m_updating = true;
        const auto q = Currency::parse(item->text().trimmed());
        // Negative numbers and text that does not parse clear the cell, so every cell holds either
        // nothing or a non-negative quantity.
        item->setText(q && !q->isNegative() ? cellText(*q) : QString());
        m_updating = false;
        recomputeTotals();
    });
}

void TfrmInputGoodsColorSizeQuantity::setGoods(const QVariant &goodsNo, const QStringList &quantityList, bool canEdit,
                                               const QString &quantityCaption)
{
    // Resets all per-goods state so that reusing the dialog for another goods keeps nothing from
    // the previous one.
    IsOK = false;
    CanEdit = canEdit;
    m_colours.clear();
    m_sizes.clear();
    m_exists.clear();
    m_prefilled = false;
    setWindowTitle((canEdit ? TranslateText("输入") : TranslateText("查看")) + QStringLiteral("【") + quantityCaption
                   + QStringLiteral("】"));

    const TModuleClass *goodsModule = nullptr;
    // When the goods table is missing, the code and name edits keep their previous text.
    if (const DataSet *goods = libraryRows("frmGoods", &goodsModule)) {
        const int row = cache::baseDataLibrary().findRecord(goodsModule->ModuleNo, goodsNo.toString());
        const int code = goods->fieldIndex(goodsModule->PrimaryCodeField), name = goods->fieldIndex(goodsModule->PrimaryNameField);
        edtGoodsCode->setText(row < 0 || code < 0 ? QString() : goods->keyText(row, code));
        edtGoodsName->setText(row < 0 || name < 0 ? QString() : goods->keyText(row, name));
    }

    // The goods' SKUs: colours and sizes in the order the library holds them.
    QList<std::pair<QVariant, QVariant>> pairs;
    if (const DataSet *skus = libraryRows("frmGoodsSKU")) {
        const int g = skus->fieldIndex(u"GoodsNo"), c = skus->fieldIndex(u"ColorNo"), s = skus->fieldIndex(u"SizeNo");
        const QString wanted = goodsNo.toString();
        // If any of the three columns is missing, no row is read and the grid has only the footer
        // row.
        for (int r = 0; g >= 0 && c >= 0 && s >= 0 && r < skus->rowCount(); ++r) {
            if (skus->keyText(r, g) != wanted)
                continue;
            const QVariant colour = skus->value(r, c), size = skus->value(r, s);
            pairs.append({colour, size});
            if (!m_colours.contains(colour))
                m_colours.append(colour);
            if (!m_sizes.contains(size))
                m_sizes.append(size);
        }
    }
    // Example: SKUs (Red,S), (Red,M) and (Blue,M) give colours [Red, Blue], sizes [S, M] and
    // m_exists [[true, true], [false, true]], in first-seen order.
    for (int i = 0; i < m_colours.size(); ++i) {
        m_exists.append(QList<bool>(m_sizes.size(), false));
        for (const auto &[colour, size] : pairs)
            if (colour == m_colours[i])
                m_exists[i][m_sizes.indexOf(size)] = true;
    }

    // Held true until the end of pre-filling so that building items and setting their text never
    // runs the edit handler or recomputes totals mid-way.
    m_updating = true;
    dbgGoodsSKU->clear();
    // Column 0 is the colour name, columns 1 to the size count are the sizes, and the last column
    // is the row total; the extra row is the footer.
    dbgGoodsSKU->setColumnCount(int(m_sizes.size()) + 2);
    dbgGoodsSKU->setRowCount(int(m_colours.size()) + 1);
    QStringList titles{TranslateText("颜色名称")};
    for (const QVariant &size : m_sizes)
        titles << nameOf("frmSize", size);
    titles << TranslateText("合计");
    dbgGoodsSKU->setHorizontalHeaderLabels(titles);
    dbgGoodsSKU->setColumnWidth(0, 120);
    QFont bold = dbgGoodsSKU->font();
    bold.setBold(true);
    for (int s = 0; s < m_sizes.size(); ++s)
        if (QTableWidgetItem *h = dbgGoodsSKU->horizontalHeaderItem(s + 1)) {
            h->setFont(bold);
            // The header items of the size columns carry a "SizeNo" tag followed by the size key
            // in UserRole.
            h->setData(Qt::UserRole, QStringLiteral("SizeNo") + m_sizes[s].toString());
        }
    for (int r = 0; r <= m_colours.size(); ++r) {
        const bool footer = r == m_colours.size();
        auto *name = new QTableWidgetItem(footer ? TranslateText("合计") : nameOf("frmColor", m_colours[r]));
        // Name cells are only enabled, so they can be neither selected nor edited.
        name->setFlags(Qt::ItemIsEnabled);
        dbgGoodsSKU->setItem(r, 0, name);
        for (int s = 0; s < m_sizes.size(); ++s) {
            auto *cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // A cell is editable only when it is a real SKU, not in the footer, and the dialog is
            // in edit mode.
            if (!footer && canEdit && m_exists[r][s])
                flags |= Qt::ItemIsEditable;
            // The footer and the non-SKU cells get a grey background; recomputeTotals later
            // reshades only SKU cells, so this grey stays.
            if (footer || !m_exists[r][s])
                cell->setBackground(QColor(236, 236, 236));
            cell->setFlags(flags);
            dbgGoodsSKU->setItem(r, s + 1, cell);
        }
        auto *sum = new QTableWidgetItem;
        sum->setData(Qt::UserRole, QStringLiteral("SumAmount"));
        sum->setFlags(Qt::ItemIsEnabled);
        sum->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dbgGoodsSKU->setItem(r, int(m_sizes.size()) + 1, sum);
    }

    // Pre-fill; quantities without a cell go to the note.
    QStringList other;
    for (const QString &line : quantityList) {
        const qsizetype eq = line.indexOf(u'=');
        const QStringList keys = line.left(eq).split(u',');
        const auto q = Currency::parse(line.mid(eq + 1).trimmed());
        // Example: "R01,S02=3" splits into the keys R01 and S02 and the quantity 3. Lines without
        // '=', without exactly two keys, or with a quantity that is not a number or is zero are
        // dropped silently.
        if (eq < 0 || keys.size() != 2 || !q || q->isZero())
            continue;
        int r = -1, s = -1;
        for (int i = 0; i < m_colours.size(); ++i)
            if (m_colours[i].toString() == keys[0].trimmed())
                r = i;
        for (int i = 0; i < m_sizes.size(); ++i)
            if (m_sizes[i].toString() == keys[1].trimmed())
                s = i;
        // A pair with no SKU cell, including an unknown colour or size, is listed in the note by
        // name instead.
        if (r < 0 || s < 0 || !m_exists[r][s]) {
            other << nameOf("frmColor", keys[0].trimmed()) + u' ' + nameOf("frmSize", keys[1].trimmed()) + QStringLiteral(": ")
                         + q->toString();
            continue;
        }
        // Repeated lines for one pair add up; if the sum would overflow, the cell takes the line's
        // quantity alone. Because m_updating is true, setQuantity does not recompute here.
        setQuantity(r, s, quantity(r, s).checkedAdd(*q).value_or(*q));
        m_prefilled = true;
    }
    // The note shows only when at least one quantity had no cell.
    memoOther->setText(other.isEmpty() ? QString() : TranslateText("其它【颜色 - 尺码】：") + other.join(QStringLiteral("，")));
    memoOther->setVisible(!other.isEmpty());
    m_updating = false;
    dbgGoodsSKU->setEditTriggers(canEdit ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    btnOK->setEnabled(canEdit);
    // Totals and shading are computed once, after all pre-fill lines have been placed.
    recomputeTotals();
}

bool TfrmInputGoodsColorSizeQuantity::execute()
{
    IsOK = false;
    // The m_exists check also guarantees the single cell exists. The quantity is set without
    // showing the dialog, and setQuantity recomputes totals because m_updating is false here.
    if (CanEdit && !m_prefilled && m_colours.size() == 1 && m_sizes.size() == 1 && m_exists[0][0]) {
        setQuantity(0, 0, Currency::fromRaw(Currency::Scale));
        IsOK = true;
        return true;
    }
    // The first cell that can be typed into has the focus.
    for (int r = 0; r < m_colours.size(); ++r)
        for (int s = 0; s < m_sizes.size(); ++s)
            if (m_exists[r][s]) {
                // Setting r past the last colour ends the outer loop as well, so focus goes to the
                // first SKU cell in row order. This happens even when the grid is read-only.
                dbgGoodsSKU->setCurrentCell(r, s + 1);
                r = int(m_colours.size());
                break;
            }
    exec();
    return IsOK;
}

void TfrmInputGoodsColorSizeQuantity::setQuantity(int colourRow, int sizeColumn, Currency q)
{
    if (QTableWidgetItem *item = dbgGoodsSKU->item(colourRow, sizeColumn + 1)) {
        // The previous guard state is restored rather than cleared, so a call made during setGoods
        // leaves the guard on and skips the recompute.
        const bool was = m_updating;
        m_updating = true;
        item->setText(cellText(q));
        m_updating = was;
        if (!was)
            recomputeTotals();
    }
}

Currency TfrmInputGoodsColorSizeQuantity::quantity(int colourRow, int sizeColumn) const
{
    const QTableWidgetItem *item = dbgGoodsSKU->item(colourRow, sizeColumn + 1);
    // Missing cells, empty text and text that does not parse all read as zero. Column 0 is the
    // name column, so size index s maps to grid column s + 1.
    return item ? Currency::parse(item->text().trimmed()).value_or(Currency()) : Currency();
}

bool TfrmInputGoodsColorSizeQuantity::hasCell(int colourRow, int sizeColumn) const
{
    // Unlike quantity, this checks bounds, so out-of-range indices return false instead of reading
    // the grid.
    return colourRow >= 0 && colourRow < m_exists.size() && sizeColumn >= 0 && sizeColumn < m_exists[colourRow].size()
           && m_exists[colourRow][sizeColumn];
}

Currency TfrmInputGoodsColorSizeQuantity::SumQuantity() const
{
    Currency sum;
    for (int r = 0; r < m_colours.size(); ++r)
        for (int s = 0; s < m_sizes.size(); ++s)
            sum = sum.checkedAdd(quantity(r, s)).value_or(sum);
    return sum;
}

Currency TfrmInputGoodsColorSizeQuantity::MaxQuantity() const
{
    // Starts at zero, so an empty grid gives zero; this zero is what stops recomputeTotals from
    // dividing by zero.
    Currency most;
    for (int r = 0; r < m_colours.size(); ++r)
        for (int s = 0; s < m_sizes.size(); ++s)
            most = std::max(most, quantity(r, s));
    return most;
}

void TfrmInputGoodsColorSizeQuantity::recomputeTotals()
{
    // Setting the total texts emits itemChanged, so the guard is raised for the duration and then
    // restored to its earlier value.
    const bool was = m_updating;
    m_updating = true;
    const int footer = int(m_colours.size());
    const int sumColumn = int(m_sizes.size()) + 1;
    const Currency most = MaxQuantity();
    // One running total per size column, built in the same pass as the row totals.
    QList<Currency> columns(m_sizes.size());
    for (int r = 0; r < m_colours.size(); ++r) {
        Currency row;
        for (int s = 0; s < m_sizes.size(); ++s) {
            const Currency q = quantity(r, s);
            row = row.checkedAdd(q).value_or(row);
            columns[s] = columns[s].checkedAdd(q).value_or(columns[s]);
            if (QTableWidgetItem *cell = dbgGoodsSKU->item(r, s + 1); cell && m_exists[r][s]) {
                // The larger the quantity, the deeper the shade.
                const int share = most.isZero() ? 0 : int(q.raw() * 100 / most.raw());
                // Example: with a largest quantity of 20, a cell holding 5 has a share of 25 and
                // is coloured (255, 230, 237), while the largest cell, with a share of 100, is
                // coloured (255, 155, 180). Empty SKU cells go back to the default brush.
                cell->setBackground(q.isZero() ? QBrush() : QBrush(QColor(255, 255 - share, 255 - share * 3 / 4)));
            }
        }
        // The row total uses the same skip-on-overflow rule as SumQuantity.
        if (QTableWidgetItem *sum = dbgGoodsSKU->item(r, sumColumn))
            sum->setText(cellText(row));
    }
    for (int s = 0; s < m_sizes.size(); ++s)
        if (QTableWidgetItem *f = dbgGoodsSKU->item(footer, s + 1))
            f->setText(cellText(columns[s]));
    // The grand total in the footer comes from SumQuantity, not from adding the column totals.
    if (QTableWidgetItem *f = dbgGoodsSKU->item(footer, sumColumn))
        f->setText(cellText(SumQuantity()));
    m_updating = was;
}

QList<TfrmInputGoodsColorSizeQuantity::Entry> TfrmInputGoodsColorSizeQuantity::result() const
{
    QList<Entry> out;
    // Only SKU cells count, so a quantity in a non-SKU cell is never returned.
    for (int r = 0; r < m_colours.size(); ++r)
        for (int s = 0; s < m_sizes.size(); ++s)
            if (const Currency q = quantity(r, s); m_exists[r][s] && q > Currency())
                out.append({m_colours[r], m_sizes[s], q});
    return out;
}

}
