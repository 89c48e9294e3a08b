/*
 * Builds the SelectionSource a selection list reads. The module record gives the key, code and
 * name fields, the base-data library gives the rows, and the module's table-1 field definitions
 * give the shown and searched columns. setDefaultSelectionColumns fills whatever stays empty. An
 * installed provider replaces this whole lookup. The version is derived from the dataset's
 * structure revision, latest edit time and row count.
 */
#include "client/selection/SelectionSource.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/app/Modules.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {

SelectionSourceProvider &providerStorage()
{
    // Function-local static, created on first use and kept for the program's lifetime.
    static SelectionSourceProvider provider;
    return provider;
}

// Columns that select mode adds itself (ticks and the time of the last selection).
bool isSelectModeField(const QString &name)
{
    // Compared case-insensitively, so any spelling of these names is left out.
    return name.compare(u"CheckedFlag", Qt::CaseInsensitive) == 0
        || name.compare(u"SelectDatetime", Qt::CaseInsensitive) == 0;
}

}

QList<int> SelectionSource::keyColumns() const
{
    QList<int> result;
    if (!rows)
        return result;
    const QStringList names = keyFields.split(u',', Qt::SkipEmptyParts);
    for (const QString &n : names) {
        const int c = rows->fieldIndex(n.trimmed());
        // One unknown key field empties the whole list, so a partial key is never used.
        if (c < 0)
            return {};
        result.append(c);
    }
    return result;
}

QString SelectionSource::keyTextOf(int row) const
{
    const QList<int> columns = keyColumns();
    // keyColumns is recomputed from the field names on every call.
    if (!rows || columns.isEmpty() || row < 0 || row >= rows->rowCount())
        return QString();
    return rows->keyText(row, columns);
}

QString SelectionSource::displayNameOf(int row) const
{
    if (!rows || row < 0 || row >= rows->rowCount())
        return QString();
    // Name first, then code; an absent or null field falls through, and the key text comes last.
    for (const QString &field : {nameField, codeField}) {
        const int c = field.isEmpty() ? -1 : rows->fieldIndex(field);
        if (c >= 0 && !rows->isNull(row, c))
            return rows->displayText(row, c);
    }
    return keyTextOf(row);
}

void setDefaultSelectionColumns(SelectionSource &source)
{
    if (!source.rows)
        return;
    const DataSet &ds = *source.rows;
    // Columns given by the caller are kept. Defaults fill only empty lists, with raw field names
    // as captions and a width of 96.
    if (source.columns.isEmpty()) {
        for (int c = 0; c < ds.fieldCount(); ++c) {
            if (!ds.field(c).isHidden() && !isSelectModeField(ds.field(c).name))
                source.columns.append({c, ds.field(c).name, 96});
        }
    }
    if (source.searchColumns.isEmpty()) {
        for (const QString &f : {source.codeField, source.nameField}) {
            const int c = f.isEmpty() ? -1 : ds.fieldIndex(f);
            if (c >= 0 && !source.searchColumns.contains(c))
                source.searchColumns.append(c);
        }
        // Without code or name fields, every shown text column becomes searchable.
        if (source.searchColumns.isEmpty()) {
            for (const SelectionColumn &col : std::as_const(source.columns)) {
                if (ds.kind(col.column) == FieldKind::Text)
                    source.searchColumns.append(col.column);
            }
        }
    }
}

std::optional<SelectionSource> SelectionSourceOf(const QString &moduleCode)
{
    // An installed provider answers every lookup, std::nullopt included, and the registry is not
    // consulted.
    if (providerStorage())
        return providerStorage()(moduleCode);
    const TModuleClass *module = GetModuleByCode(moduleCode);
    if (!module || module->ModuleTypeCode != ModuleTypeCode::BaseData)
        return std::nullopt;
    const cache::BaseDataTable *table = cache::baseDataLibrary().GetModuleTable(module->ModuleNo);
    if (!table || !table->isOpen())
        return std::nullopt;

    SelectionSource source;
    source.moduleNo = module->ModuleNo;
    source.moduleCode = module->ModuleCode;
    source.moduleName = module->ModuleName;
    source.keyFields = module->PrimaryKeyField;
    source.codeField = module->PrimaryCodeField;
    source.nameField = module->PrimaryNameField;
    source.rows = &table->dataSet();
    source.version = table->dataSet().structureRevision() * 1000003ULL ^ quint64(table->maxEditDateMs())
        ^ (quint64(table->rowCount()) << 40);

    const DataSet &ds = table->dataSet();
    // Code and name fields are searched whatever their kind; build skips Blob and Bool columns
    // itself.
    for (const QString &f : {source.codeField, source.nameField}) {
        const int c = f.isEmpty() ? -1 : ds.fieldIndex(f);
        if (c >= 0)
            source.searchColumns.append(c);
    }
    int cursor = 0;
    // NextModuleField advances cursor through table 1's fields, and the loop ends when it returns
    // null.
    while (const TModuleFieldClass *field = NextModuleField(module->ModuleNo, 1, cursor)) {
        const int c = ds.fieldIndex(field->FieldName);
        // Fields absent from the rows, invisible ones and the select-mode fields are not shown.
        if (c < 0 || !field->VisibleFlag || isSelectModeField(field->FieldName))
            continue;
        source.columns.append({c, field->FieldCaption.isEmpty() ? field->FieldName : field->FieldCaption,
                               field->ColumnWidth > 0 ? field->ColumnWidth : 80});
        const bool partMatch = field->OperatorTypeCode == OperatorTypeCode::Contains
            || field->OperatorTypeCode == OperatorTypeCode::StartsWith
            || field->OperatorTypeCode == OperatorTypeCode::EndsWith;
        // The index matches substrings, so only text fields that the search panel matches by part
        // are added.
        if (field->SearchFlag && partMatch && ds.kind(c) == FieldKind::Text && !source.searchColumns.contains(c))
            source.searchColumns.append(c);
    }
    // Fills defaults only where the loop added nothing.
    setDefaultSelectionColumns(source);
    return source;
}

void setSelectionSourceProvider(SelectionSourceProvider provider)
{
    providerStorage() = std::move(provider);
}

}
