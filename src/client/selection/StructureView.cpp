/*
 * Builds a map from parent number to components out of the three component lists in the base-data
 * library, and shows it as a tree. fromLibrary reads each list's cached table and finds the parent
 * and child key columns through the list's two-key modules. It also finds the code, name, quantity
 * and source-type columns, then files every row under its parent number. ShowStructure builds that
 * map afresh on each call and hands buildStructureTree a lookup into it before showing the shared
 * tree window.
 */
#include "client/selection/StructureView.h"

#include "client/cache/BaseDataLibrary.h"
#include "client/selection/LibraryLookup.h"
#include "client/selection/TBaseDataWithTwoKeyFieldClass.h"
#include "client/windows/base/TranslateText.h"
#include "client/app/Modules.h"

namespace tessaro {

namespace {

// The list's field keyed by `keyField` whose source column in the referenced module is `source`.
int keyedColumn(const TModuleClass &list, const DataSet &rows, const QString &keyField, const QString &source)
{
    // Searches table 1 of the list module for the field that is keyed by keyField and sources
    // `source` from the referenced module. Both names are compared case-insensitively, and the
    // first match wins.
    for (const TModuleFieldClass *f : CurrentModuleRegistry()->moduleFields(list.ModuleNo, 1)) {
        if (f->KeyFieldName.compare(keyField, Qt::CaseInsensitive) == 0
            && f->keyNameInReferencedModule().compare(source, Qt::CaseInsensitive) == 0)
            return rows.fieldIndex(f->FieldName);
    }
    // -1 means no such field. The caller then leaves that text of every component empty.
    return -1;
}

}

StructureData StructureData::fromLibrary()
{
    StructureData data;
    // With no registry no module can be found, so an empty map is returned.
    if (!CurrentModuleRegistry())
        return data;
    const struct
    {
        const char *code;
        // Set only for the goods list; its parent numbers are negated when rows are filed.
        bool goods;
    } lists[] = {{"frmSelfMadeMaterialComponent", false}, {"frmOutsourcingMaterialComponent", false}, {"frmGoodsComponent", true}};
    for (const auto &l : lists) {
        const TModuleClass *module = GetModuleByCode(QString::fromLatin1(l.code));
        const auto m = module ? TBaseDataWithTwoKeyFieldClass::modulesOf(*module) : std::nullopt;
        const cache::BaseDataTable *table = module ? cache::baseDataLibrary().GetModuleTable(module->ModuleNo) : nullptr;
        // A list whose module is unknown, lacks two resolvable key fields, or whose table is not
        // open is skipped. The other lists still contribute.
        if (!m || !table || !table->isOpen())
            continue;
        DataSet rows = table->dataSet();
        // Completes the display columns from the library, so the code and name columns below have
        // text to read.
        completeFromLibrary(rows, module->ModuleNo, 1);
        const int parent = rows.fieldIndex(m->firstKeyField);
        const int child = rows.fieldIndex(m->secondKeyField);
        // Code and name are the list's fields keyed by the second key whose source is the second
        // module's code or name field. Without such a field the text stays empty.
        const int code = keyedColumn(*module, rows, m->secondKeyField, m->second->PrimaryCodeField);
        const int name = keyedColumn(*module, rows, m->secondKeyField, m->second->PrimaryNameField);
        const int quantity = rows.fieldIndex(u"Quantity");
        const int sourceType = rows.fieldIndex(u"MaterialSourceTypeName");
        // Only the two key columns are required; quantity and source type are optional.
        if (parent < 0 || child < 0)
            continue;
        for (int r = 0; r < rows.rowCount(); ++r) {
            const int parentNo = int(rows.integerValue(r, parent));
            StructureComponent c;
            c.no = int(rows.integerValue(r, child));
            c.code = code >= 0 ? rows.displayText(r, code) : QString();
            c.name = name >= 0 ? rows.displayText(r, name) : QString();
            c.quantity = quantity >= 0 ? rows.keyText(r, quantity) : QString();
            c.sourceTypeName = sourceType >= 0 ? rows.displayText(r, sourceType) : QString();
            // Example: a goods row with parent 15 is filed under -15, so a material numbered 15
            // keeps its own components. Repeated child numbers are all appended.
            data.add(l.goods ? -parentNo : parentNo, c);
        }
    }
    return data;
}

void ShowStructure(int itemNo, const QString &itemName)
{
    const StructureData data = StructureData::fromLibrary();
    TfrmTreeView &view = TfrmTreeView::instance();
    // The lookup captures the local map by reference, so it stays valid only until this function
    // returns.
    buildStructureTree(view.TreeViewBase(), itemNo, itemName, [&data](int no) { return data.componentsOf(no); });
    view.ShowTree(TranslateText("结构") + QStringLiteral("【") + itemName + QStringLiteral("】"), false);
}

}
