#pragma once

#include "core/metadata/CodeList.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleFieldClass.h"
#include "core/metadata/ModuleFieldList.h"
#include "core/metadata/ModuleSQLClass.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro {

// The module metadata of one system: the module, field and SQL records and the stores built
// with them (code vocabularies, field templates, scan list, audit-flag and finish-flag names,
// approval field lists). The client builds one after login, the server one at start, both from
// the same system tables (BuildModuleRegistry, ModuleRegistryBuild.h); the registry owns every
// record in it and is read-only once built. Lookups never raise: a miss gives none (nullptr),
// an empty text or 0.
class ModuleRegistry
{
public:
    ModuleRegistry();
    ~ModuleRegistry();
    ModuleRegistry(const ModuleRegistry &) = delete;
    ModuleRegistry &operator=(const ModuleRegistry &) = delete;

    // ---------------------------------------------------------------- modules
    // Appends a module record (the module list is in ascending ModuleNo); indexes it by number
    // and code (the first record of a number or code keeps the index).
    TModuleClass *AddModule(std::unique_ptr<TModuleClass> module);
    int moduleCount() const { return int(m_modules.size()); }
    TModuleClass *moduleAt(int index) const { return m_modules[std::size_t(index)].get(); }
    QList<TModuleClass *> modules() const;

    // None when ModuleNo is below 1 or unknown.
    TModuleClass *GetModuleByNo(int moduleNo) const;
    // None when the code is unknown (or no module was added yet).
    TModuleClass *GetModuleByCode(QStringView moduleCode) const;
    int ModuleNoOfCode(QStringView moduleCode) const;       // 0 when unknown
    QString ModuleCodeOf(int moduleNo) const;
    QString ModuleNameOf(int moduleNo) const;               // untranslated; callers translate
    int ModuleImageIndexOf(int moduleNo) const;             // -1 when unknown
    QString ModuleTypeCodeOf(int moduleNo) const;           // empty for 0 and unknown numbers
    // The SQL record's TableName, else the module's TableName (table 1) or DetailTableName.
    QString TableNameOf(int moduleNo, int tableNo) const;
    QString PrimaryKeyFieldOf(int moduleNo) const;

    // The parent module (ParentModuleNo), none when it names no module.
    TModuleClass *parentOf(const TModuleClass &module) const;
    // "frmPayToSupplierOrder" or "frmCustomerPayOrder".
    bool isPaymentModule(const TModuleClass &module) const;
    // DetailTableName set and different from the parent module's DetailTableName.
    bool hasOwnDetailTable(const TModuleClass &module) const;
    // DetailTableName set, a parent, and the parent's DetailTableName differs.
    bool isParentLinkedDetail(const TModuleClass &module) const;

    // ---------------------------------------------------------------- fields
    TModuleFieldClass *GetModuleField(int moduleNo, int tableNo, QStringView fieldName) const;
    // Cursor walk over one module table (or, with ModuleNo or TableNo 0 or less, every field).
    TModuleFieldClass *NextModuleField(int moduleNo, int tableNo, int &cursor) const;
    QList<TModuleFieldClass *> moduleFields(int moduleNo, int tableNo) const;
    int moduleFieldCount(int moduleNo, int tableNo) const;
    TModuleFieldClass *lastModuleField(int moduleNo, int tableNo) const;
    const ModuleFieldList &fieldList() const { return m_fields; }

    // Appends a field to the module table with the caller's counter (incremented, becomes the
    // SerialNo). None when the table already has a field of that name.
    TModuleFieldClass *AddModuleField(int moduleNo, int tableNo, const QString &fieldName, int &counter);
    // Inserts a field directly after `after` and renumbers the later fields of that table.
    TModuleFieldClass *InsertModuleFieldAfter(int moduleNo, int tableNo, const QString &fieldName,
                                              const TModuleFieldClass *after);
    // Appends a field after the last field of the module table (SerialNo = last + 1).
    TModuleFieldClass *AppendModuleField(int moduleNo, int tableNo, const QString &fieldName);
    // Copies every property except ModuleNo, TableNo, FieldName, SerialNo, FieldCaption,
    // RefTableAlias, ImageIndex and SumFromModuleNo, then sets the target's caption by the
    // caption rule from the source's caption.
    void CopyModuleFieldProperties(const TModuleFieldClass &source, TModuleFieldClass &target) const;
    // A new record with every property (identity included) of the source; not in the store.
    static std::unique_ptr<TModuleFieldClass> CloneModuleField(const TModuleFieldClass &source);
    // The caption rule: the given caption; when empty, the caption of the field named by the
    // field's key name in its referenced module (table 1); when that is missing, empty.
    void SetFieldCaption(TModuleFieldClass &field, const QString &caption) const;

    // Searches within one module table, each the first match in field order.
    TModuleFieldClass *FindFieldByKeyFieldName(int moduleNo, int tableNo, QStringView keyFieldName) const;
    TModuleFieldClass *FindEditFieldByKeyFieldName(int moduleNo, int tableNo, QStringView keyFieldName) const;
    TModuleFieldClass *FindFieldByUseTypeCode(int moduleNo, int tableNo, QStringView useTypeCode) const;
    TModuleFieldClass *FindFieldByUseTypeNo(int moduleNo, int tableNo, int useTypeNo) const;
    // By KeyFieldName together with the field's key name in its referenced module.
    TModuleFieldClass *FindFieldByKeyFieldNameAndRefKey(int moduleNo, int tableNo, QStringView keyFieldName,
                                                       QStringView refKeyName) const;

    // ---------------------------------------------------------------- SQL records
    TModuleSQLClass *GetModuleSQL(int moduleNo, int tableNo) const;
    // Appends an empty record for (ModuleNo, TableNo) and indexes it; a record that exists
    // already is emptied and given back instead.
    TModuleSQLClass *AddModuleSQL(int moduleNo, int tableNo);
    QList<TModuleSQLClass *> sqlRecords() const;

    // ---------------------------------------------------------------- field templates
    // The order and report field templates by FieldName (ignoring ASCII case); none when missing.
    const TModuleFieldClass *OrderFieldTemplate(QStringView fieldName) const;
    const TModuleFieldClass *ReportFieldTemplate(QStringView fieldName) const;
    void setOrderFieldTemplate(std::unique_ptr<TModuleFieldClass> field);
    void setReportFieldTemplate(std::unique_ptr<TModuleFieldClass> field);
    QStringList orderFieldTemplateNames() const { return m_orderTemplateNames; }
    QStringList reportFieldTemplateNames() const { return m_reportTemplateNames; }

    // ---------------------------------------------------------------- vocabularies
    CodeList &fieldDataTypes() { return m_dataTypes; }
    CodeList &fieldUseTypes() { return m_useTypes; }
    CodeList &controlTypes() { return m_controlTypes; }
    CodeList &operatorTypes() { return m_operatorTypes; }
    CodeList &productTypes() { return m_productTypes; }
    CodeList &materialSourceTypes() { return m_materialSourceTypes; }
    CodeList &timeUnits() { return m_timeUnits; }   // number=name
    QString DataTypeCode(int number) const { return m_dataTypes.code(number); }
    int DataTypeNo(QStringView code) const { return m_dataTypes.number(code); }
    QString ControlTypeCode(int number) const { return m_controlTypes.code(number); }
    int ControlTypeNo(QStringView code) const { return m_controlTypes.number(code); }
    // Empty below 1.
    QString OperatorTypeCode(int number) const { return number < 1 ? QString() : m_operatorTypes.code(number); }
    int OperatorTypeNo(QStringView code) const { return m_operatorTypes.number(code); }
    // Empty for 0.
    QString FieldUseTypeCode(int number) const { return number == 0 ? QString() : m_useTypes.code(number); }
    int FieldUseTypeNo(QStringView code) const { return m_useTypes.number(code); }
    int ProductTypeNo(QStringView code) const { return m_productTypes.number(code); }
    int MaterialSourceTypeNo(QStringView code) const { return m_materialSourceTypes.number(code); }
    QString TimeUnitName(int number) const { return m_timeUnits.code(number); }

    // Sets both FieldUseTypeCode and FieldUseTypeNo of a field (empty code: no use type).
    void setFieldUseType(TModuleFieldClass &field, const QString &useTypeCode) const;

    // The language columns of the phrase table ("Chinese", "English", ...), in column order.
    const QStringList &languageColumns() const { return m_languageColumns; }
    void setLanguageColumns(const QStringList &columns) { m_languageColumns = columns; }

    // ---------------------------------------------------------------- other stores
    // Inventory table: "Goods" -> "frmInventory" and "frmWarehouse", "Material" ->
    // "frmMaterialInventory" and "frmMaterialWarehouse"; none for other use types.
    TModuleClass *InventoryModuleOfUseType(QStringView moduleUseTypeCode) const;
    TModuleClass *WarehouseModuleOfUseType(QStringView moduleUseTypeCode) const;
    static bool isInventoryModuleCode(QStringView moduleCode);

    // Modules with ScanDetailEnabled, in module order.
    const QList<int> &scanModules() const { return m_scanModules; }
    void setScanModules(const QList<int> &modules) { m_scanModules = modules; }

    bool IsAuditFlagName(QStringView fieldName) const;
    bool IsFinishFlagName(QStringView fieldName) const;
    void setAuditFlagNames(const QSet<QString> &names) { m_auditFlagNames = names; }
    void setFinishFlagNames(const QSet<QString> &names) { m_finishFlagNames = names; }

    // "frmSaleOrder" and "frmRetailOrder" (the numbers of those present, in that order).
    const QList<int> &saleModules() const { return m_saleModules; }
    void setSaleModules(const QList<int> &modules) { m_saleModules = modules; }
    TModuleClass *supplierPaymentModule() const { return GetModuleByNo(m_supplierPaymentModuleNo); }
    TModuleClass *customerPaymentModule() const { return GetModuleByNo(m_customerPaymentModuleNo); }
    void setPaymentModules(int supplierPaymentModuleNo, int customerPaymentModuleNo);

    // The two approval field lists (procedure lines, approval records); not in the field store.
    const std::vector<std::unique_ptr<TModuleFieldClass>> &approvalProcedureFields() const { return m_approvalProcedureFields; }
    const std::vector<std::unique_ptr<TModuleFieldClass>> &approvalRecordFields() const { return m_approvalRecordFields; }
    void setApprovalFieldLists(std::vector<std::unique_ptr<TModuleFieldClass>> procedureFields,
                               std::vector<std::unique_ptr<TModuleFieldClass>> recordFields);

    // ---------------------------------------------------------------- build support
    // What the build met that does not fit (a missing template or module, a field name twice in
    // a table, ...): one readable line each. The build goes on past every one of them.
    const QStringList &problems() const { return m_problems; }
    void addProblem(const QString &problem);

    // While the metadata is built, a module's field lists may be needed before the module's turn
    // (a reference group needs the key, code and name of the referenced module): the builder
    // installs a demand hook that assembles a module on first need. Outside the build it is unset.
    void ensureModuleFields(int moduleNo) const;
    void setFieldDemandHook(std::function<void(int)> hook) { m_fieldDemand = std::move(hook); }

private:
    std::vector<std::unique_ptr<TModuleClass>> m_modules;
    QHash<int, int> m_moduleByNo;
    QHash<QString, int> m_moduleByCode;

    ModuleFieldList m_fields;

    std::vector<std::unique_ptr<TModuleSQLClass>> m_sqlRecords;
    QHash<qint64, TModuleSQLClass *> m_sqlIndex;

    QHash<QString, std::shared_ptr<TModuleFieldClass>> m_orderTemplates;
    QHash<QString, std::shared_ptr<TModuleFieldClass>> m_reportTemplates;
    QStringList m_orderTemplateNames;
    QStringList m_reportTemplateNames;

    CodeList m_dataTypes;
    CodeList m_useTypes;
    CodeList m_controlTypes;
    CodeList m_operatorTypes;
    CodeList m_productTypes;
    CodeList m_materialSourceTypes;
    CodeList m_timeUnits;
    QStringList m_languageColumns;

    QList<int> m_scanModules;
    QSet<QString> m_auditFlagNames;
    QSet<QString> m_finishFlagNames;
    QList<int> m_saleModules;
    int m_supplierPaymentModuleNo = 0;
    int m_customerPaymentModuleNo = 0;
    std::vector<std::unique_ptr<TModuleFieldClass>> m_approvalProcedureFields;
    std::vector<std::unique_ptr<TModuleFieldClass>> m_approvalRecordFields;

    QStringList m_problems;
    std::function<void(int)> m_fieldDemand;
};

}
