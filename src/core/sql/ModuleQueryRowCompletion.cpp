/*
 * Fills a dataset's display and computed columns on the client from base-data library tables.
 * fieldLists builds the lists for a module table once and then serves them from a cache: one
 * reference group per reference field, holding the chain of library lookups, plus the sum-from
 * fields. resolve follows one group's chain key by key. sumFromText joins the texts of every
 * library row that matches a key. complete applies all of these row by row, together with the
 * columns computed from fixed column names. It returns the problems found while building the
 * lists, each only once.
 */
#include "core/sql/ModuleQueryRowCompletion.h"

#include "core/data/Currency.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleRegistry.h"
#include "core/metadata/ReferenceChain.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <optional>

namespace tessaro::sql {

BaseDataLookup::~BaseDataLookup() = default;

namespace {

// The list stops at the first empty name, so "a.GoodsNo,,ColorNo" gives only "GoodsNo". Any alias
// before a dot is dropped.
QStringList keyList(const QString &list)
{
    QStringList out;
    for (const QString &n : list.split(u',')) {
        QString t = n.trimmed();
        if (t.isEmpty())
            break;
        const qsizetype dot = t.indexOf(u'.');
        out << (dot < 0 ? t : t.mid(dot + 1));
    }
    return out;
}

// The values of the named columns of a row joined with ","; "" when a column is missing.
QString rowKey(const DataSet &ds, int row, const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns) {
        const int i = ds.fieldIndex(c);
        if (i < 0)
            return QString();
        parts << ds.keyText(row, i);
    }
    return parts.join(u',');
}

// A key of "0" is treated like no key, so it is never looked up.
bool isEmptyKey(const QString &key)
{
    return key.isEmpty() || key == QLatin1String("0");
}

// An empty text, or one the column refuses, leaves the cell NULL instead of keeping its old value.
void setDisplay(DataSet &ds, int row, int column, const QString &text)
{
    if (text.isEmpty())
        ds.setNull(row, column);
    else if (!ds.setValue(row, column, text))
        ds.setNull(row, column);
}

}

RowCompletion::RowCompletion(const ModuleRegistry &registry, BaseDataLookup &library)
    : m_registry(registry), m_library(library)
{
}

RowCompletion::~RowCompletion() = default;

const RowCompletion::FieldLists &RowCompletion::fieldLists(int moduleNo, int tableNo)
{
    // The module number is shifted past the low eight bits, which hold the table number. Module
    // 12, table 2 gives 12×256+2 = 3074.
    const qint64 key = (qint64(moduleNo) << 8) | tableNo;
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return *it;
    FieldLists lists;
    for (const TModuleFieldClass *f : m_registry.moduleFields(moduleNo, tableNo)) {
        if (f->RefModuleNo > 0) {
            Group g;
            g.fieldName = f->FieldName;
            const ReferenceChain chain = referenceChainOf(m_registry, *f);
            for (const ReferenceStep &step : chain.steps) {
                Step s;
                s.moduleNo = step.module->ModuleNo;
                s.oriField = step.keyName;
                s.keyFields = keyList(step.via->KeyFieldName);
                // Only a final column equal to the module's PrimaryNameField is looked up per
                // language in resolve.
                s.translatable = s.oriField == step.module->PrimaryNameField;
                g.steps << s;
                // A step without a target still stays in the group. Only a problem text is
                // recorded, and complete reports it on each call.
                if (!step.target)
                    lists.problems << QStringLiteral("Cache Init Foreign Module Field.TryGetModuleFieldRecord ")
                                          + step.module->ModuleCode + u'.' + s.oriField;
            }
            if (!g.steps.isEmpty())
                lists.groups << g;
        }
        if (f->SumFromModuleNo > 0) {
            // A sum-from module the registry lacks drops this field's sum entry. Its reference
            // group, if any, was added above.
            const TModuleClass *summed = m_registry.GetModuleByNo(f->SumFromModuleNo);
            if (!summed)
                continue;
            SumFrom s;
            s.fieldName = f->FieldName;
            // Only the first key field is used; it is "" when KeyFieldName is empty.
            s.keyField = keyList(f->KeyFieldName).value(0);
            s.moduleNo = summed->ModuleNo;
            s.firstKeyField = summed->FirstPrimaryKeyField;
            s.summedField = f->keyNameInReferencedModule();
            lists.sums << s;
        }
    }
    return *m_cache.insert(key, lists);
}

// The first step's key comes from the row. Each later key is read from the library row the
// previous step found, so a two-step chain does two findKey calls. A missing key, library table or
// row gives "".
QString RowCompletion::resolve(const Group &group, const DataSet &ds, int row, const QString &language)
{
    QString key = rowKey(ds, row, group.steps.front().keyFields);
    for (int i = 0; i < group.steps.size(); ++i) {
        if (isEmptyKey(key))
            return QString();
        const Step &step = group.steps[i];
        const DataSet *lib = m_library.libraryTable(step.moduleNo);
        if (!lib)
            return QString();
        const int found = lib->findKey(key);
        if (found < 0)
            return QString();
        const bool last = i + 1 == group.steps.size();
        if (!last) {
            key = rowKey(*lib, found, group.steps[i + 1].keyFields);
            continue;
        }
        // A translatable final column first tries "<oriField>_<language>", for example "Name_en".
        // A missing or empty translation falls back to the plain column.
        if (step.translatable && !language.isEmpty()) {
            const int lc = lib->fieldIndex(QString(step.oriField + u'_' + language));
            if (lc >= 0) {
                const QString t = lib->keyText(found, lc);
                if (!t.isEmpty())
                    return t;
            }
        }
        const int c = lib->fieldIndex(step.oriField);
        return c < 0 ? QString() : lib->keyText(found, c);
    }
    return QString();
}

// Scans every row of the summed module's library table and keeps those whose first primary key
// equals this row's key. Each keeps its non-empty text, so texts "A" and "B" give "A, B". The
// library's row order sets the order.
QString RowCompletion::sumFromText(const SumFrom &sum, const DataSet &ds, int row, const QString &language)
{
    const int kc = ds.fieldIndex(sum.keyField);
    if (kc < 0)
        return QString();
    const QString key = ds.keyText(row, kc);
    if (isEmptyKey(key))
        return QString();
    const DataSet *lib = m_library.libraryTable(sum.moduleNo);
    if (!lib)
        return QString();
    const int first = lib->fieldIndex(sum.firstKeyField);
    // The summed field is always looked up in table 1 of the summed module.
    const TModuleFieldClass *summed = m_registry.GetModuleField(sum.moduleNo, 1, sum.summedField);
    if (first < 0 || !summed)
        return QString();
    Group through;
    if (summed->RefModuleNo > 0) {
        // When the summed field is itself a reference, its text goes through that field's group.
        // If several groups share the name, the last one wins.
        const FieldLists &lists = fieldLists(sum.moduleNo, 1);
        for (const Group &g : lists.groups) {
            if (g.fieldName == summed->FieldName)
                through = g;
        }
    }
    const int direct = lib->fieldIndex(summed->FieldName);
    QStringList texts;
    for (int r = 0; r < lib->rowCount(); ++r) {
        if (lib->keyText(r, first) != key)
            continue;
        QString t;
        if (!through.steps.isEmpty())
            t = resolve(through, *lib, r, language);
        else if (direct >= 0)
            t = lib->keyText(r, direct);
        if (!t.isEmpty())
            texts << t;
    }
    return texts.join(QStringLiteral(", "));
}

QStringList RowCompletion::complete(DataSet &ds, int moduleNo, int tableNo, const RowCompletionOptions &options)
{
    QStringList errors;
    // The same problem text from several lists or steps is reported only once.
    auto error = [&errors](const QString &e) {
        if (!errors.contains(e))
            errors << e;
    };
    const FieldLists &lists = fieldLists(moduleNo, tableNo);
    for (const QString &p : lists.problems)
        error(p);
    // options.today lets the date-based columns be computed for a fixed day. Otherwise the system
    // date is used.
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();

    struct Target
    {
        int column;
        const Group *group;
        // A text column reached from one integer key column: each key is resolved once per call
        // (lists of a million rows refer to a few hundred records).
        int integerKey = -1;
        QHash<qint64, QByteArray> resolved;
    };
    QList<Target> groups;
    for (const Group &g : lists.groups) {
        const int c = ds.fieldIndex(g.fieldName);
        if (c < 0)
            continue;
        Target t{c, &g, -1, {}};
        // The per-key cache is used only when the display column is text and its single key column
        // is a 32- or 64-bit integer. Other groups resolve every row.
        if (ds.kind(c) == FieldKind::Text && g.steps.front().keyFields.size() == 1) {
            const int k = ds.fieldIndex(g.steps.front().keyFields.front());
            if (k >= 0 && (ds.kind(k) == FieldKind::Int32 || ds.kind(k) == FieldKind::Int64))
                t.integerKey = k;
        }
        groups << t;
    }
    struct SumTarget
    {
        int column;
        const SumFrom *sum;
    };
    QList<SumTarget> sums;
    for (const SumFrom &s : lists.sums) {
        const int c = ds.fieldIndex(s.fieldName);
        if (c >= 0)
            sums << SumTarget{c, &s};
    }
    // These fixed column names switch the computed steps on. A name the dataset lacks gives -1 and
    // skips its step.
    auto column = [&ds](const char *name) { return ds.fieldIndex(QString::fromLatin1(name)); };
    const int age = column("Age");
    const int birth = column("BirthDate");
    const int isPublic = column("IsPublicCustomer");
    const int salesPerson = column("SalesPersonNo");
    const int holdDays = column("HoldDays");
    const int obtained = column("ObtainDate");
    const int current = column("CurrentAmount");
    const int original = column("OriginalAmount");
    const int rate = column("DepreciationRate");

    // Current stock: the inventory table of the module's use type, keyed by warehouse and the
    // detail key fields.
    const TModuleClass *module = m_registry.GetModuleByNo(moduleNo);
    const int stock = column("CurrentInventoryQuantity");
    const TModuleClass *inventory = module ? m_registry.InventoryModuleOfUseType(module->ModuleUseTypeCode) : nullptr;
    // The stock step needs the stock column, an inventory module for the module's use type, and
    // that module's library table. The library is fetched once per call.
    const DataSet *inventoryLib = stock >= 0 && inventory ? m_library.libraryTable(inventory->ModuleNo) : nullptr;
    const int stockQuantity = inventoryLib ? inventoryLib->fieldIndex(inventory->InventoryQuantityField) : -1;
    const QStringList useKeys = module ? keyList(module->DetailUseKeyField) : QStringList();

    const int rows = ds.rowCount();
    for (int row = 0; row < rows; ++row) {
        // Progress is reported only for lists of more than 512 rows.
        if (options.progress && rows > 512)
            options.progress(row + 1, rows);
        for (Target &t : groups) {
            if (t.integerKey < 0) {
                setDisplay(ds, row, t.column, resolve(*t.group, ds, row, options.language));
                continue;
            }
            // A NULL key is cached under 0, which resolve treats as no key. Texts are kept as
            // UTF-8 and set with setTextUtf8 on each later row.
            const qint64 key = ds.isNull(row, t.integerKey) ? 0 : ds.integerValue(row, t.integerKey);
            auto it = t.resolved.find(key);
            if (it == t.resolved.end())
                it = t.resolved.insert(key, resolve(*t.group, ds, row, options.language).toUtf8());
            if (it.value().isEmpty())
                ds.setNull(row, t.column);
            else
                ds.setTextUtf8(row, t.column, it.value());
        }
        for (const SumTarget &s : sums)
            setDisplay(ds, row, s.column, sumFromText(*s.sum, ds, row, options.language));
        if (age >= 0 && birth >= 0 && !ds.isNull(row, birth)) {
            const QDate b = ds.dateTimeValue(row, birth).date();
            // Age is in whole years: days divided by 365.25, rounded down. 7304 days gives 19.997,
            // so 19.
            ds.setValue(row, age, int(std::floor(b.daysTo(today) / 365.25)));
        }
        if (isPublic >= 0 && salesPerson >= 0)
            ds.setValue(row, isPublic, ds.integerValue(row, salesPerson) == 0);
        qint64 held = -1;
        if (obtained >= 0 && !ds.isNull(row, obtained))
            held = ds.dateTimeValue(row, obtained).date().daysTo(today) + 1;
        if (holdDays >= 0 && held >= 0)
            ds.setValue(row, holdDays, held);
        if (current >= 0 && original >= 0 && rate >= 0 && held >= 0 && !ds.isNull(row, rate) && !ds.isNull(row, original)) {
            // OriginalAmount x (1 - HoldDays x rate / 100 / 365.25), exact to four places.
            const auto r = Currency::parse(ds.keyText(row, rate));
            const auto o = Currency::parse(ds.keyText(row, original));
            // A rate of zero or less, or a value that does not parse, leaves CurrentAmount as it
            // was.
            if (r && o && *r > Currency()) {
                std::optional<Currency> v;
                if (const auto t = o->checkedMulInt(held))
                    if (const auto u = t->checkedMul(*r))
                        if (const auto w = u->checkedDiv(*Currency::fromUnits(36525)))
                            v = o->checkedSub(*w);
                // Every step is checked. If any product or quotient fails, CurrentAmount is left
                // as it was. A negative result becomes 0, and the value is stored rounded to two
                // places.
                if (v) {
                    if (v->isNegative())
                        v = Currency();
                    ds.setValue(row, current, QVariant::fromValue(v->rounded(2)));
                }
            }
        }
        // The lookup key is the warehouse field followed by the detail use keys, joined by ",". A
        // name the row lacks is read from the master's first row. An empty or "0" part leaves the
        // stock cell as it was.
        if (inventoryLib && stockQuantity >= 0 && module) {
            QStringList parts;
            bool complete = true;
            QStringList names{module->WarehouseNoField};
            names << useKeys;
            for (const QString &n : names) {
                QString v;
                const int c = n.isEmpty() ? -1 : ds.fieldIndex(n);
                if (c >= 0)
                    v = ds.keyText(row, c);
                else if (options.master && options.master->rowCount() > 0 && !n.isEmpty()) {
                    const int mc = options.master->fieldIndex(n);
                    if (mc >= 0)
                        v = options.master->keyText(0, mc);
                }
                if (isEmptyKey(v)) {
                    complete = false;
                    break;
                }
                parts << v;
            }
            if (complete) {
                // A found row with a quantity copies it; otherwise the stock cell is set NULL.
                const int found = inventoryLib->findKey(parts.join(u','));
                if (found >= 0 && !inventoryLib->isNull(found, stockQuantity))
                    ds.setValue(row, stock, inventoryLib->value(found, stockQuantity));
                else
                    ds.setNull(row, stock);
            }
        }
    }
    return errors;
}

}
