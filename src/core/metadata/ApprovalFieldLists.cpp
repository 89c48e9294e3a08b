// The field lists of approval-procedure lines and approval records, built from the order field
// templates. They are lists of their own, not fields of any module.
#include "core/metadata/MetadataBuildSteps.h"

namespace tessaro {

namespace {
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class ListBuilder
{
public:
    explicit ListBuilder(ModuleRegistry &registry) : r(registry) {}

    // A copy of `templateField` named `name` (the template's name when empty); none when the
    // template is missing.
    TModuleFieldClass *add(const TModuleFieldClass *templateField, const QString &templateName,
                           const QString &name = QString())
    {
        // A missing template is logged as a registry problem and gives null. Callers wrap their
        // tweaks in `if`, so the list is simply built without that field.
        if (!templateField) {
            r.addProblem(s("approval field lists: order field template ") + templateName + s(" is missing"));
            return nullptr;
        }
        auto f = std::make_unique<TModuleFieldClass>();
        f->FieldName = name.isEmpty() ? templateName : name;
        // Serial numbers run from 1 in the order of adding: the third field added gets 3. A
        // skipped template shifts every later field down by one.
        f->SerialNo = int(fields.size()) + 1;
        r.CopyModuleFieldProperties(*templateField, *f);
        fields.push_back(std::move(f));
        return fields.back().get();
    }
    TModuleFieldClass *add(const char *templateName, const char *name = nullptr)
    {
        return add(r.OrderFieldTemplate(s(templateName)), s(templateName), name ? s(name) : QString());
    }
    // Linear search for the first field of that name. It gives null when the field was never
    // added, for example because its template was missing.
    TModuleFieldClass *find(const char *name) const
    {
        for (const auto &f : fields) {
            if (f->FieldName == QLatin1String(name))
                return f.get();
        }
        return nullptr;
    }

    ModuleRegistry &r;
    std::vector<std::unique_ptr<TModuleFieldClass>> fields;
};
}

// Builds two lists, `p` for procedure lines and `a` for approval records. Order matters: `find`
// only sees fields added earlier, and the order of adding fixes the serial numbers.
void BuildApprovalFieldLists(ModuleRegistry &registry)
{
    ListBuilder p(registry);
    if (auto *f = p.add("OrderNo"))
        f->VisibleFlag = false;
    if (auto *f = p.add("SerialNo")) {
        f->ReadOnlyFlag = false;
        f->VisibleFlag = true;
    }
    if (auto *f = p.add("AuditorNo"))
        f->VisibleFlag = false;
    if (auto *f = p.add("AuditorName")) {
        f->ReadOnlyFlag = false;
        f->RequiredFlag = true;
        f->ColumnWidth = 80;
    }
    // Built from the DepartmentName template under the name AuditorDepartmentName. If the
    // referenced key name equals this new name, DepartmentName is used instead. Otherwise the
    // template's own key name is kept.
    if (auto *f = p.add("DepartmentName", "AuditorDepartmentName")) {
        const QString keyName = f->keyNameInReferencedModule() == f->FieldName ? s("DepartmentName")
                                                                               : f->keyNameInReferencedModule();
        // Takes its key and referenced module from the auditor field, so AuditorName must be added
        // before this one.
        if (const TModuleFieldClass *auditor = p.find("AuditorName")) {
            f->KeyFieldName = auditor->KeyFieldName;
            f->RefModuleNo = auditor->RefModuleNo;
        }
        // Shown through the auditor: the department name of the auditor's employee record.
        f->OriFieldName = keyName;
        f->ReadOnlyFlag = true;
        f->ColumnWidth = 128;
    }
    p.add("AuditProcedureTypeNo");
    if (auto *f = p.add("AuditProcedureTypeName"))
        f->RequiredFlag = true;
    {
        // Prefers the report template and falls back to the order template. When both are missing,
        // `add` logs the problem and the field is left out.
        const TModuleFieldClass *tpl = registry.ReportFieldTemplate(s("BackgroundColor"));
        if (!tpl)
            tpl = registry.OrderFieldTemplate(s("BackgroundColor"));
        if (auto *f = p.add(tpl, s("BackgroundColor"))) {
            f->ReadOnlyFlag = false;
            f->PrintFlag = false;
            f->RequiredFlag = false;
            // Drops the template's data type code. The key and module come from the procedure
            // type, which must already be in the list.
            f->FieldDataTypeCode.clear();
            if (const TModuleFieldClass *type = p.find("AuditProcedureTypeName")) {
                f->KeyFieldName = type->KeyFieldName;
                f->RefModuleNo = type->RefModuleNo;
            }
            f->VisibleFlag = false;
        }
    }
    if (auto *f = p.add("Remark")) {
        registry.SetFieldCaption(*f, s("注意事项"));
        f->ColumnWidth = 200;
    }
    p.add("AuditFlag");
    if (auto *f = p.add("AuditDate"))
        f->VisibleFlag = false;
    // One template can be copied several times under different names. For example, Remark gives
    // Remark, AuditRemark and RejectRemark.
    if (auto *f = p.add("Remark", "AuditRemark"))
        f->VisibleFlag = false;
    if (auto *f = p.add("AuditorNo", "RejectEmployeeNo"))
        f->VisibleFlag = false;
    if (auto *f = p.add("AuditorName", "RejectEmployeeName")) {
        registry.SetFieldCaption(*f, s("拒绝人"));
        // Keyed by RejectEmployeeNo, the field added just before it, instead of the template's
        // key.
        f->KeyFieldName = s("RejectEmployeeNo");
        f->VisibleFlag = false;
    }
    if (auto *f = p.add("AuditDate", "RejectDate"))
        f->VisibleFlag = false;
    if (auto *f = p.add("Remark", "RejectRemark"))
        f->VisibleFlag = false;

    ListBuilder a(registry);
    if (auto *f = a.add("OrderNo"))
        f->VisibleFlag = false;
    if (auto *f = a.add("SerialNo"))
        f->ReadOnlyFlag = false;
    if (auto *f = a.add("AuditorNo"))
        f->VisibleFlag = false;
    if (auto *f = a.add("AuditorName"))
        f->ColumnWidth = 80;
    a.add("AuditFlag");
    // A copy of the AuditDate template, named RecordDate in the records list.
    a.add("AuditDate", "RecordDate");
    if (auto *f = a.add("Remark"))
        f->ColumnWidth = 200;

    // Moves both field vectors into the registry, which owns them from here on.
    registry.setApprovalFieldLists(std::move(p.fields), std::move(a.fields));
}

}
