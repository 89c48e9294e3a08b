/*
 * Builds and sends one call of a server method found through protocol::findMethod. The constructor
 * reserves the version and database-code slots. The typed adders then append parameters in
 * declared order and record the first type or count mistake in m_programError. The inOut adders
 * also remember where each reply value must be written. run() refuses a call that has a program
 * error or follows a termination request, and otherwise runStandard or runOnPartner makes at most
 * two attempts. acceptReply checks the server version and unpacks every packet before writing any
 * output; on failure, fail() stores the method's declared failure value and both record the
 * outcome on the connection.
 */
#include "client/remote/RemoteCall.h"

#include "client/remote/HintTable.h"
#include "client/remote/RemoteMessages.h"
#include "client/remote/RemoteTexts.h"
#include "core/data/PackData.h"
#include "core/util/DateFormat.h"
#include "client/app/LoginState.h"
#include "core/util/TDateTime.h"
#include "tessaro/version.h"

namespace tessaro::remote {

using protocol::CallOutcome;
using protocol::Direction;
using protocol::Value;
using protocol::WireType;

namespace {

QDateTime localTimeWholeSeconds()
{
    // The wall-clock conversion comes first, then the milliseconds are cut; for example,
    // 10:15:30.742 becomes 10:15:30.000.
    const QDateTime now = toWallClock(QDateTime::currentDateTime());
    return now.addMSecs(-now.time().msec());
}

// The supply-chain method that ends the exchange tells the user nothing about an unreachable
// partner beyond the connection test's own message.
bool showsPartnerAddress(const protocol::MethodInfo &method)
{
    return method.name != QLatin1StringView("InterfaceSupplyChain_SaveToForeignOrder_Confirm");
}

}

RemoteCall::RemoteCall(const char *methodName)
{
    m_method = protocol::findMethod(QString::fromLatin1(methodName));
    // An unknown method name is a programming error, and qFatal ends the process.
    if (!m_method)
        qFatal("RemoteCall: %s is not a server method", methodName);
    m_params.reserve(std::size_t(m_method->paramCount()));
    // Placeholders for intVersionNo and intCode; run() fills them.
    if (m_method->hasVersion())
        m_params.push_back(Value::fromInteger(ClientVersionNo));
    if (m_method->hasCode())
        m_params.push_back(Value::fromInt64(0));
}

RemoteCall &RemoteCall::add(WireType type, Value value)
{
    const std::size_t position = m_params.size();
    // Only the first mistake is recorded. The value is still appended, so later positions keep
    // counting.
    if (m_programError.isEmpty()) {
        if (position >= m_method->params.size()) {
            m_programError = QStringLiteral("%1: too many parameters").arg(QString(m_method->name));
        } else if (m_method->params[position].type != type) {
            m_programError = QStringLiteral("%1: parameter %2 (%3) is %4, not %5")
                                 .arg(QString(m_method->name))
                                 .arg(position)
                                 .arg(QString(m_method->params[position].name),
                                      QString(protocol::wireTypeName(m_method->params[position].type)),
                                      QString(protocol::wireTypeName(type)));
        }
    }
    m_params.push_back(std::move(value));
    return *this;
}

RemoteCall &RemoteCall::integer(std::int32_t value)
{
    return add(WireType::Integer, Value::fromInteger(value));
}

RemoteCall &RemoteCall::int64(qint64 value)
{
    return add(WireType::Int64, Value::fromInt64(value));
}

RemoteCall &RemoteCall::boolean(bool value)
{
    return add(WireType::Boolean, Value::fromBoolean(value));
}

RemoteCall &RemoteCall::text(const QString &value)
{
    return add(WireType::String, Value::fromString(value));
}

RemoteCall &RemoteCall::dateTime(const QDateTime &value)
{
    return add(WireType::DateTime, Value::fromDateTime(toTDateTime(value)));
}

RemoteCall &RemoteCall::currency(Currency value)
{
    return add(WireType::Currency, Value::fromCurrency(value));
}

RemoteCall &RemoteCall::packet(const QByteArray &unpacked)
{
    const QByteArray packed = PackData(unpacked);
    // When PackData returns a null array, the parameter goes out as an empty Value.
    return add(WireType::Packet, packed.isNull() ? Value() : Value::fromPacket(packed));
}

RemoteCall &RemoteCall::employeeNo()
{
    const std::size_t position = m_params.size();
    // The check is by parameter name. Beyond the declared count, add() reports the overflow
    // instead.
    if (m_programError.isEmpty() && position < m_method->params.size()
        && m_method->params[position].name != QLatin1StringView("intEmployeeNo"))
        m_programError = QStringLiteral("%1: parameter %2 is not intEmployeeNo").arg(QString(m_method->name)).arg(position);
    return integer(loginState().EmployeeNo);
}

RemoteCall &RemoteCall::inOut(std::int32_t &value)
{
    // The position is taken before add, so it is this value's index both in m_params and in the
    // reply's params.
    m_outputs.push_back({int(m_params.size()), &value});
    return add(WireType::Integer, Value::fromInteger(value));
}

RemoteCall &RemoteCall::inOut(qint64 &value)
{
    m_outputs.push_back({int(m_params.size()), &value});
    return add(WireType::Int64, Value::fromInt64(value));
}

RemoteCall &RemoteCall::inOut(bool &value)
{
    m_outputs.push_back({int(m_params.size()), &value});
    return add(WireType::Boolean, Value::fromBoolean(value));
}

RemoteCall &RemoteCall::inOut(QString &value)
{
    m_outputs.push_back({int(m_params.size()), &value});
    return add(WireType::String, Value::fromString(value));
}

RemoteCall &RemoteCall::inOut(Currency &value)
{
    m_outputs.push_back({int(m_params.size()), &value});
    return add(WireType::Currency, Value::fromCurrency(value));
}

RemoteCall &RemoteCall::inOutPacket(QByteArray &unpacked)
{
    m_outputs.push_back({int(m_params.size()), &unpacked});
    return packet(unpacked);
}

// This only records the partner; run() checks it against the method's PartnerServer flag.
RemoteCall &RemoteCall::onPartner(const QString &hostName, int portNo)
{
    m_partnerHost = hostName;
    m_partnerPort = portNo;
    m_hasPartner = true;
    return *this;
}

std::vector<Value> RemoteCall::requestParams() const
{
    // Works on a copy so the stored parameters stay unchanged, and reads the login's current
    // database code on each call.
    std::vector<Value> params = m_params;
    if (m_method->hasVersion())
        params[0] = Value::fromInteger(ClientVersionNo);
    if (m_method->hasCode())
        params[1] = Value::fromInt64(loginState().UserDatabaseCode);
    return params;
}

void RemoteCall::run()
{
    TfrmBaseClientDataConnection &connection = clientDataConnection();
    m_resultPacket = QByteArray();
    // This count check catches too few parameters, which add() cannot see.
    if (m_programError.isEmpty() && m_params.size() != m_method->params.size())
        m_programError = QStringLiteral("%1: %2 parameters given, %3 expected")
                             .arg(QString(m_method->name))
                             .arg(m_params.size())
                             .arg(m_method->params.size());
    // A method flagged PartnerServer requires onPartner(), and any other method must not have it.
    if (m_programError.isEmpty() && m_method->has(protocol::MethodFlag::PartnerServer) != m_hasPartner)
        m_programError = QStringLiteral("%1: the partner server is %2")
                             .arg(QString(m_method->name), m_hasPartner ? QStringLiteral("not used")
                                                                        : QStringLiteral("missing"));
    if (!m_programError.isEmpty()) {
        // Program errors are shown and end as Refused without any server being contacted.
        connection.messages().showError(m_programError);
        fail(CallStatus::Refused, m_programError);
        return;
    }
    // The program is ending because the server runs another version: no more calls.
    if (connection.terminationRequested()) {
        fail(CallStatus::VersionMismatch, QString());
        return;
    }
    if (m_hasPartner)
        runOnPartner();
    else
        runStandard();
}

void RemoteCall::runStandard()
{
    TfrmBaseClientDataConnection &connection = clientDataConnection();
    // Both attempts carry one id: when the first one's reply was lost, the server answers the
    // retry with that reply instead of running the call again.
    const QByteArray requestId = protocol::RpcTransport::newRequestId();
    // At most two attempts are made. Refused or a version mismatch ends the call on the first
    // attempt.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const CallOutcome out = connection.GetServerMethods().call(*m_method, requestParams(), requestId);
        QString reason = out.message;
        if (out.kind == CallOutcome::Kind::Refused) {
            // A refused call is the server's answer, not a transport failure, so it is not
            // retried.
            connection.messages().showError(out.message);
            fail(CallStatus::Refused, out.message);
            return;
        }
        if (out.kind == CallOutcome::Kind::Ok) {
            // A reply with an unreadable packet counts as ConnectionFailed and falls through to
            // the reconnect and retry.
            const CallStatus accepted = acceptReply(out.reply, &reason);
            if (accepted == CallStatus::Ok) {
                showHintOfResult();
                return;
            }
            if (accepted == CallStatus::VersionMismatch) {
                fail(CallStatus::VersionMismatch, reason);
                return;
            }
        }
        // No usable answer: a new connection for the next attempt.
        connection.close();
        // After the second failure, one error text is built from the connection's error and the
        // last reason. The failure value is then set and its hint shown: if NetworkConnectionError
        // has code 5, the result is 5 and hint 5's text is shown as well.
        if (attempt == 2) {
            connection.messages().showError(composeConnectionFailure(connection.ConnectionErrorText(), reason));
            fail(CallStatus::ConnectionFailed, reason);
            showHintOfResult();
            return;
        }
    }
}

void RemoteCall::runOnPartner()
{
    TfrmBaseClientDataConnection &connection = clientDataConnection();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Every attempt tests the partner first. An unreachable partner ends the call at once,
        // with no second attempt.
        if (!connection.TestServerConnection(m_partnerHost, m_partnerPort)) {
            if (showsPartnerAddress(*m_method))
                connection.messages().showError(composePartnerUnreachable(m_partnerHost, m_partnerPort));
            connection.ReconnectOwnServer();
            fail(CallStatus::ConnectionFailed, cannotConnectText());
            return;
        }
        const CallOutcome out = connection.GetServerMethods().call(*m_method, requestParams());
        QString reason = out.message;
        if (out.kind == CallOutcome::Kind::Refused) {
            connection.messages().showError(out.message);
            connection.ReconnectOwnServer();
            fail(CallStatus::Refused, out.message);
            return;
        }
        if (out.kind == CallOutcome::Kind::Ok) {
            const CallStatus accepted = acceptReply(out.reply, &reason);
            // Ok and VersionMismatch both end the call; only an unreadable reply is retried. This
            // path never shows the result's hint text.
            if (accepted != CallStatus::ConnectionFailed) {
                connection.ReconnectOwnServer();
                if (accepted == CallStatus::VersionMismatch)
                    fail(CallStatus::VersionMismatch, reason);
                return;
            }
        }
        // Every exit from this loop reconnects the own server, so later calls go there again.
        connection.close();
        connection.ReconnectOwnServer();
        if (attempt == 2) {
            connection.messages().showError(composeConnectionFailure(connection.ConnectionErrorText(), reason));
            fail(CallStatus::ConnectionFailed, reason);
            return;
        }
    }
}

CallStatus RemoteCall::acceptReply(const protocol::Reply &reply, QString *reason)
{
    TfrmBaseClientDataConnection &connection = clientDataConnection();
    if (m_method->hasVersion()) {
        // An empty reply counts as server version 0.
        const int serverVersion = reply.params.empty() ? 0 : reply.params[0].toInteger();
        if (!connection.CheckServerVersion(serverVersion)) {
            *reason = translated(QStringLiteral("服务器已经升级。"));
            return CallStatus::VersionMismatch;
        }
    }
    // Unpack everything first, so that a damaged packet leaves every output as it was.
    std::vector<QByteArray> unpacked(m_outputs.size());
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        // Only packet outputs are unpacked here; scalar outputs are converted in the second loop.
        if (!std::holds_alternative<QByteArray *>(m_outputs[i].target))
            continue;
        UnpackResult u = UnpackData(reply.params[std::size_t(m_outputs[i].position)].toPacket());
        if (!u.ok()) {
            *reason = QStringLiteral("unreadable packet %1: %2")
                          .arg(QString(m_method->params[std::size_t(m_outputs[i].position)].name), u.error);
            return CallStatus::ConnectionFailed;
        }
        unpacked[i] = std::move(u.data);
    }
    QByteArray resultPacket;
    // A packet result is returned through m_resultPacket, and m_result is left empty for it.
    if (m_method->result == WireType::Packet) {
        UnpackResult u = UnpackData(reply.result.toPacket());
        if (!u.ok()) {
            *reason = QStringLiteral("unreadable result packet: ") + u.error;
            return CallStatus::ConnectionFailed;
        }
        resultPacket = std::move(u.data);
    }

    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        const Value &v = reply.params[std::size_t(m_outputs[i].position)];
        std::visit(
            [&](auto *target) {
                using T = std::remove_pointer_t<decltype(target)>;
                // Each output is converted to the type its pointer was registered with. The last
                // branch is the QByteArray* case, which takes the data unpacked in the first loop.
                if constexpr (std::is_same_v<T, std::int32_t>)
                    *target = v.toInteger();
                else if constexpr (std::is_same_v<T, qint64>)
                    *target = v.toInt64();
                else if constexpr (std::is_same_v<T, bool>)
                    *target = v.toBoolean();
                else if constexpr (std::is_same_v<T, QString>)
                    *target = v.toString();
                else if constexpr (std::is_same_v<T, Currency>)
                    *target = v.toCurrency();
                else
                    *target = std::move(unpacked[i]);
            },
            m_outputs[i].target);
    }
    m_status = CallStatus::Ok;
    m_result = m_method->result == WireType::Packet ? Value() : reply.result;
    m_resultPacket = std::move(resultPacket);
    // Success also clears the connection's last failure.
    connection.setLastOutcome(CallStatus::Ok, QString());
    return CallStatus::Ok;
}

void RemoteCall::fail(CallStatus status, const QString &reason)
{
    m_status = status;
    m_result = failureValue(status, reason);
    m_resultPacket = QByteArray();
    clientDataConnection().setLastOutcome(status, reason);
}

void RemoteCall::showHintOfResult()
{
    if (!m_method->has(protocol::MethodFlag::ShowsHintText))
        return;
    // Result codes may be Integer or Int64. Positive codes are hint codes, while 0 (success) and
    // negative codes show nothing.
    const qint64 code = m_result.type() == WireType::Int64 ? m_result.toInt64() : m_result.toInteger();
    if (code > 0)
        clientDataConnection().messages().showError(HintTextOf(int(code)));
}

Value RemoteCall::failureValue(CallStatus status, const QString &reason) const
{
    using protocol::FailureValue;
    // The method's declared failure kind decides what a failed call returns, so callers can test
    // the usual result value.
    switch (m_method->failure) {
    case FailureValue::Nothing:
    case FailureValue::NullPacket:
        return Value();
    case FailureValue::NetworkErrorCode: {
        // This is -1 until the hint table is loaded or when the table lacks the name, so a failure
        // never reads as 0.
        const int code = NetworkConnectionErrorCode();
        return m_method->result == WireType::Int64 ? Value::fromInt64(code) : Value::fromInteger(code);
    }
    case FailureValue::Zero:
        return Value::zeroOf(m_method->result);
    case FailureValue::False:
        return Value::fromBoolean(false);
    case FailureValue::True:
        return Value::fromBoolean(true);
    case FailureValue::EmptyText:
        return Value::fromString(QString());
    case FailureValue::FailureText: {
        // Never empty: an empty text means success to the caller.
        if (status == CallStatus::Refused && !reason.isEmpty())
            return Value::fromString(reason);
        // Refused with a reason returns that reason, and VersionMismatch returns the version text.
        // Everything else, including Refused without a reason, returns the cannot-connect text.
        if (status == CallStatus::VersionMismatch)
            return Value::fromString(translated(QStringLiteral("服务器已经升级。")));
        return Value::fromString(cannotConnectText());
    }
    case FailureValue::LocalTime:
        // LocalTime methods fall back to the client's clock, cut to whole seconds.
        return Value::fromDateTime(toTDateTime(localTimeWholeSeconds()));
    }
    // Reached only for a failure kind the switch does not list.
    return Value();
}

}
