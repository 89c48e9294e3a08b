#pragma once

#include "core/data/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro::sql {

// Locale-free texts of numbers and dates as they appear in statements and parameters. Nothing
// here reads the system locale: the decimal separator is always ".", dates are always
// "YYYY-MM-DD HH:NN:SS".
namespace SqlLiteral {

QString integerText(std::int64_t value);
// Shortest text that reads back to the same double ("0.1", "1e+20"); "nan"/"inf" give "".
QString doubleText(double value);
// Currency in its shortest exact decimal form ("12.5", "-0.0001", "3").
QString currencyText(Currency value);

// A plain decimal number: optional "-", digits, optionally "." and digits. No blanks, signs
// other than "-", exponents or separators.
bool isDecimalText(QStringView text);
// A plain integer that fits 64 bits (optional "-", digits).
std::optional<std::int64_t> integerOf(QStringView text);

// "YYYY-MM-DD HH:NN:SS" of a wall-clock value (milliseconds dropped); "" outside years 1..9999.
QString dateTimeText(std::int64_t msecs);
QString dateTimeText(const QDateTime &value);
// Reads a date literal of a condition: "YYYY-MM-DD", "YYYY-MM-DD HH:NN" or
// "YYYY-MM-DD HH:NN:SS" (blanks around it allowed). nullopt for anything else.
std::optional<std::int64_t> parseDateTimeLiteral(QStringView text);

// Single-quoted SQL text with every "'" doubled (standard SQL, valid in SQLite and PostgreSQL
// with standard_conforming_strings on). For program-made texts only: values that come from
// outside are bound as parameters instead. NUL characters are dropped (no engine keeps them).
QString quotedText(QStringView text);

}

}
