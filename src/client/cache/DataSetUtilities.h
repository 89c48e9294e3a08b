#pragma once

#include "core/data/DataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tessaro::cache {

// Helpers over datasets that the windows, the query code and the library share. Field lists
// are texts of field names joined with "," (blanks around names are ignored).

// Column numbers of the listed fields in list order. An unknown name ends the list there (the
// columns before it are returned); `complete`, when given, tells whether every name was found.
QList<int> columnsOf(const DataSet &dataSet, QStringView fieldList, bool *complete = nullptr);

// Key text of a row for a field list: the fields' key texts (DataSet::keyText: decimal numbers,
// dates "YYYY-MM-DD HH:NN:SS") joined with ","; an unknown field ends the text silently.
QString keyTextOf(const DataSet &dataSet, int row, QStringView fieldList);

// Key text -> row number for every row, rows in dataset order; the first row of a key wins.
QHash<QString, int> keyHashOf(const DataSet &dataSet, QStringView fieldList);

// Rows whose key text for the field list equals `keyText`, in dataset order (the row walk).
RowList rowsWithKey(const DataSet &dataSet, QStringView fieldList, QStringView keyText);

// Sorts the rows of the dataset in place by an order text "Name1 desc,Name2" (direction
// upper-cased, "ASC" when missing); stable. An empty text leaves the order. Refused (a message)
// for an unknown field or direction and for a dataset with pending changes.
QString sortDataSet(DataSet &dataSet, QStringView orderText);
// The same with parsed keys. `reordered`, when given, tells whether any row moved.
QString sortDataSet(DataSet &dataSet, const QList<SortKey> &keys, bool *reordered = nullptr);
// True when every row is in order for the keys (or in order with equal neighbours).
bool isSorted(const DataSet &dataSet, const QList<SortKey> &keys);

// The field definitions of the source (every field, or the listed ones in list order; unknown
// names are skipped) as a new empty dataset; the target's rows and fields are replaced.
void copyStructure(const DataSet &source, DataSet &target, QStringView fieldList = {});
// Appends every row of the source with the values of its same-named columns; the target's other
// columns stay null. Returns the number of rows appended.
int copyRows(const DataSet &source, DataSet &target);

// Copies one cell into a column of the same or another kind: same kinds directly, others through
// their value (false when the value cannot be held, the target cell is then left alone).
bool copyCell(const DataSet &source, int sourceRow, int sourceColumn, DataSet &target, int targetRow,
              int targetColumn);

// Field equality: both NULL are equal, one NULL is not; integer kinds as 64-bit integers, Booleans
// as Booleans, date-times by their text "YYYY-MM-DD HH:NN:SS", floating and money kinds as amounts
// of four decimal places, everything else as text.
bool fieldsEqual(const DataSet &a, int rowA, int columnA, const DataSet &b, int rowB, int columnB);

// Copies a value into another dataset's column (same or another name), only when the target
// column exists, is not read-only and holds a different value. True when it wrote.
bool copyFieldValue(const DataSet &source, int sourceRow, const QString &sourceField, DataSet &target,
                    int targetRow, const QString &targetField = QString());
// Pairwise over two comma lists of names (the second list may be empty: same names). Returns how
// many cells were written.
int copyFieldValues(const DataSet &source, int sourceRow, QStringView sourceFields, DataSet &target,
                    int targetRow, QStringView targetFields = {});
// Every same-named column of the row. Returns how many cells were written.
int copyRowValues(const DataSet &source, int sourceRow, DataSet &target, int targetRow);

// Sets a field from a text:
// - an empty text writes NULL;
// - integer kinds: a text that is no integer writes 0;
// - Boolean: TextToBool;
// - date-time: read like a typed date (core/util parseDateValue); a text that is no date leaves
//   the field and gives false;
// - floating and money kinds: a text that is no number writes 0 when `zeroWhenInvalid`, else the
//   field is left and the result is false;
// - texts as they are. Read-only fields are written all the same.
bool setFieldFromText(DataSet &dataSet, int row, int column, const QString &text, bool zeroWhenInvalid = true);
// Adds the number a text holds to a numeric field (NULL counts as 0); a text that is no number
// (or a sum that does not fit) changes nothing and gives false.
bool addNumberText(DataSet &dataSet, int row, int column, QStringView text);
// Appends a text to a text field with a separator (the separator only when the field was not
// empty).
void appendFieldText(DataSet &dataSet, int row, int column, QStringView separator, QStringView text);

// Zero as NULL: writing 0 to an integer or money field writes NULL instead.
void setIntegerOrNull(DataSet &dataSet, int row, int column, qint64 value);
void setCurrencyOrNull(DataSet &dataSet, int row, int column, Currency value);
// The reverse: a NULL integer, 64-bit, Boolean or money field becomes 0 (false).
void nullToZero(DataSet &dataSet, int row, int column);

}
