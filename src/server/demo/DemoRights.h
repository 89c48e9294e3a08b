#pragma once

#include "server/demo/DemoCatalogue.h"

#include <QString>

namespace tessaro {
class TModuleClass;
}

namespace tessaro::server::demo {

// The rights of the demo employees who are no administrators, by the top map a module belongs
// to (module number div 1000): the work of their role in full, a few neighbouring areas to look
// up (open, export, print), nothing else. Salespeople and buyers enter documents but do not audit
// them; the warehouse keeper audits the warehouse's own documents.
bool roleOpens(EmployeeEntry::Role role, const TModuleClass &module);
bool roleMay(EmployeeEntry::Role role, const TModuleClass &module, const QString &operationCode);

}
