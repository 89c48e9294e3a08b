/*
 * Binds a key-aware combo box to a field. The items, and whether they list a referenced module's
 * rows, are read from the current module registry when the inputs are built; with no registry the
 * list stays empty and m_referenced stays false. For a referenced list with a single KeyFieldName
 * column, the selection is shown and written through that key column and the field itself gets the
 * shown text; in every other case the field holds the key directly.
 */
#include "client/windows/controls/edit/TComboBoxFieldControl.h"

#include "client/windows/controls/ComboItems.h"
#include "client/windows/controls/FieldControlStyle.h"
#include "core/data/CellText.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/widgets/TKeyComboBox.h"
#include "core/data/DataSet.h"
#include "client/app/Modules.h"

namespace tessaro {

TComboBoxFieldControl::TComboBoxFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TEditFieldControl(field, panel)
{
}

void TComboBoxFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    m_combo = new TKeyComboBox(ctx.panel);
    m_combo->setGeometry(ctx.left, ctx.top, ctx.inputWidth, FieldLayout::RowHeight);
    m_combo->setMaxVisibleItems(64);
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        m_combo->setItems(ComboItemsOfField(field(), *registry));
        m_referenced = HasReferencedComboItems(field(), *registry);
    }
    registerInput(m_combo, ctx);
    // activated fires on a user's choice; the m_displaying guard keeps a choice made while
    // display() runs from being written back.
    connect(m_combo, &QComboBox::activated, this, [this] {
        if (!m_displaying)
            writeSelection();
    });
}

int TComboBoxFieldControl::keyColumn() const
{
    // Returns -1 when the list is not referenced, there is no key name, the key name is a comma
    // list of several columns, or there is no data source; otherwise whatever column() returns for
    // the name.
    if (!m_referenced || field().KeyFieldName.isEmpty() || field().KeyFieldName.contains(u',') || !dataSource())
        return -1;
    return dataSource()->column(field().KeyFieldName);
}

void TComboBoxFieldControl::display()
{
    if (!m_combo)
        return;
    m_displaying = true;
    const int key = keyColumn();
    // With a key column and a current row, the key is read from that column; otherwise the field's
    // own text is used as the key.
    if (key >= 0 && dataSource()->hasRow()) {
        m_combo->setCurrentKey(dataSource()->dataSet()->keyText(dataSource()->row(), key));
    } else {
        m_combo->setCurrentKey(cellText());
    }
    m_displaying = false;
}

bool TComboBoxFieldControl::writeSelection()
{
    if (isReadOnly() || !m_combo)
        return false;
    const QString k = m_combo->currentKey();
    const int key = keyColumn();
    // The key column is written and reported first, then the field gets the shown text; with no
    // current entry (index below 0) the field gets an empty text. A refused key write stops before
    // the text is touched.
    if (key >= 0) {
        DataSet &ds = *dataSource()->dataSet();
        if (!WriteCellText(ds, dataSource()->row(), key, k))
            return false;
        written(key);
        return writeText(m_combo->currentIndex() < 0 ? QString() : m_combo->currentText());
    }
    return writeText(k);
}

void TComboBoxFieldControl::applyReadOnly(bool readOnly)
{
    if (!m_combo)
        return;
    // Disabling the combo is what removes the drop-down in read-only mode.
    m_combo->setEnabled(!readOnly);
    ApplyReadOnlyLook(m_combo, readOnly);
}

}
