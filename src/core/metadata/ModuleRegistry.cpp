/*
 * Holds module, field and SQL records and looks them up. Module records live in a vector of
 * unique_ptr, and two hashes map ModuleNo and ModuleCode to vector indexes. Field work is passed
 * on to the ModuleFieldList, while SQL records sit in a vector indexed by a key packed from
 * (ModuleNo, TableNo). Order and report templates are stored under lower-cased names, alongside
 * lists of the first spelling seen. Build steps fill the other stores through setters, and the
 * problem list gathers unique lines as the build proceeds.
 */
#include "core/metadata/ModuleRegistry.h"

#include "core/metadata/ModuleTypeTests.h"

namespace tessaro {

namespace {
qint64 sqlKey(int moduleNo, int tableNo)
{
    // Puts ModuleNo in the high 32 bits and TableNo, as unsigned, in the low 32. Example: (3, 2)
    // gives 3·2^32 + 2 = 12884901890. The quint32 cast keeps a negative TableNo from
    // sign-extending over the module bits.
    return (qint64(moduleNo) << 32) | quint32(tableNo);
}
}

ModuleRegistry::ModuleRegistry() = default;
ModuleRegistry::~ModuleRegistry() = default;

// ---------------------------------------------------------------- modules

TModuleClass *ModuleRegistry::AddModule(std::unique_ptr<TModuleClass> module)
{
    TModuleClass *raw = module.get();
    // The size is taken before push_back, so it equals the new record's position in m_modules.
    const int index = int(m_modules.size());
    m_modules.push_back(std::move(module));
    // A duplicate number or code is still stored and still reachable through moduleAt and
    // modules(), but lookups keep returning the first record.
    if (!m_moduleByNo.contains(raw->ModuleNo))
        m_moduleByNo.insert(raw->ModuleNo, index);
    if (!m_moduleByCode.contains(raw->ModuleCode))
        m_moduleByCode.insert(raw->ModuleCode, index);
    return raw;
}

QList<TModuleClass *> ModuleRegistry::modules() const
{
    QList<TModuleClass *> result;
    // The pointers stay owned by the registry; the list is valid only while the registry lives.
    result.reserve(qsizetype(m_modules.size()));
    for (const auto &m : m_modules)
        result.append(m.get());
    return result;
}

TModuleClass *ModuleRegistry::GetModuleByNo(int moduleNo) const
{
    // Numbers below 1 give none without a hash lookup, so a ParentModuleNo or ReportModuleNo of 0
    // never matches a module.
    if (moduleNo < 1)
        return nullptr;
    const auto it = m_moduleByNo.constFind(moduleNo);
    return it == m_moduleByNo.cend() ? nullptr : m_modules[std::size_t(*it)].get();
}

TModuleClass *ModuleRegistry::GetModuleByCode(QStringView moduleCode) const
{
    // The match is exact and case-sensitive, on a QString copy of the view.
    const auto it = m_moduleByCode.constFind(moduleCode.toString());
    return it == m_moduleByCode.cend() ? nullptr : m_modules[std::size_t(*it)].get();
}

int ModuleRegistry::ModuleNoOfCode(QStringView moduleCode) const
{
    const TModuleClass *m = GetModuleByCode(moduleCode);
    return m ? m->ModuleNo : 0;
}

QString ModuleRegistry::ModuleCodeOf(int moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->ModuleCode : QString();
}

QString ModuleRegistry::ModuleNameOf(int moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->ModuleName : QString();
}

int ModuleRegistry::ModuleImageIndexOf(int moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->ImageIndex : -1;
}

QString ModuleRegistry::ModuleTypeCodeOf(int moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->ModuleTypeCode : QString();
}

QString ModuleRegistry::TableNameOf(int moduleNo, int tableNo) const
{
    // An SQL record's table name comes first. Without a record, TableNo 2 gives DetailTableName
    // and any other number gives TableName.
    if (const TModuleSQLClass *s = GetModuleSQL(moduleNo, tableNo))
        return s->TableName;
    const TModuleClass *m = GetModuleByNo(moduleNo);
    if (!m)
        return QString();
    return tableNo == 2 ? m->DetailTableName : m->TableName;
}

QString ModuleRegistry::PrimaryKeyFieldOf(int moduleNo) const
{
    const TModuleClass *m = GetModuleByNo(moduleNo);
    return m ? m->PrimaryKeyField : QString();
}

TModuleClass *ModuleRegistry::parentOf(const TModuleClass &module) const
{
    // A ParentModuleNo of 0 or less, or one naming no module, gives none.
    return GetModuleByNo(module.ParentModuleNo);
}

bool ModuleRegistry::isPaymentModule(const TModuleClass &module) const
{
    return module.ModuleCode == QLatin1String("frmPayToSupplierOrder")
           || module.ModuleCode == QLatin1String("frmCustomerPayOrder");
}

bool ModuleRegistry::hasOwnDetailTable(const TModuleClass &module) const
{
    if (module.DetailTableName.isEmpty())
        return false;
    const TModuleClass *p = parentOf(module);
    // This test and isParentLinkedDetail differ only for a module with a detail table but no
    // parent: it is true here and false there.
    return !p || p->DetailTableName != module.DetailTableName;
}

bool ModuleRegistry::isParentLinkedDetail(const TModuleClass &module) const
{
    if (module.DetailTableName.isEmpty())
        return false;
    const TModuleClass *p = parentOf(module);
    return p && p->DetailTableName != module.DetailTableName;
}

// ---------------------------------------------------------------- fields

TModuleFieldClass *ModuleRegistry::GetModuleField(int moduleNo, int tableNo, QStringView fieldName) const
{
    return m_fields.get(moduleNo, tableNo, fieldName);
}

TModuleFieldClass *ModuleRegistry::NextModuleField(int moduleNo, int tableNo, int &cursor) const
{
    return m_fields.next(moduleNo, tableNo, cursor);
}

QList<TModuleFieldClass *> ModuleRegistry::moduleFields(int moduleNo, int tableNo) const
{
    return m_fields.fields(moduleNo, tableNo);
}

int ModuleRegistry::moduleFieldCount(int moduleNo, int tableNo) const
{
    return m_fields.count(moduleNo, tableNo);
}

TModuleFieldClass *ModuleRegistry::lastModuleField(int moduleNo, int tableNo) const
{
    return m_fields.last(moduleNo, tableNo);
}

TModuleFieldClass *ModuleRegistry::AddModuleField(int moduleNo, int tableNo, const QString &fieldName, int &counter)
{
    TModuleFieldClass *f = m_fields.add(moduleNo, tableNo, fieldName, counter);
    // If the store gives none, a problem line is recorded and the caller still receives nullptr.
    if (!f)
        addProblem(QStringLiteral("%1 table %2: field %3 defined twice; the first definition is kept")
                       .arg(ModuleCodeOf(moduleNo)).arg(tableNo).arg(fieldName));
    return f;
}

TModuleFieldClass *ModuleRegistry::InsertModuleFieldAfter(int moduleNo, int tableNo, const QString &fieldName,
                                                          const TModuleFieldClass *after)
{
    TModuleFieldClass *f = m_fields.insertAfter(moduleNo, tableNo, fieldName, after);
    if (!f) {
        // Tells the two failure causes apart by checking whether the name already exists in that
        // table.
        if (m_fields.get(moduleNo, tableNo, fieldName))
            addProblem(QStringLiteral("%1 table %2: field %3 defined twice; the first definition is kept")
                           .arg(ModuleCodeOf(moduleNo)).arg(tableNo).arg(fieldName));
        else
            addProblem(QStringLiteral("%1 table %2: field %3 cannot be inserted after a field of another table")
                           .arg(ModuleCodeOf(moduleNo)).arg(tableNo).arg(fieldName));
    }
    return f;
}

TModuleFieldClass *ModuleRegistry::AppendModuleField(int moduleNo, int tableNo, const QString &fieldName)
{
    // A table with no fields yet falls back to AddModuleField with a local counter starting at 0.
    // Otherwise the field is placed after the current last one.
    TModuleFieldClass *last = m_fields.last(moduleNo, tableNo);
    if (last)
        return InsertModuleFieldAfter(moduleNo, tableNo, fieldName, last);
    int counter = 0;
    return AddModuleField(moduleNo, tableNo, fieldName, counter);
}

// ---------------------------------------------------------------- SQL records

TModuleSQLClass *ModuleRegistry::GetModuleSQL(int moduleNo, int tableNo) const
{
    return m_sqlIndex.value(sqlKey(moduleNo, tableNo), nullptr);
}

TModuleSQLClass *ModuleRegistry::AddModuleSQL(int moduleNo, int tableNo)
{
    // The record is reset in place and then given back its identity, so the pointer held in the
    // vector and the index stays valid. Anyone already holding it sees the emptied record.
    if (TModuleSQLClass *existing = GetModuleSQL(moduleNo, tableNo)) {
        *existing = TModuleSQLClass();
        existing->ModuleNo = moduleNo;
        existing->TableNo = tableNo;
        return existing;
    }
    auto s = std::make_unique<TModuleSQLClass>();
    s->ModuleNo = moduleNo;
    s->TableNo = tableNo;
    TModuleSQLClass *raw = s.get();
    m_sqlRecords.push_back(std::move(s));
    m_sqlIndex.insert(sqlKey(moduleNo, tableNo), raw);
    return raw;
}

QList<TModuleSQLClass *> ModuleRegistry::sqlRecords() const
{
    QList<TModuleSQLClass *> result;
    result.reserve(qsizetype(m_sqlRecords.size()));
    for (const auto &s : m_sqlRecords)
        result.append(s.get());
    return result;
}

// ---------------------------------------------------------------- templates

const TModuleFieldClass *ModuleRegistry::OrderFieldTemplate(QStringView fieldName) const
{
    // Keys are lower-cased both when stored and when looked up, so lookups ignore case as far as
    // toLower maps it.
    return m_orderTemplates.value(fieldName.toString().toLower()).get();
}

const TModuleFieldClass *ModuleRegistry::ReportFieldTemplate(QStringView fieldName) const
{
    return m_reportTemplates.value(fieldName.toString().toLower()).get();
}

void ModuleRegistry::setOrderFieldTemplate(std::unique_ptr<TModuleFieldClass> field)
{
    const QString key = field->FieldName.toLower();
    // Only a new key adds to the name list. A later template of the same name replaces the hash
    // entry, but the list keeps the first spelling in its first position.
    if (!m_orderTemplates.contains(key))
        m_orderTemplateNames.append(field->FieldName);
    m_orderTemplates.insert(key, std::shared_ptr<TModuleFieldClass>(std::move(field)));
}

void ModuleRegistry::setReportFieldTemplate(std::unique_ptr<TModuleFieldClass> field)
{
    const QString key = field->FieldName.toLower();
    if (!m_reportTemplates.contains(key))
        m_reportTemplateNames.append(field->FieldName);
    m_reportTemplates.insert(key, std::shared_ptr<TModuleFieldClass>(std::move(field)));
}

// ---------------------------------------------------------------- vocabularies and stores

void ModuleRegistry::setFieldUseType(TModuleFieldClass &field, const QString &useTypeCode) const
{
    field.FieldUseTypeCode = useTypeCode;
    // An empty code sets the number to 0 without consulting the use-type vocabulary.
    field.FieldUseTypeNo = useTypeCode.isEmpty() ? 0 : FieldUseTypeNo(useTypeCode);
}

namespace {
struct InventoryRow
{
    const char *useType;
    const char *inventoryModule;
    const char *warehouseModule;
};
constexpr InventoryRow InventoryTable[] = {
    {"Goods", "frmInventory", "frmWarehouse"},
    {"Material", "frmMaterialInventory", "frmMaterialWarehouse"},
};
}

TModuleClass *ModuleRegistry::InventoryModuleOfUseType(QStringView useType) const
{
    // An unknown use type gives none. A known use type whose module code is not registered also
    // gives none, through GetModuleByCode.
    for (const InventoryRow &r : InventoryTable) {
        if (useType == QLatin1String(r.useType))
            return GetModuleByCode(QString::fromLatin1(r.inventoryModule));
    }
    return nullptr;
}

TModuleClass *ModuleRegistry::WarehouseModuleOfUseType(QStringView useType) const
{
    for (const InventoryRow &r : InventoryTable) {
        if (useType == QLatin1String(r.useType))
            return GetModuleByCode(QString::fromLatin1(r.warehouseModule));
    }
    return nullptr;
}

bool ModuleRegistry::isInventoryModuleCode(QStringView moduleCode)
{
    for (const InventoryRow &r : InventoryTable) {
        // Only inventory module codes are compared; warehouse codes give false.
        if (moduleCode == QLatin1String(r.inventoryModule))
            return true;
    }
    return false;
}

bool ModuleRegistry::IsAuditFlagName(QStringView fieldName) const
{
    // Exact, case-sensitive match against the set filled by setAuditFlagNames.
    return m_auditFlagNames.contains(fieldName.toString());
}

bool ModuleRegistry::IsFinishFlagName(QStringView fieldName) const
{
    return m_finishFlagNames.contains(fieldName.toString());
}

void ModuleRegistry::setPaymentModules(int supplierPaymentModuleNo, int customerPaymentModuleNo)
{
    m_supplierPaymentModuleNo = supplierPaymentModuleNo;
    m_customerPaymentModuleNo = customerPaymentModuleNo;
}

void ModuleRegistry::setApprovalFieldLists(std::vector<std::unique_ptr<TModuleFieldClass>> procedureFields,
                                           std::vector<std::unique_ptr<TModuleFieldClass>> recordFields)
{
    m_approvalProcedureFields = std::move(procedureFields);
    m_approvalRecordFields = std::move(recordFields);
}

void ModuleRegistry::addProblem(const QString &problem)
{
    // Repeated lines are dropped, so a problem met many times appears once, at its first position.
    if (!m_problems.contains(problem))
        m_problems.append(problem);
}

void ModuleRegistry::ensureModuleFields(int moduleNo) const
{
    // Does nothing when no hook is installed, and never passes a ModuleNo of 0 or less to the
    // hook.
    if (m_fieldDemand && moduleNo > 0)
        m_fieldDemand(moduleNo);
}

}
