/*
 * Builds the name-to-code and code-to-text lookups of the hint table, either from prepared rows or
 * from a dataset, and answers lookups through one process-wide instance. Each row fill starts with
 * clear(), so a refill never mixes old and new rows. It also recomputes the network error code
 * from the new names.
 */
#include "client/remote/HintTable.h"

#include "client/remote/RemoteTexts.h"
#include "core/data/DataSet.h"

namespace tessaro::remote {

void HintTable::fill(const QList<HintRow> &rows, const QString &hintModuleName)
{
    clear();
    m_codeByName.reserve(rows.size());
    m_textByCode.reserve(rows.size());
    for (const HintRow &row : rows) {
        // The first row of a name or code wins, as with a list that is searched from the top.
        if (!row.name.isEmpty() && !m_codeByName.contains(row.name))
            m_codeByName.insert(row.name, row.code);
        if (!m_textByCode.contains(row.code))
            m_textByCode.insert(row.code, row.text);
    }
    m_hintModuleName = hintModuleName;
    m_loaded = true;
    m_networkErrorCode = codeOf(QLatin1String(NetworkConnectionErrorName));
}

bool HintTable::fill(const DataSet &table, const QString &hintModuleName, QString *error,
                     const QString &keyField, const QString &codeField, const QString &nameField)
{
    const int key = table.fieldIndex(keyField);
    const int code = table.fieldIndex(codeField);
    const int name = table.fieldIndex(nameField);
    // Names the first missing field, checked in key, code, name order. The current lookups are
    // left untouched.
    if (key < 0 || code < 0 || name < 0) {
        if (error) {
            const QString missing = key < 0 ? keyField : code < 0 ? codeField : nameField;
            *error = QStringLiteral("the hint table has no field %1").arg(missing);
        }
        return false;
    }
    QList<HintRow> rows;
    rows.reserve(table.rowCount());
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.isNull(r, key))
            continue;
        bool ok = false;
        // A key that does not read as an integer drops the row, just like a null key. For example,
        // "12" gives code 12, while "x" is skipped.
        const int value = table.keyText(r, key).toInt(&ok);
        if (!ok)
            continue;
        // The code field supplies the name and the name field supplies the text, matching
        // HintRow's name and text members.
        rows.append({value, table.keyText(r, code), table.keyText(r, name)});
    }
    fill(rows, hintModuleName);
    return true;
}

void HintTable::clear()
{
    m_codeByName.clear();
    m_textByCode.clear();
    m_hintModuleName.clear();
    m_networkErrorCode = -1;
    m_loaded = false;
}

int HintTable::codeOf(const QString &name) const
{
    // Result code 0 means success, so an empty name maps to it. An unknown name maps to -1.
    if (name.isEmpty())
        return 0;
    return m_codeByName.value(name, -1);
}

QString HintTable::textOf(int code) const
{
    // Code 0 is success and has no text.
    if (code == 0)
        return QString();
    const auto it = m_textByCode.constFind(code);
    if (it != m_textByCode.constEnd())
        return translated(*it);
    // For an unknown code, the translated hint module name, or the code frmInterfaceHint when that
    // name is empty, goes in brackets before the translated unknown-error text.
    const QString module = m_hintModuleName.isEmpty() ? QStringLiteral("frmInterfaceHint")
                                                      : translated(m_hintModuleName);
    return QStringLiteral("【") + module + QStringLiteral("】") + translated(QStringLiteral("未知错误。"));
}

HintTable &hintTable()
{
    // A function-local static is built on first use and shared by the four free lookups below.
    static HintTable table;
    return table;
}

int HintCodeOf(const QString &name)
{
    return hintTable().codeOf(name);
}

QString HintTextOf(int code)
{
    return hintTable().textOf(code);
}

QString HintTextOfName(const QString &name)
{
    return hintTable().textOf(hintTable().codeOf(name));
}

int NetworkConnectionErrorCode()
{
    return hintTable().networkConnectionErrorCode();
}

}
