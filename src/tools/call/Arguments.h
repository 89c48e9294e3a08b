#pragma once

#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/Value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaro::call {

// Reads one command-line argument as a value of a wire type:
//   Integer, Int64   decimal, optional sign
//   Boolean          true/false, 1/0, yes/no
//   String           taken as it is
//   DateTime         "YYYY-MM-DD", "YYYY-MM-DD HH:NN:SS" or a number of days since 1899-12-30
//   Currency         decimal with up to four places ("12.5", "-0.0001")
//   Packet           "null", or "@FILE": an unpacked packet file, packed before sending
// Returns nullopt and sets `error` for text that is not a value of the type.
std::optional<protocol::Value> parseArgument(protocol::WireType type, const QString &text, QString *error);

// The method's own parameters (without intVersionNo and intCode) from the arguments, in
// catalogue order. Trailing in/out parameters may be left out: they are sent as the zero of
// their type. Returns nullopt with `error` naming the parameter on a count or type error.
std::optional<std::vector<protocol::Value>> parseArguments(const protocol::MethodInfo &method, const QStringList &args,
                                                           QString *error);

// "intModuleNo Integer, strWhere String, intEditCount Integer in/out" — the method's own
// parameters, for messages and --describe.
QString describeParameters(const protocol::MethodInfo &method);

}
