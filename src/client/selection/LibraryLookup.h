#pragma once

#include "core/sql/ModuleQueryRowCompletion.h"

namespace tessaro {

// The process-wide base-data library as row completion reads it: a module's table (loaded when
// needed), none for modules without one.
class LibraryLookup : public sql::BaseDataLookup
{
public:
    const DataSet *libraryTable(int moduleNo) override;
};

// Fills the display columns (codes and names of references, chains included) of rows of a
// module table from the library; the errors met.
QStringList completeFromLibrary(DataSet &rows, int moduleNo, int tableNo);

}
