#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessaro {

// One coloured panel of the quick date-range chooser: a named range (RangeCode) or the past N
// days (Tag). A panel may contain further panels.
class TQuickDatePanel : public QFrame
{
    Q_OBJECT
public:
    TQuickDatePanel(const QString &caption, bool containsOthers, QWidget *parent);

    QString rangeCode() const { return m_rangeCode; }
    void setRangeCode(const QString &code) { m_rangeCode = code; }
    // The past-days count (0 for a named range).
    int tag() const { return m_tag; }
    void setTag(int days) { m_tag = days; }
    QString caption() const { return m_caption; }
    bool containsOthers() const { return m_container; }
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }

signals:
    void clicked(tessaro::TQuickDatePanel *panel);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    QString m_rangeCode;
    int m_tag = 0;
    bool m_container;
    QColor m_colour;
};

// The quick date-range chooser ("时间段"): a borderless black window with two groups of nested
// coloured panels. The first group nests this year > this quarter > this month > this week >
// today, each with its "last" sibling (yesterday, last week ...) and last year beside this year;
// the second group nests the past 365 > 90 > 30 > 15 > 7 > 3 > 2 > 1 days. A click on a panel
// fills the pair of date edits the window was opened for with the panel's range (for the
// reference date of DateRangeReference) and closes the window; a click on the background or on
// "X" closes it. One window is created on first use and reused.
class TfrmQuickSelectDate : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PanelWidth = 80;
    static constexpr int PanelHeight = 32;
    static constexpr int Spacing = 12;

    static TfrmQuickSelectDate &instance();

    // Opens for a begin and an end edit, placed below `anchor` (the end edit when null).
    void openFor(QWidget *beginEdit, QWidget *endEdit, QWidget *anchor = nullptr);
    // Opens for an end edit whose begin edit is the date edit two places before it in its window.
    void openForEndEdit(QWidget *endEdit);

    const QList<TQuickDatePanel *> &panels() const { return m_panels; }
    TQuickDatePanel *panelOfRange(const QString &code) const;
    TQuickDatePanel *panelOfPastDays(int days) const;
    QLabel *closeLabel() const { return m_close; }
    // Applies a panel's range to the edits and closes, as a click does.
    void applyPanel(TQuickDatePanel *panel);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TfrmQuickSelectDate();
    void build();

    QList<TQuickDatePanel *> m_panels;
    QLabel *m_close = nullptr;
    QPointer<QWidget> m_beginEdit;
    QPointer<QWidget> m_endEdit;
    class HideOnDeactivate *m_hideOnDeactivate = nullptr;
};

}
