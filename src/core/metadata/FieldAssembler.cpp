/*
 * Indexes the server's field rows by module and table once, at construction, for addServerRows and
 * serverRowsHaveUseType. assembleAll walks the registry in module order. ensureAssembled runs each
 * module once, marking it before it starts so reference cycles stop. assemble chooses between
 * base-data, document and plain server-row assembly.
 */
#include "core/metadata/FieldAssembler.h"

#include "core/metadata/FieldRowRule.h"
#include "core/metadata/FillFromDataSetRow.h"
#include "core/metadata/ModuleDerivation.h"
#include "core/metadata/ModuleTypeTests.h"

#include <algorithm>

namespace tessaro {

namespace {
// Module number in the high 32 bits, table in the low; module 5, table 2 gives 21474836482. The
// quint32 cast keeps a negative table number from spreading over the module bits.
qint64 rowKey(int moduleNo, int tableNo)
{
    return (qint64(moduleNo) << 32) | quint32(tableNo);
}
}

FieldAssembler::FieldAssembler(ModuleRegistry &registry, const DataSet *moduleFieldRows)
    : r(registry), m_rows(moduleFieldRows)
{
    if (!m_rows)
        return;
    const int moduleColumn = m_rows->fieldIndex(u"ModuleNo");
    const int tableColumn = m_rows->fieldIndex(u"TableNo");
    const int serialColumn = m_rows->fieldIndex(u"SerialNo");
    // Without these columns the index stays empty, so later lookups find no server rows.
    if (moduleColumn < 0 || tableColumn < 0)
        return;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const int moduleNo = detail::cellAsInteger(*m_rows, row, moduleColumn);
        const int tableNo = detail::cellAsInteger(*m_rows, row, tableColumn);
        m_rowIndex[rowKey(moduleNo, tableNo)].append(row);
    }
    // Without a SerialNo column rows keep dataset order; stable_sort also keeps dataset order
    // among equal SerialNos.
    if (serialColumn < 0)
        return;
    for (auto it = m_rowIndex.begin(); it != m_rowIndex.end(); ++it) {
        std::stable_sort(it->begin(), it->end(), [&](int a, int b) {
            return detail::cellAsInteger(*m_rows, a, serialColumn) < detail::cellAsInteger(*m_rows, b, serialColumn);
        });
    }
}

void FieldAssembler::assembleAll()
{
    for (int i = 0; i < r.moduleCount(); ++i)
        ensureAssembled(r.moduleAt(i)->ModuleNo);
}

void FieldAssembler::ensureAssembled(int moduleNo)
{
    TModuleClass *m = r.GetModuleByNo(moduleNo);
    // An InProgress entry also returns here, so a module reached again inside its own assembly is
    // used as far as it is built.
    if (!m || m_state.contains(moduleNo))
        return;
    m_state.insert(moduleNo, State::InProgress);
    assemble(*m);
    DeriveModule(r, *m);
    m_state.insert(moduleNo, State::Done);
}

void FieldAssembler::assemble(TModuleClass &m)
{
    if (isBaseDataModule(m)) {
        assembleBaseData(m);
        return;
    }
    // A non-base module without table-1 SQL gets no fields at all.
    if (!r.GetModuleSQL(m.ModuleNo, 1))
        return;
    if (isOrderModule(m)) {
        assembleDocument(m);
        return;
    }
    // Modules that are neither base data nor orders get only their server rows in table 1.
    Table t{m, 1};
    addServerRows(t);
}

void FieldAssembler::problem(const TModuleClass &module, const QString &text)
{
    r.addProblem(module.ModuleCode + QLatin1String(": ") + text);
}

}
