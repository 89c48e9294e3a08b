/*
 * Binds a radio group to the column named by the field's KeyFieldName when that is a single
 * existing dataset column, else to the field's own column. The items are read from the current
 * module registry when the inputs are built. A user's choice writes its key straight into the
 * bound column, and a failed write redisplays so the group goes back to the stored value.
 */
#include "client/windows/controls/edit/TRadioButtonFieldControl.h"

#include "client/windows/controls/ComboItems.h"
#include "core/data/CellText.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/widgets/TRadioGroup.h"
#include "core/data/DataSet.h"
#include "client/app/Modules.h"

namespace tessaro {

TRadioButtonFieldControl::TRadioButtonFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TEditFieldControl(field, panel)
{
}

void TRadioButtonFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    m_group = new TRadioGroup(ctx.panel);
    m_group->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    if (const ModuleRegistry *registry = CurrentModuleRegistry())
        m_group->setItems(ComboItemsOfField(field(), *registry));
    registerInput(m_group, ctx);
    connect(m_group, &TRadioGroup::activated, this, [this] {
        // Choices made while displaying or in read-only mode are not written.
        if (m_displaying || isReadOnly())
            return;
        const int c = boundColumn();
        // With no column, no current row or a refused write, display() puts the group back on the
        // stored key; written() runs only after a stored write.
        if (c < 0 || !dataSource()->hasRow()
            || !WriteCellText(*dataSource()->dataSet(), dataSource()->row(), c, m_group->currentKey())) {
            display();
            return;
        }
        written(c);
    });
}

int TRadioButtonFieldControl::boundColumn() const
{
    if (!dataSource())
        return -1;
    const QString &key = field().KeyFieldName;
    // A comma list or a name missing from the data source falls back to column(); e.g. a
    // KeyFieldName found at column 5 gives 5, while "A,B" gives column().
    if (!key.isEmpty() && !key.contains(u',')) {
        const int c = dataSource()->column(key);
        if (c >= 0)
            return c;
    }
    return column();
}

void TRadioButtonFieldControl::display()
{
    if (!m_group)
        return;
    m_displaying = true;
    const int c = boundColumn();
    QString key;
    // With no column or no row the group is given an empty key.
    if (c >= 0 && dataSource()->hasRow())
        key = CellInputText(*dataSource()->dataSet(), dataSource()->row(), c);
    m_group->setCurrentKey(key);
    m_displaying = false;
}

void TRadioButtonFieldControl::applyReadOnly(bool readOnly)
{
    if (m_group)
        m_group->setReadOnly(readOnly);
}

}
