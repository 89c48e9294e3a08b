#pragma once

#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tessaro {

// Builds the field lists of every module: the server's field rows ("frmModuleField") and around
// them the standard fields that each kind of module gets from the field templates (base data,
// inventory lists, material kinds, component and process lists, documents with their detail
// groups and closing fields). Each module is followed at once by its per-module derivation.
//
// A module's fields may be needed before its turn in module order (a reference group copies the
// key, code and name of the referenced module; a sub-module copies and edits fields of its
// parent): such a module is assembled on first need. A module met again while it is being
// assembled (a reference cycle) is used as far as it is built.
class FieldAssembler
{
public:
    FieldAssembler(ModuleRegistry &registry, const DataSet *moduleFieldRows);

    // Every module in module order.
    void assembleAll();
    // One module (with its derivation) unless it is done or being assembled.
    void ensureAssembled(int moduleNo);

    // The module table being built and the caller's SerialNo counter.
    struct Table
    {
        TModuleClass &module;
        int tableNo;
        int counter = 0;
    };

    // ---- shared steps (FieldAssemblyHelpers.cpp)
    // The order field template of that name copied under `name` (the template name when empty);
    // none (and a problem noted) when the template is missing.
    TModuleFieldClass *addTemplateField(Table &t, const QString &templateName, const QString &name = QString());
    TModuleFieldClass *addReportTemplateField(Table &t, const QString &templateName, const QString &name = QString());
    // A copy of `source` (properties as CopyModuleFieldProperties) under `name` (source's name
    // when empty).
    TModuleFieldClass *addCopy(Table &t, const TModuleFieldClass &source, const QString &name = QString());
    // A new field with nothing but its identity.
    TModuleFieldClass *addNew(Table &t, const QString &name);
    // A read-only display of `fieldName` of module `ref`, reached through ref's key.
    TModuleFieldClass *addReferencedField(Table &t, TModuleClass &ref, const QString &fieldName);
    // Inserts before `before` (at the front when it is the first field) and keeps the counter.
    TModuleFieldClass *insertBefore(Table &t, const QString &name, const TModuleFieldClass *before);
    // Makes a field a plain read-only text input of its own.
    void makeTempTextField(TModuleFieldClass &field, const QString &dataType);
    // The server's rows of the module table, each under its FieldName by the field-row rule.
    void addServerRows(Table &t);
    bool serverRowsHaveUseType(int moduleNo, int tableNo, const QString &useTypeCode) const;
    TModuleClass *moduleByCode(const char *code, const TModuleClass &forModule);
    TModuleClass *moduleByNo(int moduleNo, const TModuleClass &forModule, const char *role);
    TModuleFieldClass *fieldOf(TModuleClass &module, int tableNo, const QString &fieldName);

    // ---- R1, R2 (ReferenceGroups.cpp)
    struct ReferenceGroupOptions
    {
        QString namePrefix;      // before the referenced module's key, code and name field names
        QString captionPrefix;   // captions prefix + "序号" / "编号" / "名称"; empty: caption rule
        bool includeKey = false;
        bool includeCode = false;
        bool required = false;     // of the name field
        bool nameEditable = false; // the name field is not read-only
        bool print = false;
        bool groupBy = false;      // of the code field
    };
    struct ReferenceGroup
    {
        TModuleFieldClass *key = nullptr;
        TModuleFieldClass *code = nullptr;
        TModuleFieldClass *name = nullptr;
        QString keyFieldName;   // namePrefix + the referenced module's PrimaryKeyField
    };
    ReferenceGroup addReferenceGroup(Table &t, TModuleClass &ref, const ReferenceGroupOptions &options);
    void addSkuGroup(Table &t, bool withKeyFields, bool uniqueCodes);

    // ---- R3, R4, R5 (QuantityPriceGroups.cpp)
    void addQuantityGroup(Table &t, const QString &quantityCaption = QString());
    void addCurrentInventoryField(Table &t);
    void addPriceGroup(Table &t);

    // ---- G with G.a and G.b (BaseDataAssembly.cpp); K1, K2, K3 (BaseDataKinds.cpp)
    void assembleBaseData(TModuleClass &module);
    void addInventoryFields(Table &t);
    void addStandardTrio(Table &t);
    bool addMaterialSubModuleFields(Table &t);
    bool addComponentListFields(Table &t);
    bool addProcessListFields(Table &t);

    // ---- H (DocumentAssembly.cpp, DocumentDetailAssembly.cpp), S1-S5 (ClosingFields.cpp)
    void assembleDocument(TModuleClass &module);
    void assembleDetail(TModuleClass &module);
    void addUseTypeGroup(Table &t);
    void addClosingFields(TModuleClass &module);

    ModuleRegistry &registry() { return r; }

private:
    void assemble(TModuleClass &module);
    void problem(const TModuleClass &module, const QString &text);

    enum class State { InProgress, Done };

    ModuleRegistry &r;
    const DataSet *m_rows;
    QHash<qint64, QList<int>> m_rowIndex;   // (ModuleNo, TableNo) -> rows in SerialNo order
    QHash<int, State> m_state;
};

}
