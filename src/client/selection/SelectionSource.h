#pragma once

#include "core/data/DataSet.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessaro {

// A column a selection list shows: a dataset column with its caption and width.
struct SelectionColumn
{
    int column = -1;
    QString caption;  // untranslated
    int width = 80;
};

// What a selection list needs to know of the module it selects from: the rows (the module's
// table of the base-data library, not copied), the key, code and name fields, the columns to
// show and the columns type-to-filter searches.
struct SelectionSource
{
    int moduleNo = 0;
    QString moduleCode;
    QString moduleName;   // untranslated
    QString keyFields;    // "GoodsNo"; key fields of several parts joined with ","
    QString codeField;
    QString nameField;
    const DataSet *rows = nullptr;
    // Changes whenever the rows may have changed (the search index is rebuilt then).
    quint64 version = 0;
    QList<SelectionColumn> columns;
    QList<int> searchColumns;

    bool isValid() const { return rows != nullptr && !moduleCode.isEmpty(); }
    // Dataset columns of the key fields; empty when one is missing.
    QList<int> keyColumns() const;
    // The key text of a row (key values joined with ",").
    QString keyTextOf(int row) const;
    // The display name of a row: the name field, else the code field, else the key.
    QString displayNameOf(int row) const;
};

// The columns a source shows when nothing else is known: every field that is not hidden, by its
// name; and the columns searched: the code and name fields, else every text column shown.
void setDefaultSelectionColumns(SelectionSource &source);

// The source of a module: its module record (installed registry) and its table of the base-data
// library (loaded when needed). Columns are the module's visible table-1 fields present in the
// rows, with their captions and widths; type-to-filter searches the code and name fields and the
// visible text fields that the search panel matches by part ("**ABC**", "ABC****", "****ABC").
// Nothing when the module is unknown, not base data, or its table cannot be had.
std::optional<SelectionSource> SelectionSourceOf(const QString &moduleCode);

// Replaces where SelectionSourceOf gets its sources (tests, benchmarks, windows that select from
// rows of their own). Null restores the registry and the library.
using SelectionSourceProvider = std::function<std::optional<SelectionSource>(const QString &moduleCode)>;
void setSelectionSourceProvider(SelectionSourceProvider provider);

}
