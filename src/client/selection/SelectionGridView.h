#pragma once

#include <QTableView>

namespace tessaro {

class SelectionListModel;

// The grid of a selection list: a read-only table view with rows of one fixed height (so a list
// of a million rows scrolls without measuring rows), whole-row selection and the tick column.
// Space ticks or unticks the current row when ticking is on; a double-click or Enter chooses
// (the window decides what choosing is); printable keys and Backspace are handed to the window's
// filter input through typedText().
class SelectionGridView : public QTableView
{
    Q_OBJECT
public:
    explicit SelectionGridView(QWidget *parent = nullptr);

    void setSelectionModel(SelectionListModel *model);
    SelectionListModel *listModel() const { return m_model; }
    // Dataset row of the current grid row; -1 when none.
    int currentSourceRow() const;
    // Makes the grid row current (and visible); false when out of range.
    bool setCurrentRow(int row);
    // Applies the model's column widths.
    void applyColumnWidths();

signals:
    void chosen();
    // Text typed while the grid had the focus; "\b" for Backspace.
    void typedText(const QString &text);
    void titleClicked(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    SelectionListModel *m_model = nullptr;
};

}
