#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>

#include <cstdint>

namespace tessaro {
class ModuleRegistry;
}

namespace tessaro::sql {

// The three placeholder tables of every account-set database. They give the null-reference
// statements their typed NULL (or constant) display columns: "TempTable" has no rows and one
// column per data type, "TempTableCheckBox" the rows 0 and 1, "TempTableInteger" one row per
// integer default a reference field uses.
namespace PlaceholderTable {
inline const QString General = QStringLiteral("TempTable");
inline const QString CheckBox = QStringLiteral("TempTableCheckBox");
inline const QString CheckBoxColumn = QStringLiteral("CheckedFlag");
inline const QString Integer = QStringLiteral("TempTableInteger");
inline const QString IntegerColumn = QStringLiteral("SerialNo");
}

enum class PlaceholderKind : std::uint8_t { CheckBox, Integer, General };

// "bit" -> CheckBox; "int", "bigint", "smallint", "tinyint" -> Integer; anything else General.
PlaceholderKind placeholderKindOf(const QString &dataType);
// The column of "TempTable" for a data type: "DatetimeField", "DateField", otherwise the type
// without blanks and parentheses and with "," written "_" ("nvarchar3072", "numeric18_2").
// An empty or unreadable type gives "nvarchar3072".
QString placeholderColumnOf(const QString &dataType);

struct PlaceholderColumn
{
    QString name;
    QString dataType;
};

// What the placeholder tables must hold for a module metadata: the general table's columns
// (one per data type of the vocabulary and of every field), and the integer table's values
// (0, 1 and every integer default of an integer display or temporary field).
struct PlaceholderSeed
{
    QList<PlaceholderColumn> generalColumns;
    QList<std::int64_t> integers;
};
PlaceholderSeed placeholderSeed(const ModuleRegistry &registry);

}
