#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace tessaro {

class DataSet;

// The counts the badges of the navigation maps show, one getter per module. The first getter
// registered for a module is the one used.
using RecordCountGetter = std::function<int(int moduleNo)>;

void RegisterRecordCountGetter(int moduleNo, RecordCountGetter getter);
bool HasRecordCountGetter(int moduleNo);
// The module's count; 0 without a getter.
int GetRecordCount(int moduleNo);
void ClearRecordCountGetters();

// The getters of the program (at login): birthdays of employees and customers, overdue customer
// contacts, stock outside its limits, goods expired or near expiry (all from the base-data
// library) and the unaudited documents of every module that requires an audit (asked from the
// server; a server that does not serve that count gives no badge and is not asked again).
void RegisterStandardRecordCountGetters();

// ---- the counting rules, over the rows of a table

// Rows whose "BirthDate" falls on `today` (29 February counts on 28 February in other years).
int CountBirthdays(const DataSet &rows, QDate today);
// Rows with a "NextContactDatetime" before `now` and "NextContactFinishFlag" false.
int CountOverdueContacts(const DataSet &rows, const QDateTime &now);
// Rows whose `quantityField` is below "MinQuantityLimit" or above "MaxQuantityLimit"; a limit
// counts only when it is above 0.
int CountStockOutOfLimits(const DataSet &rows, const QString &quantityField);
// Rows expired or near expiry at `today`: expiry = "ProductionDate" + shelf-life days (the row's
// "ShelfLifeDays", else shelfLifeOfRow(row)); near is at most 1 day left for shelf lives up to 10
// days, 3 days for shelf lives above 30 days, 2 days otherwise. Rows without a shelf life do not
// count.
int CountNearExpiry(const DataSet &rows, QDate today, const std::function<int(int row)> &shelfLifeOfRow = {});

}
