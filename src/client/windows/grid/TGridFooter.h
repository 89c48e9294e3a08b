#pragma once

#include <QWidget>

namespace tessaro {

class TDBGrid;

// The footer row under the grid's rows: one bold cell per column, aligned with the columns while
// they are resized, moved or scrolled. Its texts come from the grid (TDBGrid::footerText); a draw
// hook of the grid may paint cells itself.
class TGridFooter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int FooterHeight = 24;

    explicit TGridFooter(TDBGrid *grid);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TDBGrid *m_grid;
};

}
