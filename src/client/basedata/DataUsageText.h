#pragma once

#include <QString>

namespace tessaro {

// The message of a refused delete or of a record in use (InterfaceDeleteBaseData,
// CheckDataUsage): the hint text of `code`, then the using module's name and, for base data, the
// using record's code (found in the library) — module names and field captions from the module
// records, translated.
QString DataUsageMessage(int code, int usingModuleNo, const QString &usingKey);

}
