#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace tessaro::entry {

// Rows of a base-data library table by a code column, compared without case (SKUs, unique codes,
// item codes as scanned or typed). One index per module and column, built on the first look-up
// and dropped when the library changes the table's rows.
class CodeIndex
{
public:
    // Row of the code in the module's library table (loaded when needed); -1 when none.
    static int find(int moduleNo, const QString &column, QStringView code);
    // Drops every index (tests, and after the library was replaced).
    static void clear();
};

}
