#pragma once

#include "client/windows/grid/TGridDelegate.h"

namespace tessaro {

// The cell delegate of grids whose columns come from field records: the grid's own painting, with
// cells centred, and no editing (no editor, no check-box toggling) in read-only columns.
class TFieldColumnDelegate : public TGridDelegate
{
    Q_OBJECT
public:
    explicit TFieldColumnDelegate(TDBGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    bool readOnly(const QModelIndex &index) const;

    TDBGrid *m_grid;
};

}
