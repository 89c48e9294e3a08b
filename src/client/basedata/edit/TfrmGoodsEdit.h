#pragma once

#include "client/basedata/edit/TfrmBaseDataEdit.h"

class QLabel;
class QModelIndex;

namespace tessaro {

class TDBGrid;

// The goods edit window: the generic inputs plus, when goods colours are enabled, the goods'
// colour set (moved to and from the colour library), the sizes of its size type and its SKU
// rows, one per colour and size. Saving checks and completes the SKUs (default SKU = goods code
// + "-" + colour code + "-" + size code) and saves them after the goods.
class TfrmGoodsEdit : public TfrmBaseDataEdit
{
    Q_OBJECT
public:
    explicit TfrmGoodsEdit(QWidget *parent = nullptr);
    ~TfrmGoodsEdit() override;

    // Colours of the library the goods does not use (ColorNo, ColorCode, ColorName,
    // BackgroundColor), the goods' colour set (same fields), the sizes of the size type
    // (SizeNo, SizeCode, SizeName) and the SKU rows (the fields of "frmGoodsSKU").
    DataSet ColorBase;
    DataSet GoodsColor;
    DataSet Sizes;
    DataSet GoodsSKU;
    QByteArray GoodsSKUOriginalData;
    // What the SKU grid shows: one row per colour (ColorNo, ColorCode, ColorName,
    // BackgroundColor), then one SKU column per size ("S_" + size number; "S_0" without sizes).
    // A cell typed in the grid writes the SKU of its colour-size pair into GoodsSKU.
    DataSet SKUMatrix;

    QWidget *pnlSKU = nullptr;
    TDBGrid *dbgColorBase = nullptr;
    TDBGrid *dbgGoodsColor = nullptr;
    TDBGrid *dbgGoodsSKU = nullptr;
    QLabel *lblColorLibrary = nullptr;
    QLabel *lblSKUTip = nullptr;

    // Colour set: add the library colour of a number, remove one, add every library colour.
    bool addColor(int colorNo);
    bool deleteColor(int colorNo);
    void addAllColors();

    // Reloads the sizes of the record's size type; "SizeCount" becomes their number.
    void loadSizes();
    // Rebuilds the SKU rows from the colour set and the sizes, completing goods numbers and
    // default SKUs.
    void rebuildSKURows();
    // The row of a colour-size pair in GoodsSKU; -1 when none.
    int skuRow(int colorNo, int sizeNo) const;
    // Rebuilds SKUMatrix from the SKU rows.
    void rebuildSKUMatrix();

    void InitForm() override;
    void FormShow() override;
    QString CheckRelatedFields() override;
    QString AfterBaseDataSaved() override;
    void AfterPaste(const QString &sourceKey) override;

protected:
    void AfterRecordOpened() override;

private:
    void createSKUPanel();
    void loadColorLibrary();
    void loadSKURows();
    void refreshGrids();
    QString defaultSKU(const QString &goodsCode, int colorRow, int sizeRow) const;
    void onWritten(int column);
    void matrixEdited(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    QString m_codeOfDefaults;
    bool m_buildingMatrix = false;
    bool m_keepColoursOnReload = false;  // the goods saved, its SKUs not: keep what was entered
};

}
