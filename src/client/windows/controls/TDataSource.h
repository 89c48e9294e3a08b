#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tessaro {

class DataSet;
class TEditFieldControl;

// What binds generated edit inputs to a record: a dataset and its current row. Inputs show the
// current row's values and write what is typed into that row through the dataset's typed
// setters (the dataset's change log records the change). The source does not own the dataset.
//
// Inputs write when they are left or confirmed (Enter), check boxes, drop-down lists and
// choices at once; commitAll() writes every input, as a window does before it saves.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet, int row = 0);
    DataSet *dataSet() const { return m_dataSet; }
    // Makes a row current and shows it in every input.
    void setRow(int row);
    int row() const { return m_row; }
    bool hasRow() const;

    // A read-only source (view mode) makes every input read-only.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Column of a field name (alias prefix cut, case ignored); -1 when the dataset lacks it.
    int column(const QString &fieldName) const;

    // Inputs bound to this source, in creation order.
    QList<TEditFieldControl *> controls() const;
    void addControl(TEditFieldControl *control);
    // The input of a dataset field (the first bound to it); null when none.
    TEditFieldControl *controlOfField(const QString &fieldName) const;

    // Shows the current row in every input.
    void displayAll();
    // Writes every input into the current row; the first input whose text was refused (it keeps
    // its text), null when everything was written. `error` receives the reason.
    TEditFieldControl *commitAll(QString *error = nullptr);

    // An input wrote a value: the other inputs of that column show it again.
    void notifyValueWritten(int column, TEditFieldControl *writer);

signals:
    void rowChanged(int row);
    void readOnlyChanged(bool readOnly);
    // A value of the current row was written by an input.
    void valueWritten(int column);

private:
    DataSet *m_dataSet = nullptr;
    int m_row = 0;
    bool m_readOnly = false;
    QList<QPointer<TEditFieldControl>> m_controls;
};

}
