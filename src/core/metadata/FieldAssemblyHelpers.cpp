// The steps the field assembly is made of: template copies, copies of other fields, server rows.
#include "core/metadata/FieldAssembler.h"

#include "core/metadata/FieldRowRule.h"
#include "core/metadata/FillFromDataSetRow.h"
#include "core/metadata/Vocabulary.h"

namespace tessaro {

namespace {
// Must pack exactly as the constructor's rowKey, or lookups in m_rowIndex return empty lists.
qint64 rowKey(int moduleNo, int tableNo)
{
    return (qint64(moduleNo) << 32) | quint32(tableNo);
}
}

TModuleFieldClass *FieldAssembler::addTemplateField(Table &t, const QString &templateName, const QString &name)
{
    const TModuleFieldClass *tpl = r.OrderFieldTemplate(templateName);
    if (!tpl) {
        problem(t.module, QStringLiteral("order field template %1 is missing").arg(templateName));
        return nullptr;
    }
    // An empty name falls back to the template name, so the field is named after its template.
    return addCopy(t, *tpl, name.isEmpty() ? templateName : name);
}

TModuleFieldClass *FieldAssembler::addReportTemplateField(Table &t, const QString &templateName, const QString &name)
{
    const TModuleFieldClass *tpl = r.ReportFieldTemplate(templateName);
    if (!tpl) {
        problem(t.module, QStringLiteral("report field template %1 is missing").arg(templateName));
        return nullptr;
    }
    return addCopy(t, *tpl, name.isEmpty() ? templateName : name);
}

TModuleFieldClass *FieldAssembler::addCopy(Table &t, const TModuleFieldClass &source, const QString &name)
{
    // An empty name keeps the source's field name; properties are copied only when the registry
    // actually created the field.
    TModuleFieldClass *f = r.AddModuleField(t.module.ModuleNo, t.tableNo, name.isEmpty() ? source.FieldName : name,
                                            t.counter);
    if (f)
        r.CopyModuleFieldProperties(source, *f);
    return f;
}

TModuleFieldClass *FieldAssembler::addNew(Table &t, const QString &name)
{
    return r.AddModuleField(t.module.ModuleNo, t.tableNo, name, t.counter);
}

TModuleFieldClass *FieldAssembler::addReferencedField(Table &t, TModuleClass &ref, const QString &fieldName)
{
    // fieldOf assembles ref first, so the source field exists if ref defines it at all.
    TModuleFieldClass *source = fieldOf(ref, 1, fieldName);
    if (!source) {
        problem(t.module, QStringLiteral("%1 has no field %2 to show").arg(ref.ModuleCode, fieldName));
        return nullptr;
    }
    TModuleFieldClass *f = addCopy(t, *source, fieldName);
    if (!f)
        return nullptr;
    // The copy becomes a non-editable display fetched from ref through ref's PrimaryKeyField.
    f->ReadOnlyFlag = true;
    f->EditFlag = false;
    f->OriFieldName = fieldName;
    f->KeyFieldName = ref.PrimaryKeyField;
    f->RefModuleNo = ref.ModuleNo;
    return f;
}

TModuleFieldClass *FieldAssembler::insertBefore(Table &t, const QString &name, const TModuleFieldClass *before)
{
    const int index = r.fieldList().indexOf(before);
    const QList<TModuleFieldClass *> fields = r.moduleFields(t.module.ModuleNo, t.tableNo);
    // An index of 0 or below, the first field or one not found, passes null as the anchor;
    // otherwise the preceding entry is the anchor.
    const TModuleFieldClass *after = index > 0 ? fields.at(index - 1) : nullptr;
    TModuleFieldClass *f = r.InsertModuleFieldAfter(t.module.ModuleNo, t.tableNo, name, after);
    if (f)
        ++t.counter;
    return f;
}

void FieldAssembler::makeTempTextField(TModuleFieldClass &f, const QString &dataType)
{
    // Clearing the reference keeps the field from looking up another module's value.
    f.RefModuleNo = 0;
    f.KeyFieldName.clear();
    f.OriFieldName.clear();
    f.FieldDataTypeCode = dataType;
    f.ControlTypeCode = ControlTypeCode::Text;
    f.OperatorTypeCode = OperatorTypeCode::Contains;
    f.ReadOnlyFlag = true;
    f.RequiredFlag = false;
}

void FieldAssembler::addServerRows(Table &t)
{
    if (!m_rows)
        return;
    const int nameColumn = m_rows->fieldIndex(u"FieldName");
    // Without a FieldName column no server rows are added, even when the index holds rows.
    if (nameColumn < 0)
        return;
    // Rows come in SerialNo order from the index; each gets the next SerialNo of t and its
    // properties from ApplyFieldRowRule.
    for (int row : m_rowIndex.value(rowKey(t.module.ModuleNo, t.tableNo))) {
        const QString name = detail::cellAsText(*m_rows, row, nameColumn);
        if (TModuleFieldClass *f = r.AddModuleField(t.module.ModuleNo, t.tableNo, name, t.counter))
            ApplyFieldRowRule(r, *f, *m_rows, row, true);
    }
}

bool FieldAssembler::serverRowsHaveUseType(int moduleNo, int tableNo, const QString &useTypeCode) const
{
    if (!m_rows)
        return false;
    const int noColumn = m_rows->fieldIndex(u"FieldUseTypeNo");
    const int codeColumn = m_rows->fieldIndex(u"FieldUseTypeCode");
    for (int row : m_rowIndex.value(rowKey(moduleNo, tableNo))) {
        QString code;
        // FieldUseTypeNo, mapped to a code by the registry, wins over FieldUseTypeCode when both
        // columns exist.
        if (noColumn >= 0)
            code = r.FieldUseTypeCode(detail::cellAsInteger(*m_rows, row, noColumn));
        else if (codeColumn >= 0)
            code = detail::cellAsText(*m_rows, row, codeColumn);
        if (code == useTypeCode)
            return true;
    }
    return false;
}

TModuleClass *FieldAssembler::moduleByCode(const char *code, const TModuleClass &forModule)
{
    TModuleClass *m = r.GetModuleByCode(QString::fromLatin1(code));
    if (!m) {
        problem(forModule, QStringLiteral("module %1 is missing").arg(QLatin1String(code)));
        return nullptr;
    }
    // The found module is assembled before return, so callers can read its fields right away.
    ensureAssembled(m->ModuleNo);
    return m;
}

TModuleClass *FieldAssembler::moduleByNo(int moduleNo, const TModuleClass &forModule, const char *role)
{
    TModuleClass *m = r.GetModuleByNo(moduleNo);
    if (!m) {
        // Notes the role and the number that resolved to nothing, for example "detail module 0
        // names no module".
        problem(forModule, QStringLiteral("%1 %2 names no module").arg(QLatin1String(role)).arg(moduleNo));
        return nullptr;
    }
    ensureAssembled(m->ModuleNo);
    return m;
}

TModuleFieldClass *FieldAssembler::fieldOf(TModuleClass &module, int tableNo, const QString &fieldName)
{
    // Assembling first ensures the lookup sees the module's fields; during a cycle it sees only
    // those built so far.
    ensureAssembled(module.ModuleNo);
    return r.GetModuleField(module.ModuleNo, tableNo, fieldName);
}

}
