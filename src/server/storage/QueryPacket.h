#pragma once

#include "core/data/FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessaro::server {
class Statement;
}

namespace tessaro {
class PacketWriter;
}

namespace tessaro::server {

// Reads the rows of a prepared statement straight into a data packet (unpacked form), without a
// dataset in between. Field types come from the declared column types ("int", "numeric(18,2)",
// "datetime" ...); a computed column takes its type from the storage class of its first value.
// Money columns are read exactly and rounded half to even to the field's scale; dates stored as
// "YYYY-MM-DD HH:NN:SS" text become date-time values. At most `rowCap` rows are read (0 = no
// cap); `truncated` tells whether more were there.
struct QueryPacketResult
{
    QByteArray packet;
    int rows = 0;
    bool truncated = false;
};

QueryPacketResult queryToPacket(Statement &statement, int rowCap = 0);

// Adds the current row's value of column `col` as field `f` expects it: money read exactly and
// rounded half to even to the field's scale, stored date texts as date-times, NULL as null.
void addColumnValue(PacketWriter &w, const FieldDef &f, const Statement &st, int col);

// The field definitions the statement's columns get (used by queryToPacket; exposed for tests).
QList<FieldDef> columnFields(Statement &statement, bool haveRow);

// "YYYY-MM-DD", "YYYY-MM-DD HH:NN:SS" or with ".zzz": milliseconds since 1970-01-01 of the wall
// clock; nullopt for anything else.
std::optional<std::int64_t> parseStoredDateTime(const char *text, int length);

}
