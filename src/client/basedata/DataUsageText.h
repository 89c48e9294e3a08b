#pragma once

#include <QString>

namespace tessaro {

// The message of a refused delete or of a record in use (InterfaceDeleteBaseData,
// CheckDataUsage): the hint text of `code`, then the using module's name and what a user
// recognises of the using record: for base data its code and name (found in the library), for
// other rows each part of the key as the module it names with that record's code and name
// ("仓库 01 总仓，商品 JX000002 衬衫，颜色 03 红色，尺码 M") — module names and field captions
// from the module records, translated. Internal keys show only when nothing else is known.
QString DataUsageMessage(int code, int usingModuleNo, const QString &usingKey);

}
