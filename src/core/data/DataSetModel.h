#pragma once

#include "core/data/DataView.h"

#include <QAbstractTableModel>

namespace tessaro {

// Table model over a dataset for grids: one model row per row of the view (filtered and
// sorted), one model column per field that is not hidden. The model does not own the dataset.
// Display texts come from DataSet::displayText; the edit role gives typed values and
// setData converts texts and values to the field's kind through WriteCellValue (CellText.h),
// so a grid cell rounds money to the field's scale exactly as an edit box does.
class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Role for the dataset row number behind a model row.
    static constexpr int SourceRowRole = Qt::UserRole + 1;

    explicit DataSetModel(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    void setFilter(DataView::Predicate predicate);
    void setSortKeys(const QList<SortKey> &keys);
    const DataView &view() const { return m_view; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Recomputes the view and the visible columns after the dataset changed.
    void refresh();

    // Appends an all-null row to the dataset; its model row, or -1 when the filter hides it.
    int appendRow();
    // Removes the dataset rows behind model rows row..row+count-1 (change log as the dataset's).
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    int sourceRow(int modelRow) const { return m_view.sourceRow(modelRow); }
    int fieldColumn(int modelColumn) const { return m_columns.value(modelColumn, -1); }
    int modelColumn(int fieldColumn) const { return int(m_columns.indexOf(fieldColumn)); }
    // Header text of a field (its name until set).
    void setCaption(int fieldColumn, const QString &caption);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The display, check-state and alignment roles of one cell, as every table model over a
    // dataset shows them: display text from DataSet::displayText (none for Bool cells, which
    // show a check box), numbers aligned right, everything else left. Invalid for other roles.
    static QVariant cellRoleData(const DataSet &dataSet, int row, int column, int role);

private:
    void rebuildColumns();

    DataSet *m_dataSet = nullptr;
    DataView m_view;
    QList<int> m_columns;
    QHash<int, QString> m_captions;
    bool m_readOnly = false;
};

}
