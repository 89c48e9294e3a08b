#pragma once

#include <QHeaderView>

namespace tessaro {

class TDBGrid;

// The grid's column header: one row of titles, or two rows when a title reads "Group|Title"
// (the groups of neighbouring columns merge into one upper band); sort markers with their
// order number; title colours and weights from the grid. A click on a title reports whether
// Ctrl was held.
class TGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int SingleRowHeight = 32;
    static constexpr int UpperRowHeight = 22;
    static constexpr int LowerRowHeight = 26;

    explicit TGridHeader(TDBGrid *grid);

    // Splits a title into group and title ("A|B" -> "A", "B"; "B" -> "", "B").
    static void splitTitle(const QString &title, QString &group, QString &lower);

    // First and last visual index of the band of the group of a logical section.
    void groupSpan(int logicalIndex, int &firstVisual, int &lastVisual) const;
    // Recomputes the height (one or two rows).
    void updateHeight();

    QSize sizeHint() const override;

signals:
    void titleClicked(int logicalIndex, bool ctrl);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString groupOf(int logicalIndex) const;
    void drawMarker(QPainter *painter, const QRect &rect, int logicalIndex, int &usedWidth) const;

    TDBGrid *m_grid;
    Qt::KeyboardModifiers m_pressModifiers;
};

}
