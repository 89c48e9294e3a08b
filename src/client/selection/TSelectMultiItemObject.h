#pragma once

#include "core/data/DataSet.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace tessaro {

class TDBGrid;
class TModuleFieldClass;

// Heights of the button column between the two lists: each button `height` high (48, shrunk
// towards 33 until all fit the list height), `gap` between buttons (the space left per button,
// at most 40), the column starting `top` pixels below the lists' top (centred).
struct MultiItemButtonLayout
{
    int height = 48;
    int gap = 0;
    int top = 0;
};
MultiItemButtonLayout multiItemButtonLayout(int buttonCount, int listHeight);

// Width of the chooser's client area: 2 x the widths of the visible fields + 192.
int multiItemClientWidth(const QList<const TModuleFieldClass *> &fields);

// The two-list chooser: "数据源" (the source rows, read-only, with its search bar) on the left and
// "已选择的" (the chosen rows) on the right, with buttons between them — "添加 (F4)" (also a
// double-click on the source), "删除 (F5)", "上移 (F8)", "下移 (F9)", and with all buttons
// "添加全部 (F2)" and "删除全部 (F12)" — and "OK (Ctrl+Enter)" at the bottom. Rows move between the
// two datasets, which stay the caller's. Source rows whose key values (every text and integer
// column) appear among the chosen rows are taken out of the source first. When the field list
// has fields with EditFlag, the chosen rows can be edited in the columns the dataset does not
// mark read-only.
class TSelectMultiItemObject : public QDialog
{
    Q_OBJECT
public:
    // A button the caller adds left of OK: caption, image and what a click does.
    struct ExtraButton
    {
        QString caption;
        int imageIndex = -1;
        std::function<void(TSelectMultiItemObject &chooser)> onClick;
    };

    // `fields` give the columns (caption, width, visibility) and, with `checkRequired`, the
    // required fields; no fields show every column.
    TSelectMultiItemObject(const QString &title, DataSet &source, DataSet &selected, QMenu *sourceMenu,
                           const QList<ExtraButton> &extraButtons, bool checkRequired,
                           const QList<const TModuleFieldClass *> &fields, bool withAllButtons, QWidget *parent = nullptr);
    ~TSelectMultiItemObject() override;

    DataSet &sourceRows() { return m_source; }
    DataSet &selectedRows() { return m_selected; }
    TDBGrid *sourceGrid() const { return m_sourceGrid; }
    TDBGrid *selectedGrid() const { return m_selectedGrid; }
    QPushButton *button(const QString &captionStart) const;
    QPushButton *okButton() const { return m_ok; }
    QCheckBox *checkRequiredBox() const { return m_checkRequired; }

    // Shows the grids again after the datasets were changed from outside (extra buttons).
    void refreshGrids();

    // The button handlers.
    void ButtonAddClick();
    void ButtonAddAllClick();
    void ButtonDeleteClick();
    void ButtonDeleteAllClick();
    void ButtonMoveUpClick();
    void ButtonMoveDownClick();
    void ButtonOKClick();

    // The required-field check of the chosen rows: an empty text, or the message (the grid's
    // cell of the first empty field is made current).
    QString checkRequiredFields();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void removeSelectedFromSource();
    void moveRow(DataSet &from, TDBGrid *fromGrid, int row, DataSet &to, TDBGrid *toGrid);
    void setUpColumns(TDBGrid *grid);
    void layOut();

    DataSet &m_source;
    DataSet &m_selected;
    QList<const TModuleFieldClass *> m_fields;
    TDBGrid *m_sourceGrid;
    TDBGrid *m_selectedGrid;
    QLabel *m_sourceLabel;
    QLabel *m_selectedLabel;
    QList<QPushButton *> m_moveButtons;
    QList<QPushButton *> m_extraButtons;
    QPushButton *m_ok;
    QCheckBox *m_checkRequired;
    QWidget *m_bottom;
};

// Runs the chooser modally; true only when closed with OK.
bool SelectMultiItems(const QString &title, DataSet &source, DataSet &selected, QMenu *sourceMenu = nullptr,
                      const QList<TSelectMultiItemObject::ExtraButton> &extraButtons = {}, bool checkRequired = false,
                      const QList<const TModuleFieldClass *> &fields = {}, bool withAllButtons = false);

}
