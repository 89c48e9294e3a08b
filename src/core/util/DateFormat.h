#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace tessaro {

// The system writes and reads dates and times in fixed formats, independent of the locale:
// short and long date "YYYY-MM-DD", short and long time "hh:nn:ss" (24-hour clock), date
// separator "-", time separator ":". Edit dates exchanged for synchronisation use
// "YYYYMMDD HH:NN:SS".
inline constexpr const char *ShortDateFormat = "YYYY-MM-DD";
inline constexpr const char *LongDateFormat = "YYYY-MM-DD";
inline constexpr const char *ShortTimeFormat = "hh:nn:ss";
inline constexpr const char *LongTimeFormat = "hh:nn:ss";
inline constexpr const char *DateTimeFormat = "YYYY-MM-DD HH:NN:SS";
inline constexpr const char *SyncDateTimeFormat = "YYYYMMDD HH:NN:SS";
inline constexpr QChar DateSeparator = u'-';
inline constexpr QChar TimeSeparator = u':';

// Date-times in the system are wall-clock values without a time zone (the server's clock as it
// reads). They are held as QDateTime with Qt::UTC so that arithmetic never shifts across a
// daylight-saving change. makeDateTime builds such a value; toWallClock turns any QDateTime into
// one with the same date and time of day.
QDateTime makeDateTime(QDate date, QTime time = QTime(0, 0));
QDateTime toWallClock(const QDateTime &value);

// Formatting. An invalid value, or a year outside 1..9999, gives an empty text. Milliseconds are
// dropped (not rounded).
QString formatDate(QDate date);                      // "2024-05-01"
QString formatTime(QTime time);                      // "08:05:09"
QString formatDateTime(const QDateTime &value);      // "2024-05-01 08:05:09"
QString formatSyncDateTime(const QDateTime &value);  // "20240501 08:05:09"

// Strict parsing: exactly the format, every field with all its digits, a real calendar date and
// a time of 00:00:00..23:59:59; no blanks, signs or other separators.
std::optional<QDate> parseDate(QStringView text);
std::optional<QTime> parseTime(QStringView text);
std::optional<QDateTime> parseDateTime(QStringView text);
std::optional<QDateTime> parseSyncDateTime(QStringView text);

}
