/*
 * Adds a colour-and-size SKU panel to the goods edit window. Colours move between ColorBase
 * (library colours not yet chosen) and GoodsColor (the goods' colour set). The record's size type
 * fills Sizes from the size-group library. GoodsSKU holds one row per colour-size pair, loaded
 * from the SKU module. SKUMatrix shows those SKUs as a colour-by-size grid, and edits in it are
 * written back into GoodsSKU. Opening loads the SKUs and derives the colour set from them; saving
 * checks SKU uniqueness locally and on the server, then stores the SKU rows under the goods' key
 * once the goods are saved.
 */
#include "client/basedata/edit/TfrmGoodsEdit.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/selection/LibraryLookup.h"
#include "client/selection/SelectBaseData.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/grid/CellStyle.h"
#include "client/windows/grid/TDBGrid.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "client/app/Modules.h"
#include "client/app/LoginState.h"
#include "core/util/TextConversions.h"

#include <QHash>
#include <QLabel>
#include <QMap>
#include <QPair>
#include <QPushButton>
#include <QSet>

namespace tessaro {

namespace {

// Width added on the right of the existing form for the SKU panel; createSKUPanel places the panel
// at the old width and widens the window by this amount.
constexpr int SKUPanelWidth = 528;

// Line break used inside messages: the login's LineBreak, or CRLF when that is empty.
QString br()
{
    const QString &lineBreak = loginState().LineBreak;
    return lineBreak.isEmpty() ? QStringLiteral("\r\n") : lineBreak;
}

// Wraps a caption or value in the full-width brackets used throughout the messages.
QString bracket(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// Shared by ColorBase, GoodsColor and the first four columns of SKUMatrix. The code addresses
// these by position: 0 is the colour number, 1 the code (used in default SKUs), 2 the name and 3
// the stored colour integer that paintColorCells reads.
DataSet colorStructure()
{
    return DataSet({FieldDef::make(QStringLiteral("ColorNo"), FieldKind::Int32, FieldKey),
                    FieldDef::make(QStringLiteral("ColorCode"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("ColorName"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("BackgroundColor"), FieldKind::Int32)});
}

// Columns by position: 0 the size number (becomes the matrix column name and the SKU pair), 1 the
// code used in default SKUs, 2 the name used as column title and in messages.
DataSet sizeStructure()
{
    return DataSet({FieldDef::make(QStringLiteral("SizeNo"), FieldKind::Int32, FieldKey),
                    FieldDef::make(QStringLiteral("SizeCode"), FieldKind::Text),
                    FieldDef::make(QStringLiteral("SizeName"), FieldKind::Text)});
}

// Looks the module up by its code and returns its cached library rows, passing refresh on to the
// cache; null when either the module or its table is absent.
const DataSet *libraryRows(const char *moduleCode, bool refresh = false)
{
    const TModuleClass *m = GetModuleByCode(QString::fromLatin1(moduleCode));
    const cache::BaseDataTable *table = m ? cache::baseDataLibrary().GetModuleTable(m->ModuleNo, refresh) : nullptr;
    return table ? &table->dataSet() : nullptr;
}

// Empty text both for a missing column and for a null cell, so callers cannot tell the two apart.
QString cellText(const DataSet &rows, int row, const QString &field)
{
    const int c = rows.fieldIndex(field);
    return c >= 0 && !rows.isNull(row, c) ? rows.keyText(row, c) : QString();
}

// First row whose integer equals no, by linear search. Null cells never match, even when no is 0.
// Returns -1 when the column is missing or nothing matches.
int findNo(const DataSet &rows, const QString &field, qint64 no)
{
    const int c = rows.fieldIndex(field);
    for (int r = 0; c >= 0 && r < rows.rowCount(); ++r) {
        if (!rows.isNull(r, c) && rows.integerValue(r, c) == no)
            return r;
    }
    return -1;
}

// Copies a colour of the library rows into a colour-set dataset.
void appendColor(DataSet &target, const DataSet *library, int libraryRow, int colorNo)
{
    // A colour the library does not know keeps only its number, with the number as its code:
    // colour 7 becomes code "7", and the name and colour stay null.
    const int r = target.appendRow();
    target.setInt32(r, 0, colorNo);
    if (!library || libraryRow < 0) {
        target.setText(r, 1, QString::number(colorNo));
        return;
    }
    target.setText(r, 1, cellText(*library, libraryRow, QStringLiteral("ColorCode")));
    target.setText(r, 2, cellText(*library, libraryRow, QStringLiteral("ColorName")));
    // BackgroundColor is preferred and ColorValue is the fallback; text that does not parse as a
    // number stores 0.
    QString colour = cellText(*library, libraryRow, QStringLiteral("BackgroundColor"));
    if (colour.isEmpty())
        colour = cellText(*library, libraryRow, QStringLiteral("ColorValue"));
    if (!colour.isEmpty())
        target.setInt32(r, 3, colour.toInt());
}

// Paints the "ColorCode" cells of a colour grid in the colour, with a readable text colour.
void paintColorCells(TDBGrid *grid)
{
    // Runs for every painted cell and reads column 3 of whatever dataset the grid shows. This
    // holds for the colour datasets and for SKUMatrix, whose first columns come from
    // colorStructure.
    grid->setCellStyleHook([](const TDBGrid &g, int sourceRow, int fieldColumn, const QRect &, CellStyle &style) {
        const DataSet *rows = g.dataSet();
        if (!rows || fieldColumn != rows->fieldIndex(u"ColorCode") || rows->isNull(sourceRow, 3))
            return;
        const int bgr = rows->int32Value(sourceRow, 3);
        // The low byte is red, the next green and the third blue, so 0x0000FF paints red and
        // 0xFF0000 paints blue.
        const QColor colour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        style.background = colour;
        // Dark backgrounds get white text and light ones black: black (0) gets white text, white
        // (0xFFFFFF) gets black.
        style.textColour = colour.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    });
}

}

TfrmGoodsEdit::TfrmGoodsEdit(QWidget *parent)
    : TfrmBaseDataEdit(parent)
    , ColorBase(colorStructure())
    , GoodsColor(colorStructure())
    , Sizes(sizeStructure())
{
    // Every value written into the record reaches onWritten, which reacts only to the size type
    // columns.
    connect(dsDetail, &TDataSource::valueWritten, this, [this](int column) { onWritten(column); });
}

TfrmGoodsEdit::~TfrmGoodsEdit()
{
    // The grids go before the rows they show.
    hide();
    // Deleting the panel also deletes its child grids and labels. The datasets they show are
    // members, which are destroyed only after this body has run.
    delete pnlSKU;
    pnlSKU = nullptr;
}

// The SKU panel exists only when goods colours are enabled at login; without it refreshGrids does
// nothing, but GoodsSKU is still maintained.
void TfrmGoodsEdit::InitForm()
{
    TfrmBaseDataEdit::InitForm();
    if (loginState().GoodsColorEnabled)
        createSKUPanel();
    refreshGrids();
}

void TfrmGoodsEdit::FormShow()
{
    // Keeping the colours across a reload belongs to the save that asked for it, never to a
    // later opening of the reused window.
    m_keepColoursOnReload = false;
    TfrmBaseDataEdit::FormShow();
}

// Builds the panel at fixed pixel positions to the right of the current form, at least as tall as
// pnlMain. It then widens the window and stretches the bottom bar across both parts.
void TfrmGoodsEdit::createSKUPanel()
{
    const int left = width();
    const int h = std::max(pnlMain->height(), 452);
    pnlSKU = new QWidget(this);
    pnlSKU->setObjectName(QStringLiteral("pnlSKU"));
    pnlSKU->setGeometry(left, 0, SKUPanelWidth, h);

    const TModuleClass *colorModule = GetModuleByCode(u"frmColor");
    auto *link = new TClickLabel(bracket(colorModule ? TranslateText(colorModule->ModuleName) : TranslateText("颜色"))
                                     + TranslateText("库"),
                                 pnlSKU);
    link->setObjectName(QStringLiteral("lblColorLibrary"));
    link->setGeometry(8, 8, 160, 24);
    // A picked colour may be missing from ColorBase because it was added to the library after the
    // list was filled, so the library list is reloaded and the colour added again. A colour
    // already in the goods' set is skipped by the reload too, so the second attempt also does
    // nothing.
    connect(link, &TClickLabel::clicked, this, [this, colorModule] {
        if (!colorModule)
            return;
        QString key;
        if (SelectBaseDataKey(colorModule->ModuleNo, key) && !key.isEmpty()) {
            if (!addColor(key.toInt())) {
                loadColorLibrary();
                addColor(key.toInt());
            }
        }
    });
    lblColorLibrary = link;

    dbgColorBase = new TDBGrid(pnlSKU);
    dbgColorBase->setObjectName(QStringLiteral("dbgColorBase"));
    dbgColorBase->setGeometry(8, 32, 200, 176);
    dbgColorBase->setReadOnly(true);
    paintColorCells(dbgColorBase);
    // Double-clicking a library colour adds it, like the add button.
    connect(dbgColorBase, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = dbgColorBase->currentSourceRow();
        if (row >= 0)
            addColor(ColorBase.int32Value(row, 0));
    });

    // The three buttons share one handler, which branches on the object name; the image index is
    // stored as a property for ApplyImageIndexes.
    const struct
    {
        const char *caption;
        int image;
        int top;
        const char *name;
    } buttons[] = {{"添加", 92, 64, "btnAddColor"}, {"全部添加", 96, 104, "btnAddAllColor"}, {"删除", 88, 144, "btnDeleteColor"}};
    for (const auto &b : buttons) {
        auto *button = new QPushButton(TranslateText(b.caption), pnlSKU);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setProperty("ImageIndex", b.image);
        button->setGeometry(216, b.top, 96, 40);
        const QString name = QString::fromLatin1(b.name);
        connect(button, &QPushButton::clicked, this, [this, name] {
            if (name == QLatin1String("btnAddColor")) {
                const int row = dbgColorBase->currentSourceRow();
                if (row >= 0)
                    addColor(ColorBase.int32Value(row, 0));
            } else if (name == QLatin1String("btnAddAllColor")) {
                addAllColors();
            } else {
                // Deleting moves the selected colour of the goods' set back to the library list.
                const int row = dbgGoodsColor->currentSourceRow();
                if (row >= 0)
                    deleteColor(GoodsColor.int32Value(row, 0));
            }
        });
    }

    dbgGoodsColor = new TDBGrid(pnlSKU);
    dbgGoodsColor->setObjectName(QStringLiteral("dbgGoodsColor"));
    dbgGoodsColor->setGeometry(320, 32, 200, 176);
    dbgGoodsColor->setReadOnly(true);
    paintColorCells(dbgGoodsColor);

    dbgGoodsSKU = new TDBGrid(pnlSKU);
    dbgGoodsSKU->setObjectName(QStringLiteral("dbgGoodsSKU"));
    dbgGoodsSKU->setGeometry(8, 216, SKUPanelWidth - 16, h - 216 - 56);
    paintColorCells(dbgGoodsSKU);
    // Typed SKUs reach GoodsSKU through the matrix model's dataChanged; rebuildSKUMatrix raises
    // m_buildingMatrix so that its own writes are ignored.
    connect(dbgGoodsSKU->dataSetModel(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) { matrixEdited(topLeft, bottomRight); });

    lblSKUTip = new QLabel(TranslateText("默认") + bracket(TranslateText("商品SKU")) + QStringLiteral("= ")
                               + TranslateText("商品编号") + QStringLiteral(" + ") + TranslateText("颜色编号")
                               + QStringLiteral(" + ") + TranslateText("尺码编号") + QStringLiteral("  ") + br()
                               + TranslateText("如果不填写，将使用默认值。"),
                           pnlSKU);
    lblSKUTip->setObjectName(QStringLiteral("lblSKUTip"));
    lblSKUTip->setGeometry(8, h - 52, SKUPanelWidth - 16, 48);

    // The window must also fit the panel plus the 56-pixel bottom bar, which is moved to the new
    // bottom and stretched to the full width.
    resize(left + SKUPanelWidth, std::max(height(), h + 56));
    pnlBottom->setGeometry(0, height() - 56, width(), 56);
    ApplyImageIndexes(this);
}

// Rebinds the grids because the datasets' rows may have been replaced, re-applies titles, hidden
// columns and widths, and rebuilds the matrix; it does nothing without the panel.
void TfrmGoodsEdit::refreshGrids()
{
    if (dbgColorBase) {
        dbgColorBase->setDataSet(&ColorBase);
        dbgGoodsColor->setDataSet(&GoodsColor);
        // The colour grids show code and name; the key and the stored colour stay hidden.
        for (TDBGrid *grid : {dbgColorBase, dbgGoodsColor}) {
            grid->setColumnTitle(1, TranslateText("颜色编号"));
            grid->setColumnTitle(2, TranslateText("颜色"));
            for (int hidden : {0, 3}) {
                const int column = grid->gridColumn(hidden);
                if (column >= 0)
                    grid->setColumnHidden(column, true);
            }
            for (int shown : {1, 2}) {
                const int column = grid->gridColumn(shown);
                if (column >= 0)
                    grid->setColumnWidth(column, 80);
            }
        }
        rebuildSKUMatrix();
    }
}

// ---------------------------------------------------------------- loading

void TfrmGoodsEdit::AfterRecordOpened()
{
    // Without a record row there is nothing to derive colours or sizes from.
    if (dtsDetail.rowCount() == 0)
        return;
    // A new goods starts with size type 1.
    if (fieldText(QStringLiteral("SizeTypeNo")).isEmpty()) {
        setFieldText(QStringLiteral("SizeTypeNo"), QStringLiteral("1"));
        if (const TModuleClass *m = module())
            completeFromLibrary(dtsDetail, m->ModuleNo, 1);
    }
    if (m_keepColoursOnReload) {
        // The goods are saved but their SKUs were refused: the colour set and the SKUs typed stay
        // for the next save, which now changes the saved goods.
        m_keepColoursOnReload = false;
        // Sizes and the default code are refreshed, but GoodsSKU and the colour set stay.
        // rebuildSKURows now sees the saved goods' key and writes it into SKU rows that lacked it.
        loadSizes();
        m_codeOfDefaults = fieldText(module()->PrimaryCodeField);
        rebuildSKURows();
        dsDetail->displayAll();
        refreshGrids();
        return;
    }
    // The window is reused: the previous record's colours go before the library is filled, else
    // the library would leave them out.
    GoodsColor.clearRows();
    loadColorLibrary();
    // The SKU rows must be loaded before the colour set is derived from them.
    loadSKURows();
    const DataSet *library = libraryRows("frmColor");
    const int colorColumn = GoodsSKU.fieldIndex(u"ColorNo");
    // Each distinct colour used by the loaded SKUs joins the colour set, with a null colour
    // counted as 0; code and name come from the colour library when it has the colour.
    for (int r = 0; colorColumn >= 0 && r < GoodsSKU.rowCount(); ++r) {
        const int colorNo = GoodsSKU.isNull(r, colorColumn) ? 0 : GoodsSKU.int32Value(r, colorColumn);
        if (findNo(GoodsColor, QStringLiteral("ColorNo"), colorNo) >= 0)
            continue;
        appendColor(GoodsColor, library, library ? findNo(*library, QStringLiteral("ColorNo"), colorNo) : -1, colorNo);
    }
    // GoodsColor was empty when the library list was filled, so the chosen colours are removed
    // from ColorBase here to keep the two lists disjoint.
    for (int r = 0; r < GoodsColor.rowCount(); ++r) {
        const int row = findNo(ColorBase, QStringLiteral("ColorNo"), GoodsColor.int32Value(r, 0));
        if (row >= 0)
            ColorBase.removeRow(row);
    }
    loadSizes();
    // SKUs equal to the default built from this code count as defaults, so they follow later edits
    // of the goods code.
    m_codeOfDefaults = fieldText(module()->PrimaryCodeField);
    dsDetail->displayAll();
    refreshGrids();
}

// Refills the library list. The cache is refreshed from the server only once the form is
// initialised. Colours whose StopFlag is true, or that are already in the goods' set, are left
// out.
void TfrmGoodsEdit::loadColorLibrary()
{
    ColorBase.clearRows();
    const DataSet *library = libraryRows("frmColor", FormIsInitialized);
    if (!library)
        return;
    const int stop = library->fieldIndex(u"StopFlag");
    const int noColumn = library->fieldIndex(u"ColorNo");
    for (int r = 0; noColumn >= 0 && r < library->rowCount(); ++r) {
        if (stop >= 0 && !library->isNull(r, stop) && TextToBool(library->keyText(r, stop)))
            continue;
        const int colorNo = library->int32Value(r, noColumn);
        if (findNo(GoodsColor, QStringLiteral("ColorNo"), colorNo) >= 0)
            continue;
        appendColor(ColorBase, library, r, colorNo);
    }
    if (dbgColorBase)
        dbgColorBase->setDataSet(&ColorBase);
}

// Loads the SKU rows of the goods through the SKU module's query. A goods key of "15" adds " and
// a.GoodsNo=15". A new goods (key not above 0) adds "1=2", which returns the columns with no rows.
void TfrmGoodsEdit::loadSKURows()
{
    const TModuleClass *sku = GetModuleByCode(u"frmGoodsSKU");
    GoodsSKU = DataSet();
    GoodsSKUOriginalData.clear();
    if (!sku)
        return;
    const qint64 goodsNo = KeyFieldValue().toLongLong();
    const QString where = goodsNo > 0 ? QStringLiteral(" and a.GoodsNo=") + QString::number(goodsNo) : QStringLiteral(" and 1=2");
    const QByteArray packet = remote::InterfaceGetModuleSqlData(sku->ModuleNo, 1, where, QString());
    DataSet rows;
    // On a failed call or a packet that does not decode, GoodsSKU stays without columns, and
    // rebuildSKURows then does nothing because it finds no SKU columns.
    if (packet.isNull() || !decodePacket(packet, rows).isEmpty())
        return;
    // The packet is kept as the baseline that AfterBaseDataSaved passes to saveRows, but only when
    // rows were loaded.
    GoodsSKUOriginalData = rows.rowCount() > 0 ? packet : QByteArray();
    GoodsSKU = std::move(rows);
    GoodsSKU.setLogChanges(false);
}

// Fills Sizes with the sizes of the record's size type, re-reading the size-group library each
// time. An empty or zero size type leaves no sizes, and SizeCount becomes 0.
void TfrmGoodsEdit::loadSizes()
{
    Sizes.clearRows();
    const int sizeType = fieldText(QStringLiteral("SizeTypeNo")).toInt();
    const DataSet *groups = libraryRows("frmSizeGroup", true);
    const DataSet *sizes = libraryRows("frmSize");
    if (groups && sizeType > 0) {
        const int typeColumn = groups->fieldIndex(u"SizeTypeNo");
        const int serialColumn = groups->fieldIndex(u"SerialNo");
        const int sizeColumn = groups->fieldIndex(u"SizeNo");
        // Orders the sizes by SerialNo, or by library row when the column is missing. Serials 2
        // and 1 list the size with serial 1 first; a repeated serial keeps only the later row.
        QMap<qint64, int> bySerial;
        for (int r = 0; typeColumn >= 0 && sizeColumn >= 0 && r < groups->rowCount(); ++r) {
            if (!groups->isNull(r, typeColumn) && groups->integerValue(r, typeColumn) == sizeType)
                bySerial.insert(serialColumn >= 0 ? groups->integerValue(r, serialColumn) : r, r);
        }
        for (const int r : std::as_const(bySerial)) {
            const int sizeNo = groups->int32Value(r, sizeColumn);
            const int row = Sizes.appendRow();
            Sizes.setInt32(row, 0, sizeNo);
            const int sizeRow = sizes ? findNo(*sizes, QStringLiteral("SizeNo"), sizeNo) : -1;
            if (sizeRow >= 0) {
                Sizes.setText(row, 1, cellText(*sizes, sizeRow, QStringLiteral("SizeCode")));
                Sizes.setText(row, 2, cellText(*sizes, sizeRow, QStringLiteral("SizeName")));
            } else {
                // A size unknown to the size library keeps its number as its code and has no name.
                Sizes.setText(row, 1, QString::number(sizeNo));
            }
        }
    }
    if (column(QStringLiteral("SizeCount")) >= 0)
        setFieldText(QStringLiteral("SizeCount"), QString::number(Sizes.rowCount()));
}

// Changing the size type by number or by name reloads the sizes and realigns the SKU rows to the
// new pairs.
void TfrmGoodsEdit::onWritten(int changed)
{
    if (dtsDetail.rowCount() == 0)
        return;
    if (changed == column(QStringLiteral("SizeTypeNo")) || changed == column(QStringLiteral("SizeTypeName"))) {
        loadSizes();
        rebuildSKURows();
    }
}

// ---------------------------------------------------------------- colour set

bool TfrmGoodsEdit::addColor(int colorNo)
{
    const int row = findNo(ColorBase, QStringLiteral("ColorNo"), colorNo);
    if (row < 0)
        return false;
    GoodsColor.appendRowFrom(ColorBase, row);
    ColorBase.removeRow(row);
    rebuildSKURows();
    refreshGrids();
    return true;
}

bool TfrmGoodsEdit::deleteColor(int colorNo)
{
    const int row = findNo(GoodsColor, QStringLiteral("ColorNo"), colorNo);
    if (row < 0)
        return false;
    ColorBase.appendRowFrom(GoodsColor, row);
    GoodsColor.removeRow(row);
    rebuildSKURows();
    refreshGrids();
    return true;
}

// Moves every library colour in list order, then rebuilds once instead of once per colour.
void TfrmGoodsEdit::addAllColors()
{
    while (ColorBase.rowCount() > 0) {
        GoodsColor.appendRowFrom(ColorBase, 0);
        ColorBase.removeRow(0);
    }
    rebuildSKURows();
    refreshGrids();
}

// ---------------------------------------------------------------- SKUs

int TfrmGoodsEdit::skuRow(int colorNo, int sizeNo) const
{
    const int colorColumn = GoodsSKU.fieldIndex(u"ColorNo");
    const int sizeColumn = GoodsSKU.fieldIndex(u"SizeNo");
    if (colorColumn < 0 || sizeColumn < 0)
        return -1;
    for (int r = 0; r < GoodsSKU.rowCount(); ++r) {
        const int c = GoodsSKU.isNull(r, colorColumn) ? 0 : GoodsSKU.int32Value(r, colorColumn);
        const int s = GoodsSKU.isNull(r, sizeColumn) ? 0 : GoodsSKU.int32Value(r, sizeColumn);
        if (c == colorNo && s == sizeNo)
            return r;
    }
    return -1;
}

// Goods code "A100", colour code "01" and size code "M" give "A100-01-M". A missing row or empty
// code drops its part, so without a colour the result is "A100-M".
QString TfrmGoodsEdit::defaultSKU(const QString &goodsCode, int colorRow, int sizeRow) const
{
    QString sku = goodsCode;
    if (colorRow >= 0 && !GoodsColor.text(colorRow, 1).isEmpty())
        sku += u'-' + GoodsColor.text(colorRow, 1);
    if (sizeRow >= 0 && !Sizes.text(sizeRow, 1).isEmpty())
        sku += u'-' + Sizes.text(sizeRow, 1);
    return sku;
}

// Makes GoodsSKU hold exactly one row per colour and size pair. An empty colour or size list is
// replaced by one placeholder with number 0. So 2 colours and 3 sizes give 6 rows, no colours and
// 3 sizes give 3 rows with colour 0, and neither gives the single pair (0, 0).
void TfrmGoodsEdit::rebuildSKURows()
{
    const int colorColumn = GoodsSKU.fieldIndex(u"ColorNo");
    const int sizeColumn = GoodsSKU.fieldIndex(u"SizeNo");
    const int skuColumn = GoodsSKU.fieldIndex(u"SKU");
    const int goodsColumn = GoodsSKU.fieldIndex(u"GoodsNo");
    if (colorColumn < 0 || sizeColumn < 0 || skuColumn < 0 || goodsColumn < 0)
        return;
    // A code left empty becomes the automatic code on saving; the SKUs are checked with it.
    QString code = fieldText(module()->PrimaryCodeField).trimmed();
    if (code.isEmpty())
        code = NextCode();
    const qint64 goodsNo = KeyFieldValue().toLongLong();
    QList<int> colorRows;
    for (int r = 0; r < GoodsColor.rowCount(); ++r)
        colorRows << r;
    if (colorRows.isEmpty())
        colorRows << -1;
    QList<int> sizeRows;
    for (int r = 0; r < Sizes.rowCount(); ++r)
        sizeRows << r;
    if (sizeRows.isEmpty())
        sizeRows << -1;
    // Rows of pairs that are gone are removed.
    QSet<QPair<int, int>> wanted;
    for (int c : std::as_const(colorRows)) {
        for (int s : std::as_const(sizeRows))
            wanted.insert({c >= 0 ? GoodsColor.int32Value(c, 0) : 0, s >= 0 ? Sizes.int32Value(s, 0) : 0});
    }
    // Walks backwards so that removing a row does not shift rows still to be visited.
    for (int r = GoodsSKU.rowCount() - 1; r >= 0; --r) {
        const QPair<int, int> pair{GoodsSKU.isNull(r, colorColumn) ? 0 : GoodsSKU.int32Value(r, colorColumn),
                                   GoodsSKU.isNull(r, sizeColumn) ? 0 : GoodsSKU.int32Value(r, sizeColumn)};
        if (!wanted.contains(pair))
            GoodsSKU.removeRow(r);
    }
    // With neither colours nor sizes enabled, every SKU is reset to its default, typed ones
    // included.
    const bool bothOff = !loginState().GoodsColorEnabled && !loginState().GoodsSizeEnabled;
    const int editDateColumn = GoodsSKU.fieldIndex(u"EditDate");
    for (int c : std::as_const(colorRows)) {
        for (int s : std::as_const(sizeRows)) {
            const int colorNo = c >= 0 ? GoodsColor.int32Value(c, 0) : 0;
            const int sizeNo = s >= 0 ? Sizes.int32Value(s, 0) : 0;
            int row = skuRow(colorNo, sizeNo);
            if (row < 0) {
                row = GoodsSKU.appendRow();
                GoodsSKU.setInt32(row, colorColumn, colorNo);
                GoodsSKU.setInt32(row, sizeColumn, sizeNo);
            }
            // The goods number is written only once the goods have a key, and only into rows
            // without one; their EditDate is then set to the server time when valid, else to the
            // local time.
            if (goodsNo > 0 && (GoodsSKU.isNull(row, goodsColumn) || GoodsSKU.integerValue(row, goodsColumn) == 0)) {
                GoodsSKU.setValue(row, goodsColumn, goodsNo);
                if (editDateColumn >= 0)
                    GoodsSKU.setDateTime(row, editDateColumn, loginState().ServerDateTime.isValid()
                                                                  ? loginState().ServerDateTime
                                                                  : QDateTime::currentDateTime());
            }
            const QString sku = GoodsSKU.isNull(row, skuColumn) ? QString() : GoodsSKU.text(row, skuColumn).trimmed();
            // A default SKU follows the goods code; a typed one stays.
            if (bothOff || sku.isEmpty() || sku == defaultSKU(m_codeOfDefaults, c, s))
                GoodsSKU.setText(row, skuColumn, defaultSKU(code, c, s));
        }
    }
    // Remembering the code lets defaults follow it. After the code changes from A100 to A200,
    // "A100-01-M" matches the old default and becomes "A200-01-M", while a typed "X9" stays.
    m_codeOfDefaults = code;
    rebuildSKUMatrix();
}

// Rebuilds the matrix with the four colour columns plus one text column per size, named "S_" and
// the size number, and one row per chosen colour. Sizes 3 and 5 give "S_3" and "S_5"; with no
// sizes there is one "S_0" column titled SKU.
void TfrmGoodsEdit::rebuildSKUMatrix()
{
    QList<FieldDef> fields = colorStructure().fields();
    for (int s = 0; s < std::max<int>(Sizes.rowCount(), 1); ++s) {
        const int sizeNo = s < Sizes.rowCount() ? Sizes.int32Value(s, 0) : 0;
        fields << FieldDef::make(QStringLiteral("S_") + QString::number(sizeNo), FieldKind::Text);
    }
    // Stays raised while the dataset is replaced and bound to the grid, so that the model's
    // dataChanged from this rebuild is not treated as typing.
    m_buildingMatrix = true;
    SKUMatrix = DataSet(fields);
    const int skuColumn = GoodsSKU.fieldIndex(u"SKU");
    for (int c = 0; c < GoodsColor.rowCount(); ++c) {
        const int row = SKUMatrix.appendRow();
        for (int f = 0; f < 4; ++f) {
            if (!GoodsColor.isNull(c, f))
                SKUMatrix.setValue(row, f, GoodsColor.value(c, f));
        }
        for (int f = 4; f < SKUMatrix.fieldCount(); ++f) {
            // mid(2) recovers the size number from the column name, so "S_5" looks up the SKU row
            // of this colour and size 5.
            const int sku = skuColumn >= 0 ? skuRow(GoodsColor.int32Value(c, 0), SKUMatrix.field(f).name.mid(2).toInt()) : -1;
            if (sku >= 0 && !GoodsSKU.isNull(sku, skuColumn))
                SKUMatrix.setText(row, f, GoodsSKU.text(sku, skuColumn));
        }
    }
    if (dbgGoodsSKU) {
        dbgGoodsSKU->setDataSet(&SKUMatrix);
        dbgGoodsSKU->setColumnTitle(1, TranslateText("颜色编号"));
        dbgGoodsSKU->setColumnTitle(2, TranslateText("颜色"));
        for (int f = 4; f < SKUMatrix.fieldCount(); ++f) {
            const int s = f - 4;
            dbgGoodsSKU->setColumnTitle(f, s < Sizes.rowCount() ? Sizes.text(s, 2) : QStringLiteral("SKU"));
        }
        for (int hidden : {0, 3}) {
            const int column = dbgGoodsSKU->gridColumn(hidden);
            if (column >= 0)
                dbgGoodsSKU->setColumnHidden(column, true);
        }
    }
    m_buildingMatrix = false;
}

// Maps each changed cell from view to dataset row and field through the grid. Colour columns
// (below 4) and pairs without an SKU row are skipped. Text that is empty after trimming stores
// null, which the next rebuildSKURows turns back into the default.
void TfrmGoodsEdit::matrixEdited(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_buildingMatrix || !dbgGoodsSKU)
        return;
    const int skuColumn = GoodsSKU.fieldIndex(u"SKU");
    if (skuColumn < 0)
        return;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const int row = dbgGoodsSKU->sourceRow(r);
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
            const int field = dbgGoodsSKU->fieldColumn(c);
            if (row < 0 || field < 4)
                continue;
            const int sku = skuRow(SKUMatrix.int32Value(row, 0), SKUMatrix.field(field).name.mid(2).toInt());
            if (sku < 0)
                continue;
            const QString text = SKUMatrix.isNull(row, field) ? QString() : SKUMatrix.text(row, field).trimmed();
            if (text.isEmpty())
                GoodsSKU.setNull(sku, skuColumn);
            else
                GoodsSKU.setText(sku, skuColumn, text);
        }
    }
}

// Runs the base checks first. Shelf life days are cleared when shelf life is off, and unique codes
// cannot be combined with shelf life. The goods get colour number 1 when none is chosen. The SKU
// rows are then completed before they are checked.
QString TfrmGoodsEdit::CheckRelatedFields()
{
    if (QString e = TfrmBaseDataEdit::CheckRelatedFields(); !e.isEmpty())
        return e;
    if (!TextToBool(fieldText(QStringLiteral("ShelfLifeEnabled"))))
        setFieldText(QStringLiteral("ShelfLifeDays"), QString());
    if (TextToBool(fieldText(QStringLiteral("UniqueCodeEnabled"))) && TextToBool(fieldText(QStringLiteral("ShelfLifeEnabled")))) {
        focusField(QStringLiteral("UniqueCodeEnabled"));
        return bracket(captionOf(QStringLiteral("UniqueCodeEnabled"))) + QStringLiteral(", ")
               + bracket(captionOf(QStringLiteral("ShelfLifeEnabled"))) + QStringLiteral(":") + br()
               + TranslateText("不允许同时选择两者。");
    }
    if (GoodsColor.rowCount() == 0) {
        // Colour 1 is taken from the library list when possible; otherwise it is built directly,
        // for example when it is stopped and so absent from ColorBase.
        if (!addColor(1)) {
            const DataSet *library = libraryRows("frmColor");
            appendColor(GoodsColor, library, library ? findNo(*library, QStringLiteral("ColorNo"), 1) : -1, 1);
        }
    }
    if (column(QStringLiteral("ColorCount")) >= 0)
        setFieldText(QStringLiteral("ColorCount"), QString::number(GoodsColor.rowCount()));
    rebuildSKURows();

    // Two colour-size pairs may not share an SKU (letter case ignored).
    const int colorColumn = GoodsSKU.fieldIndex(u"ColorNo");
    const int sizeColumn = GoodsSKU.fieldIndex(u"SizeNo");
    const int skuColumn = GoodsSKU.fieldIndex(u"SKU");
    // Groups the rows by lower-cased SKU, so "a100-01" and "A100-01" collide. Only the first
    // colliding group in key order is reported, with one line per colour and size pair.
    QMap<QString, QList<int>> rowsOfSku;
    for (int r = 0; r < GoodsSKU.rowCount(); ++r)
        rowsOfSku[GoodsSKU.text(r, skuColumn).toLower()].append(r);
    for (auto it = rowsOfSku.cbegin(); it != rowsOfSku.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        QStringList lines;
        QString sku;
        for (int r : it.value()) {
            sku = GoodsSKU.text(r, skuColumn);
            const int colorRow = findNo(GoodsColor, QStringLiteral("ColorNo"), GoodsSKU.int32Value(r, colorColumn));
            const int sizeRow = findNo(Sizes, QStringLiteral("SizeNo"), GoodsSKU.int32Value(r, sizeColumn));
            const QString colour = colorRow >= 0 ? GoodsColor.text(colorRow, 2) : QString();
            const QString size = sizeRow >= 0 ? Sizes.text(sizeRow, 2) : QString();
            lines << bracket(colour) + QStringLiteral("+") + bracket(size) + QStringLiteral(" -> ") + bracket(sku);
        }
        return lines.join(br()) + br() + br() + QStringLiteral("SKU") + bracket(sku) + QStringLiteral(": ")
               + TranslateText("该项已经存在了。");
    }

    // No SKU may belong to other goods.
    DataSet check({FieldDef::make(QStringLiteral("GoodsNo"), FieldKind::Int32),
                   FieldDef::make(QStringLiteral("SKU"), FieldKind::Text)});
    // All SKUs are sent with the goods number (0 for new goods); the server call fills usedSku and
    // goodsCode with the conflicting SKU and its goods when it refuses them.
    const qint64 goodsNo = KeyFieldValue().toLongLong();
    for (int r = 0; r < GoodsSKU.rowCount(); ++r) {
        const int row = check.appendRow();
        check.setInt32(row, 0, int(goodsNo));
        check.setText(row, 1, GoodsSKU.text(r, skuColumn));
    }
    QString usedSku;
    QString goodsCode;
    if (check.rowCount() > 0 && !remote::CheckEditedGoodsSKU(encodePacket(check), usedSku, goodsCode)) {
        // A failed call is reported as a network error rather than as a conflict.
        if (remote::clientDataConnection().lastStatus() != remote::CallStatus::Ok)
            return remote::HintTextOf(remote::NetworkConnectionErrorCode());
        return TranslateText("它已经被另一个数据使用。") + br() + TranslateText("模块") + QStringLiteral(": ")
               + TranslateText(module()->ModuleName) + br() + captionOf(module()->PrimaryCodeField) + QStringLiteral(": ")
               + goodsCode + br() + QStringLiteral("SKU: ") + usedSku;
    }
    return QString();
}

// Saves the SKU rows once the goods themselves are saved. It rebuilds first so that the new key is
// written into every SKU row. A refusal sets m_keepColoursOnReload so that the next
// AfterRecordOpened keeps the colours and typed SKUs. On success the library table is synchronised
// and the SKUs are reloaded to form the new baseline.
QString TfrmGoodsEdit::AfterBaseDataSaved()
{
    const TModuleClass *sku = GetModuleByCode(u"frmGoodsSKU");
    if (!sku)
        return QString();
    rebuildSKURows();
    QString key = KeyFieldValue();
    QString another;
    const QString error = saveRows(sku->ModuleNo, GoodsSKUOriginalData, GoodsSKU, key, another);
    if (!error.isEmpty()) {
        m_keepColoursOnReload = true;
        return error;
    }
    cache::baseDataLibrary().syncTable(sku->ModuleNo);
    loadSKURows();
    refreshGrids();
    return QString();
}

// Rebuilds the colour set from the SKUs of the pasted goods in the cached SKU library, comparing
// keys as text. Their colours go through addColor, which ignores a colour already moved, so
// several SKUs of one colour add it once.
void TfrmGoodsEdit::AfterPaste(const QString &sourceKey)
{
    // The pasted size type brings its own sizes.
    loadSizes();
    // The colour set becomes the colours the pasted goods' SKUs use.
    while (GoodsColor.rowCount() > 0) {
        ColorBase.appendRowFrom(GoodsColor, 0);
        GoodsColor.removeRow(0);
    }
    const DataSet *skus = libraryRows("frmGoodsSKU");
    if (skus) {
        const int goodsColumn = skus->fieldIndex(u"GoodsNo");
        const int colorColumn = skus->fieldIndex(u"ColorNo");
        for (int r = 0; goodsColumn >= 0 && colorColumn >= 0 && r < skus->rowCount(); ++r) {
            if (skus->keyText(r, goodsColumn) == sourceKey)
                addColor(skus->int32Value(r, colorColumn));
        }
    }
    rebuildSKURows();
    refreshGrids();
}

}
