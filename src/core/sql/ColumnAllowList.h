#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace tessaro::sql {

// A column a condition, field list, ordering or grouping may name.
struct AllowedColumn
{
    QString alias;       // table alias of the statement ("a", "b", "r1" ...); empty for a name
                         // that stands on its own (a result column of a sub-query FROM)
    QString name;        // column name as the statement has it (its spelling is what is emitted)
    QString dataType;    // field data type code ("int", "nvarchar(3072)" ...); empty = unknown
    QString expression;  // optional trusted SQL (already in the target dialect) emitted in place
                         // of alias.name, e.g. the expression behind a computed report column
};

// The columns of one module statement that outside texts may name. Look-ups ignore ASCII case;
// the emitted SQL uses the spelling given here.
class ColumnAllowList
{
public:
    enum class Match { Found, Unknown, Ambiguous };

    ColumnAllowList() = default;
    // Accepts every syntactically valid column reference and emits it as written (quoted). Only
    // for texts the program itself owns (metadata expressions, conditions of its own making).
    static ColumnAllowList anyColumn();

    void add(const AllowedColumn &column);
    void add(const QString &alias, const QString &name, const QString &dataType = QString(),
             const QString &expression = QString());

    bool allowsAnyColumn() const { return m_any; }
    bool hasAlias(QStringView alias) const;
    const QList<AllowedColumn> &columns() const { return m_columns; }

    // A qualified reference must match alias and name. An unqualified one matches the column of
    // that name; when several tables have it, a column without alias wins, else it is ambiguous.
    Match find(QStringView qualifier, QStringView name, const AllowedColumn **found) const;

private:
    bool m_any = false;
    QList<AllowedColumn> m_columns;
    QHash<QString, QList<int>> m_byName;  // lower-case name -> indexes
};

}
