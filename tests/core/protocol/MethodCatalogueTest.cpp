/*
 * Checks the protocol method catalogue from several sides: groups and their order, whole
 * signatures, exact name lookup, rules every entry must keep, failure values and flags, and the
 * method list in docs/protocol.md. The tests walk allMethods() in order and expect findMethod to
 * return the very same entries. The helpers signature and failureText turn entries into text so
 * whole signatures compare as single strings. catalogueMarkdown renders one Markdown table per
 * group. The last test compares that output with the region between two markers in the document
 * or, when TESSARO_UPDATE_DOCS is set, writes it back.
 */
#include "core/protocol/MethodCatalogue.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QStringList>

using namespace tessaro::protocol;

namespace {

// "intVersionNo Integer io, intCode Int64, ... -> Result"
QString signature(const MethodInfo &method)
{
    // Each parameter becomes name, wire type and " io" when it is InOut, joined by ", ". Then " ->
    // " and the result type follow, so a method without parameters gives text that starts with a
    // space, such as " -> Boolean".
    QStringList parts;
    for (const ParamInfo &p : method.params)
        parts << QString(p.name) + u' ' + wireTypeName(p.type)
                     + (p.direction == Direction::InOut ? QStringLiteral(" io") : QString());
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" -> ") + wireTypeName(method.result);
}

// Looks a method up by exact name and throws when it is absent. A bad name in a case table then
// fails with that name in the message instead of dereferencing null.
const MethodInfo &method(const char *name)
{
    const MethodInfo *m = findMethod(QString::fromLatin1(name));
    if (!m)
        throw std::runtime_error(std::string("missing method ") + name);
    return *m;
}

}

TEST(MethodCatalogue, holdsEveryMethodOfEveryGroupInOrder)
{
    // One list per group, at index group - 1, in catalogue order. Comparing whole lists checks
    // membership and order together.
    const QStringList expected[LastMethodGroup] = {
        {"TestConnectToServer", "GetVersionNo", "ServerGetServerDateTime", "ServerIsOnTessaroCloud",
         "GetApplicationExeDownloadLink", "GetApplicationTypeExeZipDownloadLink",
         "ServerGetHttpPortNo"},
        {"ServerCheckDatabase", "ServerCreateUserDatabase",
         "Interface_UserDatabase_IsAllowClientCreate", "InterfaceUserDatabaseModifyPassword",
         "InterfaceGetUserDatabaseInfo", "InterfaceEmployeeModifyPassword",
         "InterfaceEmployeeLogin", "InterfaceLogout"},
        {"InterfaceGetSystemDataEditCount", "InterfaceGetSystemDataByIndex",
         "InterfaceGetSystemParameter", "ServerModuleTableAddField",
         "InterfaceModuleRecordSaveGUID"},
        {"InterfaceGetModuleTableData", "InterfaceGetModuleSqlData", "InterfaceGetModuleSqlFieldData",
         "InterfaceGetModuleDataAndRefData", "InterfaceGetOrderModuleDataAndRefData",
         "InterfaceSyncModuleTable", "InterfaceSyncModuleRefTableList"},
        {"SaveBaseData", "InterfaceDeleteBaseData", "CheckDataUsage", "CheckEditedGoodsSKU",
         "InterfaceApplyUpdates"},
        {"InterfaceApplyUpdateOrder", "ServerDeleteOrder", "InterfaceAuditOrder",
         "ServerGetMaxOrderNo", "ServerGetNavigateOrderNo", "ServerGetAnotherOrderOfThisYearMonth",
         "ServerIncPrintedCount", "InterfaceUpdateQuantityAbandonFinishFlag",
         "ServerOrderModuleDefaultNeedScanFlag", "InterfaceOrderDetailSetPrice",
         "GetDifferenceQuantityBetweenTwoOrderDetail", "GetUnAuditOrderCount",
         "InterfaceGetLastManufactureOrder_PlanFinishDays", "ServerSaveOperationLog"},
        {"InterfaceGetOrderAuditProcedureRecordData", "InterfaceGetPendingOrderAuditProcedureData",
         "InterfaceSaveOrderAuditProcedure", "InterfaceOrderAuditProcedure_Approve",
         "InterfaceOrderAuditProcedure_Reject", "InterfaceOrderAuditProcedure_CancelApprove"},
        {"ServerInsertEmployeeModuleRight", "ServerInsertEmployeeModuleOperationRight"},
        {"InterfaceGetSuggestionQuantity", "GetUnMrpGoodsManufactureOrder", "InterfaceMrpCalculate",
         "GetEmployeeSalaryAmount", "InterfaceGetStatementOfFinancialPosition"},
        {"InterfaceModuleOrder_GetForeignOrderInfo", "InterfaceCheck_MyCodeInForeignSystem",
         "InterfaceSupplyChain_SaveToForeignOrder",
         "InterfaceSupplyChain_SaveToForeignOrder_Confirm"},
        {"ServerGetBaiduApiAccessToken"},
        {"ServerGetNewOrderNo", "ServerGetOrderNoBySourceOrderNo",
         "InventoryGetQuantityOutOfLimitCount", "InterfaceGetPaymentInfo",
         "ServerGetUnassignedParentPaymentAmount", "InterfaceGerLastManufactureOrder_PlanFinishDays",
         "Interfere_ServerOrderSaveState", "Interfere_ServerOrderSaveDetailState", "ServerTest1",
         "ServerTest2", "ServerTest3", "ServerTest4", "ServerTest5"},
    };
    QStringList actual[LastMethodGroup];
    for (const MethodInfo &m : allMethods()) {
        // These asserts stop the test before an out-of-range group could index outside actual.
        ASSERT_GE(m.group, 1);
        ASSERT_LE(m.group, LastMethodGroup);
        actual[m.group - 1] << QString(m.name);
    }
    for (int g = 0; g < LastMethodGroup; ++g) {
        EXPECT_EQ(actual[g], expected[g]) << "group " << g + 1;
        EXPECT_FALSE(groupHeading(g + 1).isEmpty());
    }
    // Headings exist only for groups 1 to LastMethodGroup, so 0 and one past the end give empty
    // text.
    EXPECT_TRUE(groupHeading(0).isEmpty());
    EXPECT_TRUE(groupHeading(LastMethodGroup + 1).isEmpty());
}

TEST(MethodCatalogue, spotChecksOfSignatures)
{
    const struct
    {
        const char *name;
        const char *signature;
    } cases[] = {
        {"TestConnectToServer", " -> Boolean"},
        {"ServerGetHttpPortNo", "intVersionNo Integer io -> Integer"},
        {"ServerCheckDatabase",
         "intVersionNo Integer io, strDatabaseName String, strPassword String, "
         "intUserDatabaseCode Int64 io, intDataAccountPublicKey Int64 io, "
         "strDataAccountUserName String io, blnGoodsColorEnabled Boolean io, "
         "blnGoodsSizeEnabled Boolean io, blnShelfLifeEnabled Boolean io -> String"},
        {"InterfaceEmployeeLogin",
         "intVersionNo Integer io, intCode Int64, intEmployeeNo Integer, strPassword String "
         "-> Integer"},
        {"InterfaceGetOrderModuleDataAndRefData",
         "intVersionNo Integer io, intCode Int64, intModuleNo Integer, blnSyncSelf Boolean, "
         "intOrderNo Int64, strRefModuleEditDate String, strWhere String, strGroupByField String, "
         "strFieldList String, strOrderByField String -> Packet"},
        {"InterfaceSyncModuleTable",
         "intVersionNo Integer io, intCode Int64, intModuleNo Integer, strEditDate String, "
         "intSyncedTableIndex Integer io -> Packet"},
        {"InterfaceAuditOrder",
         "intVersionNo Integer io, intCode Int64, intModuleNo Integer, intOrderNo Int64, "
         "intAuditorNo Integer, IsAudit Boolean, intUseModuleNo Integer io, "
         "strKeyFieldValue String io, strField String io, dataChangedField Packet io -> Integer"},
        {"ServerIncPrintedCount",
         "intVersionNo Integer io, intCode Int64, intModuleNo Integer, intOrderNo Int64 -> none"},
        {"InterfaceOrderDetailSetPrice",
         "intVersionNo Integer io, intCode Int64, intModuleNo Integer, intParentOrderNo Int64, "
         "intSupplierOrCustomerNo Integer, strDetailUseKeyFieldValue String -> Currency"},
        {"InterfaceGetLastManufactureOrder_PlanFinishDays",
         "intVersionNo Integer io, intCode Int64, intModuleNo Integer, "
         "intManufactureProductNo Integer, intOrderNo Int64 io, crcQuantity Currency io, "
         "intDays Integer io -> Boolean"},
        {"InterfaceGetStatementOfFinancialPosition",
         "intVersionNo Integer io, intCode Int64, dtBeginDate DateTime, dtEndDate DateTime "
         "-> Packet"},
        {"InterfaceSupplyChain_SaveToForeignOrder",
         "intVersionNo Integer io, strUserDatabaseName String, strMyCodeInForeignSystem String, "
         "intForeignModuleNo Integer, oleMainData Packet, oleDetailData Packet, "
         "intFirstParentOrderNo Int64 io, strGUID String, intProductTypeNo Integer -> Boolean"},
        {"Interfere_ServerOrderSaveDetailState",
         "intVersionNo Integer io, intCode Int64, intModuleNo Integer, intOrderNo Int64, "
         "intSerialNo Integer, intStateNo Integer, blnProgress Boolean -> Integer"},
    };
    // A wrong name, type, direction or parameter order each shows up as one string mismatch,
    // labelled with the method name.
    for (const auto &c : cases)
        EXPECT_EQ(signature(method(c.name)), QString::fromLatin1(c.signature)) << c.name;

    const MethodInfo &check = method("ServerCheckDatabase");
    // ServerCheckDatabase has nine parameters. indexOf counts from 0, so intUserDatabaseCode is at
    // 3. intCode gives -1 because this method leads with the version parameter only.
    EXPECT_EQ(check.paramCount(), 9);
    EXPECT_EQ(check.indexOf(u"intUserDatabaseCode"), 3);
    EXPECT_EQ(check.indexOf(u"intCode"), -1);
    EXPECT_EQ(check.leading, Leading::Version);
}

TEST(MethodCatalogue, namesAreUniqueAndFoundExactly)
{
    // Each name must be unique, and findMethod must give back the address of that same entry. The
    // lookup is exact, so other case, a trailing space, empty text and a class-qualified name all
    // miss.
    QSet<QString> names;
    for (const MethodInfo &m : allMethods()) {
        EXPECT_FALSE(names.contains(QString(m.name))) << QString(m.name).toStdString();
        names.insert(QString(m.name));
        EXPECT_EQ(findMethod(QString(m.name)), &m);
    }
    EXPECT_EQ(findMethod(u"getversionno"), nullptr);
    EXPECT_EQ(findMethod(u"GetVersionNo "), nullptr);
    EXPECT_EQ(findMethod(u""), nullptr);
    EXPECT_EQ(findMethod(u"TServerMethodsBase.GetVersionNo"), nullptr);
    // Never offered: an arbitrary table write, a secret handed to clients, generic pass-through,
    // and methods whose parameter is an object.
    for (const char *absent : {"ServerAccessApplyUpdate", "InterfaceGetBaiduApi_AppId_SecretKey",
                               "InterfaceJson", "DSServerModuleCreate", "DSServerModuleDestroy"})
        EXPECT_EQ(findMethod(QString::fromLatin1(absent)), nullptr) << absent;
}

TEST(MethodCatalogue, everyMethodIsConsistent)
{
    for (const MethodInfo &m : allMethods()) {
        // Tags every failure in this iteration with the method name, since the checks below do not
        // name it.
        SCOPED_TRACE(QString(m.name).toStdString());
        QSet<QString> paramNames;
        for (int i = 0; i < m.paramCount(); ++i) {
            const ParamInfo &p = m.params[i];
            // No parameter may have type None, and no name may occur twice within one method.
            EXPECT_NE(p.type, WireType::None);
            EXPECT_FALSE(paramNames.contains(QString(p.name))) << QString(p.name).toStdString();
            paramNames.insert(QString(p.name));
            // The leading names appear only in their own positions.
            if (p.name == VersionParamName) {
                EXPECT_EQ(i, 0);
            }
            if (p.name == CodeParamName) {
                EXPECT_EQ(i, 1);
            }
        }
        // hasVersion and hasCode must agree with the parameter list. The version is parameter 0,
        // an InOut Integer. The code is parameter 1, an In Int64. A method without them must not
        // use those names anywhere.
        if (m.hasVersion()) {
            ASSERT_GE(m.paramCount(), 1);
            EXPECT_EQ(m.params[0].name, VersionParamName);
            EXPECT_EQ(m.params[0].type, WireType::Integer);
            EXPECT_EQ(m.params[0].direction, Direction::InOut);
        } else {
            EXPECT_FALSE(paramNames.contains(QString(VersionParamName)));
        }
        if (m.hasCode()) {
            ASSERT_GE(m.paramCount(), 2);
            EXPECT_EQ(m.params[1].name, CodeParamName);
            EXPECT_EQ(m.params[1].type, WireType::Int64);
            EXPECT_EQ(m.params[1].direction, Direction::In);
        } else {
            EXPECT_FALSE(paramNames.contains(QString(CodeParamName)));
        }

        // Failure values fit the result type.
        switch (m.result) {
        case WireType::None: EXPECT_EQ(m.failure, FailureValue::Nothing); break;
        case WireType::Boolean:
            EXPECT_TRUE(m.failure == FailureValue::False || m.failure == FailureValue::True);
            break;
        case WireType::String:
            EXPECT_TRUE(m.failure == FailureValue::EmptyText
                        || m.failure == FailureValue::FailureText);
            break;
        case WireType::Packet: EXPECT_EQ(m.failure, FailureValue::NullPacket); break;
        case WireType::DateTime: EXPECT_EQ(m.failure, FailureValue::LocalTime); break;
        // The three numeric results share one rule: they fail with 0 or with the network error
        // code.
        case WireType::Integer:
        case WireType::Int64:
        case WireType::Currency:
            EXPECT_TRUE(m.failure == FailureValue::Zero
                        || m.failure == FailureValue::NetworkErrorCode);
            break;
        }
        // A code result fails with the network error code, so a failure never reads as success.
        EXPECT_EQ(m.has(MethodFlag::ResultIsHintCode), m.failure == FailureValue::NetworkErrorCode);
        // A method may show hint text only if its result is a hint code.
        if (m.has(MethodFlag::ShowsHintText)) {
            EXPECT_TRUE(m.has(MethodFlag::ResultIsHintCode));
        }
        // Partner-server methods must lead with the version parameter alone, without the session
        // code.
        if (m.has(MethodFlag::PartnerServer)) {
            EXPECT_EQ(m.leading, Leading::Version);
        }
        // NeverCalled is set on exactly the methods of the last group and on no others.
        EXPECT_EQ(m.has(MethodFlag::NeverCalled), m.group == LastMethodGroup);
    }
}

TEST(MethodCatalogue, failureValuesAndHintFlags)
{
    // ServerOrderModuleDefaultNeedScanFlag is a Boolean that fails as true, and the DateTime
    // method falls back to local time.
    EXPECT_EQ(method("ServerOrderModuleDefaultNeedScanFlag").failure, FailureValue::True);
    EXPECT_EQ(method("ServerGetServerDateTime").failure, FailureValue::LocalTime);
    EXPECT_EQ(method("CheckDataUsage").failure, FailureValue::Zero);
    EXPECT_EQ(method("ServerGetNavigateOrderNo").failure, FailureValue::Zero);
    EXPECT_EQ(method("InterfaceOrderDetailSetPrice").failure, FailureValue::Zero);
    // An empty text means "accepted" for these two, so a failure must not be empty.
    EXPECT_EQ(method("ServerCheckDatabase").failure, FailureValue::FailureText);
    EXPECT_EQ(method("ServerCreateUserDatabase").failure, FailureValue::FailureText);
    EXPECT_EQ(method("InterfaceGetSystemParameter").failure, FailureValue::EmptyText);
    // 0 would read as success.
    EXPECT_EQ(method("InterfaceUpdateQuantityAbandonFinishFlag").failure,
              FailureValue::NetworkErrorCode);
    // The network error code rule also covers an Int64 result, not only Integer.
    EXPECT_EQ(method("ServerGetAnotherOrderOfThisYearMonth").result, WireType::Int64);
    EXPECT_EQ(method("ServerGetAnotherOrderOfThisYearMonth").failure,
              FailureValue::NetworkErrorCode);

    // Hint-text names are sorted before comparing, so their catalogue order does not matter.
    // Partner names are compared in catalogue order.
    QStringList shown;
    QStringList partner;
    for (const MethodInfo &m : allMethods()) {
        if (m.has(MethodFlag::ShowsHintText))
            shown << QString(m.name);
        if (m.has(MethodFlag::PartnerServer))
            partner << QString(m.name);
    }
    shown.sort();
    EXPECT_EQ(shown, QStringList({"InterfaceApplyUpdateOrder", "InterfaceApplyUpdates",
                                  "InterfaceDeleteBaseData", "InterfaceSaveOrderAuditProcedure",
                                  "SaveBaseData", "ServerGetAnotherOrderOfThisYearMonth",
                                  "ServerInsertEmployeeModuleOperationRight",
                                  "ServerInsertEmployeeModuleRight", "ServerSaveOperationLog"}));
    EXPECT_EQ(partner, QStringList({"InterfaceCheck_MyCodeInForeignSystem",
                                    "InterfaceSupplyChain_SaveToForeignOrder",
                                    "InterfaceSupplyChain_SaveToForeignOrder_Confirm"}));
}

namespace {

// Gives each FailureValue the text used in the generated table. The final return is reached only
// for a value outside the listed enumerators.
QString failureText(FailureValue failure)
{
    switch (failure) {
    case FailureValue::Nothing: return QStringLiteral("—");
    case FailureValue::NetworkErrorCode: return QStringLiteral("\"NetworkConnectionError\" code");
    case FailureValue::Zero: return QStringLiteral("0");
    case FailureValue::False: return QStringLiteral("false");
    case FailureValue::True: return QStringLiteral("true");
    case FailureValue::EmptyText: return QStringLiteral("empty text");
    case FailureValue::FailureText: return QStringLiteral("failure text");
    case FailureValue::NullPacket: return QStringLiteral("null packet");
    case FailureValue::LocalTime: return QStringLiteral("local time");
    }
    return QString();
}

// The method list of docs/protocol.md.
QString catalogueMarkdown()
{
    // Each group produces a numbered heading and a six-column table header. Then allMethods is
    // scanned again for that group, so the rows keep catalogue order within it.
    QString out;
    for (int group = 1; group <= LastMethodGroup; ++group) {
        out += QStringLiteral("\n### %1. %2\n\n").arg(group).arg(groupHeading(group));
        out += QStringLiteral("| Method | Leading | Further parameters | Result | On failure | Notes |\n"
                              "|---|---|---|---|---|---|\n");
        for (const MethodInfo &m : allMethods()) {
            if (m.group != group)
                continue;
            // Leading parameters have their own column, so the further ones start at index 2 when
            // the method has the code, 1 with the version only, and 0 otherwise.
            const int first = m.hasCode() ? 2 : m.hasVersion() ? 1 : 0;
            QStringList further;
            for (int i = first; i < m.paramCount(); ++i) {
                const ParamInfo &p = m.params[i];
                further << QStringLiteral("`%1` %2%3")
                               .arg(p.name, wireTypeName(p.type),
                                    p.direction == Direction::InOut ? QStringLiteral(" in/out")
                                                                    : QString());
            }
            QString result = QString(wireTypeName(m.result));
            // A hint-code result is shown as its type name followed by " code".
            if (m.has(MethodFlag::ResultIsHintCode))
                result += QStringLiteral(" code");
            // Notes come from the three flags in a fixed order and are joined with "; ". Without
            // flags the column is empty.
            QStringList notes;
            if (m.has(MethodFlag::ShowsHintText))
                notes << QStringLiteral("hint text shown for a code above 0");
            if (m.has(MethodFlag::PartnerServer))
                notes << QStringLiteral("on a partner's server, no session");
            if (m.has(MethodFlag::NeverCalled))
                notes << QStringLiteral("not called by the client");
            // The leading column reads V,C with the code, V with the version only, and a dash with
            // neither. An empty further list prints "none".
            out += QStringLiteral("| `%1` | %2 | %3 | %4 | %5 | %6 |\n")
                       .arg(m.name,
                            m.hasCode() ? QStringLiteral("V,C")
                                        : m.hasVersion() ? QStringLiteral("V") : QStringLiteral("—"),
                            further.isEmpty() ? QStringLiteral("none") : further.join(u"; "),
                            result, failureText(m.failure), notes.join(u"; "));
        }
    }
    return out;
}

}

// The method list in docs/protocol.md is generated from the catalogue; this keeps it current.
// TESSARO_UPDATE_DOCS=1 rewrites it.
TEST(MethodCatalogue, documentedListMatchesTheCode)
{
    // The path is joined to TESSARO_SOURCE_DIR at compile time, so the test reads and rewrites the
    // document in the source tree.
    const QString path = QStringLiteral(TESSARO_SOURCE_DIR "/docs/protocol.md");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString doc = QString::fromUtf8(file.readAll());
    file.close();
    const QString beginMarker = QStringLiteral("<!-- catalogue begin");
    const QString endMarker = QStringLiteral("<!-- catalogue end -->");
    // begin is the newline that ends the begin-marker's line. The generated block starts right
    // after it, and the rest of that marker line is kept. The asserts below require both markers
    // to be present and in order.
    const qsizetype begin = doc.indexOf(u'\n', doc.indexOf(beginMarker));
    const qsizetype end = doc.indexOf(endMarker);
    ASSERT_GT(begin, 0);
    ASSERT_GT(end, begin);
    // The trailing newline keeps the end marker on its own line after the last table row.
    const QString expected = catalogueMarkdown() + u'\n';
    // When the variable is set, the region is replaced in place and the test returns without
    // comparing. The file was closed after reading, so it is reopened truncated for writing.
    if (qEnvironmentVariableIsSet("TESSARO_UPDATE_DOCS")) {
        QString updated = doc;
        updated.replace(begin + 1, end - begin - 1, expected);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(updated.toUtf8());
        return;
    }
    // The two sides are compared as std::string, so a mismatch prints both blocks in full.
    EXPECT_EQ(doc.mid(begin + 1, end - begin - 1).toStdString(), expected.toStdString())
        << "run test_core_protocol with TESSARO_UPDATE_DOCS=1 to regenerate docs/protocol.md";
}
