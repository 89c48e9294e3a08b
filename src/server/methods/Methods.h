/*
 * Declares one registration function per group of the method catalogue; each adds its group's
 * methods to the given MethodTable. MethodTable is only forward-declared here, so a caller
 * includes its own header before it can build a table.
 */
#pragma once

namespace tessaro::server {

class MethodTable;

// Each group of the method catalogue registers what it implements.
void registerConnectionMethods(MethodTable &table);
void registerAccountSetMethods(MethodTable &table);
void registerSystemDataMethods(MethodTable &table);
void registerEmployeeMethods(MethodTable &table);
void registerReadMethods(MethodTable &table);
void registerSyncMethods(MethodTable &table);
void registerRightsMethods(MethodTable &table);
void registerCombinedReadMethods(MethodTable &table);
void registerBaseDataMethods(MethodTable &table);
void registerDocumentMethods(MethodTable &table);
void registerApprovalMethods(MethodTable &table);
void registerReportMethods(MethodTable &table);
void registerPaymentMethods(MethodTable &table);

}
