#pragma once

#include "core/data/FieldDef.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tessaro {

class DataSet;

// The record rules about single cells that the edit windows, the client cache and the server's
// writer share: when a cell counts as empty, when two cells hold the same value, and how a
// cell reads as an exact number or a date. One home, so that a required field or an unchanged
// value means the same on both sides of the wire.

// Bool, Int32, Int64, Currency and Float64.
bool isNumericKind(FieldKind kind);
bool isIntegerKind(FieldKind kind);  // Int32 and Int64

// True when the cell is null, an empty (or blank) text, or, with `zeroIsEmpty`, the number 0
// (a Bool false, an integer, an amount or a float of 0).
bool isEmptyCell(const DataSet &data, int row, int column, bool zeroIsEmpty = false);

// Whether two cells hold the same value for the user's purposes: null equals an empty text;
// numbers compare by value whatever their kinds (exactly, floats within 1e-9 relative);
// date-times to the second; texts exactly; a text against a number or date is read as that
// kind.
bool sameCellValue(const DataSet &a, int rowA, int columnA, const DataSet &b, int rowB, int columnB);

// Exact value of an integer, Bool or Currency cell in ten-thousandths; nullopt for other kinds
// and on overflow.
std::optional<std::int64_t> cellUnits(const DataSet &data, int row, int column);
// A numeric cell as a double (for float columns and comparisons with them only).
double cellNumber(const DataSet &data, int row, int column);
// "YYYY-MM-DD", "YYYY-MM-DD HH:NN:SS" (also with "T", milliseconds, or without seconds) as
// milliseconds of the wall clock; nullopt for anything else.
std::optional<std::int64_t> parseCellDateText(const QString &text);

}
