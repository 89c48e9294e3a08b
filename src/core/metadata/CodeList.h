#pragma once

#include "core/data/DataSet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace tessaro {

// A vocabulary as lines number=code, built from one system table: the columns X + "No" and
// X + "Code" of the table of "frm" + X ("frmControlType" gives "ControlTypeNo" and
// "ControlTypeCode"). Missing columns leave the list empty.
class CodeList
{
public:
    CodeList() = default;

    // The list of a system table named `entryName` ("frm" + X), from its X+"No" and X+"Code"
    // columns (or X+"No" and `valueColumn` when given). Rows with a null number are skipped; the
    // first row of a number wins.
    static CodeList fromDataSet(const DataSet &dataSet, const QString &entryName,
                                const QString &valueColumn = QString());

    void add(int number, const QString &code);
    void clear();
    bool isEmpty() const { return m_lines.isEmpty(); }
    int count() const { return int(m_lines.size()); }

    // The code of a number; empty when the list has none.
    QString code(int number) const;
    // The number of a code (exact match, the first line that has it); 0 when unknown.
    int number(QStringView code) const;
    // Every number that has this code, in list order.
    QList<int> numbers(QStringView code) const;

    struct Line
    {
        int number = 0;
        QString code;
    };
    const QList<Line> &lines() const { return m_lines; }

private:
    QList<Line> m_lines;
    QHash<int, QString> m_codeOf;
    QHash<QString, int> m_numberOf;
};

}
