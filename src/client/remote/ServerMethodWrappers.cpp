/*
 * Exposes each server method as a plain C++ function. Every wrapper builds a RemoteCall for its
 * catalogue name, adds its parameters in the method's order, runs it and returns the typed result,
 * so connection handling, messages and failure values all come from RemoteCall. In/out arguments
 * are bound to the caller's variables by reference. A few wrappers take another path: the logout
 * goes straight to the transport, the change-log save skips the call when nothing changed, the
 * date query substitutes a local time, and the supply-chain calls run against a partner server.
 */
#include "client/remote/ServerMethodWrappers.h"

#include "client/remote/HintTable.h"
#include "client/remote/RemoteCall.h"
#include "core/data/DataSet.h"
#include "core/data/Packet.h"
#include "client/app/LoginState.h"
#include "core/util/TDateTime.h"
#include "core/protocol/MethodCatalogue.h"
#include "client/remote/ServerConnection.h"
#include "tessaro/version.h"

namespace tessaro::remote {

namespace {

// Runs a call and hands back what the wrapper returns.
int integerOf(RemoteCall &call)
{
    // Every helper runs the call first and only then reads the result, so on failure it hands back
    // the value the call holds for the method's kind rather than a default of its own.
    call.run();
    return call.integerResult();
}

qint64 int64Of(RemoteCall &call)
{
    call.run();
    return call.int64Result();
}

bool booleanOf(RemoteCall &call)
{
    call.run();
    return call.booleanResult();
}

QString textOf(RemoteCall &call)
{
    call.run();
    return call.textResult();
}

QByteArray packetOf(RemoteCall &call)
{
    call.run();
    // The packet is returned exactly as the call holds it, so callers must be ready for a null
    // array.
    return call.packetResult();
}

int codeWithHint(RemoteCall &call, QString *hintText)
{
    // The hint text is looked up for whatever code came back, including a failure value, so a
    // non-null hintText is always overwritten; a null pointer skips the lookup.
    const int code = integerOf(call);
    if (hintText)
        *hintText = HintTextOf(code);
    return code;
}

}

// ---- 1. Connection, version and server facts

bool TestConnectToServer()
{
    // Only the parameters RemoteCall fills in itself are sent; the boolean alone does not separate
    // a negative answer from a failed call.
    RemoteCall call("TestConnectToServer");
    return booleanOf(call);
}

int GetVersionNo()
{
    RemoteCall call("GetVersionNo");
    return integerOf(call);
}

QDateTime ServerGetServerDateTime()
{
    RemoteCall call("ServerGetServerDateTime");
    // run() is called directly rather than through a helper, because the raw day-count result has
    // to be converted and checked first.
    call.run();
    // The failure value is the local time cut to whole seconds; a reply that is no valid
    // date-time counts the same.
    if (const std::optional<QDateTime> value = dateTimeFromTDateTime(call.dateTimeResult()))
        return *value;
    QDateTime local = QDateTime::currentDateTime();
    // Subtracting the millisecond part, e.g. 482 from 14:03:07.482, leaves 14:03:07.000.
    local = local.addMSecs(-local.time().msec());
    // The date and time parts are reused unchanged under the UTC spec, so 14:03:07 local reads as
    // 14:03:07 UTC instead of being converted.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

bool ServerIsOnTessaroCloud()
{
    RemoteCall call("ServerIsOnTessaroCloud");
    return booleanOf(call);
}

QString GetApplicationExeDownloadLink()
{
    RemoteCall call("GetApplicationExeDownloadLink");
    return textOf(call);
}

QString GetApplicationTypeExeZipDownloadLink(const QString &applicationType)
{
    RemoteCall call("GetApplicationTypeExeZipDownloadLink");
    // The application type is the only parameter of its own; the download link comes back as text.
    call.text(applicationType);
    return textOf(call);
}

int ServerGetHttpPortNo()
{
    RemoteCall call("ServerGetHttpPortNo");
    return integerOf(call);
}

// ---- 2. Account sets

QString ServerCheckDatabase(const QString &databaseName, const QString &password, qint64 &userDatabaseCode,
                            qint64 &dataAccountPublicKey, QString &dataAccountUserName, bool &goodsColorEnabled,
                            bool &goodsSizeEnabled, bool &shelfLifeEnabled)
{
    RemoteCall call("ServerCheckDatabase");
    // The two texts go first, then six in/out values that the caller must initialise. The C++ type
    // picks the inOut overload, so swapping two arguments of the same type would send them to each
    // other's slots without any error.
    call.text(databaseName)
        .text(password)
        .inOut(userDatabaseCode)
        .inOut(dataAccountPublicKey)
        .inOut(dataAccountUserName)
        .inOut(goodsColorEnabled)
        .inOut(goodsSizeEnabled)
        .inOut(shelfLifeEnabled);
    return textOf(call);
}

QString ServerCreateUserDatabase(const QString &databaseName, const QString &userDatabasePassword,
                                 const QString &userName, const QString &contactInformation,
                                 const QString &channelOfHearingAbout, bool goodsColorEnabled, bool goodsSizeEnabled,
                                 bool shelfLifeEnabled)
{
    RemoteCall call("ServerCreateUserDatabase");
    // The three feature flags are plain in-parameters here, while ServerCheckDatabase receives the
    // same three as in/out values.
    call.text(databaseName)
        .text(userDatabasePassword)
        .text(userName)
        .text(contactInformation)
        .text(channelOfHearingAbout)
        .boolean(goodsColorEnabled)
        .boolean(goodsSizeEnabled)
        .boolean(shelfLifeEnabled);
    return textOf(call);
}

bool Interface_UserDatabase_IsAllowClientCreate()
{
    RemoteCall call("Interface_UserDatabase_IsAllowClientCreate");
    return booleanOf(call);
}

bool InterfaceUserDatabaseModifyPassword(const QString &userDatabaseName, const QString &password,
                                         const QString &newPassword)
{
    RemoteCall call("InterfaceUserDatabaseModifyPassword");
    call.text(userDatabaseName).text(password).text(newPassword);
    return booleanOf(call);
}

QByteArray InterfaceGetUserDatabaseInfo()
{
    RemoteCall call("InterfaceGetUserDatabaseInfo");
    return packetOf(call);
}

bool InterfaceEmployeeModifyPassword(int employeeNo, const QString &password, const QString &newPassword)
{
    RemoteCall call("InterfaceEmployeeModifyPassword");
    // The employee number is given explicitly instead of through employeeNo(), so this call can
    // name a number other than the logged-in employee.
    call.integer(employeeNo).text(password).text(newPassword);
    return booleanOf(call);
}

int InterfaceEmployeeLogin(int employeeNo, const QString &password)
{
    RemoteCall call("InterfaceEmployeeLogin");
    // The login takes the employee number as an argument; employeeNo() would fill in the employee
    // who is already logged in.
    call.integer(employeeNo).text(password);
    return integerOf(call);
}

void InterfaceLogout()
{
    // A code of 0 means no account set is logged in, so nothing is sent and a repeated logout does
    // nothing.
    if (loginState().UserDatabaseCode == 0)
        return;
    // Looked up once and kept for the life of the process.
    static const protocol::MethodInfo *method = protocol::findMethod(u"InterfaceLogout");
    // Goes straight to the transport with the client version and the stored user-database code,
    // bypassing RemoteCall. There is no retry, no version check and no message, this function
    // records no outcome, and the call's result is discarded.
    clientDataConnection().GetServerMethods().call(
        *method, {protocol::Value::fromInteger(ClientVersionNo), protocol::Value::fromInt64(loginState().UserDatabaseCode)});
    // Cleared whatever the server answered, so the client counts as logged out even when the call
    // failed.
    loginState().UserDatabaseCode = 0;
}

// ---- 3. System data and module metadata

int InterfaceGetSystemDataEditCount()
{
    RemoteCall call("InterfaceGetSystemDataEditCount");
    return integerOf(call);
}

QByteArray InterfaceGetSystemDataByIndex(int index, int &editCount)
{
    RemoteCall call("InterfaceGetSystemDataByIndex");
    // editCount follows the index as an in/out value; the caller's variable is sent and receives
    // the server's value.
    call.integer(index).inOut(editCount);
    return packetOf(call);
}

QString InterfaceGetSystemParameter(const QString &systemParameterCode)
{
    RemoteCall call("InterfaceGetSystemParameter");
    call.text(systemParameterCode);
    return textOf(call);
}

bool ServerModuleTableAddField(int moduleNo, int tableNo, const QString &fieldName)
{
    RemoteCall call("ServerModuleTableAddField");
    // Module and table numbers are both ints and are told apart only by their position before the
    // field name.
    call.integer(moduleNo).integer(tableNo).text(fieldName);
    return booleanOf(call);
}

QString InterfaceModuleRecordSaveGUID(int moduleNo, int tableNo, const QString &keyFieldValue)
{
    RemoteCall call("InterfaceModuleRecordSaveGUID");
    call.integer(moduleNo).integer(tableNo).text(keyFieldValue);
    return textOf(call);
}

// ---- 4. Module data reads

QByteArray InterfaceGetModuleTableData(int moduleNo, const QString &where)
{
    RemoteCall call("InterfaceGetModuleTableData");
    // The where text goes to the server as given; this wrapper does no escaping or checking of its
    // own.
    call.integer(moduleNo).text(where);
    return packetOf(call);
}

QByteArray InterfaceGetModuleSqlData(int moduleNo, int tableNo, const QString &where, const QString &groupByField)
{
    RemoteCall call("InterfaceGetModuleSqlData");
    call.integer(moduleNo).integer(tableNo).text(where).text(groupByField);
    return packetOf(call);
}

QByteArray InterfaceGetModuleSqlFieldData(int moduleNo, int tableNo, const QString &where,
                                          const QString &groupByField, const QString &fieldList,
                                          const QString &orderByField)
{
    RemoteCall call("InterfaceGetModuleSqlFieldData");
    call.integer(moduleNo).integer(tableNo).text(where).text(groupByField).text(fieldList).text(orderByField);
    return packetOf(call);
}

QByteArray InterfaceGetModuleDataAndRefData(int moduleNo, bool syncSelf, const QString &refModuleEditDate,
                                            const QString &where, const QString &groupByField,
                                            const QString &fieldList, const QString &orderByField)
{
    RemoteCall call("InterfaceGetModuleDataAndRefData");
    // Same sequence as the order variant below, minus the int64 order number that follows syncSelf
    // there.
    call.integer(moduleNo)
        .boolean(syncSelf)
        .text(refModuleEditDate)
        .text(where)
        .text(groupByField)
        .text(fieldList)
        .text(orderByField);
    return packetOf(call);
}

QByteArray InterfaceGetOrderModuleDataAndRefData(int moduleNo, bool syncSelf, qint64 orderNo,
                                                 const QString &refModuleEditDate, const QString &where,
                                                 const QString &groupByField, const QString &fieldList,
                                                 const QString &orderByField)
{
    RemoteCall call("InterfaceGetOrderModuleDataAndRefData");
    call.integer(moduleNo)
        .boolean(syncSelf)
        .int64(orderNo)
        .text(refModuleEditDate)
        .text(where)
        .text(groupByField)
        .text(fieldList)
        .text(orderByField);
    return packetOf(call);
}

QByteArray InterfaceSyncModuleTable(int moduleNo, const QString &editDate, int &syncedTableIndex)
{
    RemoteCall call("InterfaceSyncModuleTable");
    // syncedTableIndex is in/out, so one variable carries the caller's value to the server and
    // receives the server's value back; InterfaceSyncModuleRefTableList uses it the same way.
    call.integer(moduleNo).text(editDate).inOut(syncedTableIndex);
    return packetOf(call);
}

QByteArray InterfaceSyncModuleRefTableList(int moduleNo, int tableNo, const QString &editDateList,
                                           int &syncedTableIndex)
{
    RemoteCall call("InterfaceSyncModuleRefTableList");
    call.integer(moduleNo).integer(tableNo).text(editDateList).inOut(syncedTableIndex);
    return packetOf(call);
}

// ---- 5. Base data writes

int SaveBaseData(int moduleNo, const QByteArray &originalData, const QByteArray &dataSetData,
                 QString &keyFieldValue, QString &anotherKeyFieldValue)
{
    RemoteCall call("SaveBaseData");
    // employeeNo() comes last, after the two in/out keys, matching this method's catalogue order.
    // InterfaceDeleteBaseData puts it before its in/out values, so its position must follow each
    // method's own entry.
    call.integer(moduleNo)
        .packet(originalData)
        .packet(dataSetData)
        .inOut(keyFieldValue)
        .inOut(anotherKeyFieldValue)
        .employeeNo();
    return integerOf(call);
}

int InterfaceDeleteBaseData(int moduleNo, const QString &keyFieldValue, int &useModuleNo,
                            QString &usedKeyFieldValue)
{
    RemoteCall call("InterfaceDeleteBaseData");
    // Here the employee number precedes the in/out pair, unlike in SaveBaseData.
    call.integer(moduleNo).text(keyFieldValue).employeeNo().inOut(useModuleNo).inOut(usedKeyFieldValue);
    return integerOf(call);
}

int CheckDataUsage(int moduleNo, const QString &fieldValue, int &useModuleNo, QString &keyFieldValue)
{
    RemoteCall call("CheckDataUsage");
    // Same in/out pair as InterfaceDeleteBaseData, but without the employee number.
    call.integer(moduleNo).text(fieldValue).inOut(useModuleNo).inOut(keyFieldValue);
    return integerOf(call);
}

bool CheckEditedGoodsSKU(const QByteArray &dataSetData, QString &sku, QString &goodsCode)
{
    RemoteCall call("CheckEditedGoodsSKU");
    // A packet can come first in a call. Both texts are in/out, so sku and goodsCode are sent and
    // then overwritten by the reply.
    call.packet(dataSetData).inOut(sku).inOut(goodsCode);
    return booleanOf(call);
}

int InterfaceApplyUpdates(int moduleNo, int tableNo, const DataSet &delta, QString *hintText)
{
    // An unchanged delta never reaches the server. The hint is cleared, and the last outcome is
    // set to Ok with an empty message so that a caller reading lastStatus sees a success; 0 is
    // returned.
    if (!delta.hasChanges()) {
        if (hintText)
            hintText->clear();
        clientDataConnection().setLastOutcome(CallStatus::Ok, QString());
        return 0;
    }
    RemoteCall call("InterfaceApplyUpdates");
    // The delta is sent as the packet that encodeChangeLog produces from it, not as separate
    // original and edited packets.
    call.integer(moduleNo).integer(tableNo).packet(encodeChangeLog(delta));
    return codeWithHint(call, hintText);
}

// ---- 6. Documents (orders)

int InterfaceApplyUpdateOrder(int moduleNo, const QByteArray &mainOriginalData, const QByteArray &mainData,
                              const QByteArray &detailOriginalData, const QByteArray &detailData,
                              qint64 &newOrderNo, QString *hintText)
{
    RemoteCall call("InterfaceApplyUpdateOrder");
    // Four packets in a fixed order: main original, main data, detail original, detail data.
    // newOrderNo is in/out and holds the number the reply carries.
    call.integer(moduleNo)
        .packet(mainOriginalData)
        .packet(mainData)
        .packet(detailOriginalData)
        .packet(detailData)
        .inOut(newOrderNo);
    return codeWithHint(call, hintText);
}

int ServerDeleteOrder(int moduleNo, int operatorNo, const QString &orderNo, int &useModuleNo,
                      QString &keyFieldValue)
{
    RemoteCall call("ServerDeleteOrder");
    // The operator number is passed explicitly rather than through employeeNo(), and the order
    // number goes as text here, while most order methods send it as int64.
    call.integer(moduleNo).integer(operatorNo).text(orderNo).inOut(useModuleNo).inOut(keyFieldValue);
    return integerOf(call);
}

int InterfaceAuditOrder(int moduleNo, qint64 orderNo, int auditorNo, bool isAudit, int &useModuleNo,
                        QString &keyFieldValue, QString &field, QByteArray &dataChangedField)
{
    RemoteCall call("InterfaceAuditOrder");
    // The last in/out value is a packet: inOutPacket binds the caller's QByteArray, which receives
    // the reply's packet in unpacked form.
    call.integer(moduleNo)
        .int64(orderNo)
        .integer(auditorNo)
        .boolean(isAudit)
        .inOut(useModuleNo)
        .inOut(keyFieldValue)
        .inOut(field)
        .inOutPacket(dataChangedField);
    return integerOf(call);
}

qint64 ServerGetMaxOrderNo(int moduleNo)
{
    RemoteCall call("ServerGetMaxOrderNo");
    call.integer(moduleNo);
    return int64Of(call);
}

qint64 ServerGetNavigateOrderNo(int moduleNo, int auditFlag, int navigateFlag, qint64 orderNo, int creatorNo,
                                const QString &otherWhere)
{
    RemoteCall call("ServerGetNavigateOrderNo");
    // Six positional parameters, including four ints. auditFlag, navigateFlag and creatorNo are
    // told apart only by position, so their order must not change.
    call.integer(moduleNo).integer(auditFlag).integer(navigateFlag).int64(orderNo).integer(creatorNo).text(otherWhere);
    return int64Of(call);
}

qint64 ServerGetAnotherOrderOfThisYearMonth(int moduleNo, int businessYear, int businessMonth, qint64 orderNo,
                                            qint64 &anotherOrderNo)
{
    RemoteCall call("ServerGetAnotherOrderOfThisYearMonth");
    // Returns an int64 and also writes anotherOrderNo through its in/out binding; the two are
    // separate values of the reply.
    call.integer(moduleNo).integer(businessYear).integer(businessMonth).int64(orderNo).inOut(anotherOrderNo);
    return int64Of(call);
}

void ServerIncPrintedCount(int moduleNo, qint64 orderNo)
{
    RemoteCall call("ServerIncPrintedCount");
    call.integer(moduleNo).int64(orderNo);
    // The result is never read, so a failed increment shows only what run() shows, and the caller
    // learns nothing of it.
    call.run();
}

int InterfaceUpdateQuantityAbandonFinishFlag(int moduleNo, qint64 orderNo, bool quantityAbandonFinishFlag)
{
    RemoteCall call("InterfaceUpdateQuantityAbandonFinishFlag");
    call.integer(moduleNo).int64(orderNo).boolean(quantityAbandonFinishFlag);
    return integerOf(call);
}

bool ServerOrderModuleDefaultNeedScanFlag(int moduleNo)
{
    RemoteCall call("ServerOrderModuleDefaultNeedScanFlag");
    call.integer(moduleNo);
    return booleanOf(call);
}

Currency InterfaceOrderDetailSetPrice(int moduleNo, qint64 parentOrderNo, int supplierOrCustomerNo,
                                      const QString &detailUseKeyFieldValue)
{
    RemoteCall call("InterfaceOrderDetailSetPrice");
    call.integer(moduleNo).int64(parentOrderNo).integer(supplierOrCustomerNo).text(detailUseKeyFieldValue);
    // The Currency result is read right after run(), so a failed call yields the failure value of
    // the currency kind.
    call.run();
    return call.currencyResult();
}

QByteArray GetDifferenceQuantityBetweenTwoOrderDetail(int moduleNo, int moduleNo2, qint64 orderNo, qint64 orderNo2,
                                                      int operatorTypeNo)
{
    RemoteCall call("GetDifferenceQuantityBetweenTwoOrderDetail");
    // Two module numbers and two order numbers alternate by type, so moduleNo2 and orderNo2 are
    // matched to their slots by position alone.
    call.integer(moduleNo).integer(moduleNo2).int64(orderNo).int64(orderNo2).integer(operatorTypeNo);
    return packetOf(call);
}

int GetUnAuditOrderCount(int moduleNo)
{
    RemoteCall call("GetUnAuditOrderCount");
    call.integer(moduleNo);
    return integerOf(call);
}

bool InterfaceGetLastManufactureOrder_PlanFinishDays(int moduleNo, int manufactureProductNo, qint64 &orderNo,
                                                     Currency &quantity, int &days)
{
    RemoteCall call("InterfaceGetLastManufactureOrder_PlanFinishDays");
    // The three outputs are in/out bindings of different types, each picked by its overload; the
    // boolean comes back separately as the result.
    call.integer(moduleNo).integer(manufactureProductNo).inOut(orderNo).inOut(quantity).inOut(days);
    return booleanOf(call);
}

int ServerSaveOperationLog(int moduleNo, int employeeNo, const QString &operationContent)
{
    RemoteCall call("ServerSaveOperationLog");
    // The employee number is a parameter here instead of coming from employeeNo().
    call.integer(moduleNo).integer(employeeNo).text(operationContent);
    return integerOf(call);
}

// ---- 7. Approval procedures

QByteArray InterfaceGetOrderAuditProcedureRecordData(int moduleNo, qint64 orderNo)
{
    RemoteCall call("InterfaceGetOrderAuditProcedureRecordData");
    call.integer(moduleNo).int64(orderNo);
    return packetOf(call);
}

QByteArray InterfaceGetPendingOrderAuditProcedureData(int employeeNo)
{
    RemoteCall call("InterfaceGetPendingOrderAuditProcedureData");
    call.integer(employeeNo);
    return packetOf(call);
}

int InterfaceSaveOrderAuditProcedure(int moduleNo, const QByteArray &originalData, const QByteArray &data)
{
    RemoteCall call("InterfaceSaveOrderAuditProcedure");
    // Original and edited packet, as in SaveBaseData, but without key values or an employee
    // number.
    call.integer(moduleNo).packet(originalData).packet(data);
    return integerOf(call);
}

int InterfaceOrderAuditProcedure_Approve(int moduleNo, qint64 orderNo, int operatorNo, const QString &remark)
{
    RemoteCall call("InterfaceOrderAuditProcedure_Approve");
    // Approve and reject share this parameter list; only the catalogue name differs.
    call.integer(moduleNo).int64(orderNo).integer(operatorNo).text(remark);
    return integerOf(call);
}

int InterfaceOrderAuditProcedure_Reject(int moduleNo, qint64 orderNo, int operatorNo, const QString &remark)
{
    RemoteCall call("InterfaceOrderAuditProcedure_Reject");
    call.integer(moduleNo).int64(orderNo).integer(operatorNo).text(remark);
    return integerOf(call);
}

int InterfaceOrderAuditProcedure_CancelApprove(int moduleNo, qint64 orderNo, int operatorNo)
{
    RemoteCall call("InterfaceOrderAuditProcedure_CancelApprove");
    // Cancelling an approval sends no remark.
    call.integer(moduleNo).int64(orderNo).integer(operatorNo);
    return integerOf(call);
}

// ---- 8. Employee rights

int ServerInsertEmployeeModuleRight(int employeeNo)
{
    RemoteCall call("ServerInsertEmployeeModuleRight");
    call.integer(employeeNo);
    return integerOf(call);
}

int ServerInsertEmployeeModuleOperationRight(int employeeNo)
{
    RemoteCall call("ServerInsertEmployeeModuleOperationRight");
    call.integer(employeeNo);
    return integerOf(call);
}

// ---- 9. Planning, finance and reports

QByteArray InterfaceGetSuggestionQuantity(int moduleNo, const QString &where, int lastSaleDays,
                                          int transportationDays)
{
    RemoteCall call("InterfaceGetSuggestionQuantity");
    // lastSaleDays and transportationDays are both ints after the text and are told apart only by
    // position.
    call.integer(moduleNo).text(where).integer(lastSaleDays).integer(transportationDays);
    return packetOf(call);
}

QByteArray GetUnMrpGoodsManufactureOrder()
{
    RemoteCall call("GetUnMrpGoodsManufactureOrder");
    return packetOf(call);
}

QByteArray InterfaceMrpCalculate(const QString &orderNoList, bool commitTrans)
{
    RemoteCall call("InterfaceMrpCalculate");
    // commitTrans is sent as a plain boolean after the order-number list text.
    call.text(orderNoList).boolean(commitTrans);
    return packetOf(call);
}

QByteArray GetEmployeeSalaryAmount(int businessYear, int businessMonth)
{
    RemoteCall call("GetEmployeeSalaryAmount");
    call.integer(businessYear).integer(businessMonth);
    return packetOf(call);
}

QByteArray InterfaceGetStatementOfFinancialPosition(const QDateTime &beginDate, const QDateTime &endDate)
{
    RemoteCall call("InterfaceGetStatementOfFinancialPosition");
    call.dateTime(beginDate).dateTime(endDate);
    return packetOf(call);
}

// ---- 10. Supply chain

bool InterfaceModuleOrder_GetForeignOrderInfo(int moduleNo, qint64 orderNo, qint64 &foreignOrderNo,
                                              int &productTypeNo)
{
    RemoteCall call("InterfaceModuleOrder_GetForeignOrderInfo");
    // Both outputs are in/out, so the caller's foreignOrderNo and productTypeNo are sent and then
    // replaced by the reply.
    call.integer(moduleNo).int64(orderNo).inOut(foreignOrderNo).inOut(productTypeNo);
    return booleanOf(call);
}

bool InterfaceCheck_MyCodeInForeignSystem(const QString &partnerHost, int partnerPort,
                                          const QString &userDatabaseName, const QString &myCodeInForeignSystem,
                                          int foreignModuleNo)
{
    RemoteCall call("InterfaceCheck_MyCodeInForeignSystem");
    // onPartner names the partner server this call runs on; the builders after it add the method's
    // parameters.
    call.onPartner(partnerHost, partnerPort).text(userDatabaseName).text(myCodeInForeignSystem).integer(foreignModuleNo);
    return booleanOf(call);
}

bool InterfaceSupplyChain_SaveToForeignOrder(const QString &partnerHost, int partnerPort,
                                             const QString &userDatabaseName, const QString &myCodeInForeignSystem,
                                             int foreignModuleNo, const QByteArray &mainData,
                                             const QByteArray &detailData, qint64 &firstParentOrderNo,
                                             const QString &guid, int productTypeNo)
{
    RemoteCall call("InterfaceSupplyChain_SaveToForeignOrder");
    // firstParentOrderNo is the only in/out value; it sits between the packets and the guid text,
    // and everything else is plain input.
    call.onPartner(partnerHost, partnerPort)
        .text(userDatabaseName)
        .text(myCodeInForeignSystem)
        .integer(foreignModuleNo)
        .packet(mainData)
        .packet(detailData)
        .inOut(firstParentOrderNo)
        .text(guid)
        .integer(productTypeNo);
    return booleanOf(call);
}

bool InterfaceSupplyChain_SaveToForeignOrder_Confirm(const QString &partnerHost, int partnerPort,
                                                     const QString &userDatabaseName, int foreignModuleNo,
                                                     qint64 orderNo)
{
    RemoteCall call("InterfaceSupplyChain_SaveToForeignOrder_Confirm");
    // The confirm step sends the order number as int64, after userDatabaseName and
    // foreignModuleNo.
    call.onPartner(partnerHost, partnerPort).text(userDatabaseName).integer(foreignModuleNo).int64(orderNo);
    return booleanOf(call);
}

// ---- 11. External services

QString ServerGetBaiduApiAccessToken()
{
    RemoteCall call("ServerGetBaiduApiAccessToken");
    // The text comes back as the server sends it; on failure the caller gets the text failure
    // value.
    return textOf(call);
}

// ---- 12. Declared methods no window calls yet

qint64 ServerGetNewOrderNo(int moduleNo)
{
    RemoteCall call("ServerGetNewOrderNo");
    // Like ServerGetMaxOrderNo, this sends only the module number and reads an int64.
    call.integer(moduleNo);
    return int64Of(call);
}

qint64 ServerGetOrderNoBySourceOrderNo(int moduleNo, qint64 sourceOrderNo)
{
    RemoteCall call("ServerGetOrderNoBySourceOrderNo");
    call.integer(moduleNo).int64(sourceOrderNo);
    return int64Of(call);
}

int InventoryGetQuantityOutOfLimitCount(int moduleNo)
{
    RemoteCall call("InventoryGetQuantityOutOfLimitCount");
    call.integer(moduleNo);
    return integerOf(call);
}

QByteArray InterfaceGetPaymentInfo(int moduleNo, const QString &orderNo)
{
    RemoteCall call("InterfaceGetPaymentInfo");
    // The order number is sent as text here, as in ServerDeleteOrder.
    call.integer(moduleNo).text(orderNo);
    return packetOf(call);
}

bool ServerGetUnassignedParentPaymentAmount(int moduleNo, qint64 orderNo, Currency &unassignedParentPaymentAmount)
{
    RemoteCall call("ServerGetUnassignedParentPaymentAmount");
    // The amount comes back through the in/out Currency; the boolean result is separate from it.
    call.integer(moduleNo).int64(orderNo).inOut(unassignedParentPaymentAmount);
    return booleanOf(call);
}

bool InterfaceGerLastManufactureOrder_PlanFinishDays(int moduleNo, int manufactureProductNo, qint64 &orderNo,
                                                     Currency &quantity, int &days)
{
    // Calls a different catalogue method from InterfaceGetLastManufactureOrder_PlanFinishDays,
    // with the same parameter list and bindings.
    RemoteCall call("InterfaceGerLastManufactureOrder_PlanFinishDays");
    call.integer(moduleNo).integer(manufactureProductNo).inOut(orderNo).inOut(quantity).inOut(days);
    return booleanOf(call);
}

int Interfere_ServerOrderSaveState(int moduleNo, qint64 orderNo, int stateNo, bool progress)
{
    RemoteCall call("Interfere_ServerOrderSaveState");
    call.integer(moduleNo).int64(orderNo).integer(stateNo).boolean(progress);
    return integerOf(call);
}

int Interfere_ServerOrderSaveDetailState(int moduleNo, qint64 orderNo, int serialNo, int stateNo, bool progress)
{
    // serialNo sits between orderNo and stateNo; otherwise the parameters match
    // Interfere_ServerOrderSaveState.
    RemoteCall call("Interfere_ServerOrderSaveDetailState");
    call.integer(moduleNo).int64(orderNo).integer(serialNo).integer(stateNo).boolean(progress);
    return integerOf(call);
}

QByteArray ServerTest1()
{
    // ServerTest1 and ServerTest2 send only what RemoteCall fills in itself and return a packet.
    RemoteCall call("ServerTest1");
    return packetOf(call);
}

QByteArray ServerTest2()
{
    RemoteCall call("ServerTest2");
    return packetOf(call);
}

QString ServerTest3(const QString &text)
{
    RemoteCall call("ServerTest3");
    // ServerTest3, ServerTest4 and ServerTest5 each send one text and return one text.
    call.text(text);
    return textOf(call);
}

QString ServerTest4(const QString &text)
{
    RemoteCall call("ServerTest4");
    call.text(text);
    return textOf(call);
}

QString ServerTest5(const QString &text)
{
    RemoteCall call("ServerTest5");
    call.text(text);
    return textOf(call);
}

}
