#pragma once

#include "core/metadata/ModuleRegistryBuild.h"
#include "server/systemdata/SystemDataFiles.h"

namespace tessaro::test {

// The system tables of an authored system-data folder as the system-data list gives them to
// the metadata build: "frmModule" (the module row joined with its editable-module, order-module,
// use-type, type and record-number type rows), "frmModuleSQL", "frmModuleField" (with the use-type
// code), the two templates (by FieldName) and every other table T under "frm" + T.
SystemTables SystemTablesFromFiles(const server::systemdata::SystemDataSet &files);

}
