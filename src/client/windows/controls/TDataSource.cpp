/*
 * Ties edit-mode field controls to one row of a dataset. It displays and commits their values,
 * keeps other controls on a column in step when one writes to it, and signals row, read-only and
 * value changes. Controls are held through QPointer, so destroyed ones drop out of every loop.
 */
#include "client/windows/controls/TDataSource.h"

#include "client/windows/controls/FieldControlNames.h"
#include "client/windows/controls/TFieldControl.h"
#include "core/data/DataSet.h"

namespace tessaro {

TDataSource::TDataSource(QObject *parent)
    : QObject(parent)
{
}

void TDataSource::setDataSet(DataSet *dataSet, int row)
{
    // Emits rowChanged even when the row is unchanged, and does not range-check the row; hasRow is
    // the check.
    m_dataSet = dataSet;
    m_row = row;
    emit rowChanged(m_row);
}

void TDataSource::setRow(int row)
{
    m_row = row;
    emit rowChanged(m_row);
}

bool TDataSource::hasRow() const
{
    return m_dataSet && m_row >= 0 && m_row < m_dataSet->rowCount();
}

void TDataSource::setReadOnly(bool readOnly)
{
    // Signals only on an actual change.
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    emit readOnlyChanged(readOnly);
}

int TDataSource::column(const QString &fieldName) const
{
    if (!m_dataSet || fieldName.isEmpty())
        return -1;
    // Returns -1 when there is no dataset or the name is empty; otherwise the name is mapped to
    // its dataset form before the lookup.
    return m_dataSet->fieldIndex(DatasetFieldName(fieldName));
}

QList<TEditFieldControl *> TDataSource::controls() const
{
    QList<TEditFieldControl *> out;
    for (const QPointer<TEditFieldControl> &c : m_controls) {
        if (c)
            out.append(c);
    }
    return out;
}

void TDataSource::addControl(TEditFieldControl *control)
{
    if (control && !m_controls.contains(control))
        m_controls.append(control);
}

TEditFieldControl *TDataSource::controlOfField(const QString &fieldName) const
{
    const QString name = DatasetFieldName(fieldName);
    for (TEditFieldControl *c : controls()) {
        if (c->datasetFieldName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

void TDataSource::displayAll()
{
    for (TEditFieldControl *c : controls())
        c->display();
}

TEditFieldControl *TDataSource::commitAll(QString *error)
{
    TEditFieldControl *first = nullptr;
    for (TEditFieldControl *c : controls()) {
        QString why;
        // Every writable control commits, even after one has failed; only the first failure and
        // its reason are reported, and null means all commits succeeded.
        if (!c->isReadOnly() && !c->commit(&why) && !first) {
            first = c;
            if (error)
                *error = why;
        }
    }
    return first;
}

void TDataSource::notifyValueWritten(int column, TEditFieldControl *writer)
{
    for (TEditFieldControl *c : controls()) {
        // Other controls on the same column re-display the new value; the writer is skipped
        // because it already shows it.
        if (c != writer && c->column() == column)
            c->display();
    }
    emit valueWritten(column);
}

}
