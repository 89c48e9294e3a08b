/*
 * Maps catalogue method names to their handlers and accepts only names the catalogue knows.
 * buildMethodTable fills one table from every method group.
 */
#include "server/rpc/MethodTable.h"

#include "core/protocol/MethodCatalogue.h"

#include <stdexcept>

namespace tessaro::server {

void MethodTable::add(QLatin1StringView name, MethodHandler handler)
{
    if (!protocol::findMethod(QString(name)))
        throw std::logic_error("not a catalogue method: " + std::string(name.data(), size_t(name.size())));
    // Registering a name twice keeps the later handler, because QHash::insert replaces the earlier
    // value.
    m_handlers.insert(QString(name), std::move(handler));
}

const MethodHandler *MethodTable::find(QStringView name) const
{
    auto it = m_handlers.constFind(name.toString());
    // The returned pointer stays valid only while the table is not changed.
    return it == m_handlers.constEnd() ? nullptr : &it.value();
}

}

#include "server/methods/Methods.h"

namespace tessaro::server {

MethodTable buildMethodTable()
{
    MethodTable t;
    registerConnectionMethods(t);
    registerAccountSetMethods(t);
    registerSystemDataMethods(t);
    registerEmployeeMethods(t);
    registerReadMethods(t);
    registerSyncMethods(t);
    registerRightsMethods(t);
    registerCombinedReadMethods(t);
    registerBaseDataMethods(t);
    registerDocumentMethods(t);
    registerApprovalMethods(t);
    registerReportMethods(t);
    registerPaymentMethods(t);
    return t;
}

}
