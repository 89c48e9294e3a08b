#pragma once

#include "core/data/Currency.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tessaro {
class DataSet;
}

namespace tessaro::remote {

// One wrapper per server method, named like the method. Each takes the method's own parameters
// (intVersionNo and intCode are filled in from the login) and runs the standard wrapper of
// RemoteCall: two attempts, version check, packing, messages, failure values. Packets travel as
// unpacked packet bytes (see docs/packet-format.md); a null QByteArray is a null packet.
// In/out parameters are sent as passed and take the server's values only when the call succeeds.
// How the last call ended: clientDataConnection().lastStatus().
//
// Failure values (after the message was shown): result codes of saves, deletes, audits,
// approvals, right inserts, the employee login and the year-month check give
// NetworkConnectionErrorCode(); counts, numbers, prices and versions 0; Boolean methods false
// (ServerOrderModuleDefaultNeedScanFlag true); texts empty, except ServerCheckDatabase and
// ServerCreateUserDatabase, whose failure text is never empty; reads a null packet; the server
// clock the local time.

// ---- 1. Connection, version and server facts
bool TestConnectToServer();
int GetVersionNo();
// The server clock; the local time cut to whole seconds when the server does not answer.
// Wall-clock value (see makeDateTime).
QDateTime ServerGetServerDateTime();
bool ServerIsOnTessaroCloud();
QString GetApplicationExeDownloadLink();
QString GetApplicationTypeExeZipDownloadLink(const QString &applicationType);
int ServerGetHttpPortNo();

// ---- 2. Account sets
// Empty = accepted (the in/out values then hold the session code, the data account and the
// set's options); otherwise the text to show: the refusal, or the failure of the call.
QString ServerCheckDatabase(const QString &databaseName, const QString &password, qint64 &userDatabaseCode,
                            qint64 &dataAccountPublicKey, QString &dataAccountUserName, bool &goodsColorEnabled,
                            bool &goodsSizeEnabled, bool &shelfLifeEnabled);
// Empty = created; otherwise the text to show.
QString ServerCreateUserDatabase(const QString &databaseName, const QString &userDatabasePassword,
                                 const QString &userName, const QString &contactInformation,
                                 const QString &channelOfHearingAbout, bool goodsColorEnabled, bool goodsSizeEnabled,
                                 bool shelfLifeEnabled);
bool Interface_UserDatabase_IsAllowClientCreate();
bool InterfaceUserDatabaseModifyPassword(const QString &userDatabaseName, const QString &password,
                                         const QString &newPassword);
QByteArray InterfaceGetUserDatabaseInfo();
bool InterfaceEmployeeModifyPassword(int employeeNo, const QString &password, const QString &newPassword);
// 0 = logged in; otherwise a hint code.
int InterfaceEmployeeLogin(int employeeNo, const QString &password);
// Ends the session on the server (at shut-down). Silent: nothing is shown when it fails.
void InterfaceLogout();

// ---- 3. System data and module metadata
int InterfaceGetSystemDataEditCount();
QByteArray InterfaceGetSystemDataByIndex(int index, int &editCount);
QString InterfaceGetSystemParameter(const QString &systemParameterCode);
bool ServerModuleTableAddField(int moduleNo, int tableNo, const QString &fieldName);
QString InterfaceModuleRecordSaveGUID(int moduleNo, int tableNo, const QString &keyFieldValue);

// ---- 4. Module data reads
QByteArray InterfaceGetModuleTableData(int moduleNo, const QString &where);
QByteArray InterfaceGetModuleSqlData(int moduleNo, int tableNo, const QString &where, const QString &groupByField);
QByteArray InterfaceGetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where,
                                          const QString &groupByField, const QString &fieldList,
                                          const QString &orderByField);
QByteArray InterfaceGetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &refModuleEditDate,
                                            const QString &where, const QString &groupByField,
                                            const QString &fieldList, const QString &orderByField);
QByteArray InterfaceGetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo,
                                                 const QString &refModuleEditDate, const QString &where,
                                                 const QString &groupByField, const QString &fieldList,
                                                 const QString &orderByField);
QByteArray InterfaceSyncModuleTable(int moduleNo, const QString &editDate, int &syncedTableIndex);
QByteArray InterfaceSyncModuleRefTableList(int moduleNo, int tableNo, const QString &editDateList,
                                           int &syncedTableIndex);

// ---- 5. Base data writes (the saving ones show the hint text of a result above 0)
// intEmployeeNo is the logged-in employee.
int SaveBaseData(int moduleNo, const QByteArray &originalData, const QByteArray &dataSetData,
                 QString &keyFieldValue, QString &anotherKeyFieldValue);
// intEmployeeNo is the logged-in employee.
int InterfaceDeleteBaseData(int moduleNo, const QString &keyFieldValue, int &useModuleNo,
                            QString &usedKeyFieldValue);
int CheckDataUsage(int moduleNo, const QString &fieldValue, int &useModuleNo, QString &keyFieldValue);
bool CheckEditedGoodsSKU(const QByteArray &dataSetData, QString &sku, QString &goodsCode);
// Sends the change log of `delta`; 0 without a call when it has no changes. `hintText`, when
// given, receives the hint text of the result.
int InterfaceApplyUpdates(int moduleNo, int tableNo, const DataSet &delta, QString *hintText = nullptr);

// ---- 6. Documents (orders)
int InterfaceApplyUpdateOrder(int moduleNo, const QByteArray &mainOriginalData, const QByteArray &mainData,
                              const QByteArray &detailOriginalData, const QByteArray &detailData,
                              qint64 &newOrderNo, QString *hintText = nullptr);
int ServerDeleteOrder(int moduleNo, int operatorNo, const QString &orderNo, int &useModuleNo,
                      QString &keyFieldValue);
int InterfaceAuditOrder(int moduleNo, qint64 orderNo, int auditorNo, bool isAudit, int &useModuleNo,
                        QString &keyFieldValue, QString &field, QByteArray &dataChangedField);
qint64 ServerGetMaxOrderNo(int moduleNo);
qint64 ServerGetNavigateOrderNo(int moduleNo, int auditFlag, int navigateFlag, qint64 orderNo, int creatorNo,
                                const QString &otherWhere);
qint64 ServerGetAnotherOrderOfThisYearMonth(int moduleNo, int businessYear, int businessMonth, qint64 orderNo,
                                            qint64 &anotherOrderNo);
void ServerIncPrintedCount(int moduleNo, qint64 orderNo);
int InterfaceUpdateQuantityAbandonFinishFlag(int moduleNo, qint64 orderNo, bool quantityAbandonFinishFlag);
bool ServerOrderModuleDefaultNeedScanFlag(int moduleNo);
Currency InterfaceOrderDetailSetPrice(int moduleNo, qint64 parentOrderNo, int supplierOrCustomerNo,
                                      const QString &detailUseKeyFieldValue);
QByteArray GetDifferenceQuantityBetweenTwoOrderDetail(int moduleNo, int moduleNo2, qint64 orderNo, qint64 orderNo2,
                                                      int operatorTypeNo);
int GetUnAuditOrderCount(int moduleNo);
bool InterfaceGetLastManufactureOrder_PlanFinishDays(int moduleNo, int manufactureProductNo, qint64 &orderNo,
                                                     Currency &quantity, int &days);
int ServerSaveOperationLog(int moduleNo, int employeeNo, const QString &operationContent);

// ---- 7. Approval procedures
QByteArray InterfaceGetOrderAuditProcedureRecordData(int moduleNo, qint64 orderNo);
QByteArray InterfaceGetPendingOrderAuditProcedureData(int employeeNo);
int InterfaceSaveOrderAuditProcedure(int moduleNo, const QByteArray &originalData, const QByteArray &data);
int InterfaceOrderAuditProcedure_Approve(int moduleNo, qint64 orderNo, int operatorNo, const QString &remark);
int InterfaceOrderAuditProcedure_Reject(int moduleNo, qint64 orderNo, int operatorNo, const QString &remark);
int InterfaceOrderAuditProcedure_CancelApprove(int moduleNo, qint64 orderNo, int operatorNo);

// ---- 8. Employee rights
int ServerInsertEmployeeModuleRight(int employeeNo);
int ServerInsertEmployeeModuleOperationRight(int employeeNo);

// ---- 9. Planning, finance and reports
QByteArray InterfaceGetSuggestionQuantity(int moduleNo, const QString &where, int lastSaleDays,
                                          int transportationDays);
QByteArray GetUnMrpGoodsManufactureOrder();
QByteArray InterfaceMrpCalculate(const QString &orderNoList, bool commitTrans);
QByteArray GetEmployeeSalaryAmount(int businessYear, int businessMonth);
QByteArray InterfaceGetStatementOfFinancialPosition(const QDateTime &beginDate, const QDateTime &endDate);

// ---- 10. Supply chain
// On the own server.
bool InterfaceModuleOrder_GetForeignOrderInfo(int moduleNo, qint64 orderNo, qint64 &foreignOrderNo,
                                              int &productTypeNo);
// On the partner's server at partnerHost:partnerPort; afterwards the connection points at the
// own server again, whatever happened.
bool InterfaceCheck_MyCodeInForeignSystem(const QString &partnerHost, int partnerPort,
                                          const QString &userDatabaseName, const QString &myCodeInForeignSystem,
                                          int foreignModuleNo);
bool InterfaceSupplyChain_SaveToForeignOrder(const QString &partnerHost, int partnerPort,
                                             const QString &userDatabaseName, const QString &myCodeInForeignSystem,
                                             int foreignModuleNo, const QByteArray &mainData,
                                             const QByteArray &detailData, qint64 &firstParentOrderNo,
                                             const QString &guid, int productTypeNo);
bool InterfaceSupplyChain_SaveToForeignOrder_Confirm(const QString &partnerHost, int partnerPort,
                                                     const QString &userDatabaseName, int foreignModuleNo,
                                                     qint64 orderNo);

// ---- 11. External services
QString ServerGetBaiduApiAccessToken();

// ---- 12. Declared methods no window calls yet
qint64 ServerGetNewOrderNo(int moduleNo);
qint64 ServerGetOrderNoBySourceOrderNo(int moduleNo, qint64 sourceOrderNo);
int InventoryGetQuantityOutOfLimitCount(int moduleNo);
QByteArray InterfaceGetPaymentInfo(int moduleNo, const QString &orderNo);
bool ServerGetUnassignedParentPaymentAmount(int moduleNo, qint64 orderNo, Currency &unassignedParentPaymentAmount);
bool InterfaceGerLastManufactureOrder_PlanFinishDays(int moduleNo, int manufactureProductNo, qint64 &orderNo,
                                                     Currency &quantity, int &days);
int Interfere_ServerOrderSaveState(int moduleNo, qint64 orderNo, int stateNo, bool progress);
int Interfere_ServerOrderSaveDetailState(int moduleNo, qint64 orderNo, int serialNo, int stateNo, bool progress);
QByteArray ServerTest1();
QByteArray ServerTest2();
QString ServerTest3(const QString &text);
QString ServerTest4(const QString &text);
QString ServerTest5(const QString &text);

}
