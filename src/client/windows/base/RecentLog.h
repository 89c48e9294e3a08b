#pragma once

#include <QList>
#include <QString>

namespace tessaro {

// Per-module memory kept in the recent-log files of the local data folder
// (LocalFolders::recentLogFolder()):
//
//   store                 file                              section            key
//   module view settings  RecentLog_ModuleValue.ini         <module number>    setting name
//   field value log       RecentLog_ModuleFieldValue.ini    <module>_<table>   field name
//   recent modules        RecentLog_ModuleValue.ini         RecentModule       ModuleNoList
//
// Setting names in use: "HideEmptyInputControl", "DBGridFontSize", "TypePanelWidth",
// "ContinueEdit", "BackgroundColorBegin", "BackgroundColorEnd". Booleans are written "1"/"0" and
// read false for "", "0", "false" (any case) and "否". The files are read anew on every call.

QString ReadModuleViewSetting(int moduleNo, const QString &name);
bool ReadModuleViewBool(int moduleNo, const QString &name);
bool WriteModuleViewSetting(int moduleNo, const QString &name, const QString &value);
bool WriteModuleViewBool(int moduleNo, const QString &name, bool value);

QString ReadFieldValueLog(int moduleNo, int tableNo, const QString &fieldName);
bool WriteFieldValueLog(int moduleNo, int tableNo, const QString &fieldName, const QString &value);

// The recent modules, most recent first. Numbers that are no longer module numbers (the module
// look-up does not know them) and repeated numbers are dropped on loading.
QList<int> LoadRecentModuleList();
bool SaveRecentModuleList(const QList<int> &moduleNos);
// Moves (or adds) a module to the front of the list and stores it.
bool MoveToFrontOfRecentModuleList(int moduleNo);

}
