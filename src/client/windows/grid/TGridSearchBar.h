#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tessaro {

class TDBGrid;

// The grid's search bar: typing finds the next row (from the current one) whose visible columns
// contain the text; Enter, F3 or Down find the next match, Shift+Enter, Shift+F3 or Up the
// previous one; "筛选" narrows the rows to the matches; Esc clears and hides the bar.
class TGridSearchBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 28;

    explicit TGridSearchBar(TDBGrid *grid);

    QLineEdit *edit() const { return m_edit; }
    QCheckBox *filterBox() const { return m_filter; }
    QString text() const;
    // Finds the next (or previous) match after the current row; false when there is none.
    bool findNext(bool forward = true);
    // Shows the bar and puts the typed text in it.
    void startWith(const QString &typed);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited();
    void filterToggled(bool on);
    void showFound(bool found);

    TDBGrid *m_grid;
    QLabel *m_label;
    QLineEdit *m_edit;
    QToolButton *m_previous;
    QToolButton *m_next;
    QCheckBox *m_filter;
    QLabel *m_status;
};

}
