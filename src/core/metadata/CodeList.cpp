/*
 * Builds and queries number-to-code lists. fromDataSet reads each row through add, which keeps the
 * lines in insertion order and maintains two hash indexes beside them. A repeated number is
 * ignored, while a repeated code keeps all of its lines. For a repeated code, number() answers
 * with the first line that has it, and numbers() scans the lines to return every one.
 */
#include "core/metadata/CodeList.h"

#include "core/metadata/FillFromDataSetRow.h"

namespace tessaro {

CodeList CodeList::fromDataSet(const DataSet &dataSet, const QString &entryName, const QString &valueColumn)
{
    CodeList list;
    const QString stem = entryName.mid(3);
    const int noColumn = dataSet.fieldIndex(stem + QLatin1String("No"));
    const int codeColumn = dataSet.fieldIndex(valueColumn.isEmpty() ? stem + QLatin1String("Code") : valueColumn);
    if (noColumn < 0 || codeColumn < 0)
        return list;
    for (int row = 0; row < dataSet.rowCount(); ++row) {
        if (dataSet.isNull(row, noColumn))
            continue;
        list.add(detail::cellAsInteger(dataSet, row, noColumn), detail::cellAsText(dataSet, row, codeColumn));
    }
    return list;
}

void CodeList::add(int number, const QString &code)
{
    // The number index decides duplicates, so a second row with the same number leaves m_lines,
    // m_codeOf and m_numberOf unchanged.
    if (m_codeOf.contains(number))
        return;
    m_lines.append({number, code});
    m_codeOf.insert(number, code);
    if (!m_numberOf.contains(code))
        m_numberOf.insert(code, number);
}

void CodeList::clear()
{
    m_lines.clear();
    m_codeOf.clear();
    m_numberOf.clear();
}

QString CodeList::code(int number) const
{
    return m_codeOf.value(number);
}

int CodeList::number(QStringView code) const
{
    return m_numberOf.value(code.toString(), 0);
}

// A linear scan of m_lines, so the result keeps list order, which a hash lookup would not.
QList<int> CodeList::numbers(QStringView code) const
{
    QList<int> result;
    for (const Line &line : m_lines) {
        if (line.code == code)
            result.append(line.number);
    }
    return result;
}

}
