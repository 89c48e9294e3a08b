// The module list and the derivations between parents and their sub-modules.
#include "core/metadata/MetadataBuildSteps.h"

#include "core/metadata/FillFromDataSetRow.h"
#include "core/metadata/Vocabulary.h"
#include "core/util/TextLists.h"

namespace tessaro {

// Builds one module record per data-set row, in row order, and adds each one to the registry. The
// parent links are derived only after every row is added, because parentOf can find only modules
// that are already indexed.
void BuildModuleList(ModuleRegistry &registry, const DataSet &rows)
{
    for (int row = 0; row < rows.rowCount(); ++row) {
        auto module = std::make_unique<TModuleClass>();
        FillFromDataSetRow(*module, rows, row);
        registry.AddModule(std::move(module));
    }
    DeriveParentLinks(registry);
}

void DeriveParentLinks(ModuleRegistry &registry)
{
    const QList<TModuleClass *> modules = registry.modules();
    // Every module's own values first, so that a sub-module numbered below its parent still
    // reaches the parent's lists and flags.
    int supplierPayment = 0;
    int customerPayment = 0;
    for (TModuleClass *m : modules) {
        // Emptied here so the second loop builds each parent's list afresh.
        m->SubModuleNoList.clear();
        // Example: UpdateAccountFlag 1, with no parent and UpdateCustomerDepositAmountFlag 1,
        // gives true; the same module with a deposit flag of 0 gives false. Any module with a
        // parent and a nonzero account flag gives true.
        m->PayOnTrade = m->UpdateAccountFlag != 0
                        && (registry.parentOf(*m) || m->UpdateAccountFlag == m->UpdateCustomerDepositAmountFlag);
        if (m->ModuleCode == QLatin1String("frmCustomerPointsExchangeGiftOrder"))
            m->ModuleDetailUseGift = true;
        // The !supplierPayment test keeps only the first module with the code, in registry order;
        // the number stays 0 when there is none.
        if (m->ModuleCode == QLatin1String("frmPayToSupplierOrder") && !supplierPayment)
            supplierPayment = m->ModuleNo;
        if (m->ModuleCode == QLatin1String("frmCustomerPayOrder") && !customerPayment)
            customerPayment = m->ModuleNo;
    }
    registry.setPaymentModules(supplierPayment, customerPayment);
    for (TModuleClass *m : modules) {
        TModuleClass *p = registry.parentOf(*m);
        if (!p)
            continue;
        // Sub-modules are met in registry order, so subs 12 and then 15 leave the parent's list as
        // "12,15".
        AppendWithSeparator(p->SubModuleNoList, u",", QString::number(m->ModuleNo));
        if (m->IsPrimarySubModule)
            p->PrimarySubModuleNo = m->ModuleNo;
        if (m->UpdateAccountFlag != 0) {
            // This is assigned on every match, so when several sub-modules update accounts, the
            // last one in registry order wins; PrimarySubModuleNo and InvoiceModuleNo behave the
            // same way.
            p->PaymentModuleNo = m->ModuleNo;
            p->PayOnTrade = true;
        }
        if (m->ModuleUseTypeCode == ModuleUseTypeCode::Invoice)
            p->InvoiceModuleNo = m->ModuleNo;
        // A return sub-module has a nonzero inventory flag of the opposite sign to its parent's
        // (for example, parent 1 and sub -1). It must also share the parent's use type and must
        // not have PrefFieldName "Finish".
        if (m->UpdateInventoryFlag != 0 && p->UpdateInventoryFlag == -m->UpdateInventoryFlag
            && p->ModuleUseTypeCode == m->ModuleUseTypeCode && m->PrefFieldName != QLatin1String("Finish")) {
            p->ReturnModuleNo = m->ModuleNo;
            m->IsReturnModule = true;
        }
    }
}

void BuildScanList(ModuleRegistry &registry)
{
    QList<int> scan;
    for (const TModuleClass *m : registry.modules()) {
        if (m->ScanDetailEnabled)
            scan.append(m->ModuleNo);
    }
    registry.setScanModules(scan);
}

void DeriveQuantityNeedToBeFinished(ModuleRegistry &registry)
{
    for (const TModuleClass *m : registry.modules()) {
        // Only sub-modules with a positive UnfinishedParentReportModuleNo mark their parent;
        // modules without a parent are skipped.
        if (m->UnfinishedParentReportModuleNo <= 0)
            continue;
        if (TModuleClass *p = registry.parentOf(*m))
            p->QuantityNeedToBeFinished = true;
    }
}

void BuildFlagNames(ModuleRegistry &registry)
{
    QSet<QString> audit;
    QSet<QString> finish;
    for (const TModuleClass *m : registry.modules()) {
        // Empty names are skipped, and the sets drop duplicates, so a name shared by many modules
        // is stored once.
        if (!m->AuditFlagField.isEmpty())
            audit.insert(m->AuditFlagField);
        for (const QString *name : {&m->QuantityFinishFlagField, &m->DetailQuantityFinishFlagField, &m->PaymentFinishFlagField}) {
            if (!name->isEmpty())
                finish.insert(*name);
        }
    }
    registry.setAuditFlagNames(audit);
    registry.setFinishFlagNames(finish);
}

}
