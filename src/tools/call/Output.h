#pragma once

#include "core/data/DataSet.h"
#include "core/protocol/MethodCatalogue.h"
#include "core/protocol/Value.h"
#include "core/protocol/WireCodec.h"

#include <QJsonValue>
#include <QString>

namespace tessaro::call {

// A value as one line of text: integers and amounts in decimal, dates "YYYY-MM-DD HH:NN:SS",
// Booleans true/false, text as it is, packets summarised ("packet: 12 rows, 5 fields").
QString formatValue(const protocol::Value &value);

// A dataset as an aligned text table (header, rule, rows); nested packets are shown as
// "<packet N bytes>". Cells are the dataset's display texts.
QString formatTable(const DataSet &data);

// JSON forms: a dataset as {"fields":[{"name","type"}...], "rows":[[...], ...]} with numbers as
// JSON numbers where exact (amounts as strings to keep every digit), dates as text, blobs base64.
QJsonValue dataSetToJson(const DataSet &data);
QJsonValue valueToJson(const protocol::Value &value);

// The whole reply: every in/out parameter and the result, with packets unpacked and decoded.
QString formatReplyText(const protocol::MethodInfo &method, const protocol::Reply &reply);
QByteArray formatReplyJson(const protocol::MethodInfo &method, const protocol::Reply &reply);

}
