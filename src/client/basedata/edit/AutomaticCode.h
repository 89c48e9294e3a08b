#pragma once

#include <QString>

namespace tessaro {

class DataSet;

// The automatic code of a new base-data record and the characters a code may hold.

// The seed of automatic numbers by the key field's data type: "tinyint" 100, "smallint" 1000,
// any other 100000.
qint64 AutomaticCodeSeed(const QString &keyDataType);

// The next automatic code of a module with a single key field. `ownKey` above 0 is used as the
// number; otherwise the highest key number of `cachedRows` (column `keyColumn`), raised to at
// least the seed, plus 1. While a cached row already holds the code (column `codeColumn`), the
// code becomes number + "-" + 1, 2, 3 ...
QString NextAutomaticCode(const DataSet *cachedRows, int keyColumn, int codeColumn, const QString &keyDataType,
                          qint64 ownKey);

// True when the code holds anything but the printable characters "!" to "~", or " | ", or ",".
bool CodeHasInvalidCharacters(const QString &code);

}
