#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessaro {
class DataSet;
class ModuleRegistry;
}

namespace tessaro::sql {

// The base-data library as row completion reads it: one in-memory table per base-data module,
// keyed (DataSet::setKeyColumns) by the module's PrimaryKeyField.
class BaseDataLookup
{
public:
    virtual ~BaseDataLookup();
    // The library table of a module; none when the module has none.
    virtual const DataSet *libraryTable(int moduleNo) = 0;
};

struct RowCompletionOptions
{
    // The active language column ("English" ...); empty for Chinese.
    QString language;
    // "Today" of the derived columns (age, holding days); the current date when null.
    QDate today;
    // The document's master dataset, for keys a detail row does not hold (warehouse number).
    const DataSet *master = nullptr;
    // Called per row when more than 512 rows are completed: (rows done, rows in all).
    std::function<void(int, int)> progress;
};

// Fills the display columns of a dataset holding rows of one module table from the base-data
// library (Algorithm F): every reference chain by key look-ups, the "sum-from" lists, and the
// derived columns Age, IsPublicCustomer, HoldDays, CurrentAmount and CurrentInventoryQuantity.
// The chain records of a module table are built once and reused.
class RowCompletion
{
public:
    RowCompletion(const ModuleRegistry &registry, BaseDataLookup &library);
    ~RowCompletion();

    // Completes every row; a key "0" or empty and a key without a record leave the display
    // column empty. Returns the errors met (each once); the remaining rows are still completed.
    QStringList complete(DataSet &dataset, int moduleNo, int tableNo, const RowCompletionOptions &options = {});

private:
    struct Step
    {
        int moduleNo = 0;           // the referenced module (its library table)
        QString oriField;           // the column read in the referenced table
        QStringList keyFields;      // the local key fields of this step (alias part removed)
        bool translatable = false;  // oriField is the module's name field (a language column may exist)
    };
    struct Group
    {
        QString fieldName;          // the display column
        QList<Step> steps;
    };
    struct SumFrom
    {
        QString fieldName;
        QString keyField;
        int moduleNo = 0;
        QString firstKeyField;      // of the summed module
        QString summedField;        // the summed module's field listed
    };
    struct FieldLists
    {
        QList<Group> groups;
        QList<SumFrom> sums;
        QStringList problems;
    };
    const FieldLists &fieldLists(int moduleNo, int tableNo);
    QString resolve(const Group &group, const DataSet &dataset, int row, const QString &language);
    QString sumFromText(const SumFrom &sum, const DataSet &dataset, int row, const QString &language);

    const ModuleRegistry &m_registry;
    BaseDataLookup &m_library;
    QHash<qint64, FieldLists> m_cache;
};

}
