#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

class DataSet;

// The program needs two system tables before it first talks to a server: the editions
// ("frmApplicationType", read at start) and the phrase table ("frmSystemLanguage", the language
// list of the server window). When their cache files are missing from the system-data folder,
// the start-up writes them from the authored system data that is installed with the program
// (the folder "systemdata/"); after the first login the system-data load replaces them with the
// server's copies. See docs/client-start.md.

// The system tables shipped as seed cache files.
QStringList SeedCacheTableNames();

// Where the authored system data is: the first of SystemDataSearchFolders() holding a
// "schema.sd"; empty when none does.
QString FindSystemDataSourceFolder();
// The folders searched, in order: $TESSARO_SYSTEMDATA_DIR when set, "systemdata" beside the
// program, "../share/tessaro/systemdata" from the program's folder, "systemdata" in every folder
// above the program's (a build inside the checkout), the checkout the program was built from (a
// build folder outside it), then the installed places under /usr/local/share and /usr/share.
QStringList SystemDataSearchFolders();

// Reads one system table of the authored folder: its columns from "schema.sd" (translated
// columns followed by their language copies), its rows from the table blocks and records of the
// module file "modules/*/<moduleCode>.sd". Empty text on success, else the reason.
QString ReadAuthoredSystemTable(const QString &sourceFolder, const QString &moduleCode, DataSet &out);

// Writes the seed cache file of every seed table that has no readable cache file in
// `cacheFolder`, atomically. `written` receives the names written. Empty text on success, else
// the reason of the first failure (the tables before it stay written).
QString InstallSeedCacheFiles(const QString &cacheFolder, const QString &sourceFolder,
                              QStringList *written = nullptr);

}
