#pragma once

#include "client/remote/ServerConnection.h"
#include "core/data/Currency.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace tessaro::remote {

// One call of a server method through the standard wrapper. A typed wrapper names the method,
// adds the method's own parameters in catalogue order and runs it:
//
//   RemoteCall call("SaveBaseData");
//   call.integer(moduleNo).packet(original).packet(edited).inOut(key).inOut(secondKey).employeeNo();
//   call.run();
//   return call.integerResult();
//
// The leading intVersionNo and intCode are filled in by the call (the client's interface version
// and the session code of the login). Outgoing packets are given unpacked and packed here;
// incoming packets are unpacked before they are handed on.
//
// run():
//  - calls the method on the process-wide connection; after a connection failure (no answer,
//    a 5xx, an unreadable reply) it closes the connection and tries once more without a message;
//    after the second failure it shows the connection error once;
//  - a refusal (4xx) shows the server's text once and is not repeated;
//  - checks the interface version of every reply of a method that carries one; a different
//    version shows the upgrade message and asks the program to end, and nothing of that reply is
//    used;
//  - in/out parameters take the server's values only after a successful call and keep what the
//    caller passed otherwise;
//  - on failure the result is the failure value of the method's kind (catalogue);
//  - for the saving methods that show hint texts, a result code above 0 shows its hint text as an
//    error after the attempt that returned it, and a failed call shows the text of the network
//    error code after the connection error;
//  - the supply-chain methods run on a partner's server (onPartner) and the connection always
//    points at the own server again afterwards.
class RemoteCall
{
public:
    // The method must be in the catalogue (a programming error otherwise).
    explicit RemoteCall(const char *methodName);

    // ---- in parameters, in catalogue order
    RemoteCall &integer(std::int32_t value);
    RemoteCall &int64(qint64 value);
    RemoteCall &boolean(bool value);
    RemoteCall &text(const QString &value);
    RemoteCall &dateTime(const QDateTime &value);
    RemoteCall &currency(Currency value);
    // An unpacked packet; a null or empty one is sent as a null packet.
    RemoteCall &packet(const QByteArray &unpacked);
    // intEmployeeNo filled with the logged-in employee.
    RemoteCall &employeeNo();

    // ---- in/out parameters: sent as they are, set to the server's values after a success
    RemoteCall &inOut(std::int32_t &value);
    RemoteCall &inOut(qint64 &value);
    RemoteCall &inOut(bool &value);
    RemoteCall &inOut(QString &value);
    RemoteCall &inOut(Currency &value);
    RemoteCall &inOutPacket(QByteArray &unpacked);

    // The partner server of a supply-chain method.
    RemoteCall &onPartner(const QString &hostName, int portNo);

    void run();

    CallStatus status() const { return m_status; }
    bool ok() const { return m_status == CallStatus::Ok; }
    // The result, or the failure value of the method's kind.
    const protocol::Value &result() const { return m_result; }
    std::int32_t integerResult() const { return m_result.toInteger(); }
    qint64 int64Result() const { return m_result.toInt64(); }
    bool booleanResult() const { return m_result.toBoolean(); }
    QString textResult() const { return m_result.toString(); }
    Currency currencyResult() const { return m_result.toCurrency(); }
    double dateTimeResult() const { return m_result.toDateTime(); }
    // The unpacked result packet; null for a null packet and on failure.
    QByteArray packetResult() const { return m_resultPacket; }

    const protocol::MethodInfo &method() const { return *m_method; }

private:
    using Target = std::variant<std::int32_t *, qint64 *, bool *, QString *, Currency *, QByteArray *>;
    struct Output
    {
        int position;
        Target target;
    };

    RemoteCall &add(protocol::WireType type, protocol::Value value);
    void runStandard();
    void runOnPartner();
    // Checks the version and unpacks the packets of a reply. Ok, VersionMismatch, or
    // ConnectionFailed with `reason` for a packet that does not unpack.
    CallStatus acceptReply(const protocol::Reply &reply, QString *reason);
    void fail(CallStatus status, const QString &reason);
    void showHintOfResult();
    std::vector<protocol::Value> requestParams() const;
    protocol::Value failureValue(CallStatus status, const QString &reason) const;

    const protocol::MethodInfo *m_method = nullptr;
    std::vector<protocol::Value> m_params;
    std::vector<Output> m_outputs;
    QString m_programError;
    QString m_partnerHost;
    int m_partnerPort = 0;
    bool m_hasPartner = false;

    CallStatus m_status = CallStatus::ConnectionFailed;
    protocol::Value m_result;
    QByteArray m_resultPacket;
};

}
