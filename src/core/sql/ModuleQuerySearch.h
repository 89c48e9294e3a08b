#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

namespace tessaro {
class DataSet;
class ModuleRegistry;
}

namespace tessaro::sql {

// One control of a search panel, as the search condition reads it (the window fills these
// from its generated controls, in panel order).
struct SearchControl
{
    enum class Kind {
        Edit,          // plain edit: its text
        ButtonEdit,    // pop-up edit: its text, and the selected record's key (Tag)
        DateEdit,      // date edit: its text
        DataComboBox,  // data-aware combo box: the selected item's key, else its text
        ComboBox,      // plain combo box: its text
        CheckBox,      // "1" when checked
        RadioGroup,    // the caption of the selected item ("" when none)
        Label,         // never contributes
    };
    Kind kind = Kind::Edit;
    QString helpKeyword;  // the field the control searches (a field of the module's table 1)
    bool visible = true;
    QString text;
    QString key;
    bool checked = false;
    QString caption;      // the control's caption (translated), for the readable summary
};

struct SearchCondition
{
    QString condition;  // "" when no control contributes
    QString summary;    // "并且【caption op value】" per contributing control (translated)
};

// The comparison a search operator code stands for: "like" with "%" before and/or after the
// value for the starts-with, contains and ends-with codes; any other code ("=", "<>" ...) as it is.
struct SearchComparison
{
    QString op;
    QString prefix;
    QString suffix;
};
SearchComparison SearchComparisonOf(const QString &operatorCode);
// One term of a search condition: "<name> <op> '<prefix><value><suffix>'", the text quoted by
// SqlLiteral::quotedText. The composer below and the inputs whose operator the user chose use it.
QString SearchTerm(const QString &name, const SearchComparison &comparison, const QString &value);
// A name of letters, digits and "_" only, which a table alias may qualify.
bool IsPlainIdentifier(const QString &name);

// The search condition of a search panel over module `moduleNo` (Algorithm C). With `dataset`
// null the condition is for SQL (names qualified by their table alias, expressions by their
// OriFieldName); with a dataset it is a filter of that dataset (a control naming a column the
// dataset lacks is dropped). The Between controls alternate ">=" and "<=" in panel order; an
// end date at midnight (or a date without time) searched with "<=" covers the whole day; a
// value is split at "," only when the control searches several key fields at once (composite
// keys), so a "," typed into a single-field search stays part of the value. `translate` turns
// Chinese texts of the summary into the user's language (identity when not given).
SearchCondition ComposeSearchCondition(const ModuleRegistry &registry, int moduleNo, const QList<SearchControl> &controls,
                                       const DataSet *dataset = nullptr,
                                       const std::function<QString(const QString &)> &translate = {});

// The value literal of a dataset cell (Algorithm D): "null" for NULL and blobs; numbers as
// locale-free text ("1.5"); Booleans "1"/"0"; dates "YYYY-MM-DD" and date-times
// "YYYY-MM-DD HH:NN:SS" quoted; texts quoted. `sql` selects single quotes with "'" doubled;
// otherwise double quotes with "\" and '"' escaped by "\", and 64-bit integers quoted too.
QString FieldValueLiteral(const DataSet &dataset, int row, int column, bool sql);

// The equality condition of a record over a comma list of fields: "f = v" joined with " and ";
// a NULL value is written "f is null", blob fields are left out, "Password" is written
// "[Password]". Fields the dataset lacks are left out.
QString RecordEqualityCondition(const DataSet &dataset, int row, const QString &fieldList);

// Joins an existing condition and a new one (Algorithm E): both trimmed; an empty new one leaves
// the existing; otherwise "(new)" or "(existing) and (new)", so an "or" keeps its meaning.
QString JoinConditions(QStringView existing, QStringView added);

}
