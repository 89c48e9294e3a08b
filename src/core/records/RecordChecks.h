#pragma once

#include "core/records/RelatedFields.h"

#include <QString>

#include <optional>

namespace tessaro {

class DataSet;
class ModuleRegistry;
class TModuleClass;

// The save checks of a base-data record as rules without widgets: each looks at one row of a
// dataset shaped like the module table and names the offending field together with the
// "SaveHint_*" hint the server gives for the same refusal. Edit windows word the finding and
// focus the field; the document windows, import and tests use the same rules.
//
// What a check is given. `existing`, when known, holds the module's stored rows (the client's
// library table); the checks that compare with other records skip without it.
struct RecordCheckInput
{
    const ModuleRegistry &registry;
    const TModuleClass &module;
    const DataSet &rows;
    int row = 0;
    int tableNo = 1;
    QString ownKey;                    // key text of the record as opened; empty for a new one
    const DataSet *existing = nullptr;
};

struct RecordCheckFailure
{
    enum class Rule {
        Required,         // a required field is empty (a reference: one of its key fields)
        RelatedRequired,  // a ticked check box needs a field that is empty
        BelowMinimum,     // smaller than the field's integer MinValue
        AboveMaximum,     // larger than the field's integer MaxValue
        ParentIsItself,   // a type is its own parent
        ParentCycle,      // a type would become its own ancestor
        NameInUse,        // a unique name another record has already
    };
    Rule rule = Rule::Required;
    QString field;     // the offending field (as named in the module's field records)
    QString hint;      // the server's "SaveHint_*" name for the same refusal
    QString value;     // the offending value as key text (ranges, names); the parent's key
    qint64 bound = 0;  // the minimum or maximum broken
    QString checkBox;  // RelatedRequired: the ticked check-box field
};

namespace RecordChecks {

// Every required field of the table has a value. An editable primary code is left out (the
// automatic code fills it later). A reference counts as empty when one of its key fields is
// null, blank or 0; other fields when null or blank.
std::optional<RecordCheckFailure> requiredFields(const RecordCheckInput &input);
// For every ticked check box of `related`, its required dependents have values.
std::optional<RecordCheckFailure> relatedFields(const RecordCheckInput &input, const QList<RelatedField> &related);
// Numbers keep the integer MinValue and MaxValue of their fields; compared exactly.
std::optional<RecordCheckFailure> ranges(const RecordCheckInput &input);
// A "ParentNo" that is the record itself, or (with `existing`) one of its descendants.
std::optional<RecordCheckFailure> parentNo(const RecordCheckInput &input);
// A unique primary name (IsUnique) that another existing record holds already.
std::optional<RecordCheckFailure> uniqueName(const RecordCheckInput &input);

// The checks above in the order a save runs them (required, related, ranges, name, parent).
std::optional<RecordCheckFailure> all(const RecordCheckInput &input, const QList<RelatedField> &related);

}

}
