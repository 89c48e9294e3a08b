#pragma once

#include "core/metadata/RecordProperties.h"

#include <QString>
#include <QStringList>

namespace tessaro {

// Every property of a field record in declared order (I = Integer, B = Boolean, T = text).
#define TESSARO_MODULE_FIELD_PROPERTIES(I, B, T) \
    I(ModuleNo) I(TableNo) T(FieldName) I(SerialNo) T(FieldCaption) T(FieldDataTypeCode) B(IsUnique) \
    I(FieldUseTypeNo) T(FieldUseTypeCode) T(Hint) I(ColumnWidth) \
    B(ReadOnlyFlag) B(VisibleFlag) B(ReportVisibleFlag) B(PrintFlag) B(ColumnFixFlag) B(EditFlag) \
    B(RequiredFlag) B(BoldFlag) B(IsMainTableField) B(GroupByFlag) B(SumFlag) B(SearchFlag) \
    T(ControlTypeCode) T(OperatorTypeCode) B(FinanceFieldFlag) B(IsTempField) T(OriFieldName) \
    T(KeyFieldNameTableAlias) T(KeyFieldName) I(RefModuleNo) T(RefTableAlias) I(SourceModuleNo) \
    T(KeyFieldToSourceModule) T(DefaultValue) T(MinValue) T(MaxValue) I(ImageIndex) \
    I(SumFromModuleNo) I(ShowPriority) B(IsPercentageField) B(CopyLastValue) \
    B(CopyLastValueByEmployee) T(FileType)

// A field of a module table (table 1 = master, table 2 = detail). Plain storage created with
// every property zero, empty or false, except ImageIndex -1.
class TModuleFieldClass
{
public:
#define TESSARO_DECLARE_I(n) int n = 0;
#define TESSARO_DECLARE_B(n) bool n = false;
#define TESSARO_DECLARE_T(n) QString n;
    TESSARO_MODULE_FIELD_PROPERTIES(TESSARO_DECLARE_I, TESSARO_DECLARE_B, TESSARO_DECLARE_T)
#undef TESSARO_DECLARE_I
#undef TESSARO_DECLARE_B
#undef TESSARO_DECLARE_T

    TModuleFieldClass() { ImageIndex = -1; }

    static const PropertyTable<TModuleFieldClass> &properties();

    // The name of this field in its referenced module: OriFieldName without the part up to its
    // first "." when OriFieldName is set, else FieldName.
    QString keyNameInReferencedModule() const;
    // A column of its own: no reference, not produced by the query, no expression, a data type.
    bool isTableColumn() const;

    // KeyFieldName as a list of names (splitFieldNames). Parsed once when the registry is built
    // (freezeLists); a record changed afterwards is parsed again.
    QStringList keyFieldNames() const;
    void freezeLists();

private:
    QString m_keyFieldSource;
    QStringList m_keyFields;
};

}
