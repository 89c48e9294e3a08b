#pragma once

#include <QByteArray>
#include <QString>

namespace tessaro {
class TModuleClass;
}

namespace tessaro::server {

class CallContext;
struct TableSpec;

// A module whose master table clients keep in sync; `table` is none when clients do not
// synchronise it (system modules, tables without EditDate or key).
struct SyncTarget
{
    const TModuleClass *module = nullptr;
    const TableSpec *table = nullptr;
};

// Refuses an unknown module number with 400.
SyncTarget syncTarget(CallContext &c, int moduleNo);
// The stored-date lower bound of "changed since" a client's "YYYYMMDD HH:NN:SS" (minus the
// overlap); refuses another format with 400.
QString lowerBound(CallContext &c, const QString &editDate);
// The packed rows of table 0 (deletions) or 1 (changes) of a synchronised module since `since`.
QByteArray syncPacket(CallContext &c, const SyncTarget &target, int tableIndex, const QString &since);
// The same, unpacked (for nesting in a combined reply).
QByteArray syncRows(CallContext &c, const SyncTarget &target, int tableIndex, const QString &since);

}
