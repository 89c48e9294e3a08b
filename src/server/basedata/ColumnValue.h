#pragma once

#include "core/data/CellRules.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace tessaro {
class DataSet;
}

namespace tessaro::server {

class Statement;

// How a business-table column stores its values, from its declared data type ("int",
// "numeric(18,2)", "datetime", "nvarchar(3072)" ...).
struct ColumnType
{
    enum Class { Integer, Decimal, Float, Date, DateTime, Text, Blob };
    Class cls = Text;
    int scale = 0;          // decimal places of Decimal
    qint64 minInteger = 0;  // range of Integer columns
    qint64 maxInteger = 0;

    static ColumnType of(const QString &sqlType);
    bool isNumeric() const { return cls == Integer || cls == Decimal || cls == Float; }
};

// Values as the server stores them: null (an invalid QVariant), qint64 for integers, QString for
// decimals (their exact text, which SQLite reads as a number), dates ("YYYY-MM-DD HH:NN:SS") and
// texts, double for floats, QByteArray for blobs.
using StoredValue = QVariant;

// The stored form of a packet cell for a column of the given type. nullopt when the value does
// not fit the column (text in an integer column, a fraction in an integer column, a number out of
// range, an unreadable date); `error` then says why.
std::optional<StoredValue> storedValueOf(const DataSet &data, int row, int column, const ColumnType &type,
                                         QString *error);
// The stored form of one part of a key text ("12", "A-01").
std::optional<StoredValue> storedValueOfText(const QString &text, const ColumnType &type, QString *error);

void bindStored(Statement &statement, int position, const StoredValue &value);

// Cell emptiness and equality are the shared record rules of core/data/CellRules.h.

// A key part as text: integers in decimal, texts as they are, null as an empty text.
QString keyPartText(const DataSet &data, int row, int column);
QString storedKeyText(const StoredValue &value);

}
