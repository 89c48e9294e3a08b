// Builds the module metadata from the shipped system data and walks every module.
#include "core/metadata/ModuleRegistryBuild.h"
#include "core/metadata/ModuleTypeTests.h"
#include "core/systemdata/SystemDataFiles.h"
#include "core/systemdata/SystemTablesFromFiles.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

using namespace tessaro;
using namespace tessaro::systemdata;

namespace {

// Holds the tables converted from the system-data folder and the module registry built from those
// tables.
struct Shipped
{
    SystemTables tables;
    std::unique_ptr<ModuleRegistry> registry;
};

// The data is built once per process by a function-local static and shared by every test here. If
// loading fails, ADD_FAILURE is recorded in the test that first calls this, and the registry stays
// null, so each later test fails at its ASSERT_TRUE on the registry.
const Shipped &shipped()
{
    static const Shipped data = [] {
        Shipped s;
        SystemDataSet files;
        SystemDataError error;
        if (!SystemDataFiles::load(QStringLiteral(TESSARO_SOURCE_DIR "/systemdata"), &files, &error)) {
            ADD_FAILURE() << error.toString().toStdString();
            return s;
        }
        s.tables = SystemTablesFromFiles(files);
        s.registry = BuildModuleRegistry(s.tables);
        return s;
    }();
    return data;
}

// Prints a title with the count and then one indented line per finding. Nothing is printed when
// there are no findings.
void report(const char *title, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    std::printf("%s (%lld):\n", title, static_cast<long long>(lines.size()));
    for (const QString &l : lines)
        std::printf("  %s\n", qPrintable(l));
}

// Findings in the shipped system data that are known and reported to its authors; they are
// printed but do not fail the walk. Remove an entry once the data is fixed. None are known today.
const std::vector<const char *> kKnownFindings = {
};

// A finding is known when it contains any entry of kKnownFindings as a substring. With an empty
// list, every finding is returned.
QStringList unknownFindings(const QStringList &findings)
{
    QStringList unknown;
    for (const QString &f : findings) {
        bool known = false;
        for (const char *k : kKnownFindings)
            known = known || f.contains(QString::fromUtf8(k));
        if (!known)
            unknown.append(f);
    }
    return unknown;
}

// Empty parts are skipped, so "" gives no names and "a,,b" gives two.
QStringList splitNames(const QString &list)
{
    return list.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Names a module by its code, or a field as "code table.field", where the table is 1 or 2.
QString at(const TModuleClass &m, const TModuleFieldClass *f = nullptr)
{
    return f ? QStringLiteral("%1 %2.%3").arg(m.ModuleCode).arg(f->TableNo).arg(f->FieldName) : m.ModuleCode;
}

TEST(SystemDataMetadata, BuildsWithoutProblems)
{
    const ModuleRegistry *r = shipped().registry.get();
    ASSERT_TRUE(r);
    report("build problems", r->problems());
    EXPECT_EQ(unknownFindings(r->problems()), QStringList());
}

// Every base-data list and every document has a key made of its own fields.
TEST(SystemDataMetadata, EveryListAndDocumentHasKeys)
{
    const ModuleRegistry *r = shipped().registry.get();
    ASSERT_TRUE(r);
    QStringList findings;
    for (const TModuleClass *m : r->modules()) {
        // Only base-data lists and documents are checked, and only those that have table-1 fields.
        if (!(isBaseDataModule(*m) || isOrderModule(*m)) || r->moduleFieldCount(m->ModuleNo, 1) == 0)
            continue;
        if (m->PrimaryKeyField.isEmpty())
            findings << at(*m) + QStringLiteral(": no key");
        // Each name in a composite key must be a table-1 field of the same module.
        for (const QString &key : splitNames(m->PrimaryKeyField)) {
            if (!r->GetModuleField(m->ModuleNo, 1, key))
                findings << at(*m) + QStringLiteral(": key %1 is not a field").arg(key);
        }
        // Lists with one row per owner and line (process lists) need the line in their key.
        if (r->GetModuleField(m->ModuleNo, 1, QStringLiteral("SerialNo")) && !m->PrimaryKeyFieldIsMulti
            && isBaseDataModule(*m))
            findings << at(*m) + QStringLiteral(": key is only the owner (%1)").arg(m->PrimaryKeyField);
    }
    report("modules without keys", findings);
    EXPECT_EQ(unknownFindings(findings), QStringList());
}

// Every reference names an existing module, a field of it by the reference's key name, and as
// many local key fields as the referenced module has keys.
TEST(SystemDataMetadata, EveryReferenceResolves)
{
    const ModuleRegistry *r = shipped().registry.get();
    ASSERT_TRUE(r);
    QStringList findings;
    for (const TModuleClass *m : r->modules()) {
        for (int table : {1, 2}) {
            for (const TModuleFieldClass *f : r->moduleFields(m->ModuleNo, table)) {
                // A RefModuleNo of 0 means the field refers to no module.
                if (f->RefModuleNo == 0)
                    continue;
                const TModuleClass *ref = r->GetModuleByNo(f->RefModuleNo);
                if (!ref) {
                    findings << at(*m, f) + QStringLiteral(": module %1 is unknown").arg(f->RefModuleNo);
                    continue;
                }
                // The referenced module must have, in table 1, the field named by the reference's
                // key name in that module.
                if (!r->GetModuleField(ref->ModuleNo, 1, f->keyNameInReferencedModule()))
                    findings << at(*m, f) + QStringLiteral(": %1 has no field %2").arg(ref->ModuleCode, f->keyNameInReferencedModule());
                // The number of local key fields must equal the referenced key's length. For
                // example, "GoodsNo,ColorNo,SizeNo" needs a referenced module whose key also has
                // three fields.
                const QStringList keys = splitNames(f->KeyFieldName);
                if (keys.isEmpty())
                    findings << at(*m, f) + QStringLiteral(": no key field");
                else if (keys.size() != splitNames(ref->PrimaryKeyField).size())
                    findings << at(*m, f) + QStringLiteral(": key %1 does not match %2's key %3")
                                                .arg(f->KeyFieldName, ref->ModuleCode, ref->PrimaryKeyField);
            }
        }
    }
    report("references that do not resolve", findings);
    // Checked against an empty list directly rather than through unknownFindings, so an entry in
    // kKnownFindings cannot excuse a failed reference.
    EXPECT_TRUE(findings.isEmpty());
}

// Every document carries the synthesised standard fields its window, save and audit rely on.
TEST(SystemDataMetadata, EveryDocumentHasItsStandardFields)
{
    const ModuleRegistry *r = shipped().registry.get();
    ASSERT_TRUE(r);
    QStringList findings;
    for (const TModuleClass *m : r->modules()) {
        if (!isOrderModule(*m))
            continue;
        // A document without a table-1 SQL gets only this finding, because the field checks below
        // would all fail.
        if (!r->GetModuleSQL(m->ModuleNo, 1)) {
            findings << at(*m) + QStringLiteral(": no table");
            continue;
        }
        // Each role records its property name for the message and refers to *m's text, which is
        // valid for this iteration only.
        const struct
        {
            const char *name;
            const QString &value;
            int table;
        } roles[] = {{"OrderNoField", m->OrderNoField, 1},       {"OrderDateField", m->OrderDateField, 1},
                     {"CreatorNoField", m->CreatorNoField, 1},   {"CreateDateField", m->CreateDateField, 1},
                     {"EditorNoField", m->EditorNoField, 1},     {"EditDateField", m->EditDateField, 1},
                     {"AuditFlagField", m->AuditFlagField, 1},   {"AuditorNoField", m->AuditorNoField, 1},
                     {"AuditDateField", m->AuditDateField, 1},   {"DepartmentNoField", m->DepartmentNoField, 1},
                     {"EmployeeNoField", m->EmployeeNoField, 1}, {"RemarkField", m->RemarkField, 1},
                     {"PrintedCountField", m->PrintedCountField, 1}, {"StateNoField", m->StateNoField, 1}};
        // A role fails when it names no field at all or names one that is not in its table.
        for (const auto &role : roles) {
            if (role.value.isEmpty() || !r->GetModuleField(m->ModuleNo, role.table, role.value))
                findings << at(*m) + QStringLiteral(": %1 missing").arg(QLatin1String(role.name));
        }
        // The key is compared with the order number field as text, so a composite or differently
        // spelled key is a finding.
        if (m->PrimaryKeyField != m->OrderNoField)
            findings << at(*m) + QStringLiteral(": key %1 is not the document number").arg(m->PrimaryKeyField);
        if (m->UpdateInventoryFlag != 0 && m->WarehouseNoField.isEmpty())
            findings << at(*m) + QStringLiteral(": changes stock without a warehouse");
        // Documents without a detail table skip the detail checks that follow.
        if (m->DetailTableName.isEmpty())
            continue;
        if (!m->HavingDetailField)
            findings << at(*m) + QStringLiteral(": detail table without fields");
        // A detail that takes its rows from another module is exempt from the reference-key field
        // check.
        if (m->DetailSourceModuleNo == 0 && !r->GetModuleField(m->ModuleNo, 2, m->DetailTableRefKeyField))
            findings << at(*m) + QStringLiteral(": detail has no %1").arg(m->DetailTableRefKeyField);
        if (m->DetailStateNoField.isEmpty() || m->DetailRemarkField.isEmpty())
            findings << at(*m) + QStringLiteral(": detail state or remark missing");
        // The comparison is on exact text, so the same three fields in another order are still
        // reported.
        if (m->ModuleUseTypeCode == QLatin1String("Goods") && m->DetailUseKeyField != QLatin1String("GoodsNo,ColorNo,SizeNo"))
            findings << at(*m) + QStringLiteral(": goods lines keyed by %1").arg(m->DetailUseKeyField);
        if (m->UpdateInventoryFlag != 0 && m->QuantityField.isEmpty())
            findings << at(*m) + QStringLiteral(": changes stock without a quantity");
    }
    report("documents missing standard fields", findings);
    EXPECT_TRUE(findings.isEmpty());
}

// Business lists synchronise by EditDate and can be stopped; every module-number link names a
// module; sync lists hold only business modules other than the module itself.
TEST(SystemDataMetadata, ModuleLinksAndSyncLists)
{
    const ModuleRegistry *r = shipped().registry.get();
    ASSERT_TRUE(r);
    QStringList findings;
    for (const TModuleClass *m : r->modules()) {
        // Only base-data lists that are not system modules need EditDate and StopFlag.
        if (isBaseDataModule(*m) && !isSystemModule(*m)) {
            if (m->EditDateField.isEmpty())
                findings << at(*m) + QStringLiteral(": business list without EditDate");
            if (!r->GetModuleField(m->ModuleNo, 1, QStringLiteral("StopFlag")))
                findings << at(*m) + QStringLiteral(": business list without StopFlag");
        }
        // A zero in any link means that link is not set, and only non-zero numbers are looked up.
        for (int n : {m->ParentModuleNo, m->ReportModuleNo, m->DetailUseModuleNo, m->DetailUseKeyModuleNo,
                      m->UnfinishedParentReportModuleNo, m->DetailSourceModuleNo, m->PaymentModuleNo,
                      m->InvoiceModuleNo, m->ReturnModuleNo, m->PrimarySubModuleNo, m->DataSourceModuleNo}) {
            if (n != 0 && !r->GetModuleByNo(n))
                findings << at(*m) + QStringLiteral(": links to unknown module %1").arg(n);
        }
        for (int n : m->SyncRefModuleNoList) {
            if (isSystemModuleNo(n) || n == m->ModuleNo || !r->GetModuleByNo(n))
                findings << at(*m) + QStringLiteral(": sync list holds %1").arg(n);
        }
        if (isOrderModule(*m) && m->ModulePath.isEmpty())
            findings << at(*m) + QStringLiteral(": on no map");
        // ModulePath is a comma list of module numbers, and each one must be a map module.
        for (const QString &n : splitNames(m->ModulePath)) {
            const TModuleClass *map = r->GetModuleByNo(n.toInt());
            if (!map || !isMapModule(*map))
                findings << at(*m) + QStringLiteral(": path entry %1 is not a map").arg(n);
        }
    }
    report("module links", findings);
    EXPECT_TRUE(findings.isEmpty());
}

// Every item of a map opens an existing module.
TEST(SystemDataMetadata, EveryMapItemOpensAModule)
{
    // Uses the converted tables directly, because map items are read from frmModuleMapDetail
    // rather than from the registry.
    const Shipped &s = shipped();
    ASSERT_TRUE(s.registry);
    const DataSet &items = s.tables.value(QStringLiteral("frmModuleMapDetail"));
    const int mapColumn = items.fieldIndex(u"ModuleNo");
    const int entryColumn = items.fieldIndex(u"SubModuleNo");
    const int serialColumn = items.fieldIndex(u"SerialNo");
    ASSERT_GE(mapColumn, 0);
    ASSERT_GE(entryColumn, 0);
    QStringList findings;
    for (int row = 0; row < items.rowCount(); ++row) {
        const TModuleClass *map = s.registry->GetModuleByNo(int(items.integerValue(row, mapColumn)));
        const int entry = int(items.integerValue(row, entryColumn));
        // An item whose map is unknown, or is not a map, is reported. Otherwise only entries above
        // 0 must name a module, so an entry of 0 or less is not checked.
        if (!map || !isMapModule(*map))
            findings << QStringLiteral("item %1 of %2: not on a map").arg(items.keyText(row, serialColumn), items.keyText(row, mapColumn));
        else if (entry > 0 && !s.registry->GetModuleByNo(entry))
            findings << QStringLiteral("%1 item %2: module %3 is unknown").arg(map->ModuleCode, items.keyText(row, serialColumn)).arg(entry);
    }
    report("map items", findings);
    EXPECT_TRUE(findings.isEmpty());
}

}

namespace {

// TESSARO_METADATA_DUMP=frmPurchaseOrder,frmGoods prints those modules with their fields.
TEST(SystemDataMetadata, DumpRequestedModules)
{
    const ModuleRegistry *r = shipped().registry.get();
    ASSERT_TRUE(r);
    // When the variable is unset or empty, no module is dumped and the test passes with no output.
    const QStringList codes = qEnvironmentVariable("TESSARO_METADATA_DUMP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &code : codes) {
        const TModuleClass *m = r->GetModuleByCode(code);
        if (!m) {
            std::printf("%s: unknown\n", qPrintable(code));
            continue;
        }
        std::printf("== %d %s %s\n", m->ModuleNo, qPrintable(m->ModuleCode), qPrintable(m->ModuleName));
        // Prints only properties that are set: non-zero integers, true booleans, non-empty text,
        // and integer lists separated by spaces.
        for (const auto &p : TModuleClass::properties().all()) {
            QString v;
            switch (p.type) {
            case PropertyType::Integer: if (m->*(p.integer)) v = QString::number(m->*(p.integer)); break;
            case PropertyType::Boolean: if (m->*(p.boolean)) v = QStringLiteral("true"); break;
            case PropertyType::Text: v = m->*(p.text); break;
            case PropertyType::IntegerList:
                for (int n : m->*(p.integerList)) v += QString::number(n) + QLatin1Char(' ');
                break;
            }
            if (!v.isEmpty())
                std::printf("   %s = %s\n", qPrintable(p.name), qPrintable(v));
        }
        for (int table : {1, 2}) {
            for (const TModuleFieldClass *f : r->moduleFields(m->ModuleNo, table)) {
                QString flags;
                // Each true flag adds its letter, so a visible, required, summed field shows
                // "VQ+".
                auto flag = [&](bool on, const char *c) { if (on) flags += QLatin1String(c); };
                flag(f->VisibleFlag, "V"); flag(f->ReadOnlyFlag, "R"); flag(f->EditFlag, "E"); flag(f->RequiredFlag, "Q");
                flag(f->SearchFlag, "S"); flag(f->PrintFlag, "P"); flag(f->ReportVisibleFlag, "r"); flag(f->SumFlag, "+");
                flag(f->FinanceFieldFlag, "$"); flag(f->IsTempField, "T"); flag(f->IsUnique, "U"); flag(f->GroupByFlag, "G");
                // The table is printed first, then the field's number, name, caption, type, use,
                // key, reference, original name, flags, control and operator.
                std::printf("  %d.%-3d %-32s %-16s %-14s use=%-22s key=%-22s ref=%-5d ori=%-20s %s [%s %s]\n", table,
                            f->SerialNo, qPrintable(f->FieldName), qPrintable(f->FieldCaption),
                            qPrintable(f->FieldDataTypeCode), qPrintable(f->FieldUseTypeCode), qPrintable(f->KeyFieldName),
                            f->RefModuleNo, qPrintable(f->OriFieldName), qPrintable(flags),
                            qPrintable(f->ControlTypeCode), qPrintable(f->OperatorTypeCode));
            }
        }
    }
}

}
