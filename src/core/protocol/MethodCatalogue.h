#pragma once

#include "core/protocol/WireType.h"

#include <QFlags>
#include <QLatin1StringView>
#include <QStringView>

#include <vector>

namespace tessaro::protocol {

// The catalogue of server methods: for every method its name, its parameters in wire order (name,
// type, direction), its result type, and what a client wrapper returns when the call fails.
// The server dispatches on it, the wire codec checks every body against it, the client wrappers
// and tessaro-call are built on it. The table itself is in MethodCatalogue.cpp.

// One positional parameter.
struct ParamInfo
{
    QLatin1StringView name;   // e.g. "intModuleNo"
    WireType type;            // never WireType::None
    Direction direction;
};

// The leading parameters a method starts with.
enum class Leading : std::uint8_t {
    None,            // no leading parameters
    Version,         // "V": intVersionNo (Integer, in/out)
    VersionAndCode,  // "V,C": intVersionNo (Integer, in/out), then intCode (Int64, in)
};

// Names of the leading parameters, positions 0 and 1.
inline constexpr QLatin1StringView VersionParamName("intVersionNo");
inline constexpr QLatin1StringView CodeParamName("intCode");

// The value a client wrapper returns when a call failed twice (after the connection error was
// shown). A refused call (4xx) returns the same value after showing the server's text.
enum class FailureValue : std::uint8_t {
    Nothing,           // the method has no result
    NetworkErrorCode,  // the code of the hint "NetworkConnectionError"
    Zero,              // 0, or a zero Currency
    False,
    True,
    EmptyText,
    // A non-empty text naming the failure. Used where an empty result text means success, so that
    // a failed call is never taken for an accepted one.
    FailureText,
    NullPacket,
    LocalTime,         // the local time cut to whole seconds
};

enum class MethodFlag : std::uint8_t {
    // The result is a code: 0 for success, otherwise the key of a row of "frmInterfaceHint".
    ResultIsHintCode = 0x01,
    // The wrapper shows the hint text of a result above 0 after each attempt.
    ShowsHintText = 0x02,
    // Called on another company's server for the supply chain; carries no session code.
    PartnerServer = 0x04,
    // Declared for completeness; no client flow calls it. A server may answer 501.
    NeverCalled = 0x08,
};
Q_DECLARE_FLAGS(MethodFlags, MethodFlag)

struct MethodInfo
{
    QLatin1StringView name;      // e.g. "ServerCheckDatabase"; matched case-sensitively
    int group;                   // 1 .. LastMethodGroup, see groupHeading()
    Leading leading;
    // Every wire position in order, the leading intVersionNo / intCode included, so that
    // params[i] describes position i of the request array.
    std::vector<ParamInfo> params;
    WireType result;             // WireType::None for a method without result
    FailureValue failure;
    MethodFlags flags;

    bool hasVersion() const { return leading != Leading::None; }
    bool hasCode() const { return leading == Leading::VersionAndCode; }
    bool has(MethodFlag flag) const { return flags.testFlag(flag); }
    int paramCount() const { return int(params.size()); }
    // Position of a parameter, or -1.
    int indexOf(QStringView paramName) const;
};

inline constexpr int LastMethodGroup = 12;

// All methods, grouped and in catalogue order. Built once, lives for the process.
const std::vector<MethodInfo> &allMethods();
// The method of that exact name, or nullptr.
const MethodInfo *findMethod(QStringView name);
// Heading of a method group, e.g. 2 -> "Account sets"; empty for an unknown group.
QLatin1StringView groupHeading(int group);

}

Q_DECLARE_OPERATORS_FOR_FLAGS(tessaro::protocol::MethodFlags)
