#pragma once

#include "client/windows/grid/TDBGrid.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace tessaro {

class TModuleClass;
class TModuleFieldClass;

// Grid columns from field records. The grid shows the fields of its dataset; setting the columns
// of a module table orders them as the field records are ordered (fields of the dataset without a
// record are hidden) and gives each:
//  - the title: the translated FieldCaption ("upper|lower" draws two title rows, neighbouring
//    columns of one upper title sharing its band), bold when BoldFlag, the translated Hint as tool
//    tip; a sort button (the grid's sort markers);
//  - the width: the user's stored width of the field, else ColumnWidth, 80 when that is 0 or less;
//  - read-only when the grid is not editable or the field is ReadOnlyFlag; the title of a
//    read-only column is grey (not for "StorageLocationCodeQuantity" fields), the title of an
//    editable required column red;
//  - visible = VisibleFlag; finance fields are hidden from employees who may not see them;
//  - a sum in the footer for SumFlag fields;
//  - cells centred;
//  - "…" buttons: date columns pick a date, "PopUpBox" columns run the given handler, and
//    "StorageLocationCodeQuantity" columns open the storage-location quantity editor;
//  - fixed columns (ColumnFixFlag) stay at the left while the other columns scroll.
//
// The field record of each column is kept with the grid (FieldOfGridColumn).
class TGridColumnFields : public QObject
{
    Q_OBJECT
public:
    static TGridColumnFields *of(TDBGrid *grid);
    static const TGridColumnFields *find(const TDBGrid *grid);

    const TModuleFieldClass *fieldOfColumn(int fieldColumn) const { return m_fields.value(fieldColumn); }
    bool isReadOnly(int fieldColumn) const { return m_readOnly.contains(fieldColumn); }
    QList<int> fixedColumns() const { return m_fixed; }

    void setField(int fieldColumn, const TModuleFieldClass *field, bool readOnly);
    void setFixed(const QList<int> &fieldColumns) { m_fixed = fieldColumns; }
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TGridColumnFields(TDBGrid *grid);
    TDBGrid *grid() const;

    QHash<int, const TModuleFieldClass *> m_fields;
    QSet<int> m_readOnly;
    QList<int> m_fixed;
};

// The width of a field's column (user width, ColumnWidth, 80).
int GridColumnWidth(const TModuleFieldClass &field);

// One column for a field record; the grid column, -1 when the grid's dataset lacks the field.
int AddGridColumn(TDBGrid *grid, const TModuleFieldClass &field, bool editable,
                  const TDBGrid::EditButtonHandler &ellipsis = {});
// Every field record of a module table, in order (the footer starts empty).
void SetGridColumns(TDBGrid *grid, int moduleNo, int tableNo, bool editable,
                    const TDBGrid::EditButtonHandler &ellipsis = {});
void SetGridColumns(TDBGrid *grid, const QList<const TModuleFieldClass *> &fields, bool editable,
                    const TDBGrid::EditButtonHandler &ellipsis = {});
// The grid of a module window: one bold footer row, the search bar, the module's font size
// ("DBGridFontSize") and the columns.
void SetupModuleGrid(TDBGrid *grid, int moduleNo, int tableNo, bool editable);

// The field record behind a grid column; null for a column without one.
const TModuleFieldClass *FieldOfGridColumn(const TDBGrid *grid, int gridColumn);
// Whether a column takes no input (grid not editable or field read-only).
bool IsGridFieldReadOnly(const TDBGrid *grid, int gridColumn);

// Finance columns: hidden (and their sums dropped) when `visible` is false, shown again when true.
void MaskFinanceColumns(TDBGrid *grid, const QString &fieldNames, bool visible);

// Document detail grids: the keys "F2", "F3", "F5", "F6", "F7", "F8", "F9", "F12" go, in this
// order, to the first columns of the first list the grid has: the quantity list (QuantityField,
// PriceField, DiscountRateField, "PricePercentage", TaxRateField, AmountField, "ProductionDate",
// "ExpirationDate"), the payment list (the AccountNoField, AccountPaymentAmountField,
// AccountPaymentHandlerNoField) or the invoice list ("InvoiceTypeName", "InvoiceCode",
// "InvoiceNo", "InvoiceAmount", "InvoiceDate", "InvoiceCheckResultTypeName"). The key in brackets
// is appended to the title after a blank unless the title already ends with it.
void AssignGridColumnHotKeys(TDBGrid *grid, const TModuleClass &module);

// The grid font size of a module ("DBGridFontSize"; sizes of 0 or less are ignored).
void ApplyGridFontSize(TDBGrid *grid, int moduleNo);
// Grows or shrinks the font by one point and stores the size for the module.
void ControlAddFontSize(TDBGrid *grid, int moduleNo);
void ControlDecreaseFontSize(TDBGrid *grid, int moduleNo);

// The storage-location quantity editor of "StorageLocationCodeQuantity" columns (document
// detail entry installs it); without one the button does nothing.
void setStorageLocationQuantityEditor(TDBGrid::EditButtonHandler editor);

}
