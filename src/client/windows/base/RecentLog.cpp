/*
 * Reads and writes per-module view settings, field-value logs and the recent-modules list in the
 * ini files named by LocalFolders. The section is the module number, or the module and table
 * numbers joined by "_". The recent list is one comma-separated value: loading cleans it, and
 * MoveToFrontOfRecentModuleList loads, edits and saves it whole.
 */
#include "client/windows/base/RecentLog.h"

#include "client/windows/base/ModuleLookup.h"
#include "client/app/IniAccess.h"
#include "client/app/LocalFolders.h"
#include "core/util/TextConversions.h"

#include <QStringList>

namespace tessaro {

namespace {

QString moduleValueIni()
{
    return LocalFolders::instance().recentLogModuleValueIni();
}

QString fieldValueIni()
{
    return LocalFolders::instance().recentLogModuleFieldValueIni();
}

const QString RecentModuleSection = QStringLiteral("RecentModule");
const QString RecentModuleKey = QStringLiteral("ModuleNoList");

}

QString ReadModuleViewSetting(int moduleNo, const QString &name)
{
    return ReadIniText(moduleValueIni(), QString::number(moduleNo), name);
}

bool ReadModuleViewBool(int moduleNo, const QString &name)
{
    return ReadIniBool(moduleValueIni(), QString::number(moduleNo), name);
}

bool WriteModuleViewSetting(int moduleNo, const QString &name, const QString &value)
{
    return WriteIniText(moduleValueIni(), QString::number(moduleNo), name, value);
}

bool WriteModuleViewBool(int moduleNo, const QString &name, bool value)
{
    return WriteModuleViewSetting(moduleNo, name, BoolToBitText(value));
}

QString ReadFieldValueLog(int moduleNo, int tableNo, const QString &fieldName)
{
    // Module 12 and table 3 use the section "12_3".
    return ReadIniText(fieldValueIni(), QString::number(moduleNo) + u'_' + QString::number(tableNo), fieldName);
}

bool WriteFieldValueLog(int moduleNo, int tableNo, const QString &fieldName, const QString &value)
{
    return WriteIniText(fieldValueIni(), QString::number(moduleNo) + u'_' + QString::number(tableNo), fieldName,
                        value);
}

QList<int> LoadRecentModuleList()
{
    QList<int> result;
    // Splitting an empty value gives one empty part, which fails toInt and is skipped, so a
    // missing key loads as an empty list.
    const QStringList parts = ReadIniText(moduleValueIni(), RecentModuleSection, RecentModuleKey).split(u',');
    for (const QString &part : parts) {
        bool ok = false;
        const int moduleNo = part.trimmed().toInt(&ok);
        // Order is kept and the first occurrence wins: "5, 7,5,x,9" loads as 5, 7, 9 when all
        // three are known modules.
        if (!ok || result.contains(moduleNo) || !FindModuleByNo(moduleNo))
            continue;
        result.append(moduleNo);
    }
    return result;
}

bool SaveRecentModuleList(const QList<int> &moduleNos)
{
    QStringList parts;
    for (int moduleNo : moduleNos)
        parts << QString::number(moduleNo);
    return WriteIniText(moduleValueIni(), RecentModuleSection, RecentModuleKey, parts.join(u','));
}

bool MoveToFrontOfRecentModuleList(int moduleNo)
{
    QList<int> list = LoadRecentModuleList();
    // removeAll before prepend keeps each number once: the list 3,5,8 with 5 becomes 5,3,8.
    list.removeAll(moduleNo);
    list.prepend(moduleNo);
    // Loading already dropped the numbers the look-up does not know, so this save also removes
    // them from the file.
    return SaveRecentModuleList(list);
}

}
