#pragma once

#include "core/metadata/ModuleRegistryBuild.h"

namespace tessaro::systemdata {

struct SystemDataSet;

// The system tables of an authored system-data folder, shaped as the server's system-data list
// hands them to the client for the metadata build: "frmModule" (the module row joined with its
// editable-module, order-module, use-type, type and record-number type rows), "frmModuleSQL"
// (with the module code), "frmModuleField" (with the use-type code), the two field templates
// sorted by FieldName, and every other table T under "frm" + T in reading order. A set without
// the module tables gives empty module datasets rather than failing.
SystemTables SystemTablesFromFiles(const SystemDataSet &files);

}
