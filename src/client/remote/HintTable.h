#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace tessaro {
class DataSet;
}

namespace tessaro::remote {

// One row of the hint table "frmInterfaceHint": the integer result code (the module's key), the
// code name (its code field) and the message text (its name field).
struct HintRow
{
    int code = 0;
    QString name;
    QString text;
};

// The lookups over the hint table that turn result codes of the saving methods into texts.
// Empty until the system data is loaded; then every text of an unknown code is the unknown-code
// text and the network error code is -1, so that a failed call never reads as success (0).
class HintTable
{
public:
    // Field names of "frmInterfaceHint" as the system data defines them.
    static constexpr const char *DefaultKeyField = "InterfaceHintNo";
    static constexpr const char *DefaultCodeField = "InterfaceHintCode";
    static constexpr const char *DefaultNameField = "InterfaceHintName";
    // Name of the hint that marks a failed call.
    static constexpr const char *NetworkConnectionErrorName = "NetworkConnectionError";

    // Replaces the lookups. `hintModuleName` is the (untranslated) name of the hint module,
    // used in the unknown-code text; empty keeps the module code "frmInterfaceHint".
    void fill(const QList<HintRow> &rows, const QString &hintModuleName = QString());
    // From the rows of the hint table's dataset. Rows with a null key are
    // skipped; false with `error` set when a field is missing.
    bool fill(const DataSet &table, const QString &hintModuleName = QString(), QString *error = nullptr,
              const QString &keyField = QLatin1String(DefaultKeyField),
              const QString &codeField = QLatin1String(DefaultCodeField),
              const QString &nameField = QLatin1String(DefaultNameField));
    void clear();
    bool isLoaded() const { return m_loaded; }

    // 0 for an empty name, the code of a known name, -1 otherwise.
    int codeOf(const QString &name) const;
    // Empty for 0; the translated text of a known code; otherwise the unknown-code text
    // "【" + translated hint module name + "】" + "未知错误。".
    QString textOf(int code) const;
    // textOf(codeOf(name)).
    QString textOfName(const QString &name) const { return textOf(codeOf(name)); }
    // The code of "NetworkConnectionError": -1 until the table is loaded or when it lacks it.
    int networkConnectionErrorCode() const { return m_networkErrorCode; }

private:
    QHash<QString, int> m_codeByName;
    QHash<int, QString> m_textByCode;
    QString m_hintModuleName;
    int m_networkErrorCode = -1;
    bool m_loaded = false;
};

// The process-wide hint table, built at the end of the system-data load.
HintTable &hintTable();

// Look-ups on the process-wide table.
int HintCodeOf(const QString &name);
QString HintTextOf(int code);
QString HintTextOfName(const QString &name);
int NetworkConnectionErrorCode();

}
