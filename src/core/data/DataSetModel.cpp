/*
 * Presents a dataset as a Qt table through a DataView: model rows map to view rows and then to
 * dataset rows, model columns to the fields that are not hidden. Changing the dataset, filter or
 * sort resets the model and rebuilds the view; appending and removing rows use insert and remove
 * notifications where the order allows. Captions override field names in the header, and edits go
 * through WriteCellValue or setBool.
 */
#include "core/data/DataSetModel.h"

#include "core/data/CellText.h"

namespace tessaro {

DataSetModel::DataSetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DataSetModel::setDataSet(DataSet *dataSet)
{
    beginResetModel();
    m_dataSet = dataSet;
    // Captions are keyed by field column, so they belong to the previous dataset.
    m_captions.clear();
    m_view.setDataSet(dataSet);
    rebuildColumns();
    endResetModel();
}

void DataSetModel::setFilter(DataView::Predicate predicate)
{
    beginResetModel();
    m_view.setFilter(std::move(predicate));
    endResetModel();
}

void DataSetModel::setSortKeys(const QList<SortKey> &keys)
{
    beginResetModel();
    m_view.setSortKeys(keys);
    endResetModel();
}

void DataSetModel::refresh()
{
    beginResetModel();
    m_view.refresh();
    rebuildColumns();
    endResetModel();
}

int DataSetModel::appendRow()
{
    if (!m_dataSet)
        return -1;
    const int row = m_dataSet->appendRow();
    // With a filter or sort the new row's place is known only after the view is recomputed, so the
    // model is reset and the row looked up; viewRow gives -1 when the filter excludes it.
    if (m_view.hasFilter() || !m_view.sortKeys().isEmpty()) {
        // An all-null row: the filter decides, and the sort puts it where nulls go.
        refresh();
        return m_view.viewRow(row);
    }
    // Without filter or sort the view follows dataset order, so the new row lands at the old view
    // count.
    const int at = m_view.count();
    beginInsertRows(QModelIndex(), at, at);
    m_view.refresh();
    endInsertRows();
    return at;
}

bool DataSetModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (!m_dataSet || parent.isValid() || row < 0 || count <= 0 || row + count > m_view.count())
        return false;
    RowList doomed;
    // Dataset rows are looked up while the view still matches the dataset.
    for (int i = row; i < row + count; ++i)
        doomed.push_back(m_view.sourceRow(i));
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_dataSet->removeRows(doomed);
    // The rows left keep their order: the filter and the stable sort see the same values.
    m_view.refresh();
    endRemoveRows();
    return true;
}

void DataSetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    for (int c = 0; c < m_dataSet->fieldCount(); ++c) {
        if (!m_dataSet->field(c).isHidden())
            m_columns.append(c);
    }
}

void DataSetModel::setCaption(int fieldColumn, const QString &caption)
{
    m_captions.insert(fieldColumn, caption);
    const int section = modelColumn(fieldColumn);
    if (section >= 0)
        emit headerDataChanged(Qt::Horizontal, section, section);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_view.count();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataSet || !index.isValid() || index.row() >= m_view.count() || index.column() >= m_columns.size())
        return QVariant();
    const int row = m_view.sourceRow(index.row());
    const int column = m_columns[index.column()];
    // A row beyond the dataset gives no data, for a view not yet refreshed after rows were
    // removed.
    if (row >= m_dataSet->rowCount())
        return QVariant();
    switch (role) {
    case Qt::EditRole:
        return m_dataSet->value(row, column);
    case SourceRowRole:
        return row;
    default:
        return cellRoleData(*m_dataSet, row, column, role);
    }
}

QVariant DataSetModel::cellRoleData(const DataSet &ds, int row, int column, int role)
{
    const FieldKind kind = ds.kind(column);
    switch (role) {
    case Qt::DisplayRole:
        if (kind == FieldKind::Bool)
            return QVariant();
        return ds.displayText(row, column);
    case Qt::CheckStateRole:
        if (kind != FieldKind::Bool)
            return QVariant();
        // A null Bool shows as unchecked.
        return ds.isNull(row, column) || !ds.boolValue(row, column) ? Qt::Unchecked : Qt::Checked;
    case Qt::TextAlignmentRole:
        switch (kind) {
        case FieldKind::Int32:
        case FieldKind::Int64:
        case FieldKind::Float64:
        case FieldKind::Currency:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    default:
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only cells that flags marks editable or checkable accept data, so read-only fields, a
    // read-only model and Blob columns are refused.
    if (!m_dataSet || !index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int row = m_view.sourceRow(index.row());
    const int column = m_columns[index.column()];
    bool ok = false;
    // A check box click arrives as CheckStateRole on a Bool column and stores true only for
    // Qt::Checked.
    if (role == Qt::CheckStateRole && m_dataSet->kind(column) == FieldKind::Bool) {
        m_dataSet->setBool(row, column, value.toInt() == Qt::Checked);
        ok = true;
    } else if (role == Qt::EditRole) {
        ok = WriteCellValue(*m_dataSet, row, column, value);
    }
    if (ok)
        emit dataChanged(index, index);
    return ok;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!m_dataSet || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const int column = m_columns.value(index.column(), -1);
    if (column < 0 || m_readOnly || m_dataSet->field(column).isReadOnly())
        return f;
    // Bool cells are toggled by check box rather than an editor, and Blob cells get no editor.
    if (m_dataSet->kind(column) == FieldKind::Bool)
        return f | Qt::ItemIsUserCheckable;
    if (m_dataSet->kind(column) == FieldKind::Blob)
        return f;
    return f | Qt::ItemIsEditable;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataSet)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    const int column = m_columns.value(section, -1);
    if (column < 0)
        return QVariant();
    // A caption set for the field takes precedence over its name.
    return m_captions.value(column, m_dataSet->field(column).name);
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    const int field = fieldColumn(column);
    if (field < 0)
        return;
    emit layoutAboutToBeChanged();
    // Header sorting replaces any sort keys with the clicked field alone, descending for
    // Qt::DescendingOrder.
    m_view.setSortKeys({SortKey{field, order == Qt::DescendingOrder}});
    emit layoutChanged();
}

}
