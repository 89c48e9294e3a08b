/*
 * Builds the process-wide table of server methods once and answers lookups into it. buildCatalogue
 * lists every method through the helper m, which puts the leading version and session-code
 * parameters first so that each params vector matches wire positions. allMethods keeps the table
 * in a function-local static. findMethod sorts pointers into that table once by name and
 * binary-searches them; the pointers stay valid because the static vector is not changed after it
 * is built. groupHeading maps the group numbers used in the rows to the headings of the row
 * sections.
 */
#include "core/protocol/MethodCatalogue.h"

#include <algorithm>
#include <initializer_list>

namespace tessaro::protocol {

namespace {

// Short aliases keep each catalogue row on a few lines; each names exactly one WireType value, and
// NoResult pairs with F::Nothing in the rows.
constexpr WireType Int = WireType::Integer;
constexpr WireType I64 = WireType::Int64;
constexpr WireType Bool = WireType::Boolean;
constexpr WireType Str = WireType::String;
constexpr WireType DT = WireType::DateTime;
constexpr WireType Cur = WireType::Currency;
constexpr WireType Pkt = WireType::Packet;
constexpr WireType NoResult = WireType::None;

// The leading mode picks what m puts first: nothing for NoLead, one parameter for V, two for VC.
constexpr Leading NoLead = Leading::None;
constexpr Leading V = Leading::Version;
constexpr Leading VC = Leading::VersionAndCode;

using F = FailureValue;

// Flag sets used in the rows. CodeShown adds hint-text display to a hint-code result, Partner
// marks calls to another company's server, and Unused marks the group-12 rows.
constexpr MethodFlags Code = MethodFlag::ResultIsHintCode;
constexpr MethodFlags CodeShown = MethodFlag::ResultIsHintCode | MethodFlag::ShowsHintText;
constexpr MethodFlags Partner = MethodFlag::PartnerServer;
constexpr MethodFlags Unused = MethodFlag::NeverCalled;

// Builds an input-only parameter. The name is a string literal with static storage duration, so
// the view stays valid after the call.
ParamInfo in(const char *name, WireType type)
{
    return {QLatin1StringView(name), type, Direction::In};
}

// Same as in, but the parameter is marked in/out.
ParamInfo io(const char *name, WireType type)
{
    return {QLatin1StringView(name), type, Direction::InOut};
}

// Builds one catalogue row with the leading parameters before the further ones, so params[i] is
// wire position i. For example, InterfaceEmployeeLogin with VC and two further parameters gets
// intVersionNo (Integer, in/out) at 0, intCode (Int64, in) at 1, intEmployeeNo at 2 and
// strPassword at 3, so paramCount() is 4.
MethodInfo m(int group, const char *name, Leading leading, std::initializer_list<ParamInfo> further,
             WireType result, FailureValue failure, MethodFlags flags = {})
{
    // params starts empty and is filled below; the other members come from the arguments in
    // MethodInfo's declaration order.
    MethodInfo method{QLatin1StringView(name), group, leading, {}, result, failure, flags};
    // Two extra slots cover the most leading parameters that can be added, so the pushes and the
    // insert need no regrowth.
    method.params.reserve(further.size() + 2);
    // Both V and VC start with intVersionNo at position 0.
    if (leading != Leading::None)
        method.params.push_back({VersionParamName, Int, Direction::InOut});
    // Only VC adds the session code, right after the version, at position 1.
    if (leading == Leading::VersionAndCode)
        method.params.push_back({CodeParamName, I64, Direction::In});
    // The further parameters are copied from the initializer list after the leading ones, keeping
    // their written order.
    method.params.insert(method.params.end(), further.begin(), further.end());
    return method;
}

// Rows are listed by group number, so allMethods returns them grouped. findMethod does not depend
// on this order because it sorts its own index.
std::vector<MethodInfo> buildCatalogue()
{
    // Every row flagged Code or CodeShown fails with NetworkErrorCode, every packet row with
    // NullPacket, and most Bool rows with False; ServerOrderModuleDefaultNeedScanFlag fails with
    // True. Text rows fail with EmptyText, except ServerCheckDatabase and
    // ServerCreateUserDatabase, which use FailureText. Rows with V alone, including the three
    // Partner rows, have no intCode position.
    return {
        // 1. Connection, version and server facts
        m(1, "TestConnectToServer", NoLead, {}, Bool, F::False),
        m(1, "GetVersionNo", NoLead, {}, Int, F::Zero),
        m(1, "ServerGetServerDateTime", NoLead, {}, DT, F::LocalTime),
        m(1, "ServerIsOnTessaroCloud", NoLead, {}, Bool, F::False),
        m(1, "GetApplicationExeDownloadLink", NoLead, {}, Str, F::EmptyText),
        m(1, "GetApplicationTypeExeZipDownloadLink", NoLead, {in("strApplicationType", Str)},
          Str, F::EmptyText),
        m(1, "ServerGetHttpPortNo", V, {}, Int, F::Zero),

        // 2. Account sets
        m(2, "ServerCheckDatabase", V,
          {in("strDatabaseName", Str), in("strPassword", Str), io("intUserDatabaseCode", I64),
           io("intDataAccountPublicKey", I64), io("strDataAccountUserName", Str),
           io("blnGoodsColorEnabled", Bool), io("blnGoodsSizeEnabled", Bool),
           io("blnShelfLifeEnabled", Bool)},
          Str, F::FailureText),
        m(2, "ServerCreateUserDatabase", V,
          {in("strDatabaseName", Str), in("strUserDatabasePassword", Str), in("strUserName", Str),
           in("strContactInformation", Str), in("strChannelOfHearingAbout", Str),
           in("blnGoodsColorEnabled", Bool), in("blnGoodsSizeEnabled", Bool),
           in("blnShelfLifeEnabled", Bool)},
          Str, F::FailureText),
        m(2, "Interface_UserDatabase_IsAllowClientCreate", V, {}, Bool, F::False),
        m(2, "InterfaceUserDatabaseModifyPassword", V,
          {in("strUserDatabaseName", Str), in("strPassword", Str), in("strNewPassword", Str)},
          Bool, F::False),
        m(2, "InterfaceGetUserDatabaseInfo", VC, {}, Pkt, F::NullPacket),
        m(2, "InterfaceEmployeeModifyPassword", VC,
          {in("intEmployeeNo", Int), in("strPassword", Str), in("strNewPassword", Str)},
          Bool, F::False),
        // The employee login, checked on the server and bound to the session.
        m(2, "InterfaceEmployeeLogin", VC, {in("intEmployeeNo", Int), in("strPassword", Str)},
          Int, F::NetworkErrorCode, Code),
        // Ends the session (the client's shut-down).
        m(2, "InterfaceLogout", VC, {}, NoResult, F::Nothing),

        // 3. System data and module metadata
        m(3, "InterfaceGetSystemDataEditCount", V, {}, Int, F::Zero),
        m(3, "InterfaceGetSystemDataByIndex", V, {in("intIndex", Int), io("intEditCount", Int)},
          Pkt, F::NullPacket),
        m(3, "InterfaceGetSystemParameter", VC, {in("strSystemParameterCode", Str)},
          Str, F::EmptyText),
        m(3, "ServerModuleTableAddField", VC,
          {in("intModuleNo", Int), in("intTableNo", Int), in("strFieldName", Str)},
          Bool, F::False),
        m(3, "InterfaceModuleRecordSaveGUID", VC,
          {in("intModuleNo", Int), in("intTableNo", Int), in("strKeyFieldValue", Str)},
          Str, F::EmptyText),

        // 4. Module data reads
        m(4, "InterfaceGetModuleTableData", VC, {in("intModuleNo", Int), in("strWhere", Str)},
          Pkt, F::NullPacket),
        m(4, "InterfaceGetModuleSqlData", VC,
          {in("intModuleNo", Int), in("intTableNo", Int), in("strWhere", Str),
           in("strGroupByField", Str)},
          Pkt, F::NullPacket),
        m(4, "InterfaceGetModuleSqlFieldData", VC,
          {in("intModuleNo", Int), in("intTableNo", Int), in("strWhere", Str),
           in("strGroupByField", Str), in("strFieldList", Str), in("strOrderByField", Str)},
          Pkt, F::NullPacket),
        m(4, "InterfaceGetModuleDataAndRefData", VC,
          {in("intModuleNo", Int), in("blnSyncSelf", Bool), in("strRefModuleEditDate", Str),
           in("strWhere", Str), in("strGroupByField", Str), in("strFieldList", Str),
           in("strOrderByField", Str)},
          Pkt, F::NullPacket),
        m(4, "InterfaceGetOrderModuleDataAndRefData", VC,
          {in("intModuleNo", Int), in("blnSyncSelf", Bool), in("intOrderNo", I64),
           in("strRefModuleEditDate", Str), in("strWhere", Str), in("strGroupByField", Str),
           in("strFieldList", Str), in("strOrderByField", Str)},
          Pkt, F::NullPacket),
        m(4, "InterfaceSyncModuleTable", VC,
          {in("intModuleNo", Int), in("strEditDate", Str), io("intSyncedTableIndex", Int)},
          Pkt, F::NullPacket),
        m(4, "InterfaceSyncModuleRefTableList", VC,
          {in("intModuleNo", Int), in("intTableNo", Int), in("strEditDateList", Str),
           io("intSyncedTableIndex", Int)},
          Pkt, F::NullPacket),

        // 5. Base data writes
        m(5, "SaveBaseData", VC,
          {in("intModuleNo", Int), in("oleOriginalData", Pkt), in("DataSetData", Pkt),
           io("strKeyFieldValue", Str), io("strAnotherKeyFieldValue", Str),
           in("intEmployeeNo", Int)},
          Int, F::NetworkErrorCode, CodeShown),
        m(5, "InterfaceDeleteBaseData", VC,
          {in("intModuleNo", Int), in("strKeyFieldValue", Str), in("intEmployeeNo", Int),
           io("intUseModuleNo", Int), io("strUsedKeyFieldValue", Str)},
          Int, F::NetworkErrorCode, CodeShown),
        m(5, "CheckDataUsage", VC,
          {in("intModuleNo", Int), in("strFieldValue", Str), io("intUseModuleNo", Int),
           io("strKeyFieldValue", Str)},
          Int, F::Zero),
        m(5, "CheckEditedGoodsSKU", VC,
          {in("DataSetData", Pkt), io("strSKU", Str), io("strGoodsCode", Str)},
          Bool, F::False),
        m(5, "InterfaceApplyUpdates", VC,
          {in("intModuleNo", Int), in("intTableNo", Int), in("OleDelta", Pkt)},
          Int, F::NetworkErrorCode, CodeShown),

        // 6. Documents (orders)
        m(6, "InterfaceApplyUpdateOrder", VC,
          {in("intModuleNo", Int), in("oleMainOriginalData", Pkt), in("oleMainData", Pkt),
           in("oleDetailOriginalData", Pkt), in("oleDetailData", Pkt), io("intNewOrderNo", I64)},
          Int, F::NetworkErrorCode, CodeShown),
        m(6, "ServerDeleteOrder", VC,
          {in("intModuleNo", Int), in("intOperatorNo", Int), in("strOrderNo", Str),
           io("intUseModuleNo", Int), io("strKeyFieldValue", Str)},
          Int, F::NetworkErrorCode, Code),
        m(6, "InterfaceAuditOrder", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64), in("intAuditorNo", Int),
           in("IsAudit", Bool), io("intUseModuleNo", Int), io("strKeyFieldValue", Str),
           io("strField", Str), io("dataChangedField", Pkt)},
          Int, F::NetworkErrorCode, Code),
        m(6, "ServerGetMaxOrderNo", VC, {in("intModuleNo", Int)}, I64, F::Zero),
        m(6, "ServerGetNavigateOrderNo", VC,
          {in("intModuleNo", Int), in("intAuditFlag", Int), in("intNavigateFlag", Int),
           in("intOrderNo", I64), in("intCreatorNo", Int), in("strOtherWhere", Str)},
          I64, F::Zero),
        m(6, "ServerGetAnotherOrderOfThisYearMonth", VC,
          {in("intModuleNo", Int), in("intBusinessYear", Int), in("intBusinessMonth", Int),
           in("intOrderNo", I64), io("intAnotherOrderNo", I64)},
          I64, F::NetworkErrorCode, CodeShown),
        m(6, "ServerIncPrintedCount", VC, {in("intModuleNo", Int), in("intOrderNo", I64)},
          NoResult, F::Nothing),
        // A failed call must not read as success (0), so it fails with the network error code.
        m(6, "InterfaceUpdateQuantityAbandonFinishFlag", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64),
           in("blnQuantityAbandonFinishFlag", Bool)},
          Int, F::NetworkErrorCode, Code),
        m(6, "ServerOrderModuleDefaultNeedScanFlag", VC, {in("intModuleNo", Int)}, Bool, F::True),
        m(6, "InterfaceOrderDetailSetPrice", VC,
          {in("intModuleNo", Int), in("intParentOrderNo", I64), in("intSupplierOrCustomerNo", Int),
           in("strDetailUseKeyFieldValue", Str)},
          Cur, F::Zero),
        m(6, "GetDifferenceQuantityBetweenTwoOrderDetail", VC,
          {in("intModuleNo", Int), in("intModuleNo2", Int), in("intOrderNo", I64),
           in("intOrderNo2", I64), in("intOperatorTypeNo", Int)},
          Pkt, F::NullPacket),
        m(6, "GetUnAuditOrderCount", VC, {in("intModuleNo", Int)}, Int, F::Zero),
        m(6, "InterfaceGetLastManufactureOrder_PlanFinishDays", VC,
          {in("intModuleNo", Int), in("intManufactureProductNo", Int), io("intOrderNo", I64),
           io("crcQuantity", Cur), io("intDays", Int)},
          Bool, F::False),
        m(6, "ServerSaveOperationLog", VC,
          {in("intModuleNo", Int), in("intEmployeeNo", Int), in("strOperationContent", Str)},
          Int, F::NetworkErrorCode, CodeShown),

        // 7. Approval procedures
        m(7, "InterfaceGetOrderAuditProcedureRecordData", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64)}, Pkt, F::NullPacket),
        m(7, "InterfaceGetPendingOrderAuditProcedureData", VC, {in("intEmployeeNo", Int)},
          Pkt, F::NullPacket),
        m(7, "InterfaceSaveOrderAuditProcedure", VC,
          {in("intModuleNo", Int), in("oleOriginalData", Pkt), in("oleData", Pkt)},
          Int, F::NetworkErrorCode, CodeShown),
        m(7, "InterfaceOrderAuditProcedure_Approve", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64), in("intOperatorNo", Int),
           in("strRemark", Str)},
          Int, F::NetworkErrorCode, Code),
        m(7, "InterfaceOrderAuditProcedure_Reject", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64), in("intOperatorNo", Int),
           in("strRemark", Str)},
          Int, F::NetworkErrorCode, Code),
        m(7, "InterfaceOrderAuditProcedure_CancelApprove", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64), in("intOperatorNo", Int)},
          Int, F::NetworkErrorCode, Code),

        // 8. Employee rights
        m(8, "ServerInsertEmployeeModuleRight", VC, {in("intEmployeeNo", Int)},
          Int, F::NetworkErrorCode, CodeShown),
        m(8, "ServerInsertEmployeeModuleOperationRight", VC, {in("intEmployeeNo", Int)},
          Int, F::NetworkErrorCode, CodeShown),

        // 9. Planning, finance and reports
        m(9, "InterfaceGetSuggestionQuantity", VC,
          {in("intModuleNo", Int), in("strWhere", Str), in("intLastSaleDays", Int),
           in("intTransportationDays", Int)},
          Pkt, F::NullPacket),
        m(9, "GetUnMrpGoodsManufactureOrder", VC, {}, Pkt, F::NullPacket),
        m(9, "InterfaceMrpCalculate", VC,
          {in("strOrderNoList", Str), in("blnCommitTrans", Bool)}, Pkt, F::NullPacket),
        m(9, "GetEmployeeSalaryAmount", VC,
          {in("intBusinessYear", Int), in("intBusinessMonth", Int)}, Pkt, F::NullPacket),
        m(9, "InterfaceGetStatementOfFinancialPosition", VC,
          {in("dtBeginDate", DT), in("dtEndDate", DT)}, Pkt, F::NullPacket),

        // 10. Supply chain with another company's server
        m(10, "InterfaceModuleOrder_GetForeignOrderInfo", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64), io("intForeignOrderNo", I64),
           io("intProductTypeNo", Int)},
          Bool, F::False),
        m(10, "InterfaceCheck_MyCodeInForeignSystem", V,
          {in("strUserDatabaseName", Str), in("strMyCodeInForeignSystem", Str),
           in("intForeignModuleNo", Int)},
          Bool, F::False, Partner),
        m(10, "InterfaceSupplyChain_SaveToForeignOrder", V,
          {in("strUserDatabaseName", Str), in("strMyCodeInForeignSystem", Str),
           in("intForeignModuleNo", Int), in("oleMainData", Pkt), in("oleDetailData", Pkt),
           io("intFirstParentOrderNo", I64), in("strGUID", Str), in("intProductTypeNo", Int)},
          Bool, F::False, Partner),
        m(10, "InterfaceSupplyChain_SaveToForeignOrder_Confirm", V,
          {in("strUserDatabaseName", Str), in("intForeignModuleNo", Int), in("intOrderNo", I64)},
          Bool, F::False, Partner),

        // 11. External services
        m(11, "ServerGetBaiduApiAccessToken", VC, {}, Str, F::EmptyText),

        // 12. Declared, never called by the client. Methods that would hand out a secret, write
        // any table or pass arbitrary calls through are deliberately absent (unknown method).
        m(12, "ServerGetNewOrderNo", VC, {in("intModuleNo", Int)}, I64, F::Zero, Unused),
        m(12, "ServerGetOrderNoBySourceOrderNo", VC,
          {in("intModuleNo", Int), in("intSourceOrderNo", I64)}, I64, F::Zero, Unused),
        m(12, "InventoryGetQuantityOutOfLimitCount", VC, {in("intModuleNo", Int)},
          Int, F::Zero, Unused),
        m(12, "InterfaceGetPaymentInfo", VC, {in("intModuleNo", Int), in("strOrderNo", Str)},
          Pkt, F::NullPacket, Unused),
        m(12, "ServerGetUnassignedParentPaymentAmount", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64),
           io("crcUnassignedParentPaymentAmount", Cur)},
          Bool, F::False, Unused),
        m(12, "InterfaceGerLastManufactureOrder_PlanFinishDays", VC,
          {in("intModuleNo", Int), in("intManufactureProductNo", Int), io("intOrderNo", I64),
           io("crcQuantity", Cur), io("intDays", Int)},
          Bool, F::False, Unused),
        m(12, "Interfere_ServerOrderSaveState", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64), in("intStateNo", Int),
           in("blnProgress", Bool)},
          Int, F::Zero, Unused),
        m(12, "Interfere_ServerOrderSaveDetailState", VC,
          {in("intModuleNo", Int), in("intOrderNo", I64), in("intSerialNo", Int),
           in("intStateNo", Int), in("blnProgress", Bool)},
          Int, F::Zero, Unused),
        m(12, "ServerTest1", NoLead, {}, Pkt, F::NullPacket, Unused),
        m(12, "ServerTest2", NoLead, {}, Pkt, F::NullPacket, Unused),
        m(12, "ServerTest3", NoLead, {in("strText", Str)}, Str, F::EmptyText, Unused),
        m(12, "ServerTest4", NoLead, {in("strText", Str)}, Str, F::EmptyText, Unused),
        m(12, "ServerTest5", NoLead, {in("strText", Str)}, Str, F::EmptyText, Unused),
    };
}

// The methods sorted by name, for binary search.
std::vector<const MethodInfo *> buildNameIndex(const std::vector<MethodInfo> &methods)
{
    // Holds pointers, not copies, into the vector passed in. findMethod passes the static one from
    // allMethods, so the pointers remain valid for the process.
    std::vector<const MethodInfo *> index;
    index.reserve(methods.size());
    for (const MethodInfo &method : methods)
        index.push_back(&method);
    // Sorted ascending by name. std::sort is not stable, so if two rows ever shared a name, which
    // one findMethod returned would be unspecified.
    std::sort(index.begin(), index.end(), [](const MethodInfo *a, const MethodInfo *b) {
        return a->name < b->name;
    });
    return index;
}

}

// A linear scan over all positions, leading ones included, returning the first exact,
// case-sensitive match. On InterfaceEmployeeLogin, "intEmployeeNo" gives 2, "intVersionNo" gives
// 0, and any name not in params gives -1.
int MethodInfo::indexOf(QStringView paramName) const
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (paramName == params[i].name)
            return int(i);
    }
    return -1;
}

const std::vector<MethodInfo> &allMethods()
{
    // Function-local static: built on the first call, with initialisation that C++ makes
    // thread-safe, then reused by every later call and by findMethod's index.
    static const std::vector<MethodInfo> methods = buildCatalogue();
    return methods;
}

const MethodInfo *findMethod(QStringView name)
{
    // Built on the first lookup; calling allMethods here builds the table first if needed, so the
    // pointers never refer to an unbuilt vector.
    static const std::vector<const MethodInfo *> index = buildNameIndex(allMethods());
    // The comparator answers whether a row's name sorts before the key. lower_bound then returns
    // the first row whose name is not less than the searched name.
    auto it = std::lower_bound(index.begin(), index.end(), name,
                               [](const MethodInfo *method, QStringView key) {
                                   return key.compare(method->name) > 0;
                               });
    // lower_bound gives only the insertion point, so equality is checked here. A name past every
    // entry, or between two entries, yields nullptr.
    if (it != index.end() && name == (*it)->name)
        return *it;
    return nullptr;
}

QLatin1StringView groupHeading(int group)
{
    // Sized by LastMethodGroup, with the entries in group order, so group g's heading is at index
    // g - 1 (group 2 is headings[1]).
    static constexpr const char *headings[LastMethodGroup] = {
        "Connection, version and server facts",
        "Account sets",
        "System data and module metadata",
        "Module data reads",
        "Base data writes",
        "Documents (orders)",
        "Approval procedures",
        "Employee rights",
        "Planning, finance and reports",
        "Supply chain with another company's server",
        "External services",
        "Declared, never called by the client",
    };
    // Keeps the index inside the array: 0, negative values and anything above 12 give an empty
    // view.
    if (group < 1 || group > LastMethodGroup)
        return QLatin1StringView();
    return QLatin1StringView(headings[group - 1]);
}

}
